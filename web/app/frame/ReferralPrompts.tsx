// The referral prompts of the shell: the invite landing dialog for a referral code that came in the
// page address (with its discount form for an eligible Standard or Plus account), and the discount
// prompt of an existing account that joined with a code.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { toast as host } from 'sonner';
import { Analytics } from '../../services/analytics';
import { isPartnerEdition, isPexaEdition, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { apiGroup } from '../../core/state/query_client';
import { Button } from '../../ui/components/Button';
import { ActionButtonBlocker } from '../../ui/components/gates';
import { useBusyWhile } from '../../ui/components/busy_send';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess, toastWarning } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useGeoFlag } from '../../wallet';
import { layoutPreferencesStore, useLayoutPreference } from '../../services/layout/layout_preferences';
import { showToastFromError } from '../../services/errors/error_toasts';
import {
  applyStoredReferral,
  changeAccountType,
  localStore,
  refreshAccountLimits,
  useDiscountEligibility,
  useNewAccount,
  type AddressCleaner,
} from './account_prompt_hooks';
import { pageGateActions } from '../../services/gate_actions';
import { discountOffered, discountPromptShows, inviteReady, updateDiscountPrompt } from './prompt_rules';
import { discardStoredReferral, useStoredReferral } from './referral_intake';

const Events = () => Analytics.Constants.Events;

export const LOGIN_REQUIRED_TOAST_ID = 'referral_code_login_required';

/** Removes `referral` and `source` from the address without a new history entry. */
export function useAddressCleaner(): AddressCleaner {
  const navigate = useNavigate();
  return () => {
    const { pathname, search, hash } = window.location;
    const params = new URLSearchParams(search);
    if (!params.has('referral') && !params.has('source')) return;
    params.delete('referral');
    params.delete('source');
    const rest = params.toString();
    void navigate(`${pathname}${rest ? `?${rest}` : ''}${hash}`, { replace: true });
  };
}

type DiscountChange = Parameters<typeof updateDiscountPrompt>[2];

/** Records a change of the address's discount prompt; answers the record now stored. */
function changeDiscountPrompt(address: string, change: DiscountChange) {
  const state = layoutPreferencesStore.getState();
  const next = updateDiscountPrompt(state.layoutPreferences.referralDiscountPrompts, address, change);
  state.setLayoutPreference('referralDiscountPrompts', next);
  return next[address.toLowerCase()]!;
}

/** Counts a view of the discount form for the address and tracks it. */
function countDiscountView(address: string, properties: Record<string, unknown>): void {
  const { views } = changeDiscountPrompt(address, (r) => ({ views: r.views + 1 }));
  Analytics.track(Events().REFERRAL_DISCOUNT_MODAL_VIEWED, { ...properties, viewCount: views });
}

/** Whether the stored code can be applied to the selected account now, and what is known of it. */
export function useInviteReadiness(enabled: boolean) {
  const account = useSelectedAccount();
  const existence = useAppState((s) => s.accountExistence);
  const l1Address = useAppState((s) => s.l1Address);
  const tier = useAppState((s) => s.userTier);
  const [termsAccepted] = useLayoutPreference('acceptedToS');
  const [switchClosed] = useLayoutPreference('closedAccountTierSwitch');
  const blocked = useGeoFlag();
  const signedIn = existence === 'Exists';
  const newAccount = useNewAccount(enabled && signedIn && !switchClosed);
  const ready = inviteReady({
    walletConnected: l1Address !== '',
    signedIn,
    isMainAccount: !!account?.isMainAccount,
    termsAccepted,
    blocked,
    switchClosed,
    newAccount,
    tierKnown: tier !== null,
    wendmark: isWendmarkEdition(),
  });
  return { ready, existence, l1Address, tier, accountIndex: account?.index ?? null };
}

/** The guild that hands out the code, when it takes join requests. */
function useInvitingGuild(code: string | null) {
  const { data } = useQuery({
    queryKey: ['guildByReferralCode', code],
    queryFn: async () => (await apiGroup('guildApi').guildByReferralCode({ code: code ?? '' })).guild ?? null,
    enabled: !!code && !isPartnerEdition(),
    retry: false,
    staleTime: Infinity,
  });
  return data && data.accepts_join_requests ? data : null;
}

export function InviteLandingDialog() {
  const code = useStoredReferral((s) => s.code);
  const source = useStoredReferral((s) => s.source);
  const existence = useAppState((s) => s.accountExistence);
  const wallet = useAppState((s) => s.l1Address !== '');
  const [open, setOpen] = useState(false);
  const openedWithoutWallet = useRef<string | null>(null);
  const openedWithWallet = useRef<string | null>(null);
  const toastShown = useRef(false);
  const offered = !isPexaEdition();

  useEffect(() => {
    const hideToast = () => {
      if (!toastShown.current) return;
      toastShown.current = false;
      host.dismiss(LOGIN_REQUIRED_TOAST_ID);
    };
    if (!offered || !code) {
      hideToast();
      setOpen(false);
      return;
    }
    if (existence === 'Deciding') return;
    if (!wallet) {
      toastShown.current = true;
      toastWarning({ id: LOGIN_REQUIRED_TOAST_ID, title: tr('referral_code_login_required', 'Connect your wallet to use your invite code'), duration: Infinity });
      if (openedWithoutWallet.current === null) {
        openedWithoutWallet.current = code;
        setOpen(true);
      }
      return;
    }
    hideToast();
    if (openedWithWallet.current !== code) {
      openedWithWallet.current = code;
      setOpen(true);
    }
  }, [offered, code, existence, wallet]);
  useEffect(
    () => () => {
      if (toastShown.current) host.dismiss(LOGIN_REQUIRED_TOAST_ID);
    },
    [],
  );

  if (!open || !code) return null;
  return <InviteLandingBody code={code} source={source} close={() => setOpen(false)} />;
}
InviteLandingDialog.displayName = 'InviteLandingDialog';

function InviteLandingBody({ code, source, close }: { code: string; source: string | null; close: () => void }) {
  const client = useQueryClient();
  const clearAddress = useAddressCleaner();
  const { ready, existence, l1Address, tier, accountIndex } = useInviteReadiness(true);
  const partner = isPartnerEdition();
  const eligibility = useDiscountEligibility(l1Address, ready && !partner && (tier === 'standard' || tier === 'plus'));
  const discount = ready && discountOffered({ partnerEdition: partner, tier, eligible: eligibility.data?.eligible === true });
  const guild = useInvitingGuild(code);
  const { busy, during } = useBusyWhile();
  const [joinSent, setJoinSent] = useState(false);

  useEffect(() => {
    if (discount) countDiscountView(l1Address, { audience: 'existing', entry: 'invite_landing', tier });
    // one count per time the discount form appears
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [discount]);

  const dismiss = () => {
    if (busy) return;
    if (ready) {
      discardStoredReferral(localStore());
      clearAddress();
      toastWarning({ title: tr('invite_not_applied', 'Invite not applied'), subtitle: tr('invite_code_discarded', 'The invite code was discarded.') });
      Analytics.track(Events().INVITE_CODE_DISCARDED, { referralCode: code, source });
    }
    close();
  };
  const apply = async () => {
    if (accountIndex === null) return;
    const applied = await during(async () => {
      const done = await applyStoredReferral(l1Address, code, source, client, clearAddress);
      if (done) {
        toastSuccess({ title: tr('invite_code_applied', 'Invite code applied') });
        if (discount && (await changeAccountType(accountIndex, tier, 'premium', { onboarding: false, referralDiscount: true }))) refreshAccountLimits(client);
      }
      return done;
    });
    if (applied) close();
  };
  const joinGuild = async () => {
    if (!guild || accountIndex === null) return;
    try {
      await apiGroup('guildApi').guildJoinRequest({ account_index: accountIndex, guild_id: guild.guild_id, source: 'referral' });
      setJoinSent(true);
    } catch (error) {
      void showToastFromError(error);
    }
  };

  const action = ready ? (
    <Button
      key="apply"
      dataTestId="invite-landing-apply"
      text={discount ? tr('apply_referral_code_and_discount', 'Apply referral code and discount') : tr('apply', 'Apply')}
      isLoading={busy}
      disabled={busy}
      onClick={() => void apply()}
    />
  ) : existence === 'NoWallet' ? (
    <Button key="connect" dataTestId="invite-landing-connect" text={tr('connect_wallet', 'Connect wallet')} onClick={() => pageGateActions().onConnect?.()} />
  ) : (
    <ActionButtonBlocker key="cta" existence={existence} actions={pageGateActions()}>
      <Button text={tr('apply', 'Apply')} disabled dataTestId="invite-landing-apply" />
    </ActionButtonBlocker>
  );
  return (
    <Modal
      open
      preventClose={busy}
      onOpenChange={(o) => !o && dismiss()}
      byPassModalDisabledRoutes
      title={discount ? tr('claim_your_discount', 'Claim your discount') : tr('invite_landing_title', "You're invited!")}
      dataTestId="invite-landing"
      buttons={[
        action,
        <Button key="later" variant="neutral" dataTestId="invite-landing-later" text={tr('maybe_later', 'Maybe later')} disabled={busy} onClick={dismiss} />,
      ]}
    >
      <div className="flex flex-col gap-2 text-sm" data-ready={ready || undefined} data-discount={discount || undefined}>
        <div className="rounded-panel border border-line px-3 py-2 text-center font-mono text-base" data-testid="invite-landing-code">
          {code}
        </div>
        <p className="text-dim">
          {ready
            ? tr('invite_landing_description_apply', 'Apply this invite code to your account to join with it.')
            : tr('invite_landing_description_discount', 'Join with this invite code to get a 10% discount on trading fees.')}
        </p>
        {guild && (
          <div className="flex items-center justify-between gap-2 rounded-panel border border-line px-3 py-2" data-testid="invite-landing-guild">
            <span>{guild.name}</span>
            {ready && (
              <Button size="sm" variant="neutral" disabled={joinSent} text={tr('referral_guild_send_join_request', 'Ask to join')} onClick={() => void joinGuild()} />
            )}
          </div>
        )}
      </div>
    </Modal>
  );
}

const pageStartMs = () => (typeof performance !== 'undefined' && Number.isFinite(performance.timeOrigin) ? performance.timeOrigin : 0);

/** The discount prompt of an existing Standard or Plus account that joined with a code. */
export function ReferralDiscountPrompt({ pageStart = pageStartMs() }: { pageStart?: number }) {
  const account = useSelectedAccount();
  const signedIn = useAppState((s) => s.accountExistence === 'Exists');
  const l1Address = useAppState((s) => s.l1Address);
  const tier = useAppState((s) => s.userTier);
  const storedCode = useStoredReferral((s) => s.code);
  const prompts = useLayoutPreference('referralDiscountPrompts')[0];
  const partner = isPartnerEdition();
  const isMain = signedIn && !!account?.isMainAccount;
  const addressParam = typeof window !== 'undefined' && new URLSearchParams(window.location.search).has('referral');
  const eligibility = useDiscountEligibility(l1Address, !partner && isMain && tier !== null);
  const key = l1Address.toLowerCase();
  const record = prompts[key];
  const usedCode = eligibility.data?.usedCode ?? '';

  // an account that is already Premium is not asked again
  useEffect(() => {
    if (!partner && isMain && tier === 'premium' && usedCode !== '' && key !== '' && !record?.optedOut) changeDiscountPrompt(key, () => ({ optedOut: true }));
  }, [partner, isMain, tier, usedCode, key, record?.optedOut]);

  const shows =
    l1Address !== '' &&
    eligibility.data !== null &&
    discountPromptShows({
      partnerEdition: partner,
      isMainAccount: isMain,
      tier,
      usedCode,
      eligible: eligibility.data.eligible,
      pendingInvite: addressParam || storedCode !== null,
      record,
      pageStartMs: pageStart,
    });
  if (!shows || !account) return null;
  return <DiscountPromptBody address={l1Address} accountIndex={account.index} />;
}
ReferralDiscountPrompt.displayName = 'ReferralDiscountPrompt';

function DiscountPromptBody({ address, accountIndex }: { address: string; accountIndex: number }) {
  const client = useQueryClient();
  const tier = useAppState((s) => s.userTier);
  const [dontShow, setDontShow] = useState(false);
  const { busy, during } = useBusyWhile();
  useEffect(() => {
    countDiscountView(address, { audience: 'existing', entry: 'discount_prompt', tier });
    // counted once per appearance
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const close = () => {
    if (busy) return;
    changeDiscountPrompt(address, () => ({ closedAt: Date.now(), ...(dontShow ? { optedOut: true } : {}) }));
  };
  const apply = async () => {
    const ok = await during(() => changeAccountType(accountIndex, tier, 'premium', { onboarding: false, referralDiscount: true }));
    if (!ok) return;
    refreshAccountLimits(client);
    changeDiscountPrompt(address, () => ({ optedOut: true }));
  };
  return (
    <Modal
      open
      preventClose={busy}
      onOpenChange={(o) => !o && close()}
      title={tr('claim_your_discount', 'Claim your discount')}
      dataTestId="referral-discount-prompt"
      buttons={[<Button key="apply" dataTestId="referral-discount-apply" text={tr('apply_discount', 'Apply discount')} isLoading={busy} disabled={busy} onClick={() => void apply()} />]}
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="text-dim">{tr('referral_discount_description', 'You joined with an invite code: switch to a Premium account and trade at a discount.')}</p>
        <label className="flex items-center gap-2 text-xs text-muted">
          <input type="checkbox" data-testid="referral-discount-dont-show" checked={dontShow} onChange={(e) => setDontShow(e.target.checked)} />
          {tr('dont_show_again', "Don't show again")}
        </label>
      </div>
    </Modal>
  );
}
