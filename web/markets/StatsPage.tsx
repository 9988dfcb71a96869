// The exchange statistics page: exchange figures merged over the main and the partner chain, and
// the token buybacks.
import { useQueries, useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { buildSettings } from '../services/build_settings';
import { partnerOrderApi } from '../services/rest/page_registry';
import { Analytics, Events } from '../services/analytics';
import { apiGroup, formatUsd, numberFormatter, successful, useAppState } from '../core/state';
import { createExplorerClients } from '../services/explorer';
import { l1TxLink } from '../explorer';
import { selectMarketRows } from '../trade';
import { filterForList, MarketFilters, useIsRwa, type MarketFilterState, type PageMarketType } from './market_list';
import { PillTabs } from '../ui/components/PillTabs';
import { Card } from '../ui/display/stats';
import { CostComparison } from './CostComparison';
import { FigureCard } from './FigureCard';
import { PartnersTab } from './PartnersTab';
import { tr } from '../ui/i18n';
import { echarts, ReactEChartsCore, SVG_OPTS } from '../ui/charts/echarts';
import { statisticsPalette } from '../ui/tokens/palettes';
import { useDocumentTheme } from '../portfolio';
import {
  BUYBACK_ACCOUNT,
  BUYBACK_CHART_DAYS,
  BUYBACK_MAX_PAGES,
  buybackBars,
  mergeHead,
  scopedTopOpenInterest,
  BUYBACK_PAGE_SIZE,
  buybackRows,
  chainSeries,
  accountsAxis,
  averageOfShown,
  compactAxis,
  cumulative,
  dayBreakdown,
  isHexHash,
  last24hBought,
  REVENUE_KINDS,
  seriesTotal,
  sumChainSeries,
  shortHash,
  shouldLoadMore,
  boughtSoFar,
  previousPeriods,
  sumBetween,
  tokenAmountText,
  toggled,
  openInterestUsd,
  topOpenInterest,
  tpsAxis,
  volumeByMarket,
  type BuybackChartPeriod,
  type BuybackRow,
  type Chain,
  type ChainPoint,
  type DayBreakdown,
  type KindSeries,
  type MetricPoint,
} from './stats';

type StatsTab = 'exchange' | 'buybacks' | 'partners';
/** Daily revenue: trade, withdraw and transfer fees. */
const REVENUE_CHART_KINDS = ['maker_fee', 'taker_fee', 'withdraw_fee', 'transfer_fee'] as const;
const PERIODS = { '1W': 'w', '1M': 'm', '3M': 'q', '1Y': 'y', ALL: 'all' } as const;
type PeriodFilter = keyof typeof PERIODS;

async function metrics(api: { exchangeMetrics: (r: { kind: string; period: string }) => Promise<{ code?: number; metrics?: MetricPoint[] }> }, kind: string, period: string): Promise<MetricPoint[]> {
  return successful(await api.exchangeMetrics({ kind, period })).metrics ?? [];
}

/** Both chains in parallel: a main-chain failure fails the read, a partner failure is no data. */
function chainSeriesQuery(kind: string, period: string) {
  return {
    queryKey: ['exchangeMetricsByChain', kind, period],
    queryFn: async () => {
      const [main, partner] = await Promise.all([
        metrics(apiGroup('orderApi'), kind, period),
        partnerOrderApi ? metrics(partnerOrderApi, kind, period).catch(() => null) : Promise.resolve(null),
      ]);
      return chainSeries(kind, main, partner);
    },
  };
}

export function useChainSeries(kind: string, period: string) {
  return useQuery(chainSeriesQuery(kind, period));
}

const dayLabel = (ts: number, count: number) => {
  const d = new Date(ts * 1000);
  return count <= 7 ? d.toLocaleDateString('en-US', { weekday: 'short', timeZone: 'UTC' }) : d.toLocaleDateString('en-US', { month: 'short', day: 'numeric', timeZone: 'UTC' });
};

const FEE_LABELS: Readonly<Record<string, string>> = { maker_fee: 'Maker Fee', taker_fee: 'Taker Fee', withdraw_fee: 'Withdraw Fee', transfer_fee: 'Transfer fee' };
const chainLabel = (chain: Chain) => (chain === 'main' ? tr('quarvel_core', 'Quarvel Core') : tr('wendmark_chain', 'Wendmark Chain'));
const tooltipDate = (ts: number) => new Date(ts * 1000).toLocaleDateString('en-US', { weekday: 'long', month: 'short', day: 'numeric', timeZone: 'UTC' });

/** The revenue tooltip: each chain's revenue with its non-zero fees indented, the day's total and the running total. */
function breakdownTooltip(day: DayBreakdown): string {
  const row = (label: string, value: number, indent = false) =>
    `<div style="display:flex;gap:16px;justify-content:space-between${indent ? ';padding-left:12px;opacity:0.8' : ''}"><span>${label}</span><span>${formatUsd(value)}</span></div>`;
  const lines = [`<div>${tooltipDate(day.timestamp)}</div>`];
  for (const c of day.chains) {
    lines.push(row(chainLabel(c.chain), c.total));
    for (const k of c.kinds) lines.push(row(tr(k.kind, FEE_LABELS[k.kind] ?? k.kind), k.value, true));
  }
  lines.push(row(tr('total', 'Total'), day.total), row(tr('cumulative', 'Cumulative'), day.cumulative));
  return `<div data-testid="stats-revenue-tooltip">${lines.join('')}</div>`;
}

interface ChainChartProps {
  id: string;
  title: string;
  kinds: readonly string[];
  cumulativeLine?: boolean;
  /** a dashed line at the mean of the shown daily totals */
  averageLine?: boolean;
  /** the tooltip splits each chain's value into its kinds */
  breakdown?: boolean;
  axis?: (v: number) => string;
}

function ChainChart({ id, title, kinds, cumulativeLine = true, averageLine = false, breakdown = false, axis = compactAxis }: ChainChartProps) {
  const theme = useDocumentTheme();
  const palette = statisticsPalette(theme);
  const [filter, setFilter] = useState<PeriodFilter>('3M');
  const [hidden, setHidden] = useState<ReadonlySet<Chain>>(new Set());
  const query = useChainSeriesSum(kinds, PERIODS[filter]);
  const points: ChainPoint[] = query.data ?? [];
  const cum = cumulative(points, hidden);
  const average = averageLine ? averageOfShown(points, hidden) : null;
  const byKind = query.byKind;
  const option = {
    animation: false,
    grid: { left: 48, right: 48, top: 16, bottom: 24 },
    tooltip: {
      trigger: 'axis',
      ...(breakdown && byKind
        ? { formatter: (params: { dataIndex: number }[]) => (points[params[0]?.dataIndex] ? breakdownTooltip(dayBreakdown(byKind, points[params[0].dataIndex].timestamp, hidden)) : '') }
        : {}),
    },
    xAxis: { type: 'category', data: points.map((p) => dayLabel(p.timestamp, points.length)), axisLabel: { color: palette.axisText } },
    yAxis: [
      { type: 'value', axisLabel: { formatter: axis, color: palette.axisText }, splitLine: { lineStyle: { color: palette.grid } } },
      { type: 'value', axisLabel: { formatter: axis, color: palette.axisText }, splitLine: { show: false } },
    ],
    series: [
      ...(hidden.has('main') ? [] : [{ name: tr('quarvel_core', 'Quarvel Core'), type: 'bar', stack: 'chains', data: points.map((p) => p.main), itemStyle: { color: palette.accent, borderRadius: hidden.has('partner') ? [2, 2, 0, 0] : 0 } }]),
      ...(hidden.has('partner') ? [] : [{ name: tr('wendmark_chain', 'Wendmark Chain'), type: 'bar', stack: 'chains', data: points.map((p) => p.partner), itemStyle: { color: palette.partnerAccent, borderRadius: [2, 2, 0, 0] } }]),
      ...(cumulativeLine ? [{ name: tr('cumulative', 'Cumulative'), type: 'line', yAxisIndex: 1, showSymbol: false, data: cum, lineStyle: { color: palette.cumulative } }] : []),
      ...(average !== null ? [{ name: tr('average', 'Average'), type: 'line', showSymbol: false, data: points.map(() => average), lineStyle: { color: palette.warn, type: 'dashed' } }] : []),
    ],
  };
  const toggle = (chain: Chain) => setHidden(toggled(hidden, chain));
  return (
    <Card
      title={title}
      dataTestId={`stats-chart-${id}`}
      trailing={
        <PillTabs
          items={(Object.keys(PERIODS) as PeriodFilter[]).map((p) => ({ id: p, label: p, dataTestId: `stats-${id}-period-${p}` }))}
          value={filter}
          onChange={(p) => {
            setFilter(p);
            Analytics.track(Events.EXCHANGE_STATS_FILTER_CHANGED, { time: p, currentChart: id });
          }}
        />
      }
    >
      <div className="flex gap-3 text-xs">
        {(['main', 'partner'] as Chain[]).map((chain) => (
          <button key={chain} type="button" data-testid={`stats-${id}-legend-${chain}`} aria-pressed={!hidden.has(chain)} onClick={() => toggle(chain)} className={hidden.has(chain) ? 'text-faint line-through' : 'text-ink'}>
            {chain === 'main' ? tr('quarvel_core', 'Quarvel Core') : tr('wendmark_chain', 'Wendmark Chain')}
          </button>
        ))}
        <span className="ml-auto text-muted">
          {tr('total', 'Total')}: <span data-testid={`stats-${id}-total`}>{axis(seriesTotal(points, hidden))}</span>
          {average !== null && (
            <span className="ml-3">
              {tr('average', 'Average')}: <span data-testid={`stats-${id}-average`}>{axis(average)}</span>
            </span>
          )}
          {cumulativeLine && (
            <span className="hidden" data-testid={`stats-${id}-cumulative`}>
              {cum.at(-1) ?? 0}
            </span>
          )}
        </span>
      </div>
      {query.isError ? (
        <div className="flex h-[240px] items-center justify-center text-sm text-muted">{tr('no_data', 'No data')}</div>
      ) : (
        <ReactEChartsCore echarts={echarts} option={option} notMerge style={{ height: 240 }} opts={SVG_OPTS} />
      )}
    </Card>
  );
}

/** Several kinds summed per timestamp and chain (revenue = the fee kinds). */
export function useChainSeriesSum(kinds: readonly string[], period: string): { data: ChainPoint[] | undefined; byKind: KindSeries[] | undefined; isError: boolean } {
  const results = useQueries({ queries: kinds.map((kind) => chainSeriesQuery(kind, period)) });
  const ready = results.every((r) => r.data !== undefined);
  const data = useMemo(() => {
    if (!ready) return undefined;
    return sumChainSeries(results.map((r) => r.data ?? []));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, ...results.map((r) => r.data)]);
  const byKind = useMemo(
    () => (ready ? kinds.map((kind, i) => ({ kind, points: results[i].data ?? [] })) : undefined),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [ready, kinds, ...results.map((r) => r.data)],
  );
  return { data, byKind, isError: results.some((r) => r.isError) };
}

function Totals() {
  const revenue = useChainSeriesSum(REVENUE_KINDS, 'all');
  const accounts = useChainSeries('account_count', 'all');
  const volume = useChainSeries('volume', 'all');
  const liquidations = useChainSeries('liquidation_volume', 'all');
  const item = (id: string, label: string, value: string) => <FigureCard key={id} id={`stats-total-${id}`} title={label} value={value} />;
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
      {item('revenue', tr('total_revenue', 'Total Revenue'), formatUsd(revenue.data ? seriesTotal(revenue.data) : 0))}
      {item('accounts', tr('total_accounts', 'Total Accounts'), numberFormatter({ maximumFractionDigits: 0 }).format(Math.round(seriesTotal(accounts.data ?? []))))}
      {item('volume', tr('total_volume', 'Total Volume'), formatUsd(seriesTotal(volume.data ?? [])))}
      {item('liquidations', tr('total_liquidations', 'Total Liquidations'), formatUsd(seriesTotal(liquidations.data ?? [])))}
    </div>
  );
}

function TpsChart() {
  const theme = useDocumentTheme();
  const palette = statisticsPalette(theme);
  const [period, setPeriod] = useState<'h' | 'd' | 'w'>('h');
  const query = useQuery({ queryKey: ['exchangeMetrics', 'tps', period], queryFn: () => metrics(apiGroup('orderApi'), 'tps', period) });
  const points = query.data ?? [];
  const option = {
    animation: false,
    grid: { left: 48, right: 16, top: 16, bottom: 24 },
    tooltip: { trigger: 'axis' },
    xAxis: { type: 'category', data: points.map((p) => new Date(p.timestamp).toISOString().slice(11, 16)), axisLabel: { color: palette.axisText } },
    yAxis: { type: 'value', axisLabel: { formatter: tpsAxis, color: palette.axisText }, splitLine: { lineStyle: { color: palette.grid } } },
    series: [{ type: 'line', areaStyle: { color: palette.accent, opacity: 0.2 }, showSymbol: false, data: points.map((p) => Number(p.data)), lineStyle: { color: palette.accent } }],
  };
  return (
    <Card
      title={tr('transactions_per_second', 'Transactions per Second')}
      dataTestId="stats-chart-tps"
      trailing={<PillTabs items={[{ id: 'h', label: '1H' }, { id: 'd', label: '24H' }, { id: 'w', label: '1W' }] as const} value={period} onChange={setPeriod} />}
    >
      <ReactEChartsCore echarts={echarts} option={option} notMerge style={{ height: 200 }} opts={SVG_OPTS} />
    </Card>
  );
}

interface MarketDetail {
  symbol: string;
  isActive: boolean;
  isPerp: boolean;
  volume: { main: number; partner: number };
  openInterest: { main: number; partner: number };
}

/** Both chains' market details merged by symbol (a chain that fails to read adds nothing). */
async function readMarketDetails(): Promise<MarketDetail[]> {
  type Detail = { symbol: string; status: string; daily_quote_token_volume: unknown; open_interest?: unknown; last_trade_price?: unknown };
  const read = async (api: { orderBookDetails: (r: object) => Promise<{ order_book_details?: unknown[]; spot_order_book_details?: unknown[] }> } | null) => {
    if (!api) return { perps: [] as Detail[], spot: [] as Detail[] };
    try {
      const a = await api.orderBookDetails({});
      return { perps: (a.order_book_details ?? []) as Detail[], spot: (a.spot_order_book_details ?? []) as Detail[] };
    } catch {
      return { perps: [], spot: [] };
    }
  };
  const [main, partner] = await Promise.all([read(apiGroup('orderApi') as never), read(partnerOrderApi as never)]);
  const bySymbol = new Map<string, MarketDetail>();
  const add = (list: Detail[], chain: Chain, isPerp: boolean) => {
    for (const d of list) {
      const entry = bySymbol.get(d.symbol) ?? { symbol: d.symbol, isActive: false, isPerp, volume: { main: 0, partner: 0 }, openInterest: { main: 0, partner: 0 } };
      entry.isActive ||= d.status === 'active';
      const v = Number(d.daily_quote_token_volume);
      entry.volume[chain] += Number.isFinite(v) ? v : 0;
      if (isPerp) entry.openInterest[chain] += openInterestUsd(d.open_interest, d.last_trade_price);
      bySymbol.set(d.symbol, entry);
    }
  };
  for (const [details, chain] of [[main, 'main'], [partner, 'partner']] as const) {
    add(details.perps, chain, true);
    add(details.spot, chain, false);
  }
  return [...bySymbol.values()];
}

const OPEN_INTEREST_TYPES: readonly PageMarketType[] = ['ALL', 'FAVORITES', 'RWA'];

/** The ten perpetual markets with the most open interest, within the chosen type and token category. */
function TopOpenInterest() {
  const palette = statisticsPalette(useDocumentTheme());
  const query = useQuery({ queryKey: ['orderBookDetails', 'openInterest'], queryFn: async () => (await readMarketDetails()).filter((m) => m.isPerp) });
  const all = useAppState(selectMarketRows);
  const rows = useMemo(() => all.filter((r) => !r.isSpot && !r.isUpcoming), [all]);
  const isRwa = useIsRwa();
  const [state, setState] = useState<MarketFilterState>({ type: 'ALL', token: 'ALL', query: '', sortedSinceQuery: false });
  const top = useMemo(() => {
    const details = query.data ?? [];
    if (state.type === 'ALL' && state.token === 'ALL') return topOpenInterest(details);
    const kept = filterForList(rows, state, isRwa, new Set()).rows;
    return scopedTopOpenInterest(details, new Set(kept.flatMap((r) => [r.symbol, r.backendSymbol])));
  }, [query.data, rows, state, isRwa]);
  return (
    <Card title={tr('top_markets_by_open_interest', 'Top Markets by Open Interest')} dataTestId="stats-top-open-interest">
      <MarketFilters state={state} setState={setState} types={OPEN_INTEREST_TYPES} rows={rows} earnings={new Set()} isRwa={isRwa} searchable={false} />
      <ul className="mt-2 flex flex-col gap-1 text-sm tabular-nums">
        {top.map((m) => (
          <li key={m.symbol} data-testid={`stats-top-oi-${m.symbol}`} className="grid grid-cols-[6rem_1fr_4rem] items-center gap-2">
            <span>{m.symbol}</span>
            <span className="h-3 rounded-sm" style={{ width: `${m.width * 100}%`, background: palette.accent }} />
            <span className="text-right text-muted">{compactAxis(m.value)}</span>
          </li>
        ))}
      </ul>
    </Card>
  );
}

function VolumeByMarket() {
  const query = useQuery({ queryKey: ['orderBookDetails', 'volume'], queryFn: async () => volumeByMarket(await readMarketDetails()) });
  return (
    <Card title={tr('volume_by_market', 'Volume by Market')} dataTestId="stats-volume-by-market">
      <ul className="flex flex-col gap-1 text-sm">
        {(query.data ?? []).map((m) => (
          <li key={m.symbol} className="flex justify-between tabular-nums">
            <span>{m.symbol === 'other' ? tr('other', 'Other') : m.symbol}</span>
            <span className="text-muted">
              {compactAxis(m.volume)} · {m.share.toFixed(1)}%
            </span>
          </li>
        ))}
      </ul>
    </Card>
  );
}

/** The buyback account's address, and the tokens burned so far. */
const BUYBACK_ADDRESS = '0x0000000000000000000000000000000000000000';
const BURNED_QRV = 18_090_719;
/** The burn's layer-1 transaction on the block explorer, when the build names both. */
const BURN_TX_LINK = l1TxLink(buildSettings.l1ExplorerBase, buildSettings.burnTxHash);

const explorer = createExplorerClients(buildSettings.explorerBaseUrl);

async function buybackPage(offset: number): Promise<Record<string, unknown>[]> {
  return (await explorer.accountsApi.accountsParamLogsGet({ param: BUYBACK_ACCOUNT, pub_data_type: ['Trade'], offset: String(offset), limit: String(BUYBACK_PAGE_SIZE) })) as unknown as Record<string, unknown>[];
}

export const BUYBACK_HEAD_REFRESH_MS = 60_000;

/** The newest page again every minute: its new rows go in front of the loaded ones. */
function useBuybackHead() {
  return useQuery({
    queryKey: ['buybackActivityHead', BUYBACK_ACCOUNT],
    queryFn: async () => buybackRows(await buybackPage(0)),
    refetchInterval: BUYBACK_HEAD_REFRESH_MS,
  });
}

type BuybackChartTab = 'qrv_bought' | 'usd_spent';

/** Daily bought tokens or USD spent, with the running total, over the chosen period. */
function BuybackChart({ bought, spent, rows }: { bought: readonly ChainPoint[]; spent: readonly ChainPoint[]; rows: readonly BuybackRow[] }) {
  const palette = statisticsPalette(useDocumentTheme());
  const [tab, setTab] = useState<BuybackChartTab>('qrv_bought');
  const [period, setPeriod] = useState<BuybackChartPeriod>('1M');
  const bars = useMemo(() => buybackBars(tab === 'qrv_bought' ? bought : spent, rows, Date.now(), period, tab === 'qrv_bought' ? 'size' : 'usdValue'), [tab, bought, spent, rows, period]);
  const axis = tab === 'qrv_bought' ? compactAxis : (v: number) => `$${compactAxis(v)}`;
  const option = {
    animation: false,
    grid: { left: 56, right: 56, top: 16, bottom: 24 },
    tooltip: { trigger: 'axis' },
    xAxis: { type: 'category', data: bars.map((b) => dayLabel(b.timestamp, bars.length)), axisLabel: { color: palette.axisText } },
    yAxis: [
      { type: 'value', axisLabel: { formatter: axis, color: palette.axisText }, splitLine: { lineStyle: { color: palette.grid } } },
      { type: 'value', axisLabel: { formatter: axis, color: palette.axisText }, splitLine: { show: false } },
    ],
    series: [
      { name: tab === 'qrv_bought' ? tr('bought_qrv', 'Bought QRV') : tr('buybacks_usd_spent', 'USD Spent'), type: 'bar', data: bars.map((b) => b.value), itemStyle: { color: palette.accent, borderRadius: [2, 2, 0, 0] } },
      { name: tr('cumulative', 'Cumulative'), type: 'line', yAxisIndex: 1, showSymbol: false, data: bars.map((b) => b.cumulative), lineStyle: { color: palette.cumulative } },
    ],
  };
  const total = bars.at(-1)?.cumulative ?? 0;
  return (
    <Card
      title={
        <PillTabs
          items={[
            { id: 'qrv_bought' as const, label: tr('bought_qrv', 'Bought QRV'), dataTestId: 'buybacks-chart-tab-qrv_bought' },
            { id: 'usd_spent' as const, label: tr('buybacks_usd_spent', 'USD Spent'), dataTestId: 'buybacks-chart-tab-usd_spent' },
          ]}
          value={tab}
          onChange={(next) => {
            setTab(next);
            Analytics.track(Events.CHART_TAB_CHANGED, { page: 'buybacks', tab: next });
          }}
        />
      }
      dataTestId="buybacks-chart"
      trailing={
        <PillTabs
          items={(Object.keys(BUYBACK_CHART_DAYS) as BuybackChartPeriod[]).map((p) => ({ id: p, label: p, dataTestId: `buybacks-chart-period-${p}` }))}
          value={period}
          onChange={setPeriod}
        />
      }
    >
      <div className="flex text-xs text-muted">
        <span className="ml-auto">
          {tr('total', 'Total')}: <span data-testid="buybacks-chart-total">{tab === 'qrv_bought' ? tokenAmountText(total) : formatUsd(total)}</span>
        </span>
      </div>
      <ReactEChartsCore echarts={echarts} option={option} notMerge style={{ height: 240 }} opts={SVG_OPTS} />
    </Card>
  );
}

/** Four pages at once, then more while they are full, no row is older than a day and fewer than 30 are loaded. */
function useBuybackActivity() {
  return useQuery({
    queryKey: ['buybackActivity', BUYBACK_ACCOUNT],
    staleTime: 30_000,
    queryFn: async () => {
      const first = await Promise.all([0, 100, 200, 300].map((o) => buybackPage(o).catch(() => [])));
      let logs = first.flat();
      let pages = first.length;
      let last = first[first.length - 1].length;
      let rows: BuybackRow[] = buybackRows(logs);
      const now = Date.now();
      while (shouldLoadMore(last, rows, pages, now)) {
        const next = await buybackPage(rows.length);
        pages += 1;
        last = next.length;
        logs = [...logs, ...next];
        rows = buybackRows(logs);
      }
      const stopped = last < BUYBACK_PAGE_SIZE || pages >= BUYBACK_MAX_PAGES;
      return { rows, stopped };
    },
  });
}

function Buybacks() {
  const activity = useBuybackActivity();
  const head = useBuybackHead();
  const bought = useChainSeries('buyback', 'all');
  const spent = useChainSeries('buyback_usdc', 'all');
  const rows = useMemo(() => mergeHead(head.data ?? [], activity.data?.rows ?? []), [head.data, activity.data]);
  const now = Date.now();
  const last24 = activity.data ? last24hBought(rows, activity.data.stopped, now) : null;
  const total = boughtSoFar(bought.data ?? [], rows, now, 'size');
  const value = boughtSoFar(spent.data ?? [], rows, now, 'usdValue');
  const periods = previousPeriods(now);
  const card = (id: string, title: string, text: string) => <FigureCard id={id} title={title} value={text} />;
  return (
    <div className="flex flex-col gap-3" data-testid="stats-buybacks">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        {card('buybacks-last24', tr('last_24h_buybacks', 'Last 24h Buybacks'), last24 === null ? '-' : tokenAmountText(last24))}
        {card('buybacks-total', tr('total_bought', 'Total Bought'), tokenAmountText(total, true))}
        {card('buybacks-value', tr('buybacks_total_value', 'Total Value'), formatUsd(value))}
        {card('buybacks-supply', tr('percent_of_supply', '% of Supply'), `${((total / 1_000_000_000) * 100).toFixed(2)}%`)}
        {card('buybacks-circulating', tr('percent_of_circulating_supply', '% of Circulating Supply Bought'), `${((total / 250_000_000) * 100).toFixed(2)}%`)}
        <FigureCard id="buybacks-burned" title={tr('buybacks_burned', 'Burned')} value={tokenAmountText(BURNED_QRV, true)} href={BURN_TX_LINK} />
        {card('buybacks-last-month', tr('buybacks_last_month', 'Last Month'), bought.data ? tokenAmountText(sumBetween(bought.data, periods.month), true) : '-')}
        {card('buybacks-last-quarter', tr('buybacks_last_quarter', 'Last Quarter'), bought.data ? tokenAmountText(sumBetween(bought.data, periods.quarter), true) : '-')}
      </div>
      <BuybackChart bought={bought.data ?? []} spent={spent.data ?? []} rows={rows} />
      <Card title={tr('buyback_address', 'Buyback Address')} dataTestId="buybacks-address">
        <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
          <span className="font-mono">{BUYBACK_ADDRESS}</span>
          <Link to={`/explorer/accounts/${BUYBACK_ACCOUNT}`} className="text-accent" data-testid="buybacks-explorer-link">
            {tr('buybacks_view_on_explorer', 'View on Explorer')}
          </Link>
        </div>
      </Card>
      <Card title={tr('buybacks_protocol_activity', 'Protocol Activity')} dataTestId="buybacks-activity">
        {rows.length === 0 ? (
          <div className="p-4 text-sm text-muted">{tr('buybacks_no_trades_found', 'No trades found')}</div>
        ) : (
          <table className="w-full text-sm tabular-nums">
            <tbody>
              {rows.slice(0, 100).map((r) => {
                const d = new Date(r.timeMs);
                return (
                  <tr key={r.hash} className="h-9 border-b border-line" data-testid="buyback-row">
                    <td>{isHexHash(r.hash) ? <a href={`/explorer/logs/${r.hash}`}>{shortHash(r.hash)}</a> : shortHash(r.hash)}</td>
                    <td>{`${d.getMonth() + 1}/${d.getDate()}  ${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`}</td>
                    <td>QRV</td>
                    <td>${r.price.toFixed(4)}</td>
                    <td>{tokenAmountText(r.size)}</td>
                    <td>{formatUsd(r.usdValue)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </Card>
    </div>
  );
}

export default function StatsPage() {
  const [params, setParams] = useSearchParams();
  const asked = params.get('tab');
  const tab: StatsTab = asked === 'buybacks' || asked === 'partners' ? asked : 'exchange';
  const title = { exchange: tr('exchange_stats', 'Exchange Stats'), buybacks: tr('buybacks_stats', '$QRV Buybacks'), partners: tr('partner_stats', 'Partner Stats') }[tab];
  return (
    <main data-testid="stats-page" className="mx-auto flex w-full max-w-[1400px] flex-col gap-4 p-4">
      <h1 className="text-xl font-semibold text-ink">{title}</h1>
      <PillTabs
        items={[
          { id: 'exchange', label: tr('exchange_stats', 'Exchange Stats'), dataTestId: 'stats-tab-exchange' },
          { id: 'buybacks', label: tr('buybacks_stats', '$QRV Buybacks'), dataTestId: 'stats-tab-buybacks' },
          { id: 'partners', label: tr('partner_stats', 'Partner Stats'), dataTestId: 'stats-tab-partners' },
        ]}
        value={tab}
        onChange={(t) => setParams(new URLSearchParams({ tab: t }), { replace: true })}
      />
      {tab === 'exchange' ? (
        <>
          <Totals />
          <div className="grid grid-cols-1 gap-3 lg:grid-cols-2">
            <CostComparison />
            <TopOpenInterest />
            <ChainChart id="revenue" title={tr('revenue', 'Revenue')} kinds={REVENUE_CHART_KINDS} breakdown />
            <ChainChart id="volume" title={tr('trade_volume', 'Trade Volume')} kinds={['volume']} />
            <ChainChart id="open_interest" title={tr('open_interest', 'Open Interest')} kinds={['open_interest']} cumulativeLine={false} />
            <ChainChart id="liquidations" title={tr('liquidations', 'Liquidations')} kinds={['liquidation_fee']} />
            <ChainChart id="active_accounts" title={tr('active_accounts', 'Active Accounts')} kinds={['active_account_count']} cumulativeLine={false} averageLine axis={accountsAxis} />
            <ChainChart id="total_accounts" title={tr('total_accounts', 'Total Accounts')} kinds={['account_count']} axis={accountsAxis} />
            <TpsChart />
            <VolumeByMarket />
          </div>
        </>
      ) : tab === 'buybacks' ? (
        <Buybacks />
      ) : (
        <PartnersTab />
      )}
    </main>
  );
}
