// The market's listing line on the advanced widget: a locked vertical line at the launch bar while
// the loaded history reaches back before the launch, the chart shows the page's resolution and
// the launch bar is in view. Redraws run one at a time; a request during one runs once after it.
import { baseResolution, normaliseTimeMs } from '../model/chart_ticker';
import { HistoryStartCache } from '../model/history_start_cache';
import type { PriceMode } from '../model/chart_ticker';
import type { ChartApi } from './chart_widget';

export interface ListingTarget {
  marketId: number;
  symbol: string;
  /** the market's launch (seconds or milliseconds); 0 when unknown */
  createdAt: number;
  /** the page's resolution */
  resolution: string;
  priceMode: PriceMode;
  text: string;
  color: string;
}

export const listingShapeOptions = (text: string, color: string) => ({
  shape: 'vertical_line',
  lock: true,
  disableSelection: true,
  disableSave: true,
  disableUndo: true,
  zOrder: 'top',
  text,
  overrides: {
    linecolor: color,
    linewidth: 1,
    linestyle: 1,
    showTime: false,
    showLabel: true,
    textcolor: color,
    fontsize: 11,
    bold: false,
    italic: false,
    vertLabelsAlign: 'bottom',
    horzLabelsAlign: 'right',
    textOrientation: 'horizontal',
  },
});

/** The launch bar (seconds) of the chart when the line should show, else null. */
export function listingBar(chart: ChartApi, target: ListingTarget, starts: HistoryStartCache): number | null {
  if (!target.createdAt) return null;
  const symbol = chart.symbol();
  if (symbol !== target.symbol && !symbol.endsWith(`-${target.symbol}`)) return null;
  if (chart.resolution() !== target.resolution) return null;
  const launch = Math.floor(normaliseTimeMs(target.createdAt) / 1000);
  const bar = chart.endOfPeriodToBarTime(chart.barTimeToEndOfPeriod(launch));
  const key = HistoryStartCache.key(target.marketId, baseResolution(target.resolution), target.priceMode);
  if (!starts.startsBefore(key, bar * 1000)) return null;
  const range = chart.getVisibleRange();
  return bar >= range.from && bar <= range.to ? bar : null;
}

export class ListingLine {
  private shape: { id: string; bar: number } | null = null;
  private running = false;
  private again = false;
  private reported = false;

  constructor(
    private readonly chart: () => ChartApi | null,
    private readonly target: () => ListingTarget | null,
    private readonly starts: HistoryStartCache,
    private readonly capture: (error: unknown) => void,
  ) {}

  /** Draws or removes the line; a call while one runs is queued once. */
  async redraw(): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    try {
      do {
        this.again = false;
        await this.drawOnce();
      } while (this.again);
    } finally {
      this.running = false;
    }
  }

  private async drawOnce(): Promise<void> {
    const chart = this.chart();
    const target = this.target();
    try {
      const bar = chart && target ? listingBar(chart, target, this.starts) : null;
      if (this.shape && this.shape.bar === bar) return;
      this.remove(chart);
      if (bar === null || !chart || !target) return;
      const id = await chart.createShape({ time: bar }, listingShapeOptions(target.text, target.color));
      if (id) this.shape = { id, bar };
    } catch (error) {
      if (this.reported) return;
      this.reported = true;
      this.capture(Object.assign(new Error('Failed to draw listing mark on TradingView'), { cause: error }));
    }
  }

  remove(chart: ChartApi | null = this.chart()): void {
    if (!this.shape) return;
    const id = this.shape.id;
    this.shape = null;
    try {
      chart?.removeEntity(id);
    } catch {
      // the chart that held it is gone
    }
  }
}
