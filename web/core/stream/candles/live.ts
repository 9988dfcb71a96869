// Live candles as the market flush writes them: merged with the stored last candle and kept at the
// market's current price, with a flat candle when a new interval starts without trades.
import type { ChartCandle, MarketStats } from '../../state/types';

type LiveCandle = ChartCandle;
import { BASE_INTERVALS } from './resolution';

/** The market's current price: its mid price, else its last trade price (perps first, then spot). */
export function currentMarketPrice(perps: MarketStats | undefined, spot: MarketStats | undefined): number | undefined {
  for (const s of [perps, spot]) {
    if (!s) continue;
    const p = s.mid_price ?? s.last_trade_price;
    if (typeof p === 'number' && Number.isFinite(p) && p > 0) return p;
  }
  return undefined;
}

/** Statistics times may come in seconds; candle times are in ms. */
export function statsTimeMs(t: number | null | undefined): number | null {
  if (t === null || t === undefined || !Number.isFinite(t)) return null;
  return t < 100_000_000_000 ? t * 1000 : t;
}

function withPrice(c: LiveCandle, price: number): LiveCandle {
  return { ...c, close: price, high: Math.max(c.high, price), low: Math.min(c.low, price) };
}

/**
 * The candles one flush writes for a key. `incoming` are this flush's candles (any order), `stored`
 * the key's candles of the previous flush. Returns null when nothing changes.
 */
export function liveCandlesOfFlush(
  key: string,
  incoming: readonly LiveCandle[],
  stored: readonly LiveCandle[] | undefined,
  price: number | undefined,
  statsTime: number | null,
  mark: boolean,
): LiveCandle[] | null {
  const interval = BASE_INTERVALS[key.slice(key.indexOf('/') + 1)];
  const last = stored && stored.length > 0 ? stored[stored.length - 1] : undefined;
  const inside = (c: LiveCandle) => statsTime !== null && interval !== undefined && statsTime >= c.time && statsTime < c.time + interval;
  if (incoming.length > 0) {
    const out = [...incoming].sort((a, b) => a.time - b.time);
    if (mark) return out;
    for (let k = 0; k < out.length; k++) {
      const c = out[k];
      if (last && last.time === c.time) out[k] = { ...c, high: Math.max(c.high, last.high), low: Math.min(c.low, last.low) };
    }
    const n = out.length - 1;
    if (price !== undefined && inside(out[n])) out[n] = withPrice(out[n], price);
    return out;
  }
  if (mark || !last || price === undefined || statsTime === null || interval === undefined) return null;
  if (inside(last)) return last.close === price ? null : [withPrice(last, price)];
  if (statsTime >= last.time + interval) {
    const time = Math.floor(statsTime / interval) * interval;
    return [{ ...last, time, open: price, high: price, low: price, close: price, volume: 0, volumeBase: 0 }];
  }
  return null;
}
