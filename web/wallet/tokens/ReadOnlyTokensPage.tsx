// The read-only tokens page: the account's live tokens, generating one (shown once) and revoking.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useAppState } from '../../core/state/app_state';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { showToastFromError } from '../../services/errors/error_toasts';
import { PageContainer } from '../../services/frame/PageContainer';
import { Button } from '../../ui/components/Button';
import { useBusySend } from '../../ui/components/busy_send';
import { Input, InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { CheckboxSelector } from '../../ui/components/toggles';
import { tr } from '../../ui/i18n';
import type { ReadOnlyToken, ReadOnlyTokenCreated } from '../../core/rest';
import { cappedDays, daysInput, tokenExpiry } from './read_only_model';
import { createReadOnlyToken, listReadOnlyTokens, readOnlyTokensKey, revokeReadOnlyToken } from './read_only_tokens';

const ROW_HEIGHT = 'h-[44px]';

function localDateTime(unixSec: number): string {
  return new Date(unixSec * 1000).toLocaleString();
}

export default function ReadOnlyTokensPage() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const block = useFeatureBlock('read_only_tokens');
  const client = useQueryClient();
  const tokens = useQuery({
    queryKey: readOnlyTokensKey(accountIndex),
    enabled: accountIndex !== 0,
    queryFn: () => listReadOnlyTokens(accountIndex),
  });
  const [generating, setGenerating] = useState(false);
  const [revoking, setRevoking] = useState<ReadOnlyToken | null>(null);
  const live = (tokens.data ?? []).filter((t) => !t.revoked);
  const blockedTip = block.tooltipKey ? tr(block.tooltipKey, 'Not available') : undefined;

  async function revoke(token: ReadOnlyToken) {
    setRevoking(null);
    try {
      await revokeReadOnlyToken(accountIndex, token.token_id, client);
    } catch (error) {
      void showToastFromError(error);
    }
  }

  return (
    <PageContainer title={tr('read_only_tokens', 'Read only tokens')}>
      <div className="flex flex-col gap-4 p-4" data-testid="read-only-tokens-page">
        <div className="flex items-center gap-2">
          <span data-testid="read-only-tokens-account">#{accountIndex}</span>
          <div className="flex-1" />
          <Button
            dataTestId="generate-read-only-token"
            text={tr('generate_read_only_token', 'Generate read-only token')}
            disabled={block.isBlocked || accountIndex === 0}
            disabledTooltip={blockedTip}
            onClick={() => setGenerating(true)}
          />
        </div>
        <table className="w-full text-sm" data-testid="read-only-tokens-table">
          <thead>
            <tr className="text-left text-dim">
              <th>{tr('token_id', 'Token ID')}</th>
              <th>{tr('token_name', 'Name')}</th>
              <th>{tr('sub_account_access', 'Sub-account access')}</th>
              <th>{tr('token_expiry', 'Expiry')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {tokens.isPending && accountIndex !== 0 ? (
              Array.from({ length: 3 }, (_, i) => (
                <tr key={i} className={ROW_HEIGHT}>
                  <td colSpan={5}>
                    <div className="h-3 w-full animate-pulse rounded bg-line" />
                  </td>
                </tr>
              ))
            ) : tokens.isError ? (
              <tr className={ROW_HEIGHT}>
                <td colSpan={5} className="text-center">
                  <span className="text-down">{tr('something_went_wrong', 'Something went wrong')}</span>{' '}
                  <button type="button" data-testid="read-only-tokens-retry" className="underline" onClick={() => void tokens.refetch()}>
                    {tr('retry', 'Retry')}
                  </button>
                </td>
              </tr>
            ) : live.length === 0 ? (
              <tr className={ROW_HEIGHT} data-testid="read-only-tokens-empty">
                <td colSpan={5} className="text-center text-dim">
                  {tr('no_read_only_tokens', 'No read-only tokens')}
                </td>
              </tr>
            ) : (
              live.map((t) => (
                <tr key={t.token_id} className={ROW_HEIGHT} data-testid={`read-only-token-row-${t.token_id}`}>
                  <td>{t.token_id}</td>
                  <td>{t.name || '-'}</td>
                  <td>{t.sub_account_access ? tr('yes', 'Yes') : tr('no', 'No')}</td>
                  <td>{localDateTime(t.expiry)}</td>
                  <td>
                    <Button
                      size="sm"
                      variant="danger"
                      dataTestId={`revoke-read-only-token-${t.token_id}`}
                      text={tr('revoke', 'Revoke')}
                      disabled={block.isBlocked}
                      disabledTooltip={blockedTip}
                      onClick={() => setRevoking(t)}
                    />
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      {generating && <GenerateTokenDialog accountIndex={accountIndex} onClose={() => setGenerating(false)} />}
      <Modal
        open={revoking !== null}
        onOpenChange={(o) => !o && setRevoking(null)}
        title={tr('revoke', 'Revoke')}
        dataTestId="revoke-read-only-token-dialog"
        buttons={[
          <Button key="ok" variant="danger" dataTestId="revoke-read-only-token-confirm" text={tr('revoke', 'Revoke')} onClick={() => revoking && void revoke(revoking)} />,
        ]}
      >
        <p className="text-sm">{tr('revoke_read_only_token_confirmation', 'Revoke this read-only token? Programs using it lose access at once.')}</p>
      </Modal>
    </PageContainer>
  );
}
ReadOnlyTokensPage.displayName = 'ReadOnlyTokensPage';

function GenerateTokenDialog({ accountIndex, onClose }: { accountIndex: number; onClose: () => void }) {
  const client = useQueryClient();
  const [name, setName] = useState('');
  const [days, setDays] = useState('');
  const [subAccess, setSubAccess] = useState(false);
  const { busy: pending, send } = useBusySend(showToastFromError);
  // the created token lives only in this dialog and is dropped when it closes
  const [created, setCreated] = useState<{ token: ReadOnlyTokenCreated; days: number } | null>(null);
  const valid = name.trim() !== '' && tokenExpiry(days, Date.now() / 1000) !== null;

  async function generate() {
    const expiry = tokenExpiry(days, Date.now() / 1000);
    if (name.trim() === '' || expiry === null) return;
    await send(async () => {
      const token = await createReadOnlyToken({ accountIndex, name: name.trim(), expiry, subAccountAccess: subAccess }, client);
      setCreated({ token, days: cappedDays(days) });
    });
  }

  const close = () => {
    setCreated(null);
    onClose();
  };

  return (
    <Modal
      open
      onOpenChange={(o) => !o && close()}
      title={tr('read_only_token', 'Read-only token')}
      dataTestId="generate-read-only-token-dialog"
      preventClose={pending}
      buttons={
        created
          ? [<Button key="done" dataTestId="read-only-token-done" text={tr('close', 'Close')} onClick={close} />]
          : [<Button key="go" dataTestId="read-only-token-submit" text={tr('generate', 'Generate')} disabled={!valid || pending} isLoading={pending} onClick={() => void generate()} />]
      }
    >
      {created ? (
        <div className="flex flex-col gap-2 text-sm" data-testid="read-only-token-created">
          <InlineBanner variant="warning">{tr('read_only_token_save_warning', "Save this token securely. You won't be able to see it again.")}</InlineBanner>
          <div className="flex items-center gap-2">
            <code data-testid="read-only-token-text" className="min-w-0 flex-1 break-all rounded bg-fill p-2 font-mono text-xs">
              {created.token.api_token}
            </code>
            <button type="button" className="text-xs underline" data-testid="read-only-token-copy" onClick={() => void navigator.clipboard?.writeText(created.token.api_token).catch(() => {})}>
              {tr('copy', 'Copy')}
            </button>
          </div>
          <p>
            {tr('token_name', 'Name')}: {created.token.name}
          </p>
          <p>
            {tr('expiry_days', 'Expiry (days)')}: {created.days}
          </p>
          <p>
            {tr('allow_sub_account_access', 'Allow sub account access')}: {created.token.sub_account_access ? tr('yes', 'Yes') : tr('no', 'No')}
          </p>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <Input data-testid="read-only-token-name" label={tr('token_name', 'Name')} placeholder={tr('read_only_token', 'Read-only token')} value={name} onChange={(e) => setName(e.target.value)} />
          <Input data-testid="read-only-token-days" label={tr('expiry_days', 'Expiry (days)')} placeholder="30" inputMode="numeric" value={days} onChange={(e) => setDays(daysInput(e.target.value))} />
          <CheckboxSelector dataTestId="read-only-token-sub-access" isSelected={subAccess} label={tr('allow_sub_account_access', 'Allow sub account access')} onChange={setSubAccess} />
        </div>
      )}
    </Modal>
  );
}
GenerateTokenDialog.displayName = 'GenerateTokenDialog';
