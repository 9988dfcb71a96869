// The two custom-code dialogs (the referrals page's and the invite dialog's section), the invite
// dialog and its navigation-bar button.
import { useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { isMainNetwork, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { buildSettings } from '../../services/build_settings';
import { isDesktop } from '../../services/desktop/bridge';
import { openExternal } from '../../services/desktop/external';
import { showToastFromError } from '../../services/errors/error_toasts';
import { referralLink, withoutScheme, applicationAddress } from '../../portfolio';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { shareTargets } from './actions';
import { useL1Metadata, useReferralAccount, useReferralCodeUpdate, useReferralInfo } from './hooks';
import { canSaveCode, CUSTOM_CODE_MAX, CUSTOM_CODE_MIN, normaliseCode } from './model';

async function copyText(text: string, toastKey: string, toastFallback: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    Analytics.track(Events.INVITE_CODE_COPIED, {});
    toastSuccess({ title: tr(toastKey, toastFallback) });
  } catch {
    // the clipboard refused: nothing was copied
  }
}

/** Sends the custom code once per press (a guard holds a second send until the reply). */
function useCodeSave(accountIndex: number, onSuccess: () => void) {
  const update = useReferralCodeUpdate(accountIndex);
  const guard = useRef(false);
  const [done, setDone] = useState(false);
  const save = (input: string) => {
    const code = normaliseCode(input);
    if (code === '' || guard.current) return;
    guard.current = true;
    update.mutate(code, {
      onSuccess: () => {
        Analytics.track(Events.INVITE_CODE_UPDATED, { referralCode: code });
        toastSuccess({ title: tr('referral_code_updated_successfully', 'Referral code updated successfully') });
        guard.current = false;
        setDone(true);
        onSuccess();
      },
      onError: (error) => {
        guard.current = false;
        void showToastFromError(error);
      },
    });
  };
  return { save, sending: update.isPending, done, reset: () => setDone(false) };
}

/** The referrals page's dialog: saves any non-empty code (the exchange decides), then closes. */
export function CustomCodeDialog({ open, onClose, accountIndex, current }: { open: boolean; onClose: () => void; accountIndex: number; current: string | null }) {
  const [input, setInput] = useState('');
  const { save, sending, done, reset } = useCodeSave(accountIndex, onClose);
  const close = () => {
    setInput('');
    reset();
    onClose();
  };
  return (
    <Modal open={open} onOpenChange={(o) => !o && close()} title={tr('custom_referral_code', 'Custom referral code')} dataTestId="custom-code-dialog">
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          if (canSaveCode('page', input, current, { sending, done })) save(input);
        }}
      >
        <input
          data-testid="custom-code-input"
          className="h-10 rounded-card border border-line bg-surface px-3 uppercase"
          value={input}
          maxLength={CUSTOM_CODE_MAX}
          minLength={CUSTOM_CODE_MIN}
          placeholder={current ?? ''}
          onChange={(e) => setInput(e.target.value.toUpperCase())}
        />
        <div className="text-sm text-warn">{tr('custom_referral_code_warning', 'A custom code can be set only once.')}</div>
        <Button type="submit" text={tr('save', 'Save')} disabled={!canSaveCode('page', input, current, { sending, done })} dataTestId="custom-code-save" />
      </form>
    </Modal>
  );
}
CustomCodeDialog.displayName = 'CustomCodeDialog';

function Row({ label, value, onCopy, testId }: { label: string; value: string; onCopy?: () => void; testId: string }) {
  return (
    <div className="flex items-center justify-between gap-3 rounded-card bg-surface px-3 py-2">
      <span className="text-sm text-muted">{label}</span>
      <span className="flex min-w-0 items-center gap-2">
        <span data-testid={testId} className="truncate font-mono text-sm">
          {value}
        </span>
        {onCopy && (
          <button type="button" aria-label={tr('copy', 'Copy')} onClick={onCopy} data-testid={`${testId}-copy`}>
            <Icon name="copy" className="size-4" />
          </button>
        )}
      </span>
    </div>
  );
}

/** Opens a share address: in this tab on mobile, else outside. */
function openShare(url: string, isMobile: boolean): void {
  if (isMobile && !isDesktop) window.location.assign(url);
  else openExternal(url);
}

export function InviteDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { accountIndex } = useReferralAccount();
  const { code, codeUpdated } = useReferralInfo();
  const navigate = useNavigate();
  const { isMobile } = useViewport();
  const [input, setInput] = useState('');
  const [touched, setTouched] = useState(false);
  const { save, sending } = useCodeSave(accountIndex, () => setInput(''));
  const link = code ? referralLink(code) : null;
  const shown = link ? withoutScheme(link) : withoutScheme(applicationAddress() ?? '');
  const targets = shareTargets({ ...buildSettings.social, xPostUrl: buildSettings.xPostUrl, xHandle: buildSettings.xHandle }, (source) => (code ? referralLink(code, source) : null));
  const close = () => {
    Analytics.track(Events.INVITE_MODAL_CLOSED, {});
    setInput('');
    setTouched(false);
    onClose();
  };
  const share = (social: 'telegram' | 'X / twitter', url: string) => {
    Analytics.track(Events.INVITE_CODE_SOCIAL_SHARED, { social });
    openShare(url, isMobile);
  };
  return (
    <Modal open={open} onOpenChange={(o) => !o && close()} title={code ? tr('invite_to_quarvel', 'Invite to Quarvel') : tr('referral_create_code', 'Create referral code')} dataTestId="invite-dialog">
      <div className="flex flex-col gap-3">
        <Row label={tr('referral_code', 'Referral code')} value={code ?? '—'} testId="invite-code" onCopy={code ? () => void copyText(code, 'referral_code_copied', 'Referral code copied') : undefined} />
        <Row label={tr('referral_link', 'Referral link')} value={shown} testId="invite-link" onCopy={link ? () => void copyText(link, 'referral_link_copied', 'Referral link copied') : undefined} />
        <div className="flex flex-col gap-2">
          <span className="text-sm text-muted">{tr('custom_referral_code', 'Custom referral code')}</span>
          {codeUpdated ? (
            <div data-testid="invite-code-already-set" className="text-sm text-dim">
              {tr('custom_referral_code_already_set', 'You have already set a custom referral code.')}
            </div>
          ) : (
            <form
              className="flex gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                if (canSaveCode('invite', input, code, { sending, done: false })) save(input);
              }}
            >
              <input
                data-testid="invite-custom-input"
                className="h-9 flex-1 rounded-card border border-line bg-surface px-3 uppercase"
                value={input}
                maxLength={CUSTOM_CODE_MAX}
                minLength={CUSTOM_CODE_MIN}
                placeholder={code ?? ''}
                onChange={(e) => {
                  setTouched(true);
                  setInput(e.target.value.toUpperCase());
                }}
              />
              <Button type="submit" size="sm" text={tr('save', 'Save')} disabled={!canSaveCode('invite', input, code, { sending, done: false })} dataTestId="invite-custom-save" />
            </form>
          )}
          {touched && !codeUpdated && <div className="text-sm text-warn">{tr('custom_referral_code_warning', 'A custom code can be set only once.')}</div>}
        </div>
        <button
          type="button"
          className="self-start text-sm text-link hover:underline"
          data-testid="invite-view-referrals"
          onClick={() => {
            Analytics.track(Events.VIEW_REFERRALS_CLICKED, {});
            onClose();
            void navigate('/referrals');
          }}
        >
          {tr('view_referrals', 'View referrals')}
        </button>
        {(targets.telegram || targets.x) && (
          <div className="flex gap-2">
            {targets.telegram && <Button variant="neutral" size="sm" text={tr('share_on_telegram', 'Share on Telegram')} dataTestId="share-telegram" onClick={() => share('telegram', targets.telegram!)} />}
            {targets.x && <Button variant="neutral" size="sm" text={tr('share_on_x', 'Share on X')} dataTestId="share-x" onClick={() => share('X / twitter', targets.x!)} />}
          </div>
        )}
      </div>
    </Modal>
  );
}
InviteDialog.displayName = 'InviteDialog';

/** Referrals are offered on every main network, both wendmark networks and preview or local hosts. */
export function referralsOffered(env: string | null, hostname: string): boolean {
  return isMainNetwork(env) || env === 'wendmark-mainnet' || env === 'wendmark-testnet' || hostname.includes('preview') || hostname.includes('localhost');
}

/** The navigation bar's invite button. */
export function InviteButton({ env, asText = false }: { env: string | null; asText?: boolean }) {
  const { exists, existence, l1Address, isMainAccount, accountIndex } = useReferralAccount();
  const { code } = useReferralInfo();
  const metadata = useL1Metadata(l1Address, exists);
  const open = useAppState((s) => s.showReferralInfo);
  if (!referralsOffered(env, globalThis.location?.hostname ?? '') || !exists || existence === 'GeoBlocked') return null;
  if (isMainAccount === false) {
    return (
      <span title={tr('invite_only_from_main_account', 'Invites are sent from the main account')}>
        <Button variant="neutral" size="sm" text={tr('referral_view', 'Invite')} disabled dataTestId="invite-button" />
      </span>
    );
  }
  if (!(accountIndex > 0) || !code || (!isWendmarkEdition(env) && !metadata.data)) return null;
  const show = () => {
    Analytics.track(Events.INVITE_MODAL_OPENED, {});
    useAppState.setState({ showReferralInfo: true, showReferralPoints: false });
  };
  return (
    <>
      {asText ? (
        <Button variant="neutral" size="sm" text={tr('referral_view', 'Invite')} onClick={show} dataTestId="invite-button" />
      ) : (
        <button type="button" aria-label={tr('referral_view', 'Invite')} data-testid="invite-button" onClick={show} className="grid size-8 place-items-center rounded-card hover:bg-surface">
          <Icon name="share" className="size-4" />
        </button>
      )}
      <InviteDialog open={open} onClose={() => useAppState.setState({ showReferralInfo: false })} />
    </>
  );
}
InviteButton.displayName = 'InviteButton';
