import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CandleRecovery, fetchRecoveryBars } from './recovery';
import type { ChartBar } from './resolution';

const MIN = 60_000;
const T = Date.UTC(2026, 2, 10, 12, 0);
const bar = (m: number, close: number, id: number, high = close, low = close): ChartBar => ({
  time: T + m * MIN,
  open: close,
  high,
  low,
  close,
  volume: 1,
  volumeBase: 1,
  lastTradeId: id,
  marketId: 1,
  resolution: '1m',
});

describe('candle recovery', () => {
  let emitted: Array<[number, number, boolean]>;
  const capture = vi.fn();
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T + 150_000);
    emitted = [];
    capture.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  function recovery(fetch: (from: number, to: number) => Promise<ChartBar[]>) {
    return new CandleRecovery({
      lastBar: bar(0, 10, 1),
      interval: MIN,
      connected: true,
      waitingForHistory: false,
      fetch: (from, to) => fetch(from, to),
      emit: (b, fromRecovery) => emitted.push([(b.time - T) / MIN, b.close, fromRecovery]),
      now: Date.now,
      mark: false,
      capture,
    });
  }

  it('after a 2-minute disconnection the missed bars come first, merged with the buffered ones, then the newer buffered bars', async () => {
    const asked: number[] = [];
    const r = recovery(async (from) => {
      asked.push(from);
      await new Promise((res) => setTimeout(res, 10));
      return [bar(0, 11, 3), bar(1, 12, 5), bar(2, 13, 40, 20, 5)];
    });
    r.setConnected(false);
    r.push(bar(2, 14, 50, 15, 9)); // the stream's bar of the current minute, buffered
    r.setConnected(true);
    r.push(bar(3, 15, 60)); // arrives while the recovery fetch runs
    await vi.advanceTimersByTimeAsync(20);
    expect(asked).toEqual([T]);
    expect(emitted).toEqual([
      [0, 11, true],
      [1, 12, true],
      [2, 14, true], // buffered close wins with the larger trade id; the range is widened
      [3, 15, false],
    ]);
    r.push(bar(1, 99, 99)); // older than the last bar: ignored
    expect(emitted).toHaveLength(4);
  });

  it('the checkpoint keeps its close unless the fetched bar has newer trades', async () => {
    vi.setSystemTime(T + 20_000); // the last bar's interval is still current
    const r = recovery(async () => [bar(0, 11, 0, 30, 2)]);
    r.setConnected(false);
    r.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(emitted).toEqual([[0, 10, true]]);
    expect(r.lastBar).toMatchObject({ high: 30, low: 2, close: 10, lastTradeId: 1 });
  });

  it('retries at once, then after 3, 6 and 10 s; the fifth failure is reported and the buffer released', async () => {
    const at: number[] = [];
    const r = recovery(async () => {
      at.push(Date.now());
      throw new Error('boom');
    });
    r.setConnected(false);
    r.push(bar(3, 15, 60));
    r.setConnected(true);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(at.map((t) => (t - at[0]) / 1000)).toEqual([0, 0, 3, 9, 19]);
    expect(capture).toHaveBeenCalledTimes(1);
    expect(capture.mock.calls[0][1]).toEqual({ candle_path: 'recovery' });
    expect(emitted).toEqual([[3, 15, false]]);
  });

  it('the recovery fetch takes trade candles with volume, else the mark candle, in 499-interval pages', async () => {
    const queries: Array<[string, number, number]> = [];
    const source = {
      candles: async (q: { start_timestamp: number; end_timestamp: number }) => {
        queries.push(['c', q.start_timestamp, q.end_timestamp]);
        return { code: 200, c: [{ t: T, o: 1, h: 1, l: 1, c: 1, V: 5, v: 1, i: 1 }, { t: T + MIN, o: 2, h: 2, l: 2, c: 2, V: 0, v: 0, i: 1 }] };
      },
      markPriceCandles: async (q: { start_timestamp: number; end_timestamp: number }) => {
        queries.push(['m', q.start_timestamp, q.end_timestamp]);
        return { code: 200, c: [{ t: T, o: 7, h: 7, l: 7, c: 7 }, { t: T + MIN, o: 8, h: 8, l: 8, c: 8 }] };
      },
    };
    const bars = await fetchRecoveryBars(source, { marketId: 1, base: '1m', interval: MIN, raw: false, mark: false, from: T, to: T + 600 * MIN }, new AbortController().signal);
    expect(bars.map((b) => b.close)).toEqual([1, 8]);
    expect(queries.filter((q) => q[0] === 'c').map((q) => [q[1] - T, q[2] - T])).toEqual([
      [0, 499 * MIN],
      [499 * MIN, 600 * MIN],
    ]);
    const failing = { ...source, candles: async () => ({ code: 21500, c: [] }) };
    await expect(fetchRecoveryBars(failing, { marketId: 1, base: '1m', interval: MIN, raw: true, mark: false, from: T, to: T + MIN }, new AbortController().signal)).rejects.toThrow('Candle recovery failed');
  });
});
