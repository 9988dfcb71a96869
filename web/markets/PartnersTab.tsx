// The statistics page's partners tab: totals over the configured integrators' accounts, and their
// daily volume, fees, trades and unique clients stacked by integrator.
import { useQueries } from '@tanstack/react-query';
import { useState } from 'react';
import { buildSettings, type IntegratorGroup } from '../services/build_settings';
import { formatUsd } from '../core/state';
import { PillTabs } from '../ui/components/PillTabs';
import { Card } from '../ui/display/stats';
import { tr } from '../ui/i18n';
import { echarts, ReactEChartsCore, SVG_OPTS } from '../ui/charts/echarts';
import { statisticsPalette } from '../ui/tokens/palettes';
import { useDocumentTheme } from '../portfolio';
import { partnerSeries, partnerTotals, type PartnerDailyWire, type PartnerMetric, type PartnerTotalsWire } from './partners';
import { FigureCard } from './FigureCard';
import { compactAxis, toggled } from './stats';

const DAILY_STALE_MS = 300_000;

/** GET /api/v1/partnerStats on the REST host of the account's chain (a plain read). */
async function partnerStats(chain: 'main' | 'partner', accountIndex: number, daily: boolean): Promise<PartnerTotalsWire & { daily_stats?: PartnerDailyWire[] }> {
  const host = chain === 'main' ? buildSettings.restBaseUrl : buildSettings.partnerRestBaseUrl;
  if (host === '') throw new Error('Failed to fetch partner stats: no partner chain');
  const query = new URLSearchParams({ account_index: String(accountIndex), ...(daily ? { period: '30d' } : {}) });
  const response = await fetch(`${host}/api/v1/partnerStats?${query}`);
  if (!response.ok) throw new Error(`Failed to fetch partner stats: ${response.statusText}`);
  return response.json();
}

const accountsOf = (groups: readonly IntegratorGroup[]) => groups.flatMap((g) => g.accounts.map((a) => ({ group: g.key, ...a })));

export function PartnersTab({ groups = buildSettings.integrators }: { groups?: readonly IntegratorGroup[] }) {
  const accounts = accountsOf(groups);
  const totals = useQueries({ queries: accounts.map((a) => ({ queryKey: ['partnerStats', a.chain, a.accountIndex], queryFn: () => partnerStats(a.chain, a.accountIndex, false) })) });
  const daily = useQueries({
    queries: accounts.map((a) => ({ queryKey: ['partnerStats', a.chain, a.accountIndex, '30d'], queryFn: () => partnerStats(a.chain, a.accountIndex, true), staleTime: DAILY_STALE_MS })),
  });
  const sum = partnerTotals(totals.flatMap((q) => (q.data ? [q.data] : [])));
  const dailyGroups = groups.map((g) => ({ key: g.key, accounts: accounts.flatMap((a, i) => (a.group === g.key ? [daily[i].data?.daily_stats ?? []] : [])) }));
  const item = (id: string, label: string, value: string) => <FigureCard key={id} id={`partners-total-${id}`} title={label} value={value} />;
  return (
    <div className="flex flex-col gap-3" data-testid="stats-partners">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        {item('volume', tr('total_volume', 'Total volume'), formatUsd(sum.volume))}
        {item('fees', tr('partners_total_fees_earned', 'Total Fees Earned'), formatUsd(sum.fees))}
        {item('trades', tr('partners_total_trades', 'Total Trades'), String(sum.trades))}
        {item('clients', tr('partners_unique_clients', 'Unique Clients'), String(sum.clients))}
      </div>
      <div className="grid grid-cols-1 gap-3 lg:grid-cols-2">
        <PartnerChart id="volume" title={tr('partners_daily_volume', 'Daily Volume')} metric="volume" groups={groups} daily={dailyGroups} />
        <PartnerChart id="fees" title={tr('partners_daily_fees', 'Daily Fees')} metric="fees" groups={groups} daily={dailyGroups} />
        <PartnerChart id="trades" title={tr('partners_daily_trades', 'Daily Trades')} metric="trades" groups={groups} daily={dailyGroups} />
        <PartnerChart id="clients" title={tr('partners_daily_unique_clients', 'Daily Unique Clients')} metric="clients" groups={groups} daily={dailyGroups} />
      </div>
    </div>
  );
}
PartnersTab.displayName = 'PartnersTab';

const RANGES = { '1W': 7, '1M': 30 } as const;

function PartnerChart({ id, title, metric, groups, daily }: { id: string; title: string; metric: PartnerMetric; groups: readonly IntegratorGroup[]; daily: Parameters<typeof partnerSeries>[0] }) {
  const palette = statisticsPalette(useDocumentTheme());
  const [range, setRange] = useState<keyof typeof RANGES>('1M');
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const data = partnerSeries(daily, metric, RANGES[range], Date.now(), hidden);
  const colour = (i: number) => palette.partnerSeries[i % palette.partnerSeries.length] ?? palette.otherPartners;
  const option = {
    animation: false,
    grid: { left: 48, right: 48, top: 16, bottom: 24 },
    tooltip: { trigger: 'axis' },
    xAxis: { type: 'category', data: data.dates.map((d) => d.slice(5)), axisLabel: { color: palette.axisText } },
    yAxis: [
      { type: 'value', axisLabel: { formatter: compactAxis, color: palette.axisText }, splitLine: { lineStyle: { color: palette.grid } } },
      { type: 'value', axisLabel: { formatter: compactAxis, color: palette.axisText }, splitLine: { show: false } },
    ],
    series: [
      ...data.series.flatMap((s, i) => (hidden.has(s.key) ? [] : [{ name: groups[i]?.name ?? s.key, type: 'bar', stack: 'partners', data: s.values, itemStyle: { color: colour(i) } }])),
      metric === 'clients'
        ? { name: tr('average', 'Average'), type: 'line', showSymbol: false, data: data.line, lineStyle: { color: palette.cumulative, type: 'dashed' } }
        : { name: tr('cumulative', 'Cumulative'), type: 'line', yAxisIndex: 1, showSymbol: false, data: data.line, lineStyle: { color: palette.cumulative } },
    ],
  };
  const toggle = (key: string) => setHidden(toggled(hidden, key));
  return (
    <Card title={title} dataTestId={`partners-chart-${id}`} trailing={<PillTabs items={(Object.keys(RANGES) as (keyof typeof RANGES)[]).map((r) => ({ id: r, label: r }))} value={range} onChange={setRange} />}>
      <div className="grid grid-cols-2 gap-1 text-xs sm:grid-cols-4">
        {groups.map((g, i) => (
          <button key={g.key} type="button" aria-pressed={!hidden.has(g.key)} onClick={() => toggle(g.key)} className={`flex items-center gap-1 text-left ${hidden.has(g.key) ? 'text-faint line-through' : 'text-ink'}`}>
            <span className="inline-block h-2 w-2 rounded-full" style={{ background: colour(i) }} />
            {g.name}
          </button>
        ))}
      </div>
      <div className="mt-1 flex gap-3 text-xs text-muted">
        <button type="button" onClick={() => setHidden(new Set())}>
          {tr('select_all', 'Select all')}
        </button>
        <button type="button" onClick={() => setHidden(new Set(groups.map((g) => g.key)))}>
          {tr('clear', 'Clear')}
        </button>
      </div>
      <ReactEChartsCore echarts={echarts} option={option} notMerge style={{ height: 220 }} opts={SVG_OPTS} />
    </Card>
  );
}
PartnerChart.displayName = 'PartnerChart';
