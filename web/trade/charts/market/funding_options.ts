// The funding-rate history chart's ECharts options: the rate line switching colour at zero, the
// estimated rates of a roll, and the cumulative sum on a right axis that shares the zero level.
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { alignedCumulativeBounds, cumulativeRates, prettyBounds } from '../model/funding';

export type FundingRange = '1d' | '1w' | '1m';
export const FUNDING_RANGES: readonly FundingRange[] = ['1d', '1w', '1m'];
export const FUNDING_RANGE_LABELS: Record<FundingRange, string> = { '1d': '24H', '1w': '1W', '1m': '1M' };
export const FUNDING_RANGE_SECONDS: Record<FundingRange, number> = { '1d': 86_400, '1w': 7 * 86_400, '1m': 30 * 86_400 };

export interface FundingSeriesVisibility {
  funding: boolean;
  estimated: boolean;
  cumulative: boolean;
}

const pct4 = (v: number) => `${v > 0 ? '+' : ''}${v.toFixed(4)}%`;

/** Who pays: shorts to longs for negative rates, longs to shorts for positive ones. */
export function payingDirection(rate: number, t: (k: string) => string): string {
  if (rate < 0) return `${t('short')} → ${t('long')}`;
  if (rate > 0) return `${t('long')} → ${t('short')}`;
  return '—';
}

/** Time span of the axis: first to last point, one hour for one point, the last 7 days when empty. */
export function timeSpan(points: readonly [number, number][], nowSec: number): [number, number] {
  if (points.length === 0) return [nowSec - 7 * 86_400, nowSec];
  const first = points[0][0];
  const last = points[points.length - 1][0];
  return first === last ? [first, first + 3600] : [first, last];
}

export function fundingOptions(
  actual: readonly [number, number][],
  estimated: readonly [number, number][],
  range: FundingRange,
  visible: FundingSeriesVisibility,
  p: ChartPalette,
  t: (k: string) => string,
  nowSec: number,
) {
  const all = [...actual, ...estimated];
  const rates = all.map((x) => x[1]);
  const left = prettyBounds(rates.length ? Math.min(0, ...rates) : 0, rates.length ? Math.max(0, ...rates) : 0);
  const cumulative = cumulativeRates(actual);
  const cums = cumulative.map((x) => x[1]);
  const right = alignedCumulativeBounds(left, prettyBounds(cums.length ? Math.min(0, ...cums) : 0, cums.length ? Math.max(0, ...cums) : 0));
  const [start, end] = timeSpan(all, nowSec);
  const spanDays = (end - start) / 86_400;
  const zero = left[1] === left[0] ? 0.5 : left[1] / (left[1] - left[0]);
  const label = (sec: number) => {
    const d = new Date(sec * 1000);
    const hh = String(d.getHours()).padStart(2, '0');
    const mm = String(d.getMinutes()).padStart(2, '0');
    if (range === '1d') return `${hh}:${mm}`;
    if (spanDays < 6) return `${d.getDate()} ${hh}:${mm}`;
    return `${d.getMonth() + 1}/${d.getDate()}`;
  };
  return {
    animation: false,
    grid: { left: 56, right: 56, top: 16, bottom: 24 },
    xAxis: { type: 'value', min: start, max: end, splitNumber: 4, axisLabel: { color: p.text, fontSize: 10, formatter: label }, splitLine: { show: false } },
    yAxis: [
      { type: 'value', min: left[0], max: left[1], axisLabel: { color: p.text, fontSize: 10, formatter: (v: number) => `${v}%` }, splitLine: { lineStyle: { color: p.grid } } },
      { type: 'value', min: right[0], max: right[1], position: 'right', axisLabel: { color: p.text, fontSize: 10, formatter: (v: number) => `${v}%` }, splitLine: { show: false } },
    ],
    tooltip: {
      trigger: 'axis',
      backgroundColor: p.crosshairBg,
      borderWidth: 0,
      textStyle: { color: p.inkText, fontSize: 11 },
      formatter: (items: { seriesName: string; value: [number, number] }[]) => {
        if (items.length === 0) return '';
        const lines = [new Date(items[0].value[0] * 1000).toLocaleString('en-US')];
        for (const i of items) {
          const key = i.seriesName === 'cumulative' ? 'funding_rate_cumulative' : i.seriesName === 'estimated' ? 'estimated_funding_rate' : 'funding_rate';
          lines.push(`${t(key)}: ${pct4(i.value[1])} ${payingDirection(i.value[1], t)}`);
        }
        return lines.join('<br/>');
      },
    },
    series: [
      {
        name: 'funding',
        type: 'line',
        symbol: 'none',
        data: visible.funding ? actual : [],
        lineStyle: { width: 1.5, color: { type: 'linear', x: 0, y: 0, x2: 0, y2: 1, colorStops: [{ offset: 0, color: p.up }, { offset: zero, color: p.up }, { offset: zero, color: p.down }, { offset: 1, color: p.down }] } },
        areaStyle: {
          origin: 0,
          color: { type: 'linear', x: 0, y: 0, x2: 0, y2: 1, colorStops: [{ offset: 0, color: `${p.up.slice(0, 7)}52` }, { offset: zero, color: `${p.up.slice(0, 7)}05` }, { offset: zero, color: `${p.down.slice(0, 7)}05` }, { offset: 1, color: `${p.down.slice(0, 7)}52` }] },
        },
      },
      {
        name: 'estimated',
        type: 'line',
        symbol: 'none',
        data: visible.estimated ? estimated : [],
        lineStyle: { width: 1.5, color: p.line },
        markLine: estimated.length > 0 && visible.estimated ? { symbol: 'none', silent: true, lineStyle: { type: 'dashed', color: p.neutral }, label: { show: false }, data: [{ xAxis: estimated[0][0] }] } : undefined,
      },
      { name: 'cumulative', type: 'line', symbol: 'none', smooth: true, yAxisIndex: 1, data: visible.cumulative ? cumulative : [], lineStyle: { width: 1, color: p.text } },
    ],
  };
}
