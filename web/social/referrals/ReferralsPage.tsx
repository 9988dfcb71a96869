// The referrals page (/referrals): the affiliate console notice for accounts that have one, else the
// statistics, the referral code panel, weekly payouts and the referred accounts.
import { useMemo, useRef, useState } from 'react';
import { isPexaEdition, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { PERIODS, type Period } from '../../core/state/preferences';
import { periodStart } from '../../core/state/constants/periods';
import { selectAssetIndexPrices, selectAssetMetas } from '../../core/state/market_selectors';
import { formatUsd } from '../../core/state/calc/format';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { buildSettings } from '../../services/build_settings';
import { isDesktop } from '../../services/desktop/bridge';
import { openExternal } from '../../services/desktop/external';
import { referralLink } from '../../portfolio';
import { periodTitle } from '../../portfolio';
import { useLinkAccess } from '../../wallet';
import { createReadOnlyToken } from '../../wallet';
import { useSwitchAccount } from '../../wallet';
import { accountServices } from '../../wallet';
import { Button } from '../../ui/components/Button';
import { PillTabs } from '../../ui/components/PillTabs';
import { AccountGateCta, PageGate, gateReasonOf, isGateReason } from '../../ui/components/gates';
import { LoadingIndicator } from '../../ui/components/loaders';
import { toastError, toastSuccess } from '../../ui/components/toasts';
import { StatGrid, type Stat } from '../../ui/display/stats';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { openAffiliateConsole } from './actions';
import { CustomCodeDialog } from './dialogs';
import { useL1Metadata, useReferralAccount, useReferralInfo, useReferralPayouts, useReferralStats, useUserReferrals } from './hooks';
import { PayoutsCard } from './PayoutsCard';
import { ReferredAccounts } from './ReferredAccounts';
import { referralTotals } from '../../services/referrals/model';
import { affiliateConsoleUrl, currentKickbackRate, kickbackEarned, kickbackEarnedText } from './model';
import { pageGateActions } from '../../services/gate_actions';

const pct = (rate: number) => `${Math.round(rate * 10000) / 100}%`;
const DASH = '—';

function AffiliateConsoleNotice({ url }: { url: URL }) {
  const { isMainAccount, existence, accountIndex } = useReferralAccount();
  const mainAccount = useAppState((s) => s.accountIndex);
  const switchAccount = useSwitchAccount(accountServices);
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const gate = gateReasonOf(existence);
  const main = useAccountList().mainAccount;
  const open = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await openAffiliateConsole(url, {
        desktop: isDesktop,
        openTab: () => window.open('', '_blank'),
        openExternal: (target) => void openExternal(target),
        createToken: ({ name, expiry }) => createReadOnlyToken({ accountIndex, name, expiry, subAccountAccess: false }),
        nowSec: () => Date.now() / 1000,
        toastKey: (key) =>
          toastError({
            title: tr(key, key === 'affiliate_console_token_limit' ? 'This account already has the maximum of 10 active read-only tokens. Try again when one expires.' : 'Something went wrong'),
          }),
      });
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return (
    <div data-testid="affiliate-console-notice" className="flex flex-col items-center gap-4 rounded-panel border-[0.5px] border-line bg-overlay px-6 py-16 text-center">
      {isMainAccount === false ? (
        <>
          <div className="max-w-[460px] text-base">{tr('switch_open_affiliate_console', 'Your referrals are in the Affiliate Console. Switch to the main account to open it.')}</div>
          <Button
            text={tr('switch_to_main_account', 'Switch to main account')}
            disabled={!main || switchAccount.isPending || mainAccount === main.index}
            onClick={() => {
              if (!main) return;
              Analytics.track(Events.SUB_ACCOUNT_SWITCHED, {});
              switchAccount.mutate(main);
            }}
          />
        </>
      ) : (
        <>
          <div className="max-w-[460px] text-base">{tr('affiliate_console_notice', 'Your referrals are in the Affiliate Console. Open it to see your codes, referees and earnings.')}</div>
          {gate !== null && isGateReason(gate) ? (
            <AccountGateCta reason={gate} weight="button" surface="affiliate_console" actions={pageGateActions()} />
          ) : (
            <Button text={tr('open_affiliate_console', 'Open Affiliate Console')} isLoading={busy} disabled={busy} onClick={() => void open()} dataTestId="open-affiliate-console" />
          )}
        </>
      )}
    </div>
  );
}

function CodePanel({ code, usedCode, isMainAccount, accountIndex }: { code: string | null; usedCode: string; isMainAccount: boolean | null; accountIndex: number }) {
  const [copiedCode, setCopiedCode] = useState(false);
  const [copiedLink, setCopiedLink] = useState(false);
  const [customOpen, setCustomOpen] = useState(false);
  const flash = (set: (v: boolean) => void) => {
    set(true);
    setTimeout(() => set(false), 1500);
  };
  const copy = async (text: string, after: () => void) => {
    try {
      await navigator.clipboard.writeText(text);
      Analytics.track(Events.INVITE_CODE_COPIED, {});
      after();
    } catch {
      // the clipboard refused
    }
  };
  const link = code ? referralLink(code, 'none') : null;
  return (
    <section data-testid="referral-code-panel" className="flex flex-col gap-3 rounded-panel border-[0.5px] border-line bg-overlay p-5">
      <span className="text-sm text-muted">{tr('your_referral_code', 'Your referral code')}</span>
      <div className="flex items-center gap-2">
        <span data-testid="referral-code-value" className="font-mono text-2xl">
          {code ?? DASH}
        </span>
        {code && (
          <button type="button" aria-label={tr('copy', 'Copy')} data-testid="referral-code-copy" onClick={() => void copy(code, () => flash(setCopiedCode))}>
            <Icon name={copiedCode ? 'check' : 'copy'} className="size-4" />
          </button>
        )}
      </div>
      {!isPexaEdition() && !isWendmarkEdition() && (
        <span className="text-sm text-dim">
          {isMainAccount === false
            ? tr('invite_only_from_main_account', 'Invites are sent from the main account')
            : tr('referral_link_hint_discount', 'New accounts joining with your link get a 10% discount on trading fees.')}
        </span>
      )}
      {usedCode !== '' && <span className="text-sm text-dim">{tr('joined_with_code', 'Joined with code {{code}}', { code: usedCode })}</span>}
      <div className="flex gap-2">
        <Button
          variant={copiedLink ? 'positive' : 'neutral'}
          text={copiedLink ? tr('copied', 'Copied') : tr('copy_link', 'Copy link')}
          disabled={!link}
          dataTestId="referral-copy-link"
          onClick={() =>
            link &&
            void copy(link, () => {
              flash(setCopiedLink);
              toastSuccess({ title: tr('referral_link_copied', 'Referral link copied') });
            })
          }
        />
        <Button variant="neutral" text={tr('customize', 'Customize')} disabled={!code} dataTestId="referral-customize" onClick={() => setCustomOpen(true)} />
      </div>
      <CustomCodeDialog open={customOpen} onClose={() => setCustomOpen(false)} accountIndex={accountIndex} current={code} />
    </section>
  );
}

export default function ReferralsPage() {
  const { exists, existence, l1Address } = useReferralAccount();
  const link = useLinkAccess(buildSettings.readOnlyTokenMarker, exists);
  const address = link.hasAccess && link.address ? link.address : l1Address;
  const metadata = useL1Metadata(l1Address, exists);
  const gate = gateReasonOf(existence);
  const consoleUrl = affiliateConsoleUrl(metadata.data?.referrals_url, buildSettings.social.affiliateConsoleOrigins);
  const wendmark = isWendmarkEdition();

  let body;
  if (consoleUrl) body = <AffiliateConsoleNotice url={consoleUrl} />;
  else if ((gate !== 'deciding' && gate !== null) || link.hasAccess || link.isExpired || (exists && metadata.isSuccess)) body = <ReferralsContent address={address} linkToken={link.token} linkExpired={link.isExpired} hasLink={link.hasAccess} />;
  else if (exists && metadata.isError)
    body = (
      <div data-testid="referrals-metadata-error" className="flex flex-col items-center gap-3 py-16">
        <span>{tr('errors_generic_try_again', 'Something went wrong. Please try again.')}</span>
        <Button variant="neutral" text={tr('retry', 'Retry')} onClick={() => void metadata.refetch()} />
      </div>
    );
  else body = <LoadingIndicator />;

  return (
    <div data-testid="referrals-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <header className="flex flex-col gap-1">
        <h1 className="font-display text-3xl">{tr('referrals', 'Referrals')}</h1>
        <span className="text-base text-dim">
          {wendmark
            ? tr('referrals_page_subtitle_wendmark', 'Invite friends and earn points from their trading.')
            : tr('referrals_page_subtitle_up_to_20', 'Invite friends and earn up to 20% of their trading fees.')}
        </span>
      </header>
      {body}
    </div>
  );
}

function ReferralsContent({ address, linkToken, linkExpired, hasLink }: { address: string; linkToken: string | null; linkExpired: boolean; hasLink: boolean }) {
  const { exists, existence, l1Address, isMainAccount, accountIndex } = useReferralAccount();
  const [period, setPeriod] = useState<Period>('all-time');
  const start = useMemo(() => Math.floor(periodStart(period, Date.now()) / 1000), [period]);
  const wendmark = isWendmarkEdition();
  const enabled = hasLink || (exists && address !== '');
  const referrals = useUserReferrals({ address, start, end: null, isEligible: false, linkToken: hasLink ? linkToken : null, enabled });
  const eligible = useUserReferrals({ address, start: null, end: null, isEligible: true, linkToken: hasLink ? linkToken : null, enabled: enabled && !wendmark });
  const unfiltered = useUserReferrals({ address, start: null, end: null, isEligible: false, linkToken: hasLink ? linkToken : null, enabled: enabled && !wendmark });
  const stats = useReferralStats(l1Address, true, exists);
  const payouts = useReferralPayouts(accountIndex, exists);
  const metadata = useL1Metadata(l1Address, exists);
  const { code } = useReferralInfo();
  const assets = useAppState(selectAssetMetas) as Record<number, { symbol?: string } | undefined>;
  const prices = useAppState(selectAssetIndexPrices) as Record<number, number | undefined>;
  const qrvSymbol = assets[2]?.symbol ?? 'QRV';
  const first = referrals.data?.pages[0];
  const totals = referralTotals(first?.totals);
  const rate = currentKickbackRate(metadata.data);
  const now = Date.now();
  const earned = kickbackEarned(stats.data?.stats, metadata.data, payouts.data ?? [], now);
  const gate = gateReasonOf(existence);

  if (linkExpired) return <div className="text-down">{tr('api_errors.validation.auth_expired_token', 'This link has expired.')}</div>;
  if (hasLink && referrals.isError && !referrals.data) return <div className="text-down">{tr('something_went_wrong', 'Something went wrong')}</div>;

  const loading = referrals.isLoading;
  const cards: Stat[] = [
    ...(!wendmark
      ? [
          {
            label: tr('kickback_earned', 'Kickback Earned'),
            value: <span data-testid="stat-kickback-earned">{kickbackEarnedText(earned, qrvSymbol)}</span>,
            tone: 'up' as const,
            sub: tr('pct_of_referral_fees', '{{pct}} of referral fees', { pct: pct(rate) }),
            info: tr('kickback_earned_explanation', 'Your share ({{pct}}) of the trading fees your referrals paid.', { pct: pct(rate) }),
            isLoading: stats.isLoading,
          },
          { label: tr('referral_fees_paid', 'Referral Fees Paid'), value: <span data-testid="stat-referral-fees">{formatUsd(totals.feesPaid)}</span>, isLoading: loading },
        ]
      : []),
    { label: tr('referral_volume', 'Referral Volume'), value: <span data-testid="stat-referral-volume">{formatUsd(totals.volume)}</span>, isLoading: loading },
    {
      label: tr('referred', 'Referred'),
      value: <span data-testid="stat-referred">{totals.totalReferrals}</span>,
      sub: period === 'all-time' && !wendmark ? tr('n_premium', '{{count}} premium', { count: totals.totalPremiumReferrals }) : undefined,
      isLoading: loading,
    },
    ...(wendmark
      ? [
          { label: tr('referral_live_points', 'Live Points'), value: String(Math.round(totals.livePoints * 1e6) / 1e6), isLoading: loading },
          { label: tr('referral_weekly_points', 'Weekly Points'), value: String(Math.round(totals.weeklyPoints * 1e6) / 1e6), isLoading: loading },
        ]
      : []),
  ];

  return (
    <>
      <div className="max-w-full overflow-x-auto">
        <PillTabs<Period> items={PERIODS.map((p) => ({ id: p, label: periodTitle(p), dataTestId: `referrals-period-${p}` }))} value={period} onChange={setPeriod} />
      </div>
      <StatGrid stats={cards} />
      <PageGate gate={exists || hasLink || linkExpired ? null : gate} subjectKey="zero_state_subject_referral_code" subjectFallback="referral code" bypass={hasLink || linkExpired} actions={pageGateActions()}>
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-[2fr_3fr]">
          {!hasLink && <CodePanel code={code} usedCode={first?.used_code ?? ''} isMainAccount={isMainAccount} accountIndex={accountIndex} />}
          {!wendmark && (
            <PayoutsCard
              stats={stats.data?.stats}
              statsLoading={stats.isLoading}
              metadata={metadata.data}
              payouts={payouts.data ?? []}
              qrvPrice={prices[2] ?? 0}
              qrvSymbol={qrvSymbol}
              assetSymbol={(id) => assets[id]?.symbol ?? ''}
              premiumText={
                eligible.data && unfiltered.data
                  ? tr('premium_of_total', '{{premium}} of {{total}}', { premium: referralTotals(eligible.data.pages[0]?.totals).totalReferrals, total: referralTotals(unfiltered.data.pages[0]?.totals).totalReferrals })
                  : DASH
              }
            />
          )}
        </div>
        <ReferredAccounts query={referrals} metadata={metadata.data} wendmark={wendmark} />
      </PageGate>
    </>
  );
}
