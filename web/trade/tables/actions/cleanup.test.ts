import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanUpAfterClosing, CLOSE_WAIT_MS, type CleanupDeps, type CleanupOrder } from './cleanup';
import type { ActionMessage } from './messages';

/** A tiny account: position sizes by market, an account index, and store listeners. */
function world(sizes: Record<number, number>) {
  const listeners = new Set<() => void>();
  const state = { sizes: { ...sizes }, account: 7 };
  const calls: string[] = [];
  const notified: ActionMessage[] = [];
  const cancelled: CleanupOrder[][] = [];
  const deps: CleanupDeps<CleanupOrder> = {
    positionSize: (m) => Math.abs(state.sizes[m] ?? 0),
    accountIndex: () => state.account,
    subscribe: (fn) => (listeners.add(fn), () => void listeners.delete(fn)),
    stopStrategy: (id, reason) => void calls.push(`stop:${id}:${reason}`),
    cancelOrders: async (orders) => {
      calls.push(`cancel:${orders.map((o) => o.order_id).join(',')}`);
      cancelled.push([...orders]);
      return { failed: 0, deferred: 0, allInvalid: false };
    },
    notify: (m) => void notified.push(m),
    report: vi.fn(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  const change = (next: Partial<typeof state>) => {
    Object.assign(state, next);
    for (const fn of [...listeners]) fn();
  };
  return { deps, change, calls, notified, cancelled, listeners };
}

const orders = [
  { order_id: 'a', market_index: 1 },
  { order_id: 'b', market_index: 2 },
];
const strategies = [
  { id: 's1', marketId: 1 },
  { id: 's2', marketId: 2 },
];

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('clean-up after closing', () => {
  it('strategies stop only after the position reads 0, then the orders of that market go', async () => {
    const w = world({ 1: 2 });
    const run = cleanUpAfterClosing({ markets: [{ marketId: 1, remainingSize: 0 }], orders, strategies }, w.deps);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(w.calls).toEqual([]);
    w.change({ sizes: { 1: 1e-10 } });
    await expect(run).resolves.toEqual({ state: 'done', closed: [1], kept: [] });
    expect(w.calls).toEqual(['stop:s1:Position closed', 'cancel:a']);
    expect(w.notified).toEqual([{ tone: 'success', key: 'orders_cancelled', subtitle: 'order_cancelled_subtitle' }]);
    expect(w.listeners.size).toBe(0);
  });

  it('a partial close waits for its remaining size', async () => {
    const w = world({ 1: 5 });
    const run = cleanUpAfterClosing({ markets: [{ marketId: 1, remainingSize: 2 }], orders, strategies }, w.deps);
    w.change({ sizes: { 1: 3 } });
    await vi.advanceTimersByTimeAsync(10);
    expect(w.calls).toEqual([]);
    w.change({ sizes: { 1: 2 } });
    await expect(run).resolves.toMatchObject({ closed: [1] });
  });

  it('still open at 5,000 ms: "close_positions_orders_kept", and only closed markets are cleaned', async () => {
    const w = world({ 1: 2, 2: 3 });
    const run = cleanUpAfterClosing(
      {
        markets: [
          { marketId: 1, remainingSize: 0 },
          { marketId: 2, remainingSize: 0 },
        ],
        orders,
        strategies,
      },
      w.deps,
    );
    w.change({ sizes: { 1: 0, 2: 3 } });
    await vi.advanceTimersByTimeAsync(CLOSE_WAIT_MS - 1);
    expect(w.notified).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await expect(run).resolves.toEqual({ state: 'done', closed: [1], kept: [2] });
    expect(w.notified[0]).toEqual({ tone: 'warning', key: 'close_positions_orders_kept', values: { count: 1 } });
    expect(w.calls).toEqual(['stop:s1:Position closed', 'cancel:a']);
  });

  it('gives up when the selected account changes: nothing stopped or cancelled', async () => {
    const w = world({ 1: 2 });
    const run = cleanUpAfterClosing({ markets: [{ marketId: 1, remainingSize: 0 }], orders, strategies }, w.deps);
    w.change({ account: 8, sizes: { 1: 0 } });
    await expect(run).resolves.toEqual({ state: 'account_changed' });
    expect(w.calls).toEqual([]);
  });

  it('a failing cancel is reported and shown, never thrown', async () => {
    const w = world({ 1: 0 });
    w.deps.cancelOrders = async () => Promise.reject(new Error('offline'));
    await expect(cleanUpAfterClosing({ markets: [{ marketId: 1, remainingSize: 0 }], orders, strategies: [] }, w.deps)).resolves.toMatchObject({ state: 'done' });
    expect(w.deps.report).toHaveBeenCalled();
    expect(w.notified).toEqual([{ tone: 'error', key: 'close_all_positions_toasts_error', detail: 'offline' }]);
  });
});
