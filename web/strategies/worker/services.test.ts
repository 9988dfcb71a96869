import { describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import type { Order } from '../../core/rest';
import { createAppStore } from '../../core/state/store';
import type { StoredOrder } from '../../core/state/types';
import type { StrategyEngine } from './engine';
import { RECONCILE_FEATURE, reconcileOnOrdersSnapshot } from './services';

const ACCOUNT = 7;
const working = { order_id: '900', client_order_index: 4242, market_index: 0, status: 'open', filled_base_amount: '0.00', filled_quote_amount: '0.00' } as unknown as Order;
const ended = { ...working, status: 'filled', filled_base_amount: '0.05', filled_quote_amount: '5.00' } as unknown as Order;

function setUp(lookup: () => Promise<Order | null>) {
  const app = createAppStore();
  const stream = createStore<{ ws: unknown }>(() => ({ ws: null }));
  const orders: Record<string, Order> = { '900': working };
  const onFillUpdate = vi.fn(({ restingOrder }: { restingOrder: Order }) => {
    if (restingOrder.status !== 'open') delete orders[restingOrder.order_id];
  });
  const engine = { getWorkingOrders: () => orders, onFillUpdate } as unknown as StrategyEngine;
  const find = vi.fn(lookup);
  const capture = vi.fn();
  reconcileOnOrdersSnapshot({ app, stream, engines: () => new Map([['s1', engine]]), accountIndex: () => ACCOUNT, findOrderByClientOrderIndex: find, capture });
  const snapshot = (list: StoredOrder[]) =>
    app.setState({ accounts: { ...app.getState().accounts, [ACCOUNT]: { ...app.getState().accounts[ACCOUNT], activeOrders: { 0: list }, inactiveOrders: {} } } });
  return { stream, snapshot, find, capture, onFillUpdate };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('reconciliation on the orders snapshot', () => {
  it('looks up a working order missing from the snapshot and hands its final copy to the engine, once per connection', async () => {
    const t = setUp(async () => ended);
    // order maps changing without a new connection are updates, not a snapshot
    t.snapshot([]);
    await settle();
    expect(t.find).not.toHaveBeenCalled();
    t.stream.setState({ ws: {} });
    t.snapshot([]);
    await settle();
    expect(t.find).toHaveBeenCalledWith({ accountIndex: ACCOUNT, clientOrderIndex: 4242 });
    expect(t.onFillUpdate).toHaveBeenCalledWith({ restingOrder: ended });
    t.snapshot([]);
    await settle();
    expect(t.find).toHaveBeenCalledTimes(1);
  });

  it('leaves an order the snapshot holds to the ordinary updates', async () => {
    const t = setUp(async () => ended);
    t.stream.setState({ ws: {} });
    t.snapshot([working as unknown as StoredOrder]);
    await settle();
    expect(t.find).not.toHaveBeenCalled();
  });

  it.each([
    ['the lookup fails', async () => Promise.reject(new Error('503'))],
    ['the exchange does not know the order', async () => null],
  ])('reports when %s, naming the strategy and the order', async (_name, lookup) => {
    const t = setUp(lookup);
    t.stream.setState({ ws: {} });
    t.snapshot([]);
    await settle();
    expect(t.onFillUpdate).not.toHaveBeenCalled();
    const [error, tags] = t.capture.mock.calls[0];
    expect((error as Error).message).toBe('Strategy s1 could not reconcile its working order 900');
    expect(tags).toMatchObject({ feature: RECONCILE_FEATURE });
  });
});
