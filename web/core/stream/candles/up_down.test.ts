import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createUpDownCache, createUpDownSeries, fetchUpDownCandles, upDownSeconds, type UpDownQuery, type UpDownSource } from './up_down';

const START = Date.UTC(2026, 2, 10, 12, 0); // ms
const S = START / 1000;

describe('up/down windows', () => {
  it.each([
    ['5 minutes: 1 s candles from 10 s before', 300_000, '1s', S - 10],
    ['1 hour still 1 s', 3_600_000, '1s', S - 10],
    ['2 hours: 30 s candles from 30 s before', 7_200_000, '30s', S - 30],
  ])('%s', (_n, length, resolution, first) => {
    expect(upDownSeconds({ startAt: START, endAt: START + length })).toEqual({ resolution, first, last: S + length / 1000 });
  });

  it('pages follow next_cursor inside the page, else continue after it; a bad code fails with its message', async () => {
    const asked: UpDownQuery[] = [];
    const source: UpDownSource = async (q) => {
      asked.push(q);
      const cursor = q.start_timestamp === S ? S + 50 : undefined;
      return { code: 200, candles: [{ timestamp: q.start_timestamp, open: '1', high: '2', low: '0.5', close: '1.5' }], next_cursor: cursor };
    };
    const w = { symbol: 'BTC', duration: 300, startAt: START, endAt: START + 300_000 };
    const got = await fetchUpDownCandles(source, w, '1s', S, S + 100_000);
    expect(asked.map((q) => [q.start_timestamp - S, q.end_timestamp - S])).toEqual([
      [0, 86_399],
      [50, 86_449],
      [86_450, 100_000],
    ]);
    expect(asked[0]).toMatchObject({ symbol: 'btc', duration: '5m', resolution: '1s', limit: 3600 });
    expect(got.map((p) => p.timestamp - S)).toEqual([0, 50, 86_450]);
    await expect(fetchUpDownCandles(async () => ({ code: 500, candles: [] }), w, '1s', S, S + 1)).rejects.toThrow('Up/down candles failed');
  });
});

describe('up/down series', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(START - 60_000);
  });
  afterEach(() => vi.useRealTimers());

  it('waits for the first second, follows the stream, and after the end reloads every 3 s until the last second is there', async () => {
    const w = { symbol: 'BTC', duration: 300, startAt: START, endAt: START + 300_000 };
    const last = S + 300;
    let available = last - 5; // the venue lags behind
    const loads: number[] = [];
    const source: UpDownSource = async (q) => {
      loads.push(Date.now());
      const out = [];
      for (let t = q.start_timestamp; t <= Math.min(q.end_timestamp, available); t++) out.push({ timestamp: t, open: t, high: t + 1, low: t - 1, close: t + 0.5 });
      return { code: 200, candles: out };
    };
    const subs: string[] = [];
    const series = createUpDownSeries(w, {
      source,
      now: Date.now,
      isConnected: () => true,
      stream: { subscribe: (s, d, r) => subs.push(`+${s}/${d}/${r}`), unsubscribe: (s, d, r) => subs.push(`-${s}/${d}/${r}`) },
    });
    expect(series.getState()).toMatchObject({ isLoading: true, resolution: '1s', candles: [] });
    await vi.advanceTimersByTimeAsync(49_999);
    expect(loads).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1); // S - 10
    expect(subs).toEqual(['+BTC/300/1s']);
    expect(series.getState().candles[0].timestamp).toBe(S - 10);
    await vi.advanceTimersByTimeAsync(310_000 + 5_000); // the end + 5 s: final phase
    expect(subs).toEqual(['+BTC/300/1s', '-BTC/300/1s']);
    const finalStart = loads.length;
    await vi.advanceTimersByTimeAsync(6_000);
    expect(loads.length - finalStart).toBe(2); // reloaded every 3 s while incomplete
    expect(series.getState().isComplete).toBe(false);
    available = last;
    await vi.advanceTimersByTimeAsync(3_000);
    const st = series.getState();
    expect(st.isComplete).toBe(true);
    expect(st.candles.at(-1)).toEqual({ timestamp: last, open: last, high: last, low: last, close: last }); // flat at its open
    series.dispose();
  });
});

describe('up/down cache', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function fake(complete: boolean) {
    const disposed: string[] = [];
    const cache = createUpDownCache((w) => ({
      getState: () => ({ candles: [], resolution: '1s', isLoading: false, isComplete: complete }),
      subscribe: () => () => {},
      refresh: () => {},
      dispose: () => disposed.push(String(w.startAt)),
    }));
    return { cache, disposed };
  }
  const win = (k: number) => ({ symbol: 'eth', duration: 60, startAt: k, endAt: k + 60_000 });

  it('an incomplete series is disposed 10 s after its release unless taken again', () => {
    const { cache, disposed } = fake(false);
    const a = cache.acquire(win(1));
    const b = cache.acquire({ ...win(1), symbol: 'ETH' });
    expect(a.series).toBe(b.series);
    a.release();
    b.release();
    vi.advanceTimersByTime(9_999);
    const c = cache.acquire(win(1));
    vi.advanceTimersByTime(20_000);
    expect(disposed).toEqual([]);
    c.release();
    vi.advanceTimersByTime(10_000);
    expect(disposed).toEqual(['1']);
  });

  it('keeps the 32 most recently released complete series', () => {
    const { cache, disposed } = fake(true);
    for (let k = 0; k < 34; k++) cache.acquire(win(k)).release();
    expect(disposed).toEqual(['0', '1']);
    expect(cache.size).toBe(32);
  });
});
