// The statistics panel: the "overview" tab with the balances and the perps overview, and the
// "performance" tab with the statistics of a type over a period.
import { useState } from 'react';
import { useAppState } from '../core/state/app_state';
import { useAccountEquity } from '../core/state/equity_hooks';
import {
  selectCrossInitialMarginUsage,
  selectCrossLeverage,
  selectCrossMaintenanceMarginReq,
  selectCrossMaintenanceMarginUsage,
  selectDisplayTotalUnrealizedPnl,
} from '../core/state/account_selectors';
import { selectLeasedQrv } from '../core/state/fee_selectors';
import { formatLeverage, formatUsd } from '../core/state/calc/format';
import { isPartnerEdition, isPexaEdition } from '../core/editions/edition';
import { core } from '../core/init/init_common_package';
import { Analytics, Events } from '../services/analytics';
import { PillTabs } from '../ui/components/PillTabs';
import { Icon } from '../ui/icons/Icon';
import { StatGroups, StatLine } from '../ui/display/stats';
import { FieldLabel } from '../ui/fields/fields';
import { tr } from '../ui/i18n';
import type { Period } from '../core/state/preferences';
import { ACTIVITY_GROUP, PERFORMANCE_GROUP, statTypes, type StatisticItem } from './model/stats';
import type { StatType } from './model/records';
import { useDateSelection, usePortfolioAccount, useStatisticList, useStatistics } from './hooks';
import { PeriodPicker, periodTitle, TypePicker } from './PeriodPicker';
import { FeeComparisonDialog } from './FeeComparisonDialog';
import { centsOrDash, dateText, NO_VALUE, qrvText, valueText } from './format';
import { setSavedFeesCard, setSharableCard } from './ports';
import type { Timeline } from './model/periods';
import type { DateRange } from '../core/state/preferences';

type PanelTab = 'overview' | 'performance';

/** What the titles show after them in parentheses: the period, the custom dates, nothing for all-time. */
export function periodSuffix(timeline: Timeline, range?: DateRange): string {
  if (timeline === 'all-time') return '';
  if (timeline === 'custom') return range ? ` (${dateText(range.startTimestamp)} - ${dateText(range.endTimestamp)})` : '';
  return ` (${periodTitle(timeline)})`;
}

function OverviewTab() {
  const { isPoolAccount } = usePortfolioAccount();
  const equity = useAccountEquity();
  const leased = useAppState(selectLeasedQrv);
  const unrealized = useAppState((s) => selectDisplayTotalUnrealizedPnl(s));
  const leverage = useAppState((s) => selectCrossLeverage(s));
  const maintenance = useAppState((s) => selectCrossMaintenanceMarginReq(s));
  const marginUsage = useAppState((s) => selectCrossInitialMarginUsage(s));
  const marginRatio = useAppState((s) => selectCrossMaintenanceMarginUsage(s));
  const partner = isPartnerEdition();
  const staking = equity.stakingEquity === null && equity.pendingUnstakedEquity === null ? null : (equity.stakingEquity ?? 0) + (equity.pendingUnstakedEquity ?? 0);
  const pending = equity.pendingUnstakedAmount ?? 0;

  const balances = [
    { id: 'total_equity', label: tr('total_equity', 'Total equity'), value: valueText(equity.totalEquity), info: tr('total_equity_explanation', 'Everything the account holds, at current prices') },
    { id: 'perps_equity', label: tr('perps_equity', 'Perps equity'), value: valueText(equity.perpsEquity), info: tr('perps_equity_explanation', 'Collateral and unrealized PnL of perpetual positions') },
    { id: 'spot_equity', label: tr('spot_equity', 'Spot equity'), value: valueText(equity.spotEquity), info: tr('spot_equity_explanation', 'Spot balances at index prices') },
    // Up or Down shares exist only where the build trades them
    ...(core.websocketConfig.boEnabled
      ? [{ id: 'binary_options_equity', label: tr('binary_options_equity', 'Up or Down equity'), value: valueText(equity.boEquity), info: tr('binary_options_equity_explanation', 'Open Up or Down shares at current prices') }]
      : []),
    ...(isPoolAccount
      ? []
      : [
          { id: 'public_pool_equity', label: tr('public_pool_equity', 'Public pool equity'), value: valueText(equity.poolEquity), info: tr('public_pool_equity_explanation', 'Your shares in public pools') },
          ...(partner ? [] : [{ id: 'staking_equity', label: tr('staking_equity', 'Staking equity'), value: centsOrDash(staking), info: tr('staking_equity_explanation', 'Staked QRV and QRV waiting to unstake') }]),
          ...(pending > 0 ? [{ id: 'pending_unstakes', label: tr('pending_unstakes', 'Pending unstakes'), value: qrvText(pending), info: tr('pending_unstakes_explanation', 'QRV waiting to be unstaked') }] : []),
          { id: 'credited_qrv', label: tr('credited_qrv', 'Credited QRV'), value: leased > 0 ? qrvText(leased) : NO_VALUE, info: tr('credited_qrv_explanation', 'QRV leased to the account') },
        ]),
  ];
  return (
    <div className="flex flex-col gap-4" data-testid="portfolio-overview">
      <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
        {balances.map(({ id, ...row }) => (
          <StatLine key={id} dataTestId={`balance-${id}`} valueTestId={`balance-${id}-value`} {...row} />
        ))}
      </div>
      <FieldLabel>{tr('perps_overview', 'Perps overview')}</FieldLabel>
      <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
        {!isPoolAccount && (
          <StatLine
            dataTestId="perps-unrealized_pnl"
            label={tr('unrealized_pnl', 'Unrealized PnL')}
            value={valueText(unrealized)}
            tone={unrealized !== null && unrealized > 0 ? 'up' : unrealized !== null && unrealized < 0 ? 'down' : undefined}
          />
        )}
        <StatLine dataTestId="perps-cross_leverage" label={tr('cross_leverage', 'Cross leverage')} value={leverage === null ? NO_VALUE : formatLeverage(leverage)} />
        <StatLine dataTestId="perps-maintenance_margin" label={tr('maintenance_margin_requirement', 'Maintenance margin requirement')} value={valueText(maintenance)} />
        <StatLine dataTestId="perps-cross_margin_usage" label={tr('cross_margin_usage', 'Cross margin usage')} value={usageText(marginUsage)} meter={marginUsage ?? 0} />
        <StatLine dataTestId="perps-cross_margin_ratio" label={tr('cross_margin_ratio', 'Cross margin ratio')} value={usageText(marginRatio)} meter={marginRatio ?? 0} />
      </div>
    </div>
  );
}

const usageText = (v: number | null) => (v === null ? NO_VALUE : Number.isFinite(v) ? `${v.toFixed(2)}%` : '∞');

/** The statistics a statistic card lists, in this order. */
const CARD_STATISTICS: readonly StatisticItem['id'][] = ['return_percentage', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown'];

function PerformanceTab() {
  const { isPoolAccount, exists } = usePortfolioAccount();
  const [type, setType] = useState<StatType>('total');
  const [feesOpen, setFeesOpen] = useState(false);
  const { timeline, range, select } = useDateSelection('stats');
  const { stats, isPending } = useStatistics(timeline, type, range);
  const items = useStatisticList(stats, type);
  const suffix = periodSuffix(timeline, range);
  const types = statTypes({ isPoolAccount, partnerEdition: isPartnerEdition() });
  const shownType = types.includes(type) ? type : 'total';

  const openShare = (item: StatisticItem, title: string) => {
    Analytics.track(Events.PNL_PORTFOLIO_SHARE_BADGE_CLICKED, { stat_id: item.id });
    if (item.id === 'estimated_fees' && !isPexaEdition()) {
      setSavedFeesCard({ fee: formatUsd(item.value ?? 0) });
      return;
    }
    Analytics.track(Events.PORTFOLIO_PNL_CARD_OPENED, { stat: item.id });
    if (item.id === 'pnl') {
      setSharableCard({ performanceTitle: `${title}${suffix}`, pnl: item.value ?? 0, gainLossPercentage: stats.returnPercentage, volume: stats.volume });
      return;
    }
    const listed = CARD_STATISTICS.includes(item.id) ? CARD_STATISTICS : [...CARD_STATISTICS, item.id];
    const cardStats = listed
      .map((id) => items.find((i) => i.id === id))
      .filter((i): i is StatisticItem => i !== undefined)
      .map((i) => ({ id: i.id, title: i.id === item.id ? `${title}${suffix}` : tr(...i.title), value: valueText(i.value, i.kind) }));
    setSharableCard({ stats: cardStats, statId: item.id });
  };

  const row = (item: StatisticItem) => {
    const title = tr(...item.title);
    const value = isPending ? '…' : valueText(item.value, item.kind);
    return {
      id: item.id,
      label: `${title}${suffix}`,
      value,
      tone: item.tone ?? undefined,
      info: item.explanation ? tr(...item.explanation) : undefined,
      valueTestId: `stat-${item.id}`,
      dataTestId: `stat-row-${item.id}`,
      onValueClick: item.opensFeeComparison ? () => setFeesOpen(true) : undefined,
      share:
        item.sharable && exists
          ? {
              label: tr('share', 'Share'),
              icon: <Icon name="export" className="h-3.5 w-3.5" />,
              onClick: () => openShare(item, title),
            }
          : undefined,
    };
  };
  const group = (ids: readonly string[]) => items.filter((i) => ids.includes(i.id)).map(row);

  return (
    <div className="flex flex-col gap-3" data-testid="portfolio-performance">
      <div className="flex flex-wrap items-center gap-2">
        <TypePicker
          types={types}
          value={shownType}
          onChange={(t) => {
            Analytics.track(Events.PORTFOLIO_PERFORMANCE_TYPE_CHANGED, { type: t });
            setType(t);
          }}
          testId="stats-type"
        />
      </div>
      <PeriodPicker
        timeline={timeline}
        range={range}
        onSelect={(next) => {
          Analytics.track(Events.PORTFOLIO_PERFORMANCE_TIMELINE_CHANGED, { timeline: typeof next === 'string' ? next : 'custom' });
          select(next);
        }}
        testId="stats-period"
      />
      <StatGroups
        groups={[
          { label: tr('performance', 'Performance'), rows: group(PERFORMANCE_GROUP) },
          { label: tr('activity', 'Activity'), rows: group(ACTIVITY_GROUP) },
        ]}
      />
      <FeeComparisonDialog open={feesOpen} onClose={() => setFeesOpen(false)} initialTimeline={(timeline === 'custom' ? '1m' : timeline) as Period} />
    </div>
  );
}

export function StatsPanel() {
  const [tab, setTab] = useState<PanelTab>('overview');
  return (
    <section data-testid="portfolio-stats" className="flex flex-col gap-3 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <PillTabs<PanelTab>
        items={[
          { id: 'overview', label: tr('overview', 'Overview'), dataTestId: 'stats-tab-overview' },
          { id: 'performance', label: tr('performance', 'Performance'), dataTestId: 'stats-tab-performance' },
        ]}
        value={tab}
        onChange={(t) => {
          Analytics.track(Events.PORTFOLIO_TAB_CHANGED, { tab: t });
          setTab(t);
        }}
      />
      {tab === 'overview' ? <OverviewTab /> : <PerformanceTab />}
    </section>
  );
}
StatsPanel.displayName = 'StatsPanel';
