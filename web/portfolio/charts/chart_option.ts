// The ECharts option of a PnL or equity chart: series by tab, pending last point dashed, the
// right-hand value axis with its steps and labels, the time axis labels and inside zoom.
import type { ChartPalette } from '../../ui/tokens/palettes';
import { hexToRgba } from '../../ui/tokens/palettes';
import type { Timeline } from '../model/periods';
import {
  axisRange,
  isBarTab,
  moneyLabel,
  returnLabel,
  timeLabel,
  timeLabelMode,
  MIN_ZOOM_SPAN_PERCENT,
  MONEY_MIN_INTERVAL,
  RATIO_MIN_INTERVAL,
  RETURN_CAP,
  type ChartSeries,
  type ChartTab,
} from '../model/series';

export interface ChartOptionInput {
  tab: ChartTab;
  series: readonly ChartSeries[];
  timeline: Timeline;
  palette: ChartPalette;
  /** titles of the breakdown's parts */
  names?: Partial<Record<ChartSeries['name'], string>>;
}

const STACK_COLOURS = (p: ChartPalette) => ({ trade: p.accent, pool: p.up, staking: p.warn, value: p.line });

function tooltipDate(ms: number): string {
  const d = new Date(ms);
  return `${d.toISOString().slice(0, 10)} ${d.toISOString().slice(11, 16)} UTC`;
}

/** The values the axis has to show: stacked series add up. */
function axisValues(tab: ChartTab, series: readonly ChartSeries[]): number[] {
  if (tab !== 'equity_breakdown') return series.flatMap((s) => s.data.map((d) => d[1]));
  const sums = series[0]?.data.map((_, i) => series.reduce((t, s) => t + (s.data[i]?.[1] ?? 0), 0)) ?? [];
  return [0, ...sums];
}

export function chartOption({ tab, series, timeline, palette, names = {} }: ChartOptionInput) {
  const isReturn = tab === 'return_percentage';
  const bar = isBarTab(tab);
  const axis = axisRange(axisValues(tab, series), isReturn ? RATIO_MIN_INTERVAL : MONEY_MIN_INTERVAL, isReturn ? RETURN_CAP : undefined);
  const label = (v: number) => (isReturn ? returnLabel(v, axis.labelStep) : moneyLabel(v, axis.labelStep));
  const first = series[0]?.data[0]?.[0] ?? 0;
  const last = series[0]?.data.at(-1)?.[0] ?? 0;
  const mode = timeLabelMode(timeline, last - first);
  const colours = STACK_COLOURS(palette);

  const echartsSeries = series.flatMap((s): Record<string, unknown>[] => {
    const colour = colours[s.name];
    if (bar) {
      return [
        {
          type: 'bar' as const,
          name: s.name,
          data: s.data.map(([t, v], i) => {
            const pending = s.pendingLast && i === s.data.length - 1;
            const fill = v >= 0 ? palette.up : palette.down;
            return {
              value: [t, v],
              itemStyle: pending ? { color: hexToRgba(fill, 0.5), borderType: 'dashed' as const, borderColor: fill, borderWidth: 1 } : { color: fill },
            };
          }),
          barMaxWidth: 16,
        },
      ];
    }
    const stacked = tab === 'equity_breakdown';
    const base = {
      type: 'line' as const,
      name: s.name,
      showSymbol: false,
      smooth: false,
      lineStyle: { color: colour, width: 1.5 },
      itemStyle: { color: colour },
      ...(stacked ? { stack: 'equity', areaStyle: { color: hexToRgba(colour, 0.25) } } : { areaStyle: { color: hexToRgba(colour, 0.08) } }),
    };
    if (!s.pendingLast || s.data.length < 2) return [{ ...base, data: s.data }];
    // the running interval: a dashed segment from the last final point
    return [
      { ...base, data: s.data.slice(0, -1) },
      { ...base, name: `${s.name}-pending`, data: s.data.slice(-2), lineStyle: { ...base.lineStyle, type: 'dashed' as const }, areaStyle: undefined, stack: undefined, tooltip: { show: false } },
    ];
  });

  return {
    animation: false,
    grid: { left: 8, right: 56, top: 12, bottom: 28 },
    tooltip: {
      trigger: 'axis' as const,
      formatter: (params: { seriesName: string; value: [number, number] }[]) => {
        const rows = params.filter((p) => !p.seriesName.endsWith('-pending'));
        if (rows.length === 0) return '';
        const at = tooltipDate(rows[0].value[0]);
        const fmt = (v: number) => (isReturn ? `${(v * 100).toFixed(2)}%` : v.toLocaleString('en-US', { maximumFractionDigits: 2, minimumFractionDigits: 2 }));
        if (tab === 'equity_breakdown') {
          const total = rows.reduce((s, p) => s + p.value[1], 0);
          return [at, `Total: ${fmt(total)}`, ...rows.map((p) => `${names[p.seriesName as ChartSeries['name']] ?? p.seriesName}: ${fmt(p.value[1])}`)].join('<br/>');
        }
        return `${at}<br/>${fmt(rows[0].value[1])}`;
      },
    },
    xAxis: {
      type: 'time' as const,
      axisLine: { lineStyle: { color: palette.grid } },
      axisLabel: { color: palette.text, hideOverlap: true, formatter: (ms: number) => timeLabel(ms, mode) },
      splitLine: { show: false },
    },
    yAxis: {
      type: 'value' as const,
      position: 'right' as const,
      min: axis.min,
      max: axis.max,
      interval: (axis.max - axis.min) / 4,
      splitNumber: 4,
      axisLabel: { color: palette.text, formatter: label },
      splitLine: { lineStyle: { color: palette.grid } },
    },
    dataZoom: [{ type: 'inside' as const, minSpan: MIN_ZOOM_SPAN_PERCENT, zoomOnMouseWheel: true, moveOnMouseMove: true }],
    series: echartsSeries,
  };
}
