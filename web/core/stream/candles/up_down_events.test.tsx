// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpDownCache, UpDownQuery, UpDownSeries, UpDownState } from './up_down';
import { boundaryPriceFrom, metadataPrice, upDownEventWindow, useUpDownBoundaryPrice, useUpDownEventSeries } from './up_down_events';

const p = (timestamp: number, open: number, close = open) => ({ timestamp, open, high: Math.max(open, close), low: Math.min(open, close), close });

describe('boundary price from 1-second candles', () => {
  const B = 1_000;
  it.each([
    ['the candle of the boundary second gives its open', [p(B - 1, 9, 10), p(B, 11, 12)], 11],
    ['a gap: the close of the candle before, at most 10 s older', [p(B - 10, 7, 8), p(B + 3, 20)], 8],
    ['a gap: the candle before is 11 s older', [p(B - 11, 7, 8), p(B + 3, 20)], null],
    ['no candle before the boundary', [p(B + 1, 20)], null],
    ['only earlier candles so far: wait for more', [p(B - 2, 7, 8)], null],
    ['no candles', [], null],
  ])('%s', (_name, candles, want) => {
    expect(boundaryPriceFrom(candles, B)).toBe(want);
  });
});

describe('event records', () => {
  it.each([
    ['seconds', { start_at: 1_765_000_000, end_at: 1_765_000_300, metadata: { type: 'updown', symbol: 'btc' } }, { symbol: 'BTC', duration: 300, startAt: 1_765_000_000_000, endAt: 1_765_000_300_000 }],
    ['milliseconds', { start_at: 1_765_000_000_000, end_at: 1_765_003_600_000, metadata: { type: 'updown', symbol: 'ETH' } }, { symbol: 'ETH', duration: 3600, startAt: 1_765_000_000_000, endAt: 1_765_003_600_000 }],
    ['another kind of event', { start_at: 1, end_at: 2, metadata: { type: 'election', symbol: 'X' } }, null],
    ['no symbol', { start_at: 1, end_at: 2, metadata: { type: 'updown' } }, null],
    ['an empty window', { start_at: 5, end_at: 5, metadata: { type: 'updown', symbol: 'X' } }, null],
  ])('window from %s', (_name, event, want) => {
    expect(upDownEventWindow(event)).toEqual(want);
  });

  it('metadata prices are numbers or numeric texts; empty or absent is none', () => {
    expect([metadataPrice(101.5), metadataPrice('99.25'), metadataPrice(''), metadataPrice(' '), metadataPrice(undefined), metadataPrice(null), metadataPrice('abc')]).toEqual([101.5, 99.25, null, null, null, null, null]);
  });
});

describe('boundary price hook', () => {
  const NOW = Date.UTC(2026, 11, 14, 12, 0, 0);
  let client: QueryClient;
  let asked: UpDownQuery[];
  let answers: Array<() => Promise<unknown>>;
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  const source = vi.fn(async (q: UpDownQuery) => {
    asked.push(q);
    const next = answers.shift() ?? (async () => ({ code: 200, candles: [] }));
    return (await next()) as never;
  });

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    client = new QueryClient();
    asked = [];
    answers = [];
  });
  afterEach(() => {
    cleanup();
    client.clear();
    vi.useRealTimers();
  });

  it('waits for the boundary, reads 10 s before to 60 s after it, asks every 2 s while none is found, then keeps the price', async () => {
    const boundary = NOW + 5_000;
    const second = boundary / 1000;
    answers.push(async () => ({ code: 200, candles: [] }));
    answers.push(async () => ({ code: 200, candles: [{ timestamp: second, open: '101.5', high: '102', low: '101', close: '101.7' }] }));
    const { result } = renderHook(() => useUpDownBoundaryPrice('BTC', 300, boundary, null, source), { wrapper });
    await act(async () => vi.advanceTimersByTimeAsync(4_999));
    expect(asked).toHaveLength(0);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(asked[0]).toMatchObject({ symbol: 'btc', duration: '5m', resolution: '1s', start_timestamp: second - 10, end_timestamp: second + 60 });
    expect(result.current).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(2_000));
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(asked).toHaveLength(2);
    expect(result.current).toBe(101.5);
    await act(async () => vi.advanceTimersByTimeAsync(20_000));
    expect(asked).toHaveLength(2);
  });

  it('the event\'s own price wins and nothing is asked; failures retry after 1, 2, 4 s', async () => {
    const { result, rerender } = renderHook(({ own }) => useUpDownBoundaryPrice('BTC', 300, NOW - 1_000, own, source), { wrapper, initialProps: { own: 99 as number | null } });
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect([result.current, asked.length]).toEqual([99, 0]);
    for (let i = 0; i < 3; i++) answers.push(async () => ({ code: 500, message: 'busy', candles: [] }));
    const times: number[] = [];
    source.mockImplementation(async (q: UpDownQuery) => {
      asked.push(q);
      times.push(Date.now());
      return (await (answers.shift() ?? (async () => ({ code: 200, candles: [] })))()) as never;
    });
    rerender({ own: null });
    await act(async () => vi.advanceTimersByTimeAsync(7_100));
    expect(times.map((t) => t - times[0])).toEqual([0, 1_000, 3_000, 7_000]);
  });
});

describe('event series hook', () => {
  it('empty and loading at the window\'s resolution until a series is cached; released when unmounted', () => {
    let listener: () => void = () => {};
    let state: UpDownState = { candles: [], resolution: '30s', isLoading: true, isComplete: false };
    const series: UpDownSeries = {
      getState: () => state,
      subscribe: (l) => ((listener = l), () => {}),
      refresh: () => {},
      dispose: () => {},
    };
    const release = vi.fn();
    const acquire = vi.fn(() => ({ series, release }));
    const cache = () => ({ acquire, refreshAll: () => {}, size: 1 }) as UpDownCache;
    const event = { start_at: 1_765_000_000, end_at: 1_765_007_200, metadata: { type: 'updown', symbol: 'eth' } };
    const { result, unmount } = renderHook(() => useUpDownEventSeries(event, cache));
    expect(acquire).toHaveBeenCalledWith({ symbol: 'ETH', duration: 7200, startAt: 1_765_000_000_000, endAt: 1_765_007_200_000 });
    expect(result.current).toEqual({ candles: [], resolution: '30s', isLoading: true, isComplete: false });
    act(() => {
      state = { ...state, candles: [p(1, 2)], isLoading: false };
      listener();
    });
    expect(result.current?.candles).toHaveLength(1);
    unmount();
    expect(release).toHaveBeenCalledTimes(1);
    expect(renderHook(() => useUpDownEventSeries({ start_at: 1, end_at: 2, metadata: { type: 'other' } }, cache)).result.current).toBeNull();
  });
});
