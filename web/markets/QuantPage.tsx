// The quant page: funding comparison with three outside venues, and the account's risk figures.
import { useMemo, useState } from 'react';
import { useSearchParams } from 'react-router';
import { formatUsd, useAppState } from '../core/state';
import { PageGate, gateReasonOf } from '../ui/components/gates';
import { PillTabs } from '../ui/components/PillTabs';
import { useViewport } from '../ui/components/hooks';
import { Card } from '../ui/display/stats';
import { tr } from '../ui/i18n';
import { MarketIcon } from '../trade';
import { selectMarketRows } from '../trade';
import { selectMarket, useMarketNavigator } from '../trade';
import { FUNDING_PERIODS, fundingPercentText, fundingRows, fundingTone, scaleFunding, type FundingColumn, type FundingPeriod, type FundingRow } from './funding';
import { filterForList, MarketFilters, useIsRwa, type MarketFilterState, type PageMarketType } from './market_list';
import { compareCells } from './market_sort';
import { useFundingRates } from './queries';
import { progressSegments, selectRiskManagementInfo, valueAtRiskPercent } from './risk';
import { usePerpsMarketType } from './RiskParametersPage';

type QuantTab = 'funding' | 'risk';
const QUANT_TYPES: readonly PageMarketType[] = ['ALL', 'FAVORITES', 'PERPS', 'RWA'];
const PERIOD_LABELS: Record<FundingPeriod, [string, string]> = {
  '1h': ['hourly', '1h'],
  '8h': ['8hrs', '8h'],
  day: ['day', 'Day'],
  week: ['week', 'Week'],
  month: ['month', 'Month'],
  year: ['year', 'Year'],
};
const COLUMNS: { id: FundingColumn; title: string; own: boolean }[] = [
  { id: 'quarvel', title: 'Quarvel', own: true },
  { id: 'hyperliquid', title: 'Hyperliquid', own: false },
  { id: 'quarvel_hyperliquid', title: 'Quarvel-HL Arb', own: true },
  { id: 'binance', title: 'Binance', own: false },
  { id: 'quarvel_binance', title: 'Quarvel-Binance Arb', own: true },
  { id: 'bybit', title: 'Bybit', own: false },
  { id: 'quarvel_bybit', title: 'Quarvel-Bybit Arb', own: true },
];
const TONE_CLASS = { up: 'text-up', down: 'text-down', neutral: 'text-dim' } as const;

function FundingComparison({ period, setPeriod }: { period: FundingPeriod; setPeriod: (p: FundingPeriod) => void }) {
  const { isMobile } = useViewport();
  const markets = useAppState(selectMarketRows);
  const isRwa = useIsRwa();
  const funding = useFundingRates();
  const [state, setState] = useState<MarketFilterState>({ type: 'ALL', token: 'ALL', query: '', sortedSinceQuery: false });
  const [sort, setSort] = useState<{ id: FundingColumn; desc: boolean } | null>(null);
  const byId = useMemo(() => new Map(markets.map((m) => [m.marketId, m])), [markets]);
  const rows = useMemo(() => fundingRows(funding.data ?? [], (id) => byId.get(id)?.createdAt ?? null).filter((r) => byId.has(r.marketId)), [funding.data, byId]);
  const perps = useMemo(() => markets.filter((m) => !m.isSpot), [markets]);
  const shown = useMemo(() => {
    const filtered = filterForList(perps, state, isRwa, new Set());
    const keep = new Set(filtered.rows.map((r) => r.marketId));
    const list = rows.filter((r) => keep.has(r.marketId));
    const rank = (r: FundingRow) => filtered.ranks?.get(r.marketId) ?? 0;
    if (state.token === 'NEW') return list.sort((a, b) => compareCells('createdAt', a.createdAt, b.createdAt, true));
    if (filtered.ranks && !state.sortedSinceQuery) return list.sort((a, b) => rank(a) - rank(b));
    if (!sort) return list;
    return list.sort((a, b) => {
      const va = a[sort.id];
      const vb = b[sort.id];
      if (va === undefined || vb === undefined) return va === vb ? 0 : va === undefined ? 1 : -1;
      return sort.desc ? vb - va : va - vb;
    });
  }, [rows, perps, state, isRwa, sort]);
  const sortBy = (id: FundingColumn) => {
    if (state.token === 'NEW') return;
    setSort((s) => (s?.id === id ? { id, desc: !s.desc } : { id, desc: true }));
    if (state.query) setState({ ...state, sortedSinceQuery: true });
  };
  const cell = (row: FundingRow, column: (typeof COLUMNS)[number]) => {
    const hourly = row[column.id];
    const value = hourly === undefined ? undefined : scaleFunding(hourly, period, column.own);
    return <span className={TONE_CLASS[fundingTone(value, column.own)]}>{fundingPercentText(value)}</span>;
  };
  return (
    <div className="flex flex-col gap-3" data-testid="funding-comparison">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <PillTabs items={FUNDING_PERIODS.map((p) => ({ id: p, label: tr(PERIOD_LABELS[p][0], PERIOD_LABELS[p][1]), dataTestId: `funding-period-${p}` }))} value={period} onChange={setPeriod} />
        <span className="text-xs text-muted">
          <span className="text-down">{'<'}</span> 0% <span className="text-dim">≤</span> {tr('neutral', 'neutral')} <span className="text-dim">≤</span> 0.01% <span className="text-up">{'<'}</span>
        </span>
      </div>
      <MarketFilters state={state} setState={setState} types={QUANT_TYPES} rows={perps} earnings={new Set()} isRwa={isRwa} />
      {isMobile ? (
        <div className="flex flex-col gap-2">
          {shown.map((row) => (
            <details key={row.marketId} className="rounded-card bg-surface p-3" data-testid={`funding-card-${row.market}`}>
              <summary className="flex items-center gap-2">
                <MarketIcon logo={byId.get(row.marketId)?.logo ?? null} symbol={row.market} />
                {row.market} {cell(row, COLUMNS[0])}
              </summary>
              {COLUMNS.slice(1).map((c) => (
                <div key={c.id} className="flex justify-between text-sm">
                  <span className="text-muted">{c.title}</span>
                  {cell(row, c)}
                </div>
              ))}
            </details>
          ))}
        </div>
      ) : (
        <table className="w-full text-sm" data-testid="funding-table">
          <thead>
            <tr className="h-8 text-2xs text-muted">
              <th className="text-left">{tr('market', 'Market')}</th>
              {COLUMNS.map((c) => (
                <th key={c.id} className="text-right">
                  <button type="button" onClick={() => sortBy(c.id)} data-testid={`funding-sort-${c.id}`}>
                    {c.title}
                    {sort?.id === c.id ? (sort.desc ? ' ↓' : ' ↑') : ''}
                  </button>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {funding.isLoading
              ? Array.from({ length: 10 }, (_, i) => (
                  <tr key={i} className="h-11">
                    <td colSpan={8} className="animate-pulse bg-fill" />
                  </tr>
                ))
              : shown.map((row) => (
                  <tr key={row.marketId} className="h-11 border-b border-line tabular-nums" data-testid={`funding-row-${row.market}`}>
                    <td>
                      <button type="button" className="flex items-center gap-2" onClick={() => selectMarket(row.marketId, row.market, 'quant_funding')}>
                        <MarketIcon logo={byId.get(row.marketId)?.logo ?? null} symbol={row.market} />
                        {row.market}
                      </button>
                    </td>
                    {COLUMNS.map((c) => (
                      <td key={c.id} className="text-right">
                        {cell(row, c)}
                      </td>
                    ))}
                  </tr>
                ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function LiquidationProgress({ percent }: { percent: number }) {
  return (
    <div className="flex gap-1" data-testid="liquidation-progress" aria-valuenow={percent} role="meter" aria-valuemin={0} aria-valuemax={100}>
      {progressSegments(percent).map((fill, i) => (
        <span key={i} className="h-1.5 flex-1 overflow-hidden rounded-full bg-fill">
          <span className="block h-full bg-down" style={{ width: `${fill * 100}%` }} />
        </span>
      ))}
    </div>
  );
}

function RiskCard({ id, title, value, description, tone, children }: { id: string; title: string; value: string; description?: string; tone?: 'up' | 'down'; children?: React.ReactNode }) {
  return (
    <Card title={title} dataTestId={`risk-${id}`}>
      <div className={`text-xl tabular-nums ${tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : 'text-ink'}`} data-testid={`risk-${id}-value`}>
        {value}
      </div>
      {children}
      {description && <p className="mt-2 text-xs text-muted">{description}</p>}
    </Card>
  );
}

function RiskManagement() {
  const existence = useAppState((s) => s.accountExistence);
  const info = useAppState(selectRiskManagementInfo);
  const loading = info.isLoading;
  const pct = (v: number) => (loading ? '-' : `${(v * 100).toFixed(2)}%`);
  const usd = (v: number) => (loading ? '-' : formatUsd(v));
  const probability = info.probabilityOfLiquidation * 100;
  return (
    <PageGate gate={gateReasonOf(existence)} subjectKey="zero_state_subject_risk_settings" subjectFallback="risk settings">
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-4" data-testid="risk-management">
        <RiskCard
          id="value_at_risk"
          title={tr('value_at_risk', 'Value at Risk')}
          value={loading ? '-' : `${valueAtRiskPercent(info).toFixed(2)}%`}
          description={tr('value_at_risk_description', 'The Value at Risk (VaR) is the maximum expected loss over a 24H period with 95% confidence, based on the current positions and market volatility.')}
        />
        <RiskCard
          id="probability_of_liquidation"
          title={tr('probability_of_liquidation', 'Probability of Liquidation')}
          value={loading ? '-' : `${probability.toFixed(2)}%`}
          description={tr('probability_of_liquidation_description', 'The probability that at least one position is liquidated over a 24H period, based on the current positions and market volatility.')}
        >
          <LiquidationProgress percent={loading ? 0 : probability} />
        </RiskCard>
        <RiskCard id="net_position" title={tr('net_position', 'Net Position')} value={usd(info.netPosition)} />
        <RiskCard id="total_long_position" title={tr('total_long_position', 'Total Long Position')} value={usd(info.totalLong)} tone="up" />
        <RiskCard id="total_short_position" title={tr('total_short_position', 'Total Short Position')} value={usd(info.totalShort)} tone="down" />
        <RiskCard id="net_beta" title={tr('net_beta', 'Net Beta')} value={pct(info.netBeta)} />
        <RiskCard id="total_long_beta" title={tr('total_long_beta', 'Total Long Beta')} value={pct(info.totalLongBeta)} />
        <RiskCard id="total_short_beta" title={tr('total_short_beta', 'Total Short Beta')} value={pct(info.totalShortBeta)} />
      </div>
    </PageGate>
  );
}

export default function QuantPage() {
  useMarketNavigator();
  usePerpsMarketType();
  const [params, setParams] = useSearchParams();
  const tab: QuantTab = params.get('tab') === 'risk' ? 'risk' : 'funding';
  const time = params.get('time');
  const period: FundingPeriod = (FUNDING_PERIODS as readonly string[]).includes(time ?? '') ? (time as FundingPeriod) : '8h';
  const update = (key: string, value: string) => {
    const next = new URLSearchParams(params);
    next.set(key, value);
    setParams(next, { replace: true });
  };
  return (
    <main data-testid="quant-page" className="mx-auto flex w-full max-w-[1400px] flex-col gap-4 p-4">
      <h1 className="text-xl font-semibold text-ink">{tr('quant', 'Quant')}</h1>
      <PillTabs
        items={[
          { id: 'funding', label: tr('funding_comparison', 'Funding Comparison'), dataTestId: 'quant-tab-funding' },
          { id: 'risk', label: tr('risk_management', 'Risk Management'), dataTestId: 'quant-tab-risk' },
        ]}
        value={tab}
        onChange={(t) => update('tab', t)}
      />
      {tab === 'funding' ? <FundingComparison period={period} setPeriod={(p) => update('time', p)} /> : <RiskManagement />}
    </main>
  );
}
