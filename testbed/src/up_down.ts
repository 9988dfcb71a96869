import { hashUnit } from './rng.ts';
import { historicPrice, MARKETS, type MarketDef } from './markets.ts';

/**
 * Price series of the "Up or Down" events: one price per second for every perpetual market's
 * symbol, a stateless function of the seed, folded into 1-second or 30-second candles. The REST
 * answer and the `up_down_candle/<symbol>/<duration>/<resolution>` channel read the same series.
 */

export const UP_DOWN_RESOLUTIONS: Record<string, number> = { '1s': 1, '30s': 30 };
export const UP_DOWN_MAX_LIMIT = 3600;
/** candles of the channel's snapshot: the last minute */
export const UP_DOWN_SNAPSHOT_SECONDS = 60;
export const UP_DOWN_PROVIDER = 'testbed';

export interface UpDownCandle {
  symbol: string;
  duration: string;
  resolution: string;
  /** seconds */
  timestamp: number;
  open: string;
  high: string;
  low: string;
  close: string;
  sampleCount: number;
  provider: string;
  feed_id: string;
}

/** The perpetual market whose price an up/down symbol follows (any letter case). */
export function upDownMarket(symbol: string): MarketDef | undefined {
  const s = symbol.toUpperCase();
  return MARKETS.find((m) => m.market_type === 'perp' && m.symbol === s);
}

/** "5m", "1h", "90s": a duration label of the channel names, or undefined. */
export function parseDurationLabel(label: string): number | undefined {
  const m = /^([1-9]\d{0,6})([hms])$/.exec(label);
  if (!m) return undefined;
  return Number(m[1]) * (m[2] === 'h' ? 3600 : m[2] === 'm' ? 60 : 1);
}

/**
 * The price at the start of a second: the minute's historic price with a small per-second wobble,
 * times `scale` (the market's candle history scale, so the series runs where the market trades).
 */
export function secondPrice(def: MarketDef, seed: number, second: number, scale = 1): number {
  const minute = Math.floor(second / 60);
  const a = historicPrice(def, seed, minute) * scale;
  const b = historicPrice(def, seed, minute + 1) * scale;
  const along = (second - minute * 60) / 60;
  const wobble = (hashUnit(seed, def.market_id, second, 11) - 0.5) * 0.0004;
  return (a + (b - a) * along) * (1 + wobble);
}

/** The candle that starts at `timestamp` (a multiple of the step), with prices in the market's decimals. */
export function upDownCandleAt(def: MarketDef, seed: number, label: string, resolution: string, timestamp: number, scale = 1): UpDownCandle {
  const step = UP_DOWN_RESOLUTIONS[resolution];
  const text = (p: number) => p.toFixed(def.price_decimals);
  const open = secondPrice(def, seed, timestamp, scale);
  let high = open;
  let low = open;
  let close = open;
  for (let s = 1; s <= step; s++) {
    close = secondPrice(def, seed, timestamp + s, scale);
    high = Math.max(high, close);
    low = Math.min(low, close);
  }
  return {
    symbol: def.symbol.toLowerCase(),
    duration: label,
    resolution,
    timestamp,
    open: text(open),
    high: text(high),
    low: text(low),
    close: text(close),
    sampleCount: step,
    provider: UP_DOWN_PROVIDER,
    feed_id: `${def.symbol.toLowerCase()}-usd`,
  };
}

/**
 * Candles from `start` to `end` (seconds, inclusive), none after `nowSec`, at most `limit` of the
 * oldest; `next_cursor` names the first one left out.
 */
export function upDownPage(
  def: MarketDef,
  seed: number,
  label: string,
  resolution: string,
  start: number,
  end: number,
  limit: number,
  nowSec: number,
  scale = 1,
): { candles: UpDownCandle[]; next_cursor?: string } {
  const step = UP_DOWN_RESOLUTIONS[resolution];
  const last = Math.min(end, nowSec);
  const candles: UpDownCandle[] = [];
  let t = Math.ceil(start / step) * step;
  for (; t <= last && candles.length < limit; t += step) candles.push(upDownCandleAt(def, seed, label, resolution, t, scale));
  return t <= last ? { candles, next_cursor: String(t) } : { candles };
}
