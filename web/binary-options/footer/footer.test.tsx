// @vitest-environment happy-dom
// The footer's events list: read again every 5 s only while a duration lacks a running occurrence.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { initCoreForTest } from '../../core/state/testing/core_services';
import type { BOEvent } from '../state';
import { footerRefetchInterval, impliedPercents, lacksRunning } from './footer_model';
import { useFooterEvents } from './use_footer_events';

const T0 = Date.UTC(2026, 11, 14, 9, 0, 0);
const ev = (symbol: string, start: number, minutes: number, id = start): BOEvent =>
  ({ event_id: id, tag: `${symbol.toLowerCase()}-updown-${minutes}m`, start_at: start, end_at: start + minutes * 60_000, metadata: { type: 'updown', symbol }, order_books: [] }) as unknown as BOEvent;

describe('the footer model', () => {
  it.each([
    ['both durations running', [ev('ETH', T0 - 60_000, 5), ev('ETH', T0 - 60_000, 15)], false],
    // the 5-minute one ended and its successor is not listed yet
    ['a duration without a running occurrence', [ev('ETH', T0 - 300_000, 5), ev('ETH', T0 - 60_000, 15)], true],
    ['an upcoming one does not count as running', [ev('ETH', T0 + 1_000, 5)], true],
  ])('%s', (_n, events, lacks) => {
    expect(lacksRunning(events, T0)).toBe(lacks);
    expect(footerRefetchInterval(events, 'eth', T0)).toBe(lacks ? 5_000 : false);
  });

  it('ignores other groups and rounds the implied probabilities', () => {
    expect(footerRefetchInterval([ev('BTC', T0 - 300_000, 5)], 'ETH', T0)).toBe(false);
    expect(impliedPercents(0.625)).toEqual({ up: 63, down: 37 });
    expect(impliedPercents(null)).toBeNull();
  });
});

describe('useFooterEvents', () => {
  let listed: BOEvent[];
  const events = vi.fn(async () => ({ code: 200, events: listed }));
  beforeEach(() => {
    vi.useFakeTimers({ now: T0, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    events.mockClear();
    initCoreForTest({ apiClients: { eventApi: { events } as never } });
  });
  afterEach(() => {
    resetCommonPackageForTests();
    vi.useRealTimers();
  });

  it('refetches every 5,000 ms until a running occurrence is listed, then stops', async () => {
    listed = [ev('ETH', T0 - 300_000, 5)];
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const { result, unmount } = renderHook(() => useFooterEvents('ETH'), { wrapper });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
    const first = events.mock.calls.length;
    expect(first).toBeGreaterThanOrEqual(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(events.mock.calls.length).toBe(first + 1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(events.mock.calls.length).toBe(first + 2);
    // the successor is listed: no more reads
    listed = [ev('ETH', T0, 5, 2)];
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    const settled = events.mock.calls.length;
    expect(result.current.group).toHaveLength(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(events.mock.calls.length).toBe(settled);
    unmount();
    client.clear();
  });
});
