// Chart resolutions, the exchange's base resolutions beneath them, bucket starts and the folding
// of base bars into chart bars.
import type { LiveCandle } from '../records';

export type ChartBar = LiveCandle;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export interface ChartResolutionInfo {
  /** length of one bar in ms ("1M" counts 30 days) */
  interval: number;
  /** the exchange's resolution the bars are made of */
  base: string;
  /** length of one base bar in ms */
  baseInterval: number;
  aggregated: boolean;
}

const row = (interval: number, base: string, baseInterval: number): ChartResolutionInfo => ({ interval, base, baseInterval, aggregated: interval !== baseInterval });

export const CHART_RESOLUTIONS: Readonly<Record<string, ChartResolutionInfo>> = {
  '1': row(MINUTE, '1m', MINUTE),
  '3': row(3 * MINUTE, '1m', MINUTE),
  '5': row(5 * MINUTE, '5m', 5 * MINUTE),
  '15': row(15 * MINUTE, '15m', 15 * MINUTE),
  '30': row(30 * MINUTE, '30m', 30 * MINUTE),
  '60': row(HOUR, '1h', HOUR),
  '120': row(2 * HOUR, '1h', HOUR),
  '240': row(4 * HOUR, '4h', 4 * HOUR),
  '480': row(8 * HOUR, '4h', 4 * HOUR),
  '720': row(12 * HOUR, '12h', 12 * HOUR),
  '1D': row(DAY, '1d', DAY),
  '3D': row(3 * DAY, '1d', DAY),
  '1W': row(7 * DAY, '1d', DAY),
  '1M': row(30 * DAY, '1d', DAY),
};

export const BASE_INTERVALS: Readonly<Record<string, number>> = {
  '1m': MINUTE,
  '5m': 5 * MINUTE,
  '15m': 15 * MINUTE,
  '30m': 30 * MINUTE,
  '1h': HOUR,
  '4h': 4 * HOUR,
  '12h': 12 * HOUR,
  '1d': DAY,
};

export function resolutionInfo(resolution: string): ChartResolutionInfo {
  const info = CHART_RESOLUTIONS[resolution];
  if (!info) throw new Error(`Unsupported candle resolution: ${resolution}`);
  return info;
}

/** The look-back unit of a resolution: a month counts 31 days when sizing how far back to go. */
export function lookBackInterval(resolution: string): number {
  return resolution === '1M' ? 31 * DAY : resolutionInfo(resolution).interval;
}

/** Start (ms) of the chart bar that holds `time`. */
export function bucketStart(time: number, resolution: string): number {
  const info = resolutionInfo(resolution);
  if (resolution === '1M') {
    const d = new Date(time);
    return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1);
  }
  if (resolution === '1W') {
    const day = Math.floor(time / DAY) * DAY;
    const weekday = new Date(day).getUTCDay(); // 0 = Sunday
    return day - ((weekday + 6) % 7) * DAY;
  }
  if (resolution === '3D') {
    const yearStart = Date.UTC(new Date(time).getUTCFullYear(), 0, 1);
    return yearStart + Math.floor((time - yearStart) / (3 * DAY)) * 3 * DAY;
  }
  return Math.floor(time / info.interval) * info.interval;
}

/** Folds one bucket's base bars (oldest first, non-empty) into a chart bar starting at `time`. */
export function foldBars(time: number, bars: readonly ChartBar[], resolution: string): ChartBar {
  const first = bars[0];
  const last = bars[bars.length - 1];
  let high = first.high;
  let low = first.low;
  let volume = 0;
  let volumeBase = 0;
  let lastTradeId = first.lastTradeId;
  for (const b of bars) {
    if (b.high > high) high = b.high;
    if (b.low < low) low = b.low;
    volume += b.volume;
    volumeBase += b.volumeBase;
    if (b.lastTradeId > lastTradeId) lastTradeId = b.lastTradeId;
  }
  return { ...last, time, open: first.open, high, low, volume, volumeBase, lastTradeId, resolution };
}

/** Groups base bars (oldest first) by bucket start; without aggregation the bars stand as they are. */
export function aggregateBars(bars: readonly ChartBar[], resolution: string): ChartBar[] {
  if (!resolutionInfo(resolution).aggregated) return bars.slice();
  const out: ChartBar[] = [];
  let group: ChartBar[] = [];
  let groupStart = NaN;
  for (const b of bars) {
    const start = bucketStart(b.time, resolution);
    if (start !== groupStart && group.length > 0) {
      out.push(foldBars(groupStart, group, resolution));
      group = [];
    }
    groupStart = start;
    group.push(b);
  }
  if (group.length > 0) out.push(foldBars(groupStart, group, resolution));
  return out;
}
