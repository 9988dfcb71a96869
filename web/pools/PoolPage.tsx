// One pool (/public-pools/:public_pool_index): subscribed while open; title and badge, actions,
// performance (the portfolio's charts, statistics and calendar for the pool account), the QLP's
// monthly returns, the operator block, risk figures, the viewer's holding and the pool's tables.
import { useEffect, useMemo, useState } from 'react';
import { useParams, useSearchParams } from 'react-router';
import Decimal from 'decimal.js';
import { useAppState } from '../core/state/app_state';
import {
  selectCrossInitialMarginUsage,
  selectCrossLeverage,
  selectCrossMaintenanceMarginReq,
  selectCrossMaintenanceMarginUsage,
  selectDisplayTotalUnrealizedPnl,
} from '../core/state/account_selectors';
import { formatLeverage, formatPercent, formatUsd } from '../core/state/calc/format';
import { Badge, InlineBanner } from '../ui/components/controls';
import { Button } from '../ui/components/Button';
import { PillTabs } from '../ui/components/PillTabs';
import { ChartSkeleton } from '../ui/components/chart_skeleton';
import { Card, StatLine } from '../ui/display/stats';
import { chartPalette } from '../ui/tokens/palettes';
import { tr } from '../ui/i18n';
import { useAccountPnl, useQueryRange } from '../portfolio';
import { useDocumentTheme } from '../portfolio';
import { PnlCalendarDialog } from '../portfolio';
import { chartOption } from '../portfolio';
import { SeriesChartBody } from '../portfolio';
import { CHART_TABS, chartSeries, type ChartTab } from '../portfolio';
import { EMPTY_STATISTICS, statistics } from '../portfolio';
import { PeriodPicker } from '../portfolio';
import type { Timeline } from '../portfolio';
import { aprShown, poolTvl } from './model/lists';
import { monthlyReturns, returnCards } from './model/returns';
import { operatorSharePercent } from './model/shares';
import { toListedPool } from './queries';
import { usePoolSubscription, usePoolView, type PoolView } from './pool_view';
import { poolName } from './PublicPoolsPage';
import { DepositDialog, WithdrawDialog } from './PoolFundsDialogs';
import { EditPoolDialog, FreezePoolDialog } from './EditPoolDialog';
import { PoolTables } from './PoolTables';
import { Icon } from '../ui/icons/Icon';
import { shortAddress } from '../core/state/constants/enumerations';
import { poolHoldingCard } from '../services/share/caller_cards';
import { setSharableCard } from '../services/share/stores';

const NO_VALUE = '-';
const usd = (v: number | null | undefined) => (v === null || v === undefined || Number.isNaN(v) ? NO_VALUE : formatUsd(v));
const pct = (v: number | null | undefined, digits = 2) => (v === null || v === undefined || Number.isNaN(v) ? NO_VALUE : formatPercent(v, digits, digits));

function Performance({ view }: { view: PoolView }) {
  const [tab, setTab] = useState<ChartTab>('balance');
  const [timeline, setTimeline] = useState<Timeline>('1m');
  const [calendar, setCalendar] = useState(false);
  const range = useQueryRange(timeline);
  const query = useAccountPnl(view.poolIndex, range);
  const theme = useDocumentTheme();
  const series = useMemo(
    () => (query.data ? chartSeries(query.data.points, { tab, type: 'total', resolution: range.resolution, start: range.startTimestamp, isPoolAccount: true, partnerEdition: false }) : []),
    [query.data, tab, range.resolution, range.startTimestamp],
  );
  const option = useMemo(() => chartOption({ tab, series, timeline, palette: chartPalette(theme) }), [tab, series, timeline, theme]);
  const stats = query.data ? statistics({ points: query.data.points, summary: query.data.summary, type: 'total', timeline, resolution: range.resolution, streamVolume: null }) : EMPTY_STATISTICS(range.resolution);
  const listed = view.metadata ? toListedPool(view.metadata) : null;
  const tvl = listed ? poolTvl(listed) : null;
  return (
    <Card title={tr('performance', 'Performance')} dataTestId="pool-performance">
      <div className="grid gap-4 md:grid-cols-[minmax(260px,1fr)_2fr]">
        <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
          <StatLine dataTestId="pool-apr" label={tr('apr', 'APR')} value={listed && tvl !== null && aprShown(tvl, '') ? pct(listed.annual_percentage_yield / 100) : NO_VALUE} />
          <StatLine dataTestId="pool-tvl" valueTestId="pool-tvl-value" label={tr('tvl', 'TVL')} value={usd(tvl)} />
          <StatLine dataTestId="pool-sharpe" label={tr('sharpe_ratio', 'Sharpe Ratio')} value={listed ? listed.sharpe_ratio.toFixed(2) : NO_VALUE} />
          <StatLine dataTestId="pool-average-daily-returns" label={tr('average_daily_returns', 'Average Daily Returns')} value={usd(stats.averageDailyReturns)} />
          <StatLine dataTestId="pool-volatility" label={tr('volatility', 'Volatility')} value={usd(stats.volatility)} />
          <StatLine dataTestId="pool-max-drawdown" label={tr('max_drawdown', 'Max Drawdown')} value={usd(stats.maxDrawdown)} />
        </div>
        <div className="flex min-h-[300px] flex-col gap-2">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <PillTabs<ChartTab> items={CHART_TABS.filter((t) => t !== 'equity_breakdown').map((t) => ({ id: t, label: tr(t, t.replace('_', ' ')), dataTestId: `pool-chart-tab-${t}` }))} value={tab} onChange={setTab} />
            <Button variant="neutral" size="sm" text={tr('pnl_calendar', 'PnL calendar')} dataTestId="pool-open-pnl-calendar" onClick={() => setCalendar(true)} />
          </div>
          <PeriodPicker timeline={timeline} onSelect={(next) => typeof next === 'string' && setTimeline(next)} testId="pool-chart-period" />
          <div className="relative min-h-[240px] flex-1">
            <SeriesChartBody pending={query.isPending} empty={series.length === 0} option={option} chartTestId="pool-chart" emptyTestId="pool-chart-empty" />
          </div>
        </div>
      </div>
      <PnlCalendarDialog open={calendar} onClose={() => setCalendar(false)} type="total" account={view.poolIndex} />
    </Card>
  );
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function MonthlyReturns({ view }: { view: PoolView }) {
  const prices = view.info?.share_prices ?? [];
  const months = monthlyReturns(prices);
  const cards = returnCards(prices, Date.now());
  const card = (id: string, key: string, fallback: string, v: Decimal | null) => (
    <div key={id} className="flex flex-col rounded-card border border-line p-3" data-testid={`qlp-${id}`}>
      <span className="text-xs text-dim">{tr(key, fallback)}</span>
      <span className="text-lg tabular-nums">{v === null ? NO_VALUE : formatPercent(v.toNumber(), 2, 2)}</span>
    </div>
  );
  return (
    <Card title={tr('monthly_qlp_returns', 'Monthly Returns')} dataTestId="qlp-monthly-returns">
      <div className="grid grid-cols-3 gap-2">
        {card('last-month', 'last_month', 'Last Month', cards.lastMonth)}
        {card('last-quarter', 'last_quarter', 'Last Quarter', cards.lastQuarter)}
        {card('all-time', 'all_time', 'All Time', cards.allTime)}
      </div>
      <div className="mt-3 flex flex-wrap gap-2">
        {months.map((m) => (
          <span key={m.month} className="rounded bg-fill px-2 py-1 text-xs tabular-nums" data-testid="qlp-month">
            {MONTHS[m.monthIndex]} {m.year}: {formatPercent(m.return.toNumber(), 2, 2)}
          </span>
        ))}
      </div>
    </Card>
  );
}

function OperatorBlock({ view }: { view: PoolView }) {
  const m = view.metadata;
  const [copied, setCopied] = useState(false);
  if (!m) return null;
  const community = m.account_type === 2;
  return (
    <Card title={tr('operator', 'Operator')} dataTestId="pool-operator">
      <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
        <StatLine dataTestId="pool-operator-type" label={tr('operator', 'Operator')} value={community ? tr('pool_type_community', 'Community') : tr('pool_type_quarvel', 'Quarvel')} />
        <StatLine dataTestId="pool-operator-fee" valueTestId="pool-operator-fee-value" label={tr('operator_fee', 'Operator Fee')} value={pct(view.info ? view.info.operator_fee / 100 : Number(m.operator_fee) / 100)} />
        <StatLine dataTestId="pool-min-share" label={tr('min_operator_share', 'Minimum Operator Share')} value={view.info ? pct(Number(view.info.min_operator_share_rate) / 100) : NO_VALUE} />
        <StatLine
          dataTestId="pool-leader"
          label={tr('leader', 'Leader')}
          value={<span title={m.l1_address}>{shortAddress(m.l1_address)}</span>}
          valueTestId="pool-leader-address"
          mono
          onValueClick={() => {
            void navigator.clipboard?.writeText(m.l1_address).then(() => setCopied(true), () => undefined);
          }}
        />
        {copied && <span className="text-xs text-muted">{tr('copied', 'Copied')}</span>}
      </div>
      {community && (
        <InlineBanner variant="neutral" className="mt-2">
          {tr('user_created_public_pool_banner', 'This pool is run by a user, not by Quarvel. Review its record before depositing.')}
        </InlineBanner>
      )}
    </Card>
  );
}

function RiskBlock({ view }: { view: PoolView }) {
  const args = { accountIndex: view.poolIndex };
  const leverage = useAppState((s) => selectCrossLeverage(s, args));
  const usage = useAppState((s) => selectCrossInitialMarginUsage(s, args));
  const ratio = useAppState((s) => selectCrossMaintenanceMarginUsage(s, args));
  const maintenance = useAppState((s) => selectCrossMaintenanceMarginReq(s, args));
  const unrealized = useAppState((s) => selectDisplayTotalUnrealizedPnl(s, args));
  return (
    <Card title={tr('risk', 'Risk')} dataTestId="pool-risk">
      <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
        <StatLine dataTestId="pool-cross-leverage" label={tr('cross_leverage', 'Cross Leverage')} value={leverage === null ? NO_VALUE : formatLeverage(leverage)} />
        <StatLine dataTestId="pool-margin-usage" label={tr('margin_usage', 'Margin Usage')} value={pct(usage)} />
        <StatLine dataTestId="pool-margin-ratio" label={tr('margin_ratio', 'Margin Ratio')} value={pct(ratio)} />
        <StatLine dataTestId="pool-maintenance" label={tr('maintenance_margin_requirement', 'Maintenance Margin Requirement')} value={usd(maintenance)} />
        <StatLine dataTestId="pool-unrealized" label={tr('unrealized_pnl', 'Unrealized PnL')} value={usd(unrealized)} />
      </div>
    </Card>
  );
}

function HoldingBlock({ view, name }: { view: PoolView; name: string }) {
  const h = view.holding;
  const equity = h && view.price ? view.price.times(h.shares).toNumber() : null;
  const share = h && view.totalShares ? new Decimal(h.shares).div(view.totalShares).toNumber() : null;
  // the operator's own shares carry no deposit of theirs, so only other holders share a return
  const card = view.exists && h && h.shares > 0 && !view.isOperator && equity !== null ? poolHoldingCard({ publicPoolName: name, principal: h.principal, equity }) : null;
  const shareButton = card ? (
    <button type="button" data-testid="pool-share" aria-label={tr('share', 'Share')} className="text-muted hover:text-ink" onClick={() => setSharableCard(card)}>
      <Icon name="share" className="size-4" />
    </button>
  ) : undefined;
  return (
    <Card title={tr('your_holding', 'Your Holding')} trailing={shareButton} dataTestId="pool-holding">
      <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
        <StatLine dataTestId="pool-your-deposits" valueTestId="pool-your-deposits-value" label={tr('your_deposits', 'Your Deposits')} value={h && !view.isOperator ? usd(h.principal) : NO_VALUE} />
        <StatLine dataTestId="pool-your-equity" valueTestId="pool-your-equity-value" label={tr('your_equity', 'Your Equity')} value={usd(equity)} />
        <StatLine dataTestId="pool-your-share" valueTestId="pool-your-share-value" label={tr('your_share', 'Your Share')} value={pct(share)} />
        {view.isOperator && view.info && (
          <StatLine dataTestId="pool-operator-share" label={tr('operator_share', 'Operator Share')} value={`${operatorSharePercent(view.info).toFixed(2)}%`} />
        )}
      </div>
    </Card>
  );
}

export default function PoolPage() {
  const params = useParams();
  const index = Number(params.public_pool_index);
  const valid = Number.isSafeInteger(index) && index > 0;
  return valid ? <PoolPageBody key={index} poolIndex={index} /> : <p className="p-10 text-center" data-testid="pool-not-found">{tr('public_pool_not_found', 'Pool not found')}</p>;
}
PoolPage.displayName = 'PoolPage';

function PoolPageBody({ poolIndex }: { poolIndex: number }) {
  usePoolSubscription(poolIndex);
  const view = usePoolView(poolIndex);
  const [search, setSearch] = useSearchParams();
  const depositParam = search.get('deposit');
  const preset = depositParam !== null && /^\d+(\.\d+)?$/.test(depositParam) && Number(depositParam) > 0 ? depositParam : null;
  const [dialog, setDialog] = useState<'deposit' | 'withdraw' | 'edit' | 'freeze' | null>(null);
  useEffect(() => {
    if (preset) setDialog('deposit');
  }, [preset]);
  const closeDialog = () => {
    setDialog(null);
    if (search.has('deposit')) {
      const next = new URLSearchParams(search);
      next.delete('deposit');
      setSearch(next, { replace: true });
    }
  };
  const m = view.metadata;
  if (view.metadataQuery.isPending) return <div className="p-10" data-testid="pool-loading"><ChartSkeleton kind="line" /></div>;
  if (!m) return <p className="p-10 text-center" data-testid="pool-not-found">{tr('public_pool_not_found', 'Pool not found')}</p>;
  const name = poolName(toListedPool(m), view.isQlp);
  const canAct = view.exists;
  return (
    <div data-testid="public-pool-page" data-pool={poolIndex} className="mx-auto flex w-full max-w-[1240px] flex-col gap-4 px-6 py-10">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <h1 className="font-display text-3xl" data-testid="pool-title">
            {name}
          </h1>
          {view.frozen && <Badge text={tr('frozen', 'Frozen')} color="orange" />}
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="primary" size="sm" text={tr('deposit', 'Deposit')} disabled={!canAct} dataTestId="pool-deposit" onClick={() => setDialog('deposit')} />
          <Button variant="neutral" size="sm" text={tr('withdraw', 'Withdraw')} disabled={!canAct || !view.holding?.shares} dataTestId="pool-withdraw" onClick={() => setDialog('withdraw')} />
          {view.isOperator && <Button variant="neutral" size="sm" text={tr('edit', 'Edit')} dataTestId="pool-edit" onClick={() => setDialog('edit')} />}
          {view.isOperator && !view.frozen && <Button variant="danger" size="sm" text={tr('freeze', 'Freeze')} dataTestId="pool-freeze" onClick={() => setDialog('freeze')} />}
        </div>
      </header>
      <Performance view={view} />
      {view.isQlp && <MonthlyReturns view={view} />}
      <div className="grid gap-4 md:grid-cols-3">
        <OperatorBlock view={view} />
        <RiskBlock view={view} />
        <HoldingBlock view={view} name={name} />
      </div>
      <PoolTables poolIndex={poolIndex} />
      {dialog === 'deposit' && <DepositDialog view={view} open onClose={closeDialog} initialAmount={preset ?? undefined} />}
      {dialog === 'withdraw' && <WithdrawDialog view={view} open onClose={closeDialog} />}
      {dialog === 'edit' && <EditPoolDialog view={view} open onClose={closeDialog} />}
      {dialog === 'freeze' && <FreezePoolDialog view={view} open onClose={closeDialog} />}
    </div>
  );
}
