// Chart tickers, resolutions, their labels and bar buckets shared by every price chart.
import { bucketStart } from '../../../core/stream/candles/resolution';

export interface TickerMarket {
  market_id: number;
  symbol: string;
  display_price_decimals?: number;
}

/** "1-2-BTC": market id, display price decimals and symbol joined by "-". */
export function chartTicker(market: TickerMarket): string {
  return `${market.market_id}-${market.display_price_decimals ?? 2}-${market.symbol}`;
}

export interface ParsedTicker {
  symbol: string;
  priceDecimals: number;
}

/** The symbol is the third field (or the whole text without one); the decimals the second, 2 when absent. */
export function parseChartTicker(ticker: string): ParsedTicker {
  const parts = ticker.split('-');
  const symbol = parts.length >= 3 ? parts.slice(2).join('-') : ticker;
  const decimals = parts.length >= 2 ? Number(parts[1]) : NaN;
  return { symbol, priceDecimals: Number.isInteger(decimals) && decimals >= 0 ? decimals : 2 };
}

export const SUPPORTED_RESOLUTIONS = ['1', '3', '5', '15', '30', '60', '120', '240', '480', '720', '1D', '3D', '1W', '1M'] as const;
export type ChartResolution = (typeof SUPPORTED_RESOLUTIONS)[number];

export const RESOLUTION_LABELS: Readonly<Record<ChartResolution, string>> = {
  '1': '1m',
  '3': '3m',
  '5': '5m',
  '15': '15m',
  '30': '30m',
  '60': '1h',
  '120': '2h',
  '240': '4h',
  '480': '8h',
  '720': '12h',
  '1D': '1D',
  '3D': '3D',
  '1W': '1W',
  '1M': '1M',
};

export const isChartResolution = (value: string): value is ChartResolution => (SUPPORTED_RESOLUTIONS as readonly string[]).includes(value);

export const resolutionLabel = (resolution: string): string => (isChartResolution(resolution) ? RESOLUTION_LABELS[resolution] : resolution);

const BASE_OF: Partial<Record<string, ChartResolution>> = { '3': '1', '120': '60', '480': '240', '3D': '1D', '1W': '1D', '1M': '1D' };

/** The resolution whose candles a chart resolution is built from. */
export function baseResolution(resolution: string): string {
  return BASE_OF[resolution] ?? resolution;
}

/** A time that may be seconds or milliseconds, in milliseconds; a non-finite value is 0. */
export function normaliseTimeMs(time: number): number {
  if (!Number.isFinite(time)) return 0;
  return time > 1_000_000_000_000 ? time : time * 1000;
}

/** Start (ms) of the bar of `time` (seconds or ms) at `resolution`. */
export function barTime(time: number, resolution: string): number {
  return bucketStart(normaliseTimeMs(time), resolution);
}

export type PriceMode = 'mark' | 'raw' | 'normal';

export function priceMode(prefs: { showMarkPriceCandles: boolean; showRawPrices: boolean }): PriceMode {
  if (prefs.showMarkPriceCandles) return 'mark';
  return prefs.showRawPrices ? 'raw' : 'normal';
}

/** Resolution string to the built-in chart's period. */
export function klinePeriod(resolution: string): { type: 'minute' | 'day' | 'week' | 'month'; span: number } {
  const span = parseInt(resolution, 10) || 1;
  if (resolution.endsWith('D')) return { type: 'day', span };
  if (resolution.endsWith('W')) return { type: 'week', span };
  if (resolution.endsWith('M')) return { type: 'month', span };
  return { type: 'minute', span };
}
