import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CandleHistoryCancelledError, fetchCandleHistory, type CandleAnswer, type CandleQuery, type CandleSource, type WireCandle } from './history';
import { aggregateBars, BASE_INTERVALS, bucketStart } from './resolution';
import { createCandleService, type CandleServiceDeps } from './service';

const MIN = 60_000;
const T0 = Date.UTC(2026, 2, 10, 12, 0); // a Tuesday

/** A venue with a candle at every base interval; price = minutes since T0. */
function venue(opts: { fail?: () => boolean } = {}) {
  const calls: Array<{ op: string; q: CandleQuery; at: number }> = [];
  const make = (op: string) => async (q: CandleQuery): Promise<CandleAnswer> => {
    calls.push({ op, q, at: Date.now() });
    if (opts.fail?.()) throw new Error('venue down');
    const step = BASE_INTERVALS[q.resolution];
    const out: WireCandle[] = [];
    let t = Math.floor(q.end_timestamp / step) * step;
    while (t >= q.start_timestamp && out.length < q.count_back) {
      const p = (t - T0) / MIN + 1000;
      out.unshift({ t, o: p, h: p + 2, l: p - 2, c: p + 1, O: p * 10, H: p * 10 + 20, L: p * 10 - 20, C: p * 10 + 10, v: 1, V: p, i: t / MIN });
      t -= step;
    }
    return { code: 200, c: out };
  };
  const source: CandleSource = { candles: make('candles'), markPriceCandles: make('mark') };
  return { source, calls };
}

describe('bucket starts', () => {
  it.each([
    ['3', Date.UTC(2026, 2, 10, 12, 4, 30), Date.UTC(2026, 2, 10, 12, 3)],
    ['480', Date.UTC(2026, 2, 10, 17, 0), Date.UTC(2026, 2, 10, 16, 0)],
    ['1W', Date.UTC(2026, 2, 15, 23, 59), Date.UTC(2026, 2, 9)], // Sunday -> Monday before
    ['1W', Date.UTC(2026, 2, 9, 0, 0), Date.UTC(2026, 2, 9)], // Monday itself
    ['1M', Date.UTC(2026, 1, 28, 22), Date.UTC(2026, 1, 1)],
    ['3D', Date.UTC(2025, 11, 31, 18), Date.UTC(2025, 11, 30)], // last bucket of a 365-day year: two days
    ['3D', Date.UTC(2026, 0, 1, 5), Date.UTC(2026, 0, 1)], // restarts on 1 January
    ['3D', Date.UTC(2024, 11, 31, 18), Date.UTC(2024, 11, 29)], // a leap year's last bucket holds three days
  ])('%s of %i', (res, t, want) => {
    expect(bucketStart(t, res)).toBe(want);
  });

  it('rejects an unknown resolution by name', () => {
    expect(() => bucketStart(0, '2')).toThrow('Unsupported candle resolution: 2');
  });
});

describe('aggregation', () => {
  it('folds three 1-minute bars from the bucket start: first open, last close, extremes, sums', () => {
    const bar = (m: number, o: number, h: number, l: number, c: number, id: number) => ({ time: T0 + m * MIN, open: o, high: h, low: l, close: c, volume: 2, volumeBase: 1, lastTradeId: id, marketId: 1, resolution: '1m' });
    const out = aggregateBars([bar(1, 10, 12, 9, 11, 5), bar(2, 11, 15, 10, 14, 7), bar(3, 14, 14, 8, 9, 6), bar(4, 9, 9, 9, 9, 8)], '3');
    expect(out.map((b) => [b.time - T0, b.open, b.high, b.low, b.close, b.volume, b.volumeBase, b.lastTradeId])).toEqual([
      [0, 10, 15, 9, 14, 4, 2, 7],
      [3 * MIN, 14, 14, 8, 9, 4, 2, 8],
    ]);
  });
});

describe('history fetch', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0 + 30 * MIN);
  });
  afterEach(() => vi.useRealTimers());

  const req = (over: object = {}) => ({ marketId: 1, resolution: '1', from: (T0 - 1200 * MIN) / 1000, to: T0 / 1000, countBack: 1200, showRawPrices: false, showMarkPriceCandles: false, strict: true, completeBoundary: false, ...over });

  it('goes backwards in pages of 500 and links opens to the previous close', async () => {
    const v = venue();
    const bars = await fetchCandleHistory({ source: v.source, now: Date.now }, req());
    expect(v.calls.map((c) => c.q.count_back)).toEqual([500, 500, 200]);
    expect(v.calls[0].q.merge_mark_price).toBe(true);
    expect(bars).toHaveLength(1200);
    expect(bars[1].open).toBe(bars[0].close);
    expect(bars[1].low).toBeLessThanOrEqual(bars[1].open);
  });

  it('raw prices read the upper-case fields and keep their own opens', async () => {
    const v = venue();
    const bars = await fetchCandleHistory({ source: v.source, now: Date.now }, req({ showRawPrices: true, from: (T0 - 3 * MIN) / 1000, countBack: 3 }));
    expect(v.calls[0].q.merge_mark_price).toBeUndefined();
    expect(bars.map((b) => b.open)).toEqual(bars.map((b) => ((b.time - T0) / MIN + 1000) * 10));
  });

  it('mark prices take the trade volumes of the same time', async () => {
    const v = venue();
    const bars = await fetchCandleHistory({ source: v.source, now: Date.now }, req({ showMarkPriceCandles: true, from: (T0 - 3 * MIN) / 1000, countBack: 3 }));
    expect(v.calls.map((c) => c.op).sort()).toEqual(['candles', 'mark']);
    expect(v.calls.find((c) => c.op === 'mark')!.q.connect_opens).toBe(true);
    expect(bars[0].volume).toBe((bars[0].time - T0) / MIN + 1000);
    expect(bars[0].lastTradeId).toBe(0);
  });

  it.each([
    ['ending by 2025-01-01', { from: 1_735_000_000, to: 1_735_689_600 }],
    ['starting by 10^10 ms', { from: 10_000_000, to: T0 / 1000 }],
  ])('asks nothing for ranges %s', async (_n, range) => {
    const v = venue();
    expect(await fetchCandleHistory({ source: v.source, now: Date.now }, req(range))).toEqual([]);
    expect(v.calls).toHaveLength(0);
  });

  it('strict pages fail with the answer message; lenient ones keep what came', async () => {
    const bad: CandleSource = { candles: async () => ({ code: 20001, message: 'invalid market', c: [] }), markPriceCandles: async () => ({ code: 500, c: [] }) };
    await expect(fetchCandleHistory({ source: bad, now: Date.now }, req())).rejects.toThrow('invalid market');
    await expect(fetchCandleHistory({ source: bad, now: Date.now }, req({ showMarkPriceCandles: true }))).rejects.toThrow('Candle history failed');
    expect(await fetchCandleHistory({ source: bad, now: Date.now }, req({ strict: false }))).toEqual([]);
  });

  it('a strict page times out after 15 s', async () => {
    const hang: CandleSource = { candles: () => new Promise(() => {}), markPriceCandles: () => new Promise(() => {}) };
    const p = fetchCandleHistory({ source: hang, now: Date.now }, req());
    const seen = expect(p).rejects.toMatchObject({ name: 'TimeoutError', message: 'Candle request timeout' });
    await vi.advanceTimersByTimeAsync(15_000);
    await seen;
  });

  it('completes the first bucket when the range starts inside it, and fails on a gap', async () => {
    const v = venue();
    // a "3" chart whose range starts one minute into a bucket; the venue holds bars from there on only
    const start = T0 - 8 * MIN; // bucket start T0 - 9 min
    const bars = await fetchCandleHistory({ source: v.source, now: Date.now }, req({ resolution: '3', from: start / 1000, countBack: 3, completeBoundary: true }));
    expect(bars[0].time).toBe(T0 - 9 * MIN);
    expect(aggregateBars(bars, '3')[0].time).toBe(T0 - 9 * MIN);

    const gappy: CandleSource = {
      ...v.source,
      candles: async (q, s) => {
        const a = await v.source.candles(q, s);
        return q.start_timestamp < start - MIN ? { ...a, c: a.c.filter((c) => c.t !== start - MIN) } : a;
      },
    };
    await expect(fetchCandleHistory({ source: gappy, now: Date.now }, req({ resolution: '3', from: (start + MIN) / 1000, countBack: 3, completeBoundary: true }))).rejects.toThrow(
      'Incomplete candle history boundary',
    );
  });
});

describe('candle service: initial history', () => {
  let owner = 'chart-a';
  let connected = true;
  let connListeners: Array<(c: boolean) => void> = [];
  const capture = vi.fn();
  const onErr = vi.fn();
  const onInvalid = vi.fn();
  let prefs = { showRawPrices: false, showMarkPriceCandles: false };

  let live: (bars: readonly import('./resolution').ChartBar[]) => void = () => {};
  const streamRefs: string[] = [];
  function service(source: CandleSource) {
    const deps: CandleServiceDeps = {
      stream: { subscribeCandle: (m, r) => streamRefs.push(`+${m}/${r}`), unsubscribeCandle: (m, r) => streamRefs.push(`-${m}/${r}`) },
      watchLiveCandles: (_key, l) => {
        live = l;
        return () => (live = () => {});
      },
      source,
      now: Date.now,
      preferences: () => prefs,
      isConnected: () => connected,
      watchConnection: (l) => {
        connListeners.push(l);
        return () => {};
      },
      capture,
      hooks: { getHistoryOwner: () => owner, onInitialHistoryError: onErr, onHistoryInvalidated: onInvalid },
    };
    return createCandleService(deps);
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    owner = 'chart-a';
    connected = true;
    connListeners = [];
    prefs = { showRawPrices: false, showMarkPriceCandles: false };
    capture.mockReset();
    onErr.mockReset();
    onInvalid.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  const params = (over: object = {}) => ({ marketId: 1, resolution: '3', from: (T0 - 31 * MIN) / 1000, to: T0 / 1000, countBack: 10, ...over });

  it('widens to whole buckets and folds them', async () => {
    const v = venue();
    const s = service(v.source);
    const base = await s.fetchInitialHistory(params());
    const bars = s.prepareHistory(1, '3', base, true);
    // look-back start T0 - 31 min lies in the bucket of T0 - 33 min; one more whole bucket before it
    expect(bars[0].time).toBe(T0 - 36 * MIN);
    expect(base.slice(0, 3).map((b) => b.time - T0)).toEqual([-36 * MIN, -35 * MIN, -34 * MIN]);
    expect(bars[0].volumeBase).toBe(3);
    expect(s.lastBar(1, '3')!.time).toBe(bars[bars.length - 1].time);
  });

  it('two charts share one request, each with its own copy', async () => {
    const v = venue();
    const s = service(v.source);
    const a = s.fetchInitialHistory(params());
    owner = 'chart-b';
    const b = s.fetchInitialHistory(params());
    const [ra, rb] = await Promise.all([a, b]);
    const alone = venue();
    await service(alone.source).fetchInitialHistory(params());
    expect(v.calls).toHaveLength(alone.calls.length);
    expect(ra).toEqual(rb);
    expect(ra).not.toBe(rb);
    expect(ra[0]).not.toBe(rb[0]);
  });

  it('a market switch of the same chart rejects the old request as superseded', async () => {
    const v = venue();
    const s = service(v.source);
    const old = s.fetchInitialHistory(params());
    const next = s.fetchInitialHistory(params({ marketId: 2 }));
    await expect(old).rejects.toMatchObject({ name: 'CandleHistoryCancelledError', message: 'Candle history cancelled', reason: 'superseded' });
    expect((await next)[0].marketId).toBe(2);
  });

  it('retries after 3, 6, 10, 15 then 60 s and reports the fifth failure once', async () => {
    const v = venue({ fail: () => true });
    const s = service(v.source);
    const p = s.fetchInitialHistory(params());
    p.catch(() => {});
    await vi.advanceTimersByTimeAsync(200_000);
    const gaps = v.calls.slice(1).map((c, k) => (c.at - v.calls[k].at) / 1000);
    expect(gaps.slice(0, 6)).toEqual([3, 6, 10, 15, 60, 60]);
    expect(capture).toHaveBeenCalledTimes(1);
    expect(capture.mock.calls[0][1]).toEqual({ candle_path: 'initial' });
    expect(onErr).toHaveBeenCalledTimes(1);
    s.dispose();
    await expect(p).rejects.toBeInstanceOf(CandleHistoryCancelledError);
  });

  it('waits while disconnected and resumes at once on reconnection', async () => {
    let down = true;
    const v = venue({ fail: () => down });
    const s = service(v.source);
    const p = s.fetchInitialHistory(params());
    await vi.advanceTimersByTimeAsync(0);
    connected = false;
    connListeners.forEach((l) => l(false));
    await vi.advanceTimersByTimeAsync(600_000);
    expect(v.calls.length).toBeLessThanOrEqual(2);
    down = false;
    connected = true;
    const before = v.calls.length;
    connListeners.forEach((l) => l(true));
    await vi.advanceTimersByTimeAsync(0);
    expect(v.calls.length).toBeGreaterThan(before);
    expect((await p).length).toBeGreaterThan(0);
    expect(capture).not.toHaveBeenCalled();
  });

  it('switching raw prices on clears all history and the next fetch asks raw prices', async () => {
    const v = venue();
    const s = service(v.source);
    s.prepareHistory(1, '3', await s.fetchInitialHistory(params()), true);
    const pending = s.fetchInitialHistory(params({ marketId: 3 }));
    const gen = s.generation;
    prefs = { showRawPrices: true, showMarkPriceCandles: false };
    s.refresh();
    expect(s.generation).not.toBe(gen);
    expect(onInvalid).toHaveBeenCalledTimes(1);
    expect(s.lastBar(1, '3')).toBeUndefined();
    await expect(pending).rejects.toMatchObject({ reason: 'cancelled' });
    const raw = await s.fetchInitialHistory(params());
    expect(raw[0].open).toBe(((raw[0].time - T0) / MIN + 1000) * 10);
    expect(v.calls[v.calls.length - 1].q.merge_mark_price).toBeUndefined();
  });

  it('live bars of a "3" chart are linked to the previous bar and folded into the current bucket', async () => {
    const v = venue();
    const s = service(v.source);
    s.prepareHistory(1, '3', await s.fetchInitialHistory(params()), true);
    const got: Array<[number, number, number, number, number]> = [];
    s.subscribe({ marketId: 1, resolution: '3', listenerGuid: 'g', onRealtimeCallback: (b) => got.push([(b.time - T0) / MIN, b.open, b.high, b.low, b.close]) });
    expect(streamRefs).toContain('+1/1m');
    const base = (m: number, o: number, c: number) => ({ time: T0 + m * MIN, open: o, high: Math.max(o, c), low: Math.min(o, c), close: c, volume: 1, volumeBase: 1, lastTradeId: 9e9 + m, marketId: 1, resolution: '1m' });
    const lastClose = s.currentBucket(1, '3').at(-1)!.close;
    live([base(1, 500, 510)]);
    live([base(2, 600, 505)]);
    live([base(3, 700, 700)]);
    // the 1-minute bar opens at the previous close; the bucket T0 .. T0+3 folds T0's history bar with the live ones
    expect(got[0][0]).toBe(0);
    expect(got[1]).toEqual([0, got[0][1], Math.max(got[0][2], 510), got[1][3], 505]);
    expect(got[2]).toEqual([3, 505, 700, 505, 700]);
    expect(lastClose).toBeGreaterThan(0);
    s.unsubscribe('g');
    expect(streamRefs).toContain('-1/1m');
  });
});
