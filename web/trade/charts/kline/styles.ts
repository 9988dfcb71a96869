// Theme styles of the built-in chart.
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { SCALE } from './pill_figures';

export function candleType(chartType: number): 'ohlc' | 'candle_solid' | 'area' {
  if (chartType === 0) return 'ohlc';
  if (chartType === 2 || chartType === 3) return 'area';
  return 'candle_solid';
}

export function klineStyles(p: ChartPalette, chartType: number) {
  const area = chartType === 3;
  const axisText = { color: p.text, size: 10 };
  return {
    grid: { horizontal: { color: p.grid, style: 'solid' }, vertical: { color: p.grid, style: 'solid' } },
    candle: {
      type: candleType(chartType),
      bar: {
        compareRule: 'current_open',
        upColor: p.up,
        downColor: p.down,
        noChangeColor: p.neutral,
        upBorderColor: p.up,
        downBorderColor: p.down,
        noChangeBorderColor: p.neutral,
        upWickColor: p.up,
        downWickColor: p.down,
        noChangeWickColor: p.neutral,
      },
      area: {
        lineSize: 2,
        lineColor: p.accent,
        backgroundColor: area
          ? [
              { offset: 0, color: `${p.accent}32` },
              { offset: 1, color: `${p.accent}32` },
            ]
          : [
              { offset: 0, color: 'transparent' },
              { offset: 1, color: 'transparent' },
            ],
      },
      priceMark: {
        last: { compareRule: 'current_open', line: { style: 'dashed', dashedValue: [1, 1] }, text: { size: 10, paddingTop: 3, paddingBottom: 3 } },
      },
      tooltip: { title: { show: false }, legend: { size: 12, weight: 500, marginLeft: 4, marginTop: 4, marginRight: 4, marginBottom: 4 } },
    },
    xAxis: { size: 32, axisLine: { color: p.grid }, tickLine: { color: p.grid }, tickText: axisText },
    yAxis: { size: 64, axisLine: { color: p.grid }, tickLine: { color: p.grid }, tickText: axisText },
    crosshair: {
      horizontal: { line: { style: 'dashed', dashedValue: [1, 1], color: p.neutral }, text: { color: p.inkText, backgroundColor: p.crosshairBg, borderColor: p.crosshairBg, size: 10 } },
      vertical: { line: { style: 'dashed', dashedValue: [1, 1], color: p.neutral }, text: { color: p.inkText, backgroundColor: p.crosshairBg, borderColor: p.crosshairBg, size: 10 } },
    },
  };
}

export type CompareRule = 'current_open' | 'previous_close';

/**
 * The last-price label's text colour: black on a rise (the last close above its reference: the
 * bar's open under `current_open`, else the previous close, or the bar's own open without one),
 * gray-0 otherwise; null while there are no bars.
 */
export function lastPriceTextColor(bars: readonly { open: number; close: number }[], rule: CompareRule): string | null {
  const last = bars[bars.length - 1];
  if (!last) return null;
  const previous = bars[bars.length - 2];
  const reference = rule === 'previous_close' && previous ? previous.close : last.open;
  return last.close > reference ? SCALE.black : SCALE.gray0;
}
