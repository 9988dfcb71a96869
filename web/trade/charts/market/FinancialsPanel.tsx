// A tokenised stock's financials: the key figures of the latest statement and the next earnings,
// the earnings chart (EPS or revenue, estimates against actuals) and the income, EPS, balance
// sheet and cash flow charts with their switchable metrics.
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import type { ChartPalette } from '../../../ui/tokens/palettes';
import {
  compactMoney,
  earningsPoints,
  epsMoney,
  keyFigures,
  metricValues,
  periodLabel,
  pickStatements,
  STATEMENT_CHARTS,
  timingKey,
  type EarningsMetric,
  type Statement,
  type StatementChart,
  type StatementPeriod,
  type StockFinancial,
} from '../model/stock_data';
import { EChart } from '../../../ui/charts/EChart';

export interface FinancialsPanelProps {
  financials: StockFinancial | undefined;
  loading: boolean;
  palette: ChartPalette;
}

const chartBox = { height: 200, width: '100%' } as const;

/** A chart over labelled periods or dates: axes, grid and the tooltip's look. */
function categoryChart(labels: string[], format: (v: number) => string, p: ChartPalette) {
  return {
    animation: false,
    grid: { left: 56, right: 12, top: 12, bottom: 24 },
    xAxis: { type: 'category', data: labels, axisLabel: { color: p.text, fontSize: 10 } },
    yAxis: { type: 'value', axisLabel: { color: p.text, fontSize: 10, formatter: format }, splitLine: { lineStyle: { color: p.grid } } },
    tooltip: { trigger: 'axis', backgroundColor: p.crosshairBg, borderWidth: 0, textStyle: { color: p.inkText, fontSize: 11 } },
  };
}

function earningsOption(points: ReturnType<typeof earningsPoints>, metric: EarningsMetric, currency: string | undefined, p: ChartPalette, t: (k: string) => string) {
  const format = (v: number) => (metric === 'eps' ? epsMoney(v, currency) : compactMoney(v, currency));
  const base = categoryChart(points.map((x) => x.date), format, p);
  return {
    ...base,
    tooltip: {
      ...base.tooltip,
      formatter: (items: { dataIndex: number }[]) => {
        const point = points[items[0]?.dataIndex ?? -1];
        if (!point) return '';
        const actualColour = point.beat === null ? p.inkText : point.beat ? p.up : p.down;
        return [
          point.date,
          `${t(metric === 'eps' ? 'eps_estimated' : 'revenue_estimated')}: ${point.estimated === null ? '-' : format(point.estimated)}`,
          `${t(metric === 'eps' ? 'eps_actual' : 'revenue_actual')}: <span style="color:${actualColour}">${point.actual === null ? '-' : format(point.actual)}</span>`,
        ].join('<br/>');
      },
    },
    series: [
      { name: 'estimated', type: 'scatter', symbol: 'emptyCircle', symbolSize: 10, itemStyle: { color: p.tick, borderColor: p.tick }, data: points.map((x) => x.estimated) },
      { name: 'actual', type: 'scatter', symbol: 'circle', symbolSize: 10, itemStyle: { color: p.up }, data: points.map((x) => x.actual) },
    ],
  };
}

function statementOption(chart: StatementChart, shown: ReadonlySet<string>, list: readonly Statement[], currency: string | undefined, p: ChartPalette, t: (k: string) => string) {
  const format = (v: number) => (chart.key === 'eps' ? epsMoney(v, currency) : compactMoney(v, currency));
  const base = categoryChart(list.map(periodLabel), format, p);
  return {
    ...base,
    tooltip: {
      ...base.tooltip,
      valueFormatter: (v: number | null) => (v === null || v === undefined ? '-' : format(v)),
    },
    series: chart.metrics
      .filter((metric) => shown.has(metric.key))
      .map((metric) => ({
        name: t(metric.label),
        type: metric.kind,
        data: metricValues(metric, list),
        ...(metric.kind === 'bar'
          ? { itemStyle: { color: p[metric.colour], opacity: 0.8, borderRadius: [3, 3, 0, 0] } }
          : { symbol: 'circle', symbolSize: 5, itemStyle: { color: p[metric.colour] }, lineStyle: { color: p[metric.colour], width: 1.5 } }),
      })),
  };
}

function StatementChartCard({ chart, list, currency, palette }: { chart: StatementChart; list: readonly Statement[]; currency: string | undefined; palette: ChartPalette }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState<ReadonlySet<string>>(() => new Set(chart.metrics.filter((m) => m.on).map((m) => m.key)));
  const option = useMemo(() => statementOption(chart, shown, list, currency, palette, (k) => t(k)), [chart, shown, list, currency, palette, t]);
  const toggle = (key: string) => {
    const next = new Set(shown);
    if (!next.delete(key)) next.add(key);
    setShown(next);
  };
  return (
    <section className="flex flex-col gap-1" data-testid={`financials-chart-${chart.key}`}>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <span className="font-medium text-text">{t(`financials_${chart.key}`)}</span>
        {chart.metrics.map((m) => (
          <button key={m.key} type="button" aria-pressed={shown.has(m.key)} onClick={() => toggle(m.key)} className={shown.has(m.key) ? 'text-text' : 'text-muted'}>
            <span className="mr-1 inline-block h-2 w-2 rounded-full" style={{ background: palette[m.colour] }} />
            {t(m.label)}
          </button>
        ))}
      </div>
      <EChart option={option} notMerge style={chartBox} />
    </section>
  );
}

export function FinancialsPanel({ financials, loading, palette }: FinancialsPanelProps) {
  const { t } = useTranslation();
  const [picked, setPicked] = useState<StatementPeriod | null>(null);
  const [metric, setMetric] = useState<EarningsMetric>('eps');
  const { period, list } = pickStatements(financials?.statements, picked);
  const latest = list[list.length - 1];
  const currency = latest?.reported_currency ?? financials?.profile?.currency;
  const points = useMemo(() => earningsPoints(financials?.earnings?.history, metric), [financials, metric]);
  const earningsChart = useMemo(() => earningsOption(points, metric, currency, palette, (k) => t(k)), [points, metric, currency, palette, t]);
  if (loading) return <ChartSkeleton kind="line" />;
  if (!financials || list.length === 0) {
    return (
      <div className="flex h-full items-center justify-center text-xs text-muted" data-testid="financials-unavailable">
        {t('financials_unavailable')}
      </div>
    );
  }
  const next = financials.earnings?.next;
  const timing = next ? timingKey(next.timing) : null;
  return (
    <div className="flex h-full w-full flex-col gap-3 overflow-y-auto p-2 text-xs" data-testid="financials-panel">
      <div className="flex items-center gap-2">
        {(['quarterly', 'annual'] as const).map((p) => (
          <button key={p} type="button" data-testid={`financials-period-${p}`} aria-pressed={period === p} onClick={() => setPicked(p)} className={period === p ? 'text-text' : 'text-muted'}>
            {t(`financials_${p}`)}
          </button>
        ))}
        <span className="text-muted">{periodLabel(latest!)}</span>
      </div>
      <dl className="grid grid-cols-2 gap-x-4 gap-y-1 md:grid-cols-4" data-testid="financials-key-figures">
        {keyFigures(financials, latest).map((f) => (
          <div key={f.key} className="flex justify-between gap-2" data-testid={`financials-figure-${f.key}`}>
            <dt className="text-muted">{t(f.key)}</dt>
            <dd className="text-text">{f.value}</dd>
          </div>
        ))}
      </dl>
      {next && (
        <div className="flex flex-wrap gap-4" data-testid="financials-next-earnings">
          <span className="text-muted">{t('next_earnings')}</span>
          <span>{next.date}</span>
          {timing && <span>{t(timing)}</span>}
          <span>
            {t('eps_estimated')}: {epsMoney(next.eps_estimated, currency)}
          </span>
          <span>
            {t('revenue_estimated')}: {compactMoney(next.revenue_estimated, currency)}
          </span>
        </div>
      )}
      {points.length > 0 || (financials.earnings?.history ?? []).length > 0 ? (
        <section className="flex flex-col gap-1" data-testid="financials-earnings">
          <div className="flex items-center gap-2">
            <span className="font-medium text-text">{t('earnings')}</span>
            {(['eps', 'revenue'] as const).map((k) => (
              <button key={k} type="button" aria-pressed={metric === k} onClick={() => setMetric(k)} className={metric === k ? 'text-text' : 'text-muted'}>
                {t(k)}
              </button>
            ))}
          </div>
          <EChart option={earningsChart} notMerge style={chartBox} />
        </section>
      ) : null}
      {STATEMENT_CHARTS.map((chart) => (
        <StatementChartCard key={`${chart.key}-${period}`} chart={chart} list={list} currency={currency} palette={palette} />
      ))}
    </div>
  );
}
FinancialsPanel.displayName = 'FinancialsPanel';
