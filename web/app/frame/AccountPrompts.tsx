// The account prompts of the shell: the fee-tier dialog, the account type dialog, the welcome
// dialog, the account type choice of a new account and the claimable-funds toast. Each opens from its store flag or its own rule.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { toast as host } from 'sonner';
import { Analytics } from '../../services/analytics';
import { isPartnerEdition, isWendmarkEdition, isMainNetwork } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useAccountList, useSelectedAccount } from '../../core/state/data_hooks';
import { formatPercent } from '../../core/state/calc/format';
import { selectFeeTierConfigs, selectFeeTiersData, selectTotalEffectiveQrv, type FeeTierDisplayRow } from '../../core/state/fee_selectors';
import { numberFormatter } from '../../core/state/calc/format';
import type { UserTier } from '../../core/state/types';
import { Button } from '../../ui/components/Button';
import { useBusyWhile } from '../../ui/components/busy_send';
import { Modal } from '../../ui/components/Modal';
import { ToastCard, ToastFooter, ToastHeader, ToastRow } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { buildSettings } from '../../services/build_settings';
import { useGeoFlag } from '../../wallet';
import { usePendingBalances } from '../../wallet';
import { openWithdrawDialog } from '../../wallet';
import { ExternalLink } from './rich_texts';
import { discardStoredReferral, useStoredReferral } from './referral_intake';
import { feesConfigured } from '../../trade';
import { PAID_ACTION_FEE_TEXT } from './PaidActionTerms';
import { accountCreatedAtMs, useTierNaming, applyStoredReferral, changeAccountType, localStore, refreshAccountLimits, useDiscountEligibility, useSessionKeyNonce } from './account_prompt_hooks';
import { InviteLandingDialog, ReferralDiscountPrompt, useAddressCleaner } from './ReferralPrompts';
import {
  ACCOUNT_TYPES,
  discountOffered,
  claimAmountText,
  claimToShow,
  currentFeeRow,
  englishOrdinal,
  onboardingShows,
  preselectedAccountType,
  premiumVolumeCells,
  tooManySubAccounts,
  welcomeShows,
} from './prompt_rules';

const Events = () => Analytics.Constants.Events;

// ---- fee tiers ------------------------------------------------------------------------------------

type Column = { key: keyof FeeTierDisplayRow | 'volume'; text: string; fallback: string };

function feeColumns(wendmark: boolean): Column[] {
  const fees: Column[] = [
    { key: 'discountPercent', text: 'fee_discount', fallback: 'Fee Discount' },
    { key: 'makerFee', text: 'maker_fee', fallback: 'Maker Fee' },
    { key: 'takerFee', text: 'taker_fee', fallback: 'Taker Fee' },
    { key: 'takerLatency', text: 'taker_latency', fallback: 'Taker Latency' },
  ];
  const rate: Column = { key: 'rateLimit', text: 'rate_limit_tx_per_min', fallback: 'Rate Limit (tx/min)' };
  if (wendmark) return [{ key: 'volume', text: 'last_14d_volume', fallback: '14D Volume' }, ...fees, { key: 'latencyImprovement', text: 'latency_improvement', fallback: 'Latency improvement' }, rate];
  return [{ key: 'stakedQrv', text: 'staked_qrv', fallback: 'Staked QRV' }, ...fees, rate];
}

function FeeTable({ rows, columns, current, firstCells }: { rows: FeeTierDisplayRow[]; columns: Column[]; current: number | null; firstCells?: string[] }) {
  return (
    <table className="w-full text-left text-sm tabular-nums">
      <thead className="text-xs text-muted">
        <tr>
          {columns.map((c) => (
            <th key={c.key} className="py-1 pr-2 font-normal">
              {tr(c.text, c.fallback)}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => (
          <tr key={row.key} data-testid={`fee-tier-row-${row.key}`} data-current={i === current || undefined} className={i === current ? 'bg-up/10 text-up' : undefined}>
            {columns.map((c, ci) => (
              <td key={c.key} className="py-1 pr-2">
                {c.key === 'volume' ? (firstCells?.[i] ?? row.stakedQrv) : row[c.key]}
                {ci === 0 && i === current && (
                  <span data-testid="fee-tier-you" className="ml-1 rounded bg-up/20 px-1 text-xs">
                    {tr('you', 'You')}
                  </span>
                )}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function FeeTiersModal() {
  const open = useAppState((s) => s.showFeeTiersModal);
  const blocked = useGeoFlag();
  useEffect(() => {
    if (open && !blocked) Analytics.track(Events().FEE_SCHEDULE_MODAL_OPENED);
  }, [open, blocked]);
  if (!open || blocked) return null;
  return <FeeTiersBody />;
}
FeeTiersModal.displayName = 'FeeTiersModal';

function FeeTiersBody() {
  const data = useAppState(selectFeeTiersData);
  const config = useAppState(selectFeeTierConfigs);
  const tier = useAppState((s) => s.userTier);
  const tierName = useAppState((s) => s.userTierName);
  const qrv = useAppState(selectTotalEffectiveQrv);
  const wendmark = isWendmarkEdition();
  const naming = useTierNaming();
  const systemConfig = useAppState((s) => s.systemConfig);
  const close = () => useAppState.setState({ showFeeTiersModal: false });
  if (!data || !config) return null;
  // the fee of advanced order types applies to Standard accounts where the exchange collects it
  const paidActionNote = tier === 'standard' && feesConfigured(systemConfig);
  const current = currentFeeRow(tier, tierName, data.premium.map((r) => r.key));
  const columns = feeColumns(wendmark);
  const section = (heading: ReactNode, max: number, rows: FeeTierDisplayRow[], at: number | null, id: string, firstCells?: string[]) => (
    <section data-testid={`fee-tiers-${id}`} className="flex flex-col gap-1">
      <h3 className="text-sm font-medium">{heading}</h3>
      {!wendmark && <p className="text-xs text-muted">{tr('fee_tiers_max_sub_accounts', 'Up to {{max}} sub-accounts', { max })}</p>}
      <FeeTable rows={rows} columns={columns} current={at} firstCells={firstCells} />
    </section>
  );
  const premiumIndex = current?.family === 'premium' ? current.index : null;
  const volumeCells = (rows: FeeTierDisplayRow[]) => (wendmark ? rows.map((r) => r.stakedQrv) : undefined);
  return (
    <Modal open onOpenChange={(o) => !o && close()} title={tr('fee_tiers', 'Fee Tiers')} dataTestId="fee-tiers-modal" className="w-[880px]">
      <div className="flex flex-col gap-4 overflow-auto px-4 pb-4">
        {!wendmark && premiumIndex !== null && (
          <p data-testid="fee-tiers-holding" className="text-sm">
            {tr('fee_tiers_current_hold', 'You currently hold {{qrvBalance}} QRV, which gives you access to the {{tierOrdinal}} tier.', {
              qrvBalance: numberFormatter({ maximumFractionDigits: 0 }).format(Math.floor(qrv)),
              tierOrdinal: englishOrdinal(premiumIndex + 1),
            })}
          </p>
        )}
        {section(tr('standard_tier', 'Standard Account'), data.standard.maxSubAccounts, [data.standard], current?.family === 'standard' ? 0 : null, 'standard', volumeCells([data.standard]))}
        {section(tr('plus_tier', 'Plus Account'), data.plus.maxSubAccounts, [data.plus], current?.family === 'plus' ? 0 : null, 'plus', volumeCells([data.plus]))}
        {section(
          naming === 'advanced' ? tr('premium_tier_advanced', 'Advanced Account') : tr('premium_tier', 'Premium Account'),
          data.premium[0]?.maxSubAccounts ?? 0,
          data.premium,
          premiumIndex,
          'premium',
          wendmark ? premiumVolumeCells(config.premium.map((r) => r.minVolume)) : undefined,
        )}
        {paidActionNote && (
          <p data-testid="fee-tiers-paid-action-note" className="text-xs text-muted">
            {tr('standard_plan_paid_action_fee_note', 'Standard accounts pay a {{fee}} fee on advanced order types (RFQ, TWAP and strategies).', { fee: PAID_ACTION_FEE_TEXT })}{' '}
            {naming === 'advanced'
              ? tr('fee_tiers_paid_tiers_regular_fees_advanced', 'Plus and Advanced accounts pay their regular tier fees for these order types.')
              : tr('fee_tiers_paid_tiers_regular_fees', 'Plus and Premium accounts pay their regular tier fees for these order types.')}
          </p>
        )}
      </div>
    </Modal>
  );
}

// ---- account type ---------------------------------------------------------------------------------

const TYPE_NAMES: Record<UserTier, [string, string]> = { standard: ['standard', 'Standard'], plus: ['plus', 'Plus'], premium: ['premium', 'Premium'] };

export function AccountTypeDialog() {
  const open = useAppState((s) => s.showAccountTierSwitch);
  return open ? <AccountTypeBody /> : null;
}
AccountTypeDialog.displayName = 'AccountTypeDialog';

function AccountTypeBody() {
  const current = useAppState((s) => s.userTier);
  const accountIndex = useAppState((s) => s.accountIndex);
  const config = useAppState(selectFeeTierConfigs);
  const subAccounts = useAccountList().subAccounts.length;
  const client = useQueryClient();
  const [chosen, setChosen] = useState<UserTier>(() => preselectedAccountType(current));
  const { busy, during } = useBusyWhile();
  const close = (dismissed: boolean) => {
    if (dismissed) Analytics.track(Events().TIER_SWITCH_DISMISSED);
    useAppState.setState({ showAccountTierSwitch: false });
  };
  const limitOf = (type: UserTier) => (config ? (type === 'premium' ? (config.premium[0]?.maxSubAccounts ?? 0) : config[type].maxSubAccounts) : Infinity);
  const confirm = async () => {
    if (chosen === current) return close(false);
    const ok = await during(() => changeAccountType(accountIndex, current, chosen, { onboarding: false }));
    if (!ok) return;
    void client.invalidateQueries({ queryKey: ['account_limits'] });
    close(false);
  };
  return (
    <Modal
      open
      preventClose={busy}
      onOpenChange={(o) => !o && close(true)}
      title={tr('switch_tier', 'Switch tier')}
      dataTestId="switch-tier-modal"
      buttons={[<Button key="confirm" dataTestId="switch-tier-confirm" text={tr('confirm', 'Confirm')} isLoading={busy} disabled={busy} onClick={() => void confirm()} />]}
    >
      <div role="radiogroup" className="flex flex-col gap-2">
        {ACCOUNT_TYPES.map((type) => {
          const limit = limitOf(type);
          const disabled = type !== current && tooManySubAccounts(limit, subAccounts);
          const [key, fallback] = TYPE_NAMES[type];
          return (
            <button
              key={type}
              type="button"
              role="radio"
              aria-checked={chosen === type}
              disabled={disabled || busy}
              data-testid={`tier-card-${type}`}
              onClick={() => setChosen(type)}
              className={`flex flex-col items-start gap-0.5 rounded-panel border px-3 py-2 text-left text-sm disabled:opacity-50 ${chosen === type ? 'border-primary' : 'border-line'}`}
            >
              <span className="flex w-full items-center justify-between font-medium">
                {tr(key, fallback)}
                {type === current && <span className="text-xs text-up">{tr('current_fee_tier', 'Current')}</span>}
              </span>
              {disabled && (
                <span className="text-xs text-danger">
                  {tr('tier_card_too_many_sub_accounts', 'Allows {{max}} sub-accounts; you have {{used}}', { max: limit, used: subAccounts })}
                </span>
              )}
            </button>
          );
        })}
      </div>
      <p className="mt-2 text-xs text-warn">{tr('account_tier_warning', 'You can change account type once every 24 hours.')}</p>
      <button type="button" data-testid="view-fee-schedule" className="mt-1 text-xs text-primary underline" onClick={() => useAppState.setState({ showFeeTiersModal: true })}>
        {tr('view_fee_schedule', 'View fee schedule')}
      </button>
    </Modal>
  );
}

// ---- welcome --------------------------------------------------------------------------------------

/** A main-network build for a real exchange: the testbed build greets nobody. */
const welcomingBuild = () => isMainNetwork() && buildSettings.testbedL1Base === '';

export function WelcomeDialog({ mainnet = welcomingBuild() }: { mainnet?: boolean }) {
  const noAccount = useAppState((s) => s.accountExistence === 'ShouldDeposit' || s.accountExistence === 'DepositInProgress' || s.accountExistence === 'Creating');
  const [closed, setClosed] = useLayoutPreference('closedWelcomeModal');
  if (!welcomeShows({ mainnet, noAccount, closed })) return null;
  const { docs, community } = buildSettings.outside;
  return (
    <Modal
      open
      onOpenChange={(o) => !o && setClosed(true)}
      title={tr('welcome_modal_title', 'Welcome to Quarvel')}
      dataTestId="welcome-modal"
      buttons={[<Button key="start" dataTestId="welcome-start" text={tr('welcome_modal_cta', 'Start Trading')} onClick={() => setClosed(true)} />]}
    >
      <p className="text-sm text-dim">{tr('welcome_modal_description', 'Deposit to create your account and start trading.')}</p>
      {(docs !== '' || community !== '') && (
        <p className="mt-2 flex gap-3 text-sm">
          <span>{tr('welcome_modal_links', 'Learn more:')}</span>
          {docs !== '' && <ExternalLink href={docs}>{tr('docs', 'Docs')}</ExternalLink>}
          {community !== '' && <ExternalLink href={community}>{tr('community', 'Community')}</ExternalLink>}
        </p>
      )}
    </Modal>
  );
}
WelcomeDialog.displayName = 'WelcomeDialog';

// ---- account type choice of a new account --------------------------------------------------------

export function OnboardingChoice({ nowMs = Date.now }: { nowMs?: () => number }) {
  const account = useSelectedAccount();
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const l1Address = useAppState((s) => s.l1Address);
  const tier = useAppState((s) => s.userTier);
  const invite = useStoredReferral((s) => s.code);
  const [switchClosed] = useLayoutPreference('closedAccountTierSwitch');
  const [termsAccepted] = useLayoutPreference('acceptedToS');
  const blocked = useGeoFlag();
  const partner = isPartnerEdition();
  const candidate = exists && !!account?.isMainAccount && !switchClosed && termsAccepted && !blocked;
  const keyNonce = useSessionKeyNonce(account?.index ?? 0, candidate);
  const shown =
    candidate &&
    onboardingShows({
      isMainAccount: true,
      keyNonce,
      createdAtMs: accountCreatedAtMs(account),
      nowMs: nowMs(),
      switchClosed,
      termsAccepted,
      blocked,
    });
  // with an invite code the exchange is asked first whether the wallet gets the referral discount
  const eligibility = useDiscountEligibility(l1Address, shown && invite !== null && !partner);
  if (!shown || !account || !eligibility.settled) return null;
  const discount = invite !== null && discountOffered({ partnerEdition: partner, tier, eligible: eligibility.data?.eligible === true });
  return <OnboardingBody accountIndex={account.index} discount={discount} />;
}
OnboardingChoice.displayName = 'OnboardingChoice';

function OnboardingBody({ accountIndex, discount }: { accountIndex: number; discount: boolean }) {
  const current = useAppState((s) => s.userTier);
  const l1Address = useAppState((s) => s.l1Address);
  const config = useAppState(selectFeeTierConfigs);
  const [, setClosed] = useLayoutPreference('closedAccountTierSwitch');
  const client = useQueryClient();
  const clearAddress = useAddressCleaner();
  const [invite] = useState(() => useStoredReferral.getState());
  const { busy, during } = useBusyWhile();
  const [comparing, setComparing] = useState(false);
  useEffect(() => {
    if (discount) Analytics.track(Events().REFERRAL_DISCOUNT_MODAL_VIEWED, { audience: 'new' });
    else Analytics.track(Events().ONBOARDING_MODAL_VIEWED, { referred: invite.code !== null });
  }, [invite, discount]);
  const finish = () => setClosed(true);
  const applyInvite = () => (invite.code !== null ? applyStoredReferral(l1Address, invite.code, invite.source, client, clearAddress) : Promise.resolve(false));
  const dismiss = () => {
    if (busy) return;
    Analytics.track(Events().TIER_SWITCH_DISMISSED);
    if (discount) void applyInvite();
    else if (invite.code !== null) {
      discardStoredReferral(localStore());
      clearAddress();
    }
    finish();
  };
  const choose = async (type: UserTier) => {
    if (type === current) return finish();
    const ok = await during(() => changeAccountType(accountIndex, current, type, { onboarding: true, referralDiscount: discount }));
    if (!ok) return;
    refreshAccountLimits(client);
    finish();
  };
  const claim = async () => {
    await during(applyInvite);
    await choose('premium');
  };
  const rows = config ? { standard: config.standard, plus: config.plus, premium: config.premium[0] } : null;
  const fee = (v: number) => formatPercent(v, 4, 4);
  const limits = rows ? ACCOUNT_TYPES.map((t) => rows[t]?.maxSubAccounts ?? 0) : [];
  const limitsDiffer = new Set(limits).size > 1;
  if (discount) {
    return (
      <Modal open preventClose={busy} onOpenChange={(o) => !o && dismiss()} title={tr('claim_your_discount', 'Claim your discount')} dataTestId="onboarding-choice">
        <div className="flex flex-col gap-3 text-sm" data-discount>
          <p className="text-dim">{tr('onboarding_discount_description', 'You joined with an invite code: start on a Premium account at a discount on trading fees.')}</p>
          <Button dataTestId="onboarding-discount-start" text={tr('start_trading', 'Start trading')} isLoading={busy} disabled={busy} onClick={() => void claim()} />
          <p className="text-xs text-muted">{tr('account_ready_switch_anytime', 'Your account is ready. You can change its type at any time.')}</p>
        </div>
      </Modal>
    );
  }
  return (
    <Modal open preventClose={busy} onOpenChange={(o) => !o && dismiss()} title={tr('choose_your_account', 'Choose your account')} dataTestId="onboarding-choice">
      <div className="flex flex-col gap-3 text-sm">
        <div className="flex flex-col gap-1 rounded-panel border border-primary p-3">
          <ul className="list-disc pl-4 text-dim">
            <li>{tr('premium_benefit_fees', 'The lowest fees, lower still as you stake QRV')}</li>
            <li>{tr('premium_benefit_latency', 'The fastest order matching')}</li>
            <li>{tr('premium_benefit_sub_accounts', 'Up to {{max}} sub-accounts', { max: rows?.premium?.maxSubAccounts ?? 0 })}</li>
          </ul>
          <Button dataTestId="onboarding-premium" text={tr('continue_with_premium', 'Continue with Premium')} disabled={busy} isLoading={busy} onClick={() => void choose('premium')} />
        </div>
        <button type="button" aria-expanded={comparing} data-testid="onboarding-compare" className="text-left text-xs text-primary underline" onClick={() => setComparing((c) => !c)}>
          {tr('compare_account_types', 'Compare account types')}
        </button>
        {comparing && rows && (
          <table data-testid="onboarding-comparison" className="w-full text-left text-xs tabular-nums">
            <thead className="text-muted">
              <tr>
                <th />
                {ACCOUNT_TYPES.map((t) => (
                  <th key={t} className="font-normal">
                    {tr(...TYPE_NAMES[t])}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              <tr>
                <td>{tr('maker_fee', 'Maker Fee')}</td>
                {ACCOUNT_TYPES.map((t) => <td key={t}>{rows[t] ? fee(rows[t].maker) : '-'}</td>)}
              </tr>
              <tr>
                <td>{tr('taker_fee', 'Taker Fee')}</td>
                {ACCOUNT_TYPES.map((t) => <td key={t}>{rows[t] ? fee(rows[t].taker) : '-'}</td>)}
              </tr>
              <tr>
                <td>{tr('taker_latency', 'Taker Latency')}</td>
                {ACCOUNT_TYPES.map((t) => <td key={t}>{rows[t]?.takerLatency ?? '-'}</td>)}
              </tr>
              {limitsDiffer && (
                <tr data-testid="onboarding-sub-accounts">
                  <td>{tr('sub_accounts', 'Sub-accounts')}</td>
                  {limits.map((l, i) => <td key={ACCOUNT_TYPES[i]}>{l}</td>)}
                </tr>
              )}
            </tbody>
          </table>
        )}
        <Button variant="neutral" dataTestId="onboarding-plus" text={tr('continue_with_plus_instead', 'Continue with Plus instead')} disabled={busy} onClick={() => void choose('plus')} />
        <Button variant="neutral" dataTestId="onboarding-standard" text={tr('continue_with_standard_account', 'Continue with a Standard account')} disabled={busy} onClick={() => void choose('standard')} />
        <p className="text-xs text-muted">
          {tr('account_ready_switch_anytime', 'Your account is ready. You can change its type at any time.')}
          {invite.code !== null && <span data-testid="onboarding-invite-note"> {tr('closing_discards_invite', 'Closing this discards your invite.')}</span>}
        </p>
      </div>
    </Modal>
  );
}

// ---- claimable funds ------------------------------------------------------------------------------

export const CLAIM_TOAST_ID = 'claim-available';
export const CLAIMABLE_REFRESH_MS = 300_000;

export function ClaimableFundsToast() {
  // the withdrawal dialog's own read of the wallet's pending balances, at this toast's pace
  const { data } = usePendingBalances(CLAIMABLE_REFRESH_MS);
  const dismissed = useAppState((s) => s.preferences.dismissedClaimAmounts);
  const assets = useAppState((s) => s.assetMetas);
  const claim = data ? claimToShow(data, dismissed) : null;
  const asset = claim ? assets[claim.assetId] : undefined;
  const text = claim ? claimAmountText(claim.amount, asset ? { symbol: asset.symbol, decimals: asset.display_size_decimals ?? asset.size_decimals } : null) : '';
  // only a toast this component showed is dismissed: with the id dismissed on every mount while
  // nothing was shown, the page's other toasts (a failed key registration's error) no longer appeared
  const shown = useRef(false);
  const hide = () => {
    if (!shown.current) return;
    shown.current = false;
    host.dismiss(CLAIM_TOAST_ID);
  };
  useEffect(() => {
    if (!claim) {
      hide();
      return;
    }
    const record = () => {
      const s = useAppState.getState();
      s.setPreference('dismissedClaimAmounts', { ...s.preferences.dismissedClaimAmounts, [String(claim.assetId)]: Number(claim.amount) });
      hide();
    };
    shown.current = true;
    host.custom(
      (id) => (
        <ToastCard id={id}>
          <div data-testid="toast-claim-available">
            <ToastHeader title={tr('claimable_funds_ready', 'Claimable funds ready')} startIcon="wallet" onClose={record} />
            <ToastRow label={tr('amount', 'Amount')} value={<span data-testid="claim-amount">{text}</span>} />
            <ToastFooter>
              <Button
                size="sm"
                dataTestId="claim-toast-button"
                text={tr('claim', 'Claim')}
                onClick={() => {
                  record();
                  openWithdrawDialog();
                }}
              />
            </ToastFooter>
          </div>
        </ToastCard>
      ),
      { id: CLAIM_TOAST_ID, duration: Infinity },
    );
    // the toast follows the asset and its amount
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [claim?.assetId, claim?.amount, text]);
  useEffect(() => hide, []);
  return null;
}
ClaimableFundsToast.displayName = 'ClaimableFundsToast';

/** The account prompts in their mount order (the claimable-funds toast mounts later, after the announcements). */
export function AccountPrompts() {
  return (
    <>
      <WelcomeDialog />
      <InviteLandingDialog />
      <FeeTiersModal />
      <AccountTypeDialog />
      <OnboardingChoice />
      <ReferralDiscountPrompt />
    </>
  );
}
AccountPrompts.displayName = 'AccountPrompts';
