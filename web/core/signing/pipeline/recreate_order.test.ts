// Extending an order's expiry on a fake clock: eligibility, the read-back and the sizing of the new order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TxError } from '../../errors/errors';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import type { Order } from '../../rest';
import { createAppStore } from '../../state/store';
import { setAccountParts } from '../../state/updates';
import type { StoredOrder } from '../../state/types';
import { resetClientOrderIndexForTests } from './client_order_index';
import { resetNoncesForTests } from './nonces';
import { CANNOT_BE_EXTENDED, NOT_READ_BACK, READ_BACK_WAIT_MS, recreateEligibility, recreateOrderWithExpiry, type OrderLike } from './recreate_order';
import { ACCOUNT, FakeExchange, txRecord, type Answer } from './testing/fake_exchange';

const T0 = Date.UTC(2026, 11, 13, 12, 0, 0);
const MARKET = { price_decimals: 2, size_decimals: 4 };
const EXPIRY = T0 + 28 * 86_400_000;
const OPERATION: Record<number, string> = { 14: 'signCreateOrder', 15: 'signCancelOrder' };

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
  resetCommonPackageForTests();
  resetNoncesForTests();
  resetClientOrderIndexForTests();
});

const resting: OrderLike = {
  order_id: '281474976710700',
  client_order_index: 4242,
  market_index: 0,
  market_kind: 'perps',
  is_ask: true,
  type: 'stop-loss-limit',
  time_in_force: 'good-till-time',
  reduce_only: true,
  order_expiry: T0 + 3_600_000,
  status: 'open',
  parent_order_id: '0',
  to_trigger_order_id_0: '0',
  to_trigger_order_id_1: '0',
  to_cancel_order_id_0: '0',
  initial_base_amount: 1.25,
  filled_base_amount: 0.29,
  price: 3012.34,
  trigger_price: 3000.1,
};

/** An exchange whose batches are confirmed on the stream, each transaction with the given status. */
function confirmingExchange(outcome: (type: number) => Answer | 'executed' = () => 'executed') {
  const exchange = new FakeExchange();
  exchange.on('/api/v1/sendTxBatch', (r) => {
    const types = JSON.parse(r.fields.tx_types) as number[];
    const answer = outcome(types[0]);
    if (answer !== 'executed') return answer;
    const nonces = (JSON.parse(r.fields.tx_infos) as string[]).map((t) => (JSON.parse(t) as { Nonce: number }).Nonce);
    setTimeout(() => exchange.publish(...nonces.map((n, i) => ({ ...txRecord(`${OPERATION[types[i]]}-${n}`), type: types[i] }))), 5);
    return { json: { code: 200 } };
  });
  return exchange.install();
}

function watch<T>(promise: Promise<T>) {
  const state: { done: boolean; value?: T; error?: unknown; at?: number } = { done: false };
  promise.then(
    (value) => Object.assign(state, { done: true, value, at: Date.now() - T0 }),
    (error: unknown) => Object.assign(state, { done: true, error, at: Date.now() - T0 }),
  );
  return state;
}

/** The store shows the order with these fields once the cancel landed. */
function storeWith(update: Partial<OrderLike>) {
  const store = createAppStore();
  setAccountParts(store, ACCOUNT, { activeOrders: { 0: [resting as unknown as StoredOrder] }, inactiveOrders: {} });
  return {
    store,
    cancelled() {
      setAccountParts(store, ACCOUNT, { activeOrders: { 0: [] }, inactiveOrders: { 0: [{ ...resting, ...update } as unknown as StoredOrder] } });
    },
  };
}

describe('recreateEligibility', () => {
  it.each([
    ['a resting stop-loss-limit order', {}, 'eligible'],
    ['a post-only limit order', { type: 'limit', time_in_force: 'post-only' }, 'eligible'],
    ['a pending take-profit', { type: 'take-profit', status: 'pending' }, 'eligible'],
    ['a market order', { type: 'market' }, 'unsupported'],
    ['an exchange TWAP', { type: 'twap' }, 'unsupported'],
    ['an order without expiry', { order_expiry: 0 }, 'unsupported'],
    ['an unknown time in force', { time_in_force: 'Unknown' }, 'unsupported'],
    ['a filled order', { status: 'filled' }, 'unsupported'],
    ['a binary-option order', { market_kind: 'bo' }, 'unsupported'],
    ['a child of another order', { parent_order_id: '281474976710600' }, 'linked'],
    ['an order that cancels another', { to_cancel_order_id_0: '281474976710601' }, 'linked'],
    ['an order with take-profit and stop-loss children', { to_trigger_order_id_0: '281474976710602' }, 'linked'],
  ])('finds %s %s', (_name, change, expected) => {
    expect(recreateEligibility({ ...resting, ...change } as OrderLike)).toBe(expected);
  });
});

describe('recreateOrderWithExpiry', () => {
  it('places what is left of the cancelled order, with the same terms and the new expiry', async () => {
    const exchange = confirmingExchange();
    const { store, cancelled } = storeWith({ status: 'canceled' });
    const result = watch(recreateOrderWithExpiry({ accountIndex: ACCOUNT, market: MARKET, order: resting, orderExpiry: EXPIRY, store }));
    await vi.advanceTimersByTimeAsync(10);
    expect(exchange.signed[0]).toMatchObject({ operation: 'signCancelOrder', args: { accountIndex: ACCOUNT, marketId: 0, orderId: resting.order_id } });
    cancelled();
    await vi.advanceTimersByTimeAsync(10);
    expect(exchange.signed[1].args).toMatchObject({
      orderBookIndex: 0,
      baseAmount: 9_600, // 1.25 - 0.29, at 4 decimals
      price: 301_234,
      isAsk: 1,
      orderType: 3,
      timeInForce: 1,
      reduceOnly: 1,
      triggerPrice: 300_010,
      orderExpiry: EXPIRY,
    });
    expect(result.value).toMatchObject({ cancel: { type: 15 }, create: { type: 14 } });
    expect(exchange.to('/api/v1/accountOrders')).toEqual([]);
  });

  it('creates nothing when the order filled completely before the cancel landed', async () => {
    const exchange = confirmingExchange();
    const { store, cancelled } = storeWith({ status: 'filled', filled_base_amount: 1.25 });
    const result = watch(recreateOrderWithExpiry({ accountIndex: ACCOUNT, market: MARKET, order: resting, orderExpiry: EXPIRY, store }));
    await vi.advanceTimersByTimeAsync(10);
    cancelled();
    await vi.advanceTimersByTimeAsync(10);
    expect(result.value).toMatchObject({ cancel: { type: 15 }, create: null });
    expect(exchange.signed).toHaveLength(1);
  });

  it('asks the exchange after 10 s without the store, and takes only the same order once it is no longer live', async () => {
    const readBack = (order: Partial<Order>): Answer => ({ json: { code: 200, orders: [{ ...resting, initial_base_amount: '1.2500', filled_base_amount: '0.0000', price: '3012.34', trigger_price: '3000.10', ...order }] } });
    for (const [answer, created] of [
      [readBack({ status: 'canceled' }), true],
      [readBack({ status: 'open' }), false],
      [readBack({ status: 'canceled', order_id: '99' }), false],
      [{ status: 500, json: { code: 29500, message: 'down' } } as Answer, false],
    ] as const) {
      const exchange = confirmingExchange().on('/api/v1/accountOrders', answer);
      const result = watch(recreateOrderWithExpiry({ accountIndex: ACCOUNT, market: MARKET, order: resting, orderExpiry: EXPIRY, store: createAppStore() }));
      // the wait starts once the cancel is confirmed (5 ms after its post)
      await vi.advanceTimersByTimeAsync(READ_BACK_WAIT_MS);
      expect(exchange.to('/api/v1/accountOrders')).toEqual([]);
      await vi.advanceTimersByTimeAsync(10);
      expect(exchange.to('/api/v1/accountOrders')).toHaveLength(1);
      expect(exchange.to('/api/v1/accountOrders')[0].query.get('client_order_indexes')).toBe('4242');
      await vi.advanceTimersByTimeAsync(20);
      if (created) expect(exchange.signed[1].args).toMatchObject({ baseAmount: 12_500, orderExpiry: EXPIRY });
      else expect(result.value).toMatchObject({ cancel: { type: 15 }, create: new Error(NOT_READ_BACK) });
      resetNoncesForTests();
    }
  });

  it('answers the cancel failure for both, and refuses an order that cannot be re-created', async () => {
    const exchange = confirmingExchange(() => ({ status: 400, json: { code: 21700, message: 'invalid order index' } }));
    const failed = await recreateOrderWithExpiry({ accountIndex: ACCOUNT, market: MARKET, order: resting, orderExpiry: EXPIRY, store: createAppStore() });
    expect(failed).toEqual({ cancel: new TxError('invalid order index', 21700), create: new TxError('invalid order index', 21700) });
    const linked = await recreateOrderWithExpiry({ accountIndex: ACCOUNT, market: MARKET, order: { ...resting, parent_order_id: '5' }, orderExpiry: EXPIRY, store: createAppStore() });
    expect(linked).toEqual({ cancel: new Error(CANNOT_BE_EXTENDED), create: new Error(CANNOT_BE_EXTENDED) });
    expect(exchange.to('/api/v1/sendTxBatch')).toHaveLength(1);
  });
});
