import { describe, expect, it, vi } from 'vitest';
import { createCandleService, type CandleAnswer, type CandleQuery, type CandleSource, type WireCandle } from '../../../core/stream/candles';
import type { ChartBar } from '../../../core/stream/candles/resolution';
import { HistoryStartCache } from '../model/history_start_cache';
import { createKlineLoader, type KlineBar } from './kline_loader';

const HOUR = 3_600_000;
const DAY0 = Date.UTC(2026, 0, 5); // a Monday, well after the exchange's first candles
const NOW = DAY0 + 3 * HOUR + 10 * 60_000; // 03:10

const candle = (t: number, o: number, c: number, v = 1): WireCandle => ({ t, o, h: Math.max(o, c) + 1, l: Math.min(o, c) - 1, c, v, V: v * c, i: t / HOUR });

/**
 * Hourly candles for 60 days up to 03:00; the first answer lacks the candle that starts its first
 * 2h bucket, as a page clipped by its count would.
 */
function source() {
  const first = DAY0 - 60 * 24 * HOUR;
  const all: WireCandle[] = [];
  for (let t = first; t <= DAY0 + 3 * HOUR; t += HOUR) all.push(candle(t, 100 + (t - DAY0) / HOUR, 101 + (t - DAY0) / HOUR, 1 + ((t / HOUR) % 5)));
  const queries: CandleQuery[] = [];
  const src: CandleSource = {
    candles: async (q) => {
      queries.push(q);
      let c = all.filter((x) => x.t >= q.start_timestamp && x.t <= q.end_timestamp).slice(-q.count_back);
      if (queries.length === 1 && c.length > 0 && c[0].t % (2 * HOUR) === 0) c = c.slice(1);
      return { code: 200, c } as CandleAnswer;
    },
    markPriceCandles: async () => ({ code: 200, c: [] }),
  };
  return { src, queries, all };
}

function service(src: CandleSource, watch?: (key: string, l: (bars: readonly ChartBar[]) => void) => () => void) {
  return createCandleService({
    source: src,
    now: () => NOW,
    preferences: () => ({ showRawPrices: true, showMarkPriceCandles: false }),
    isConnected: () => true,
    watchConnection: () => () => {},
    capture: () => {},
    hooks: { getHistoryOwner: () => 'kline' },
    watchLiveCandles: watch,
  });
}

const market = { market_id: 1, symbol: 'BTC', price_decimals: 2, display_price_decimals: 2, size_decimals: 2, display_size_decimals: 2, multiplier: '1' };

function loader(candles: ReturnType<typeof service>, resolution = '120') {
  const starts = new HistoryStartCache();
  const log = vi.fn();
  const l = createKlineLoader({ candles, market, resolution, preferences: () => ({ showRawPrices: true, showMarkPriceCandles: false }), historyStarts: starts, now: () => NOW, isCurrent: () => true, log });
  return { l, starts, log };
}

async function load(l: ReturnType<typeof createKlineLoader>, type: 'init' | 'forward' | 'backward' = 'init', timestamp: number | null = null) {
  let out: { bars: KlineBar[]; more: unknown } = { bars: [], more: undefined };
  await l.getBars({ type, timestamp, callback: (bars, more) => (out = { bars, more }) });
  return out;
}

describe('built-in chart loader', () => {
  it('fetches the missing first candle of the first 2h bucket before building that bar', async () => {
    const { src, queries, all } = source();
    const { l, starts } = loader(service(src));
    const { bars } = await load(l);
    expect(queries.length).toBeGreaterThanOrEqual(2);
    const first = bars[0];
    expect(first.timestamp % (2 * HOUR)).toBe(0);
    const [a, b] = all.filter((c) => c.t === first.timestamp || c.t === first.timestamp + HOUR);
    // open of the first candle, close of the second, widest range, summed volume
    expect(first).toMatchObject({ open: a.o, close: b.c, high: Math.max(Number(a.h), Number(b.h)), low: Math.min(Number(a.l), Number(b.l)), volume: Number(a.v) + Number(b.v), isAggregated: true });
    const last = bars[bars.length - 1];
    expect(last.timestamp).toBe(DAY0 + 2 * HOUR);
    for (let k = 1; k < bars.length; k++) expect(bars[k].timestamp - bars[k - 1].timestamp).toBe(2 * HOUR);
    expect(starts.get(HistoryStartCache.key(1, '60', 'raw'))).toBe(first.timestamp);
  });

  it('never loads newer data by scrolling', async () => {
    const { src, queries } = source();
    const { l } = loader(service(src));
    expect(await load(l, 'backward')).toEqual({ bars: [], more: { backward: false } });
    expect(queries).toHaveLength(0);
  });

  it('drops an answer that arrives after the chart went away', async () => {
    const { src } = source();
    let current = true;
    const candles = service(src);
    const l = createKlineLoader({ candles, market, resolution: '60', preferences: () => ({ showRawPrices: true, showMarkPriceCandles: false }), historyStarts: new HistoryStartCache(), now: () => NOW, isCurrent: () => current, log: vi.fn() });
    const callback = vi.fn();
    const done = l.getBars({ type: 'init', timestamp: null, callback });
    current = false;
    await done;
    expect(callback).not.toHaveBeenCalled();
  });

  it('folds a live 03:00 candle into the 02:00 bar of a 2h chart', async () => {
    const { src } = source();
    let push: (bars: readonly ChartBar[]) => void = () => {};
    const candles = service(src, (_key, listener) => {
      push = listener;
      return () => {};
    });
    const { l } = loader(candles, '120');
    const live: KlineBar[] = [];
    l.subscribeBar({ callback: (b) => live.push(b) });
    await load(l);
    const liveBar: ChartBar = { time: DAY0 + 3 * HOUR, open: 103, high: 110, low: 102, close: 109, volume: 0, volumeBase: 9, lastTradeId: 99, marketId: 1, resolution: '1h' };
    push([liveBar]);
    await vi.waitFor(() => expect(live.length).toBeGreaterThan(0));
    const last = live[live.length - 1];
    expect(last).toMatchObject({ timestamp: DAY0 + 2 * HOUR, open: 102, close: 109, high: 110, isAggregated: true });
    l.unsubscribeBar();
  });
});
