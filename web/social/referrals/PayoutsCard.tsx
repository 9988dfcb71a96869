// Weekly payouts: the kickback or stacked volume bars of the last 12 weeks, the next payout with
// its date, the kickback rate, premium referrals and the newest payouts.
import { useState } from 'react';
import { formatUsd } from '../../core/state/calc/format';
import { usePreference } from '../../core/state/preference_hooks';
import { formatDateKey } from '../../services/format/date_text';
import { PillTabs } from '../../ui/components/PillTabs';
import { Skeleton } from '../../ui/components/loaders';
import { tr } from '../../ui/i18n';
import { currentKickbackRate, DEFAULT_KICKBACK_RATE, nextPayoutEstimate, nextPayoutTime, PAYOUTS_LISTED, valueAxis, weeklySeries, type KickbackMetadata, type Payout, type StatsEntryWire, type WeekPoint } from './model';

type Tab = 'kickback' | 'volume';
const NBSP = '\u00a0';

function Bars({ weeks, tab }: { weeks: WeekPoint[]; tab: Tab }) {
  const values = weeks.map((w) => (tab === 'kickback' ? w.kickback : w.freeVolume + w.premiumVolume));
  const axis = valueAxis(values);
  const top = axis.high || 1;
  return (
    <div data-testid={`payouts-chart-${tab}`} className="flex h-40 gap-2">
      <div className="flex flex-col justify-between text-2xs text-muted tabular-nums">
        {axis.ticks.map((t) => (
          <span key={t}>{tab === 'kickback' ? formatUsd(t, { digits: axis.ticks.every(Number.isInteger) ? 0 : 2 }) : formatUsd(t, { compact: true })}</span>
        ))}
      </div>
      <div className="flex flex-1 items-end gap-1">
        {weeks.map((w) => (
          <div key={w.start} className="flex h-full flex-1 flex-col items-center justify-end gap-1" title={w.label}>
            {tab === 'kickback' ? (
              <div className={`w-full rounded-t-sm ${w.current ? 'bg-up/50' : 'bg-up'}`} style={{ height: `${(w.kickback / top) * 100}%` }} />
            ) : (
              <>
                <div className="w-full rounded-t-sm bg-link" style={{ height: `${(w.premiumVolume / top) * 100}%` }} />
                <div className="w-full bg-muted" style={{ height: `${(w.freeVolume / top) * 100}%` }} />
              </>
            )}
            <span className="text-2xs text-muted">{w.label}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function PayoutsCard({
  stats,
  statsLoading,
  metadata,
  payouts,
  qrvPrice,
  qrvSymbol,
  assetSymbol,
  premiumText,
}: {
  stats: readonly StatsEntryWire[] | undefined;
  statsLoading: boolean;
  metadata: KickbackMetadata | undefined;
  payouts: readonly Payout[];
  qrvPrice: number;
  qrvSymbol: string;
  assetSymbol: (assetId: number) => string;
  premiumText: string;
}) {
  const [tab, setTab] = useState<Tab>('kickback');
  const [dateFormatting] = usePreference('dateFormatting');
  const now = Date.now();
  const weeks = weeklySeries(stats, metadata, now);
  const estimate = nextPayoutEstimate(stats, metadata, now);
  const nextDate = nextPayoutTime(payouts[0] ? Math.floor(payouts[0].timestamp / 1000) : null, now);
  const rate = currentKickbackRate(metadata);
  const date = (ms: number) => formatDateKey(new Date(ms), 'MONTH_DAY_YEAR', dateFormatting);
  return (
    <section data-testid="referrals-payouts" className="flex flex-col gap-4 rounded-panel border-[0.5px] border-line bg-overlay p-5">
      <header className="flex flex-wrap items-center justify-between gap-2">
        <span className="flex items-baseline gap-2">
          <span className="text-md font-semibold">{tr('payouts', 'Payouts')}</span>
          <span className="text-sm text-muted">{tr('payouts_cadence', 'Weekly')}</span>
        </span>
        <span className="flex items-center gap-2">
          <PillTabs<Tab>
            items={[
              { id: 'kickback', label: tr('kickback', 'Kickback') },
              { id: 'volume', label: tr('volume', 'Volume') },
            ]}
            value={tab}
            onChange={setTab}
          />
          <span className="text-sm text-muted">{tr('last_12_weeks', 'Last 12 weeks')}</span>
        </span>
      </header>
      {statsLoading ? <Skeleton className="h-40 w-full" /> : <Bars weeks={weeks} tab={tab} />}
      <div className="grid grid-cols-3 gap-3">
        <div className="flex flex-col gap-1" data-testid="payout-stat-next">
          <span className="text-2xs uppercase text-muted">{tr('next_payout', 'Next payout')}</span>
          <span className="tabular-nums">
            {formatUsd(estimate)}
            {qrvPrice > 0 && estimate > 0 && <span className="text-dim">{` ≈ ${formatUsd(estimate / qrvPrice, { currency: false })}${NBSP}${qrvSymbol}`}</span>}
          </span>
          <span className="text-sm text-muted">{tr('accrued_this_week_pays', 'Accrued this week, pays {{date}}', { date: date(nextDate * 1000) })}</span>
        </div>
        <div className="flex flex-col gap-1" data-testid="payout-stat-kickback-rate" title={rate === DEFAULT_KICKBACK_RATE ? tr('kickback_rate_explanation_upgrade', 'Upgrade your referrals to premium to earn a higher rate.') : tr('kickback_rate_explanation', 'Your share of the fees your referrals pay.')}>
          <span className="text-2xs uppercase text-muted">{tr('kickback_rate', 'Kickback rate')}</span>
          <span className="tabular-nums">{`${Math.round(rate * 10000) / 100}%`}</span>
        </div>
        <div className="flex flex-col gap-1" data-testid="payout-stat-referral-count">
          <span className="text-2xs uppercase text-muted">{tr('premium_referrals', 'Premium referrals')}</span>
          <span className="tabular-nums">{premiumText}</span>
        </div>
      </div>
      <div className="flex flex-col gap-1" data-testid="payout-history">
        <span className="text-2xs uppercase text-muted">{tr('payout_history', 'Payout history')}</span>
        {payouts.length === 0 ? (
          <span className="text-sm text-dim">{tr('no_payouts_yet', 'No payouts yet')}</span>
        ) : (
          payouts.slice(0, PAYOUTS_LISTED).map((p) => (
            <div key={p.id} data-testid="payout-row" className="flex justify-between text-sm tabular-nums">
              <span>{date(p.timestamp)}</span>
              <span>{`${formatUsd(p.amount, { currency: false })}${NBSP}${assetSymbol(p.assetId)}`}</span>
            </div>
          ))
        )}
      </div>
    </section>
  );
}
PayoutsCard.displayName = 'PayoutsCard';
