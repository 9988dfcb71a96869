// The API keys page: the account's keys, generating and refreshing user keys, revoking, maker-only
// keys and the approved integrators.
import { useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { useAppState } from '../../core/state/app_state';
import { usePreference, useFeatureBlock } from '../../core/state/preference_hooks';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { apiGroup } from '../../core/state/query_client';
import { environmentName, isWendmarkEdition } from '../../core/editions/edition';
import { sendApproveIntegrator } from '../../core/signing/pipeline/operations';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { PageContainer } from '../../services/frame/PageContainer';
import { Button } from '../../ui/components/Button';
import { useBusySend } from '../../ui/components/busy_send';
import { Modal } from '../../ui/components/Modal';
import { CheckboxSelector } from '../../ui/components/toggles';
import { InlineBanner } from '../../ui/components/controls';
import { tr } from '../../ui/i18n';
import {
  firstFreeUserSlot,
  generateKeys,
  isUserCancellation,
  isValidGenerateIndex,
  registerKey,
  revokeKey,
  WENDMARK_RESERVED_SLOT,
  type CancelFlag,
  type GeneratedKeys,
} from '../keys';
import { logoutAndDisconnect } from '../connect/page_wallet';
import { guardedAction } from '../strategies';
import { generateDeps, markRegistered, pageApi, pageSigning, registerDeps, requireWallet, revokeDeps, sessionSlot } from '../wallet_services';
import { integratorName, listedKeys, makerOnlyText, shortKey, SLOT_LABELS } from './api_keys_model';

const apiKeysKey = (account: number) => ['apikeys', account] as const;
const makerOnlyKey = (account: number) => ['makerOnlyApiKeys', account] as const;

function Copy({ text, testId }: { text: string; testId?: string }) {
  return (
    <button type="button" data-testid={testId} className="ml-1 text-xs text-dim underline" onClick={() => void navigator.clipboard?.writeText(text).catch(() => {})}>
      {tr('copy', 'Copy')}
    </button>
  );
}

interface DialogTarget {
  /** null: a new key at the first free slot. */
  refresh: number | null;
}

export default function ApiKeysPage() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const userTier = useAppState((s) => s.userTier);
  const feeCollector = useAppState((s) => s.systemConfig?.fee_collector_account_index ?? null);
  const account = useSelectedAccount();
  const block = useFeatureBlock('api_keys');
  const client = useQueryClient();
  const premium = userTier === 'premium';
  const keys = useQuery({
    queryKey: apiKeysKey(accountIndex),
    enabled: accountIndex !== 0,
    queryFn: async () => (await apiGroup('accountApi').apikeys({ account_index: accountIndex, api_key_index: 255 })).api_keys ?? [],
  });
  const makerOnly = useQuery({
    queryKey: makerOnlyKey(accountIndex),
    enabled: accountIndex !== 0,
    queryFn: async () => (await apiGroup('accountApi').getMakerOnlyApiKeys({ account_index: accountIndex })).api_key_indexes ?? [],
  });
  const [dialog, setDialog] = useState<DialogTarget | null>(null);
  const [makerEditor, setMakerEditor] = useState(false);
  const [revoking, setRevoking] = useState<number | null>(null);
  const rows = listedKeys(keys.data ?? []);
  const makerSet = new Set(makerOnly.data ?? []);
  const reserved = (index: number) => isWendmarkEdition() && index === WENDMARK_RESERVED_SLOT;

  async function revoke(index: number) {
    setRevoking(null);
    try {
      await revokeKey({ accountIndex, apiKeyIndex: index }, revokeDeps());
      if (index === sessionSlot()) {
        toast.success(tr('api_key_revoked', 'API key has been successfully revoked.'));
        client.removeQueries({ queryKey: apiKeysKey(accountIndex) });
        client.removeQueries({ queryKey: makerOnlyKey(accountIndex) });
        await logoutAndDisconnect();
      } else {
        toast.success(tr('api_key_revoked', 'API key has been successfully revoked.'));
        await client.invalidateQueries({ queryKey: apiKeysKey(accountIndex) });
      }
    } catch (error) {
      if (!isUserCancellation(error)) void showToastFromError(error);
    }
  }

  return (
    <PageContainer title={tr('api_keys', 'API Keys')}>
      <div className="flex flex-col gap-4 p-4" data-testid="api-keys-page">
        <div className="flex flex-wrap items-center gap-2">
          <span data-testid="api-keys-account">#{accountIndex}</span>
          <Copy text={String(accountIndex)} />
          <div className="flex-1" />
          <Button
            dataTestId="edit-maker-only-button"
            variant="neutral"
            text={tr('edit_maker_only_keys', 'Edit Maker Only Keys')}
            disabled={block.isBlocked || !premium || accountIndex === 0}
            disabledTooltip={block.isBlocked ? tr(block.tooltipKey ?? 'l2_sig_blocked_tooltip', 'Not available') : tr('only_premium_users_can_edit_maker_only_keys', 'Only premium users can edit maker-only keys')}
            onClick={() => setMakerEditor(true)}
          />
          <Button
            dataTestId="generate-api-key-button"
            text={tr('generate_api_key', 'Generate API Key')}
            disabled={block.isBlocked || accountIndex === 0}
            disabledTooltip={block.tooltipKey ? tr(block.tooltipKey, 'Not available') : undefined}
            onClick={() => setDialog({ refresh: null })}
          />
          <a href="/read-only-tokens" className="text-sm underline">
            {tr('read_only_token', 'Read-only token')}
          </a>
        </div>
        <table className="w-full text-sm" data-testid="api-keys-table">
          <thead>
            <tr className="text-left text-dim">
              <th>{tr('api_key_index', 'Index')}</th>
              <th>{tr('public_key', 'Public key')}</th>
              <th>{tr('nonce', 'Nonce')}</th>
              <th>{tr('maker_only', 'Maker only')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {keys.isPending && accountIndex !== 0
              ? Array.from({ length: 10 }, (_, i) => (
                  <tr key={i} className="h-[44px]" data-testid="api-key-loading-row">
                    <td colSpan={5}>
                      <div className="h-3 w-full animate-pulse rounded bg-line" />
                    </td>
                  </tr>
                ))
              : rows.map((k) => (
                  <tr key={k.api_key_index} className="h-[44px]" data-testid={`api-key-row-${k.api_key_index}`}>
                    <td>
                      {k.api_key_index}
                      {SLOT_LABELS[k.api_key_index] && <span className="ml-1 text-dim">{tr(...SLOT_LABELS[k.api_key_index])}</span>}
                    </td>
                    <td>
                      {shortKey(k.public_key)}
                      <Copy text={k.public_key} />
                    </td>
                    <td>{k.nonce}</td>
                    <td>{makerSet.has(k.api_key_index) ? tr('enabled', 'Enabled') : tr('disabled', 'Disabled')}</td>
                    <td className="flex gap-2 py-2">
                      <Button
                        size="sm"
                        variant="neutral"
                        dataTestId={`refresh-key-${k.api_key_index}`}
                        text={tr('refresh', 'Refresh')}
                        disabled={block.isBlocked || reserved(k.api_key_index)}
                        onClick={() => setDialog({ refresh: k.api_key_index })}
                      />
                      <Button
                        size="sm"
                        variant="danger"
                        dataTestId={`revoke-key-${k.api_key_index}`}
                        text={tr('revoke', 'Revoke')}
                        disabled={block.isBlocked || reserved(k.api_key_index)}
                        onClick={() => setRevoking(k.api_key_index)}
                      />
                    </td>
                  </tr>
                ))}
          </tbody>
        </table>
        <Integrators accountIndex={accountIndex} integrators={account?.approved_integrators ?? []} feeCollector={feeCollector} blocked={block.isBlocked} />
      </div>
      {dialog && (
        <GenerateDialog
          target={dialog}
          accountIndex={accountIndex}
          keys={keys.data ?? []}
          makerOnly={makerOnly.data ?? []}
          premium={premium}
          onClose={() => {
            setDialog(null);
            void client.invalidateQueries({ queryKey: apiKeysKey(accountIndex) });
            void client.invalidateQueries({ queryKey: makerOnlyKey(accountIndex) });
          }}
        />
      )}
      <MakerOnlyEditor
        open={makerEditor}
        accountIndex={accountIndex}
        keys={rows.filter((k) => k.api_key_index > 3).map((k) => k.api_key_index)}
        current={makerOnly.data ?? []}
        onClose={() => {
          setMakerEditor(false);
          void client.invalidateQueries({ queryKey: makerOnlyKey(accountIndex) });
        }}
      />
      <Modal
        open={revoking !== null}
        onOpenChange={(o) => !o && setRevoking(null)}
        title={tr('revoke', 'Revoke')}
        dataTestId="revoke-key-dialog"
        buttons={[<Button key="ok" variant="danger" dataTestId="revoke-key-confirm" text={tr('revoke', 'Revoke')} onClick={() => revoking !== null && void revoke(revoking)} />]}
      >
        <p className="text-sm">{tr('revoke_api_key_confirmation', 'Revoke API key {{index}}?', { index: revoking ?? '' })}</p>
      </Modal>
    </PageContainer>
  );
}
ApiKeysPage.displayName = 'ApiKeysPage';

function GenerateDialog({
  target,
  accountIndex,
  keys,
  makerOnly,
  premium,
  onClose,
}: {
  target: DialogTarget;
  accountIndex: number;
  keys: { api_key_index: number; public_key: string }[];
  makerOnly: number[];
  premium: boolean;
  onClose: () => void;
}) {
  const [viaL1] = usePreference('authenticatedViaL1Changepubkey');
  const [mode] = useLayoutPreference('authSignaturesMode');
  const free = firstFreeUserSlot(keys, environmentName());
  const [indexText, setIndexText] = useState(target.refresh !== null ? String(target.refresh) : free !== null ? String(free) : '');
  const index = Number(indexText);
  const [makerBox, setMakerBox] = useState(makerOnly.includes(index));
  const [state, setState] = useState<'idle' | 'pending' | 'success' | 'error'>('idle');
  // the new key lives only in this dialog's state and is dropped when it closes
  const [result, setResult] = useState<GeneratedKeys | null>(null);
  const cancel = useRef<CancelFlag>({ cancelled: false });
  const session = target.refresh !== null && target.refresh === sessionSlot();
  const valid = target.refresh !== null || isValidGenerateIndex(indexText, environmentName());

  useEffect(() => () => {
    cancel.current.cancelled = true;
  }, []);

  async function run() {
    const flag: CancelFlag = { cancelled: false };
    cancel.current = flag;
    setState('pending');
    const release = session ? pageApi.session.acquireRotationGuard(accountIndex) : null;
    try {
      const keysMade = await guardedAction(async () => {
        const made = await generateKeys(
          { accountIndex, apiKeyIndex: index, useL1: viaL1, isEmbeddedWallet: false, singleSignature: mode === 'single', cancel: flag },
          generateDeps(),
        );
        await registerKey(
          { accountIndex, apiKeyIndex: index, pk: made.pk, message: made.body, nonce: made.nonce, useL1: made.useL1, shouldRefreshKey: true, finishAfterSend: true, cancel: flag },
          registerDeps(),
        );
        return made;
      });
      if (premium && makerBox !== makerOnly.includes(index)) {
        const next = makerBox ? [...makerOnly, index] : makerOnly.filter((k) => k !== index);
        await apiGroup('accountApi').setMakerOnlyApiKeys({ account_index: accountIndex, api_key_indexes: makerOnlyText(next) });
      }
      if (session) {
        // remembered first, so that a reload as soon as the session counts as signed in finds the new key
        try {
          if (await pageSigning.vault.silentRead(accountIndex, index).catch(() => null)) {
            await pageSigning.remembered.save(accountIndex, index, { pk: keysMade.pk, seed: keysMade.seed });
          }
        } finally {
          markRegistered(accountIndex, true);
        }
      } else if (target.refresh !== null || index === sessionSlot()) {
        const verified = await pageSigning.verifyRememberedKey(accountIndex, true);
        if (verified !== 'verified') markRegistered(accountIndex, false);
      }
      setResult(session ? null : keysMade);
      setState('success');
      if (session) onClose();
    } catch (error) {
      setState(isUserCancellation(error) ? 'idle' : 'error');
      if (!isUserCancellation(error)) void showToastFromError(error);
    } finally {
      release?.();
    }
  }

  const close = () => {
    cancel.current.cancelled = true;
    setResult(null);
    onClose();
  };

  return (
    <Modal
      open
      onOpenChange={(o) => !o && close()}
      title={target.refresh !== null ? tr('refresh_api_key', 'Refresh API Key') : tr('generate_api_key', 'Generate API Key')}
      dataTestId="generate-key-dialog"
      buttons={
        result
          ? [<Button key="done" dataTestId="generate-key-close" text={tr('close', 'Close')} onClick={close} />]
          : [
              <Button
                key="go"
                dataTestId="generate-key-confirm"
                text={tr('generate', 'Generate')}
                isLoading={state === 'pending'}
                disabled={state === 'pending' || !valid}
                onClick={() => {
                  if (requireWallet()) void run();
                }}
              />,
            ]
      }
    >
      {result ? (
        <div className="flex flex-col gap-1 text-sm" data-testid="generate-key-result">
          <span>
            {tr('account_index', 'Account index')}: {accountIndex}
            <Copy text={String(accountIndex)} />
          </span>
          <span data-testid="generate-key-result-index">
            {tr('api_key_index', 'API key index')}: {index}
          </span>
          <span className="break-all" data-testid="generate-key-result-public">
            {tr('public_key', 'Public key')}: {result.pk}
            <Copy text={result.pk} />
          </span>
          <span className="break-all" data-testid="generate-key-result-private">
            {tr('private_key', 'Private key')}: {result.prv}
            <Copy text={result.prv} />
          </span>
          <InlineBanner variant="warning">
            {tr('generate_api_key_save_warning', 'Be sure to save the randomly generated private key. It will no longer be accessible after closing this popup.')}
          </InlineBanner>
        </div>
      ) : (
        <div className="flex flex-col gap-2 text-sm">
          {session && <InlineBanner variant="warning">{tr('refresh_session_api_key_confirmation', 'This key signs for this browser. Replace it?')}</InlineBanner>}
          <label className="flex flex-col gap-1">
            {tr('api_key_index', 'API key index')}
            <input
              data-testid="generate-key-index"
              className="rounded border border-line bg-transparent px-2 py-1"
              value={indexText}
              disabled={target.refresh !== null || state === 'pending'}
              onChange={(e) => setIndexText(e.target.value)}
            />
          </label>
          <ol className="text-xs text-dim">
            <li>{tr('generate_keys_step', 'Generate Keys')}</li>
            <li>{tr('change_public_key_step', 'Change public key')}</li>
            {premium && makerBox !== makerOnly.includes(index) && <li>{tr('maker_only_step', 'Maker Only')}</li>}
          </ol>
          {premium && <CheckboxSelector dataTestId="generate-key-maker-only" isSelected={makerBox} label={tr('maker_only', 'Maker only')} onChange={setMakerBox} />}
        </div>
      )}
    </Modal>
  );
}

function MakerOnlyEditor({ open, accountIndex, keys, current, onClose }: { open: boolean; accountIndex: number; keys: number[]; current: number[]; onClose: () => void }) {
  const [ticked, setTicked] = useState<Set<number>>(new Set(current));
  const { busy: saving, send } = useBusySend(showToastFromError, onClose);
  useEffect(() => {
    if (open) setTicked(new Set(current));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  const save = async () => {
    await send(() => apiGroup('accountApi').setMakerOnlyApiKeys({ account_index: accountIndex, api_key_indexes: makerOnlyText(ticked) }));
  };
  return (
    <Modal
      open={open}
      onOpenChange={(o) => !o && onClose()}
      title={tr('edit_maker_only_keys', 'Edit Maker Only Keys')}
      dataTestId="maker-only-dialog"
      buttons={[<Button key="save" dataTestId="maker-only-save" text={tr('save', 'Save')} isLoading={saving} disabled={saving} onClick={() => void save()} />]}
    >
      <div className="flex flex-col gap-2">
        {keys.map((k) => (
          <CheckboxSelector
            key={k}
            dataTestId={`maker-only-${k}`}
            isSelected={ticked.has(k)}
            label={String(k)}
            onChange={(on) =>
              setTicked((prev) => {
                const next = new Set(prev);
                if (on) next.add(k);
                else next.delete(k);
                return next;
              })
            }
          />
        ))}
      </div>
    </Modal>
  );
}

function Integrators({
  accountIndex,
  integrators,
  feeCollector,
  blocked,
}: {
  accountIndex: number;
  integrators: { account_index: number; name?: string; approval_expiry: number }[];
  feeCollector: number | null;
  blocked: boolean;
}) {
  const client = useQueryClient();
  const [confirming, setConfirming] = useState<number | null>(null);
  const sorted = [...integrators].sort((a, b) => a.account_index - b.account_index);
  const revoke = async (integrator: number) => {
    setConfirming(null);
    try {
      await sendApproveIntegrator({
        accountIndex,
        integratorAccountIndex: integrator,
        maxPerpsTakerFee: 0,
        maxPerpsMakerFee: 0,
        maxSpotTakerFee: 0,
        maxSpotMakerFee: 0,
        approvalExpiry: 0,
        signMessage: (m) => requireWallet().signMessage(m),
      });
      toast.success(tr('integrator_approval_revoked', 'Integrator approval revoked'));
      await client.invalidateQueries({ queryKey: ['account'] });
    } catch (error) {
      if (!isUserCancellation(error)) void showToastFromError(error);
    }
  };
  const isCollector = confirming !== null && feeCollector !== null && confirming === feeCollector;
  return (
    <section data-testid="integrators" className="flex flex-col gap-2">
      <h2 className="font-semibold">{tr('approved_integrators', 'Approved integrators')}</h2>
      {sorted.map((i) => (
        <div key={i.account_index} className="flex items-center gap-2 text-sm" data-testid={`integrator-${i.account_index}`}>
          <span className="flex-1">{integratorName(i, feeCollector, tr('integrator_fallback_name', 'Integrator'))}</span>
          <span className="text-dim">{new Date(i.approval_expiry > 1e12 ? i.approval_expiry : i.approval_expiry * 1000).toLocaleDateString()}</span>
          <Button size="sm" variant="danger" dataTestId={`revoke-integrator-${i.account_index}`} text={tr('revoke', 'Revoke')} disabled={blocked} onClick={() => setConfirming(i.account_index)} />
        </div>
      ))}
      <Modal
        open={confirming !== null}
        onOpenChange={(o) => !o && setConfirming(null)}
        title={tr('revoke', 'Revoke')}
        dataTestId="revoke-integrator-dialog"
        buttons={[
          <Button key="ok" variant="danger" dataTestId="revoke-integrator-confirm" text={tr('revoke', 'Revoke')} onClick={() => confirming !== null && void revoke(confirming)} />,
        ]}
      >
        <p className="text-sm">
          {isCollector
            ? tr('revoke_integrator_quarvel_confirmation', 'Revoke the approval of Quarvel fees? Advanced order types will need a new approval.')
            : tr('revoke_integrator_third_party_confirmation', 'Revoke this integrator’s approval?')}
        </p>
        {!isCollector && <InlineBanner variant="warning">{tr('revoke_integrator_third_party_warning', 'Orders routed by this integrator will no longer carry its fees.')}</InlineBanner>}
      </Modal>
    </section>
  );
}
