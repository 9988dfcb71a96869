import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Order } from '../../core/rest';
import { newStrategyRecord } from '../records';
import { createStrategyStore, type StrategyStore } from '../store';
import { OrderNotFoundError, OrderPriceGuardError, UnconfirmedOrderError, UnpersistedOrderError } from './errors';
import { createOrderOperations, minimumOrderSize, toUnits, type OrderClientDeps, type OrderInput, type TradeRecord } from './order_client';

const T0 = 1_700_000_000_000;
const clock = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

const market = { market_id: 0, size_decimals: 2, price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '10' };

/** An exchange that knows orders by client order index and records what was sent. */
class FakeExchange {
  orders = new Map<number, Order>();
  creates: Record<string, unknown>[] = [];
  cancels: number[] = [];
  trades: TradeRecord[] = [];
  lookups = 0;
  onCreate: (req: Record<string, unknown>) => Promise<void> = async (req) => this.place(req, 'open');

  place(req: Record<string, unknown>, status: string, filled = '0') {
    const index = req.clientOrderIndex as number;
    this.orders.set(index, {
      order_id: String(1000 + this.orders.size),
      client_order_index: index,
      market_index: req.orderBookIndex,
      owner_account_index: req.accountIndex,
      is_ask: Boolean(req.isAsk),
      status,
      filled_base_amount: filled,
      filled_quote_amount: String(Number(filled) * 100),
      price: '100.00',
      initial_base_amount: '1.00',
      trigger_price: '0',
    } as unknown as Order);
  }
}

let exchange: FakeExchange;
let store: StrategyStore;
let running: boolean;
let captured: unknown[];
let nextIndex: number;

function operations(overrides: Partial<OrderClientDeps> = {}) {
  return createOrderOperations({
    store,
    clock,
    nextClientOrderIndex: async () => nextIndex++,
    sendCreateOrder: async (req) => {
      exchange.creates.push(req);
      await exchange.onCreate(req);
    },
    sendModifyOrder: async () => undefined,
    sendCancelOrder: async () => {
      exchange.cancels.push(Date.now() - T0);
    },
    findOrderByClientOrderIndex: async ({ clientOrderIndex }) => {
      exchange.lookups += 1;
      return exchange.orders.get(clientOrderIndex) ?? null;
    },
    findInStore: () => null,
    subscribeOrders: () => () => undefined,
    fetchTrades: async () => exchange.trades,
    market: (id) => (id === 0 ? market : null),
    indexPrice: () => 100,
    markPrice: () => 100,
    integratorFees: () => null,
    isRunning: () => running,
    capture: (e) => captured.push(e),
    ...overrides,
  });
}

const input = (over: Partial<OrderInput> = {}): OrderInput => ({
  accountIndex: 5,
  orderBookIndex: 0,
  baseAmount: 100,
  price: 10_000,
  isAsk: 0,
  orderType: 0,
  timeInForce: 1,
  reduceOnly: 0,
  triggerPrice: 0,
  orderExpiry: 0,
  strategyOrderKind: 3,
  ...over,
});

const unwritable = {
  available: true,
  read: async () => null,
  write: async () => {
    throw new Error('QuotaExceededError');
  },
  remove: async () => undefined,
  close: () => undefined,
};

async function freshStore(writable = true) {
  store = createStrategyStore({ storage: writable ? null : unwritable, capture: () => '', sizeDecimals: () => 2 });
  await store.rehydrate();
  await store.upsert(newStrategyRecord('s', 'iceberg', { accountIndex: 5, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false }, T0));
}

beforeEach(async () => {
  vi.useFakeTimers({ now: T0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  exchange = new FakeExchange();
  running = true;
  captured = [];
  nextIndex = 77;
  await freshStore();
});

afterEach(() => {
  vi.useRealTimers();
});

const record = () => store.getState().strategies.s;

describe('submit', () => {
  it('records the order as unconfirmed before sending it; the answer goes to the running engine, the record stays as it was', async () => {
    exchange.onCreate = async (req) => {
      expect(record().unconfirmedOrders).toEqual({ '77': { marketId: 0, orderType: 0, sentAt: T0 } });
      exchange.place(req, 'open');
    };
    const submit = operations().strategyOrderClient('s').submitOrder(input());
    await vi.advanceTimersByTimeAsync(10_000);
    const { order } = await submit;
    expect(order.client_order_index).toBe(77);
    // the engine's events make it a working order (with its progress, in one write)
    expect(record().workingOrders).toEqual({});
    expect(record().unconfirmedOrders).toEqual({ '77': expect.any(Object) });
  });

  it.each([
    ['a sell below 90% of the index', { index: 100, mark: 100 }, { isAsk: 1, price: 8_900 }, 'Order price 89 is more than 10% below the index price 100'],
    ['a sell against the mark without index', { index: null, mark: 100 }, { isAsk: 1, price: 8_900 }, 'Order price 89 is more than 10% below the mark price 100'],
    ['a buy above 110%', { index: 100, mark: 100 }, { isAsk: 0, price: 11_001 }, 'Order price 110.01 is more than 10% above the index price 100'],
    ['no reference price', { index: null, mark: null }, {}, 'No index price to check the order price against'],
  ])('the price guard refuses %s and sends nothing', async (_name, prices, over, text) => {
    const ops = operations({ indexPrice: () => prices.index, markPrice: () => prices.mark });
    const error = await ops.strategyOrderClient('s').submitOrder(input(over)).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(OrderPriceGuardError);
    expect((error as Error).message).toBe(text);
    expect(exchange.creates).toHaveLength(0);
    expect(record().unconfirmedOrders).toBeUndefined();
  });

  it('sends nothing when the unconfirmed entry cannot be saved', async () => {
    await freshStore(false);
    const error = await operations().strategyOrderClient('s').submitOrder(input()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(UnpersistedOrderError);
    expect((error as Error).message).toBe('Failed to save the order before sending it');
    expect(exchange.creates).toHaveLength(0);
  });

  it('an answer lost after the exchange took the order: placed after one lookup', async () => {
    exchange.onCreate = async (req) => {
      exchange.place(req, 'open');
      throw new TypeError('Failed to fetch');
    };
    const submit = operations().strategyOrderClient('s').submitOrder(input());
    await vi.advanceTimersByTimeAsync(10_000);
    const { order } = await submit;
    expect(exchange.lookups).toBe(1);
    expect(order.status).toBe('open');
  });

  it('an order never executed fails with OrderNotFoundError after 660 s and drops its entry', async () => {
    exchange.onCreate = async () => {
      throw new TypeError('Failed to fetch');
    };
    let failure: unknown = null;
    void operations()
      .strategyOrderClient('s')
      .submitOrder(input())
      .catch((e: unknown) => (failure = e));
    await vi.advanceTimersByTimeAsync(659_999);
    expect(failure).toBeNull();
    expect(record().unconfirmedOrders).toEqual({ '77': expect.any(Object) });
    await vi.advanceTimersByTimeAsync(1);
    expect(failure).toBeInstanceOf(OrderNotFoundError);
    expect((failure as Error).message).toBe('Order 77 not confirmed within 660000ms');
    expect(exchange.lookups).toBe(66);
    expect(record().unconfirmedOrders).toBeUndefined();
  });

  it('a sent order never seen stays unconfirmed and fails as placed but never confirmed', async () => {
    exchange.onCreate = async () => undefined;
    let failure: unknown = null;
    void operations()
      .strategyOrderClient('s')
      .submitOrder(input())
      .catch((e: unknown) => (failure = e));
    await vi.advanceTimersByTimeAsync(660_000);
    expect(failure).toBeInstanceOf(UnconfirmedOrderError);
    expect((failure as Error).message).toBe('Order 77 was placed but never confirmed');
    expect(record().unconfirmedOrders).toEqual({ '77': expect.any(Object) });
  });

  it('a rejection with a code fails at once and drops the entry', async () => {
    exchange.onCreate = async () => {
      throw Object.assign(new Error('not enough margin'), { name: 'TxError', code: 21739 });
    };
    await expect(operations().strategyOrderClient('s').submitOrder(input())).rejects.toMatchObject({ code: 21739 });
    expect(exchange.lookups).toBe(0);
    expect(record().unconfirmedOrders).toBeUndefined();
  });

  it('a market order is accepted only once it is no longer live', async () => {
    exchange.onCreate = async (req) => exchange.place(req, 'pending');
    const submit = operations().strategyOrderClient('s').submitOrder(input({ orderType: 1, timeInForce: 0 }));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(exchange.lookups).toBe(2);
    const placed = exchange.orders.get(77)!;
    exchange.orders.set(77, { ...placed, status: 'filled', filled_base_amount: '1.00', filled_quote_amount: '100' } as Order);
    exchange.trades = [{ size: '1.00', is_maker_ask: true }];
    await vi.advanceTimersByTimeAsync(20_000);
    const { order } = await submit;
    expect(order.status).toBe('filled');
  });

  it('a stopped strategy\'s late order is cancelled and credited', async () => {
    running = false;
    exchange.onCreate = async (req) => exchange.place(req, 'open', '0.25');
    const ops = operations({
      sendCancelOrder: async () => {
        const o = exchange.orders.get(77)!;
        exchange.orders.set(77, { ...o, status: 'canceled' } as Order);
      },
    });
    exchange.trades = [{ size: '0.25', is_maker_ask: false }];
    const submit = ops.strategyOrderClient('s').submitOrder(input());
    await vi.advanceTimersByTimeAsync(30_000);
    const { order } = await submit;
    expect(order.status).toBe('canceled');
    expect(record().progress).toMatchObject({ filledBaseAmount: 0.25, makerBaseAmount: 0.25, makerBaseAmountV2: 0.25 });
    expect(record().workingOrders).toEqual({});
  });
});

describe('cancel until done', () => {
  it('re-sends at 5, 15, 35, 65, 125, 185 and 245 s and gives up at 255 s', async () => {
    exchange.place({ clientOrderIndex: 9, orderBookIndex: 0, accountIndex: 5, isAsk: 0 }, 'open');
    let failure: unknown = null;
    void operations()
      .cancelOrderUntilDone({ accountIndex: 5, marketId: 0, orderId: '1000', clientOrderIndex: 9 })
      .catch((e: unknown) => (failure = e));
    await vi.advanceTimersByTimeAsync(254_999);
    expect(failure).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(exchange.cancels).toEqual([0, 5_000, 15_000, 35_000, 65_000, 125_000, 185_000, 245_000]);
    expect((failure as Error).message).toBe('Order 9 not confirmed within 255000ms');
  });

  it('stops re-sending once the order is gone', async () => {
    exchange.place({ clientOrderIndex: 9, orderBookIndex: 0, accountIndex: 5, isAsk: 0 }, 'open');
    const ops = operations({
      sendCancelOrder: async () => {
        exchange.cancels.push(Date.now() - T0);
        if (exchange.cancels.length === 2) exchange.orders.set(9, { ...exchange.orders.get(9)!, status: 'canceled' } as Order);
      },
    });
    const done = ops.cancelOrderUntilDone({ accountIndex: 5, marketId: 0, orderId: '1000', clientOrderIndex: 9 });
    await vi.advanceTimersByTimeAsync(10_000);
    expect((await done).status).toBe('canceled');
    await vi.advanceTimersByTimeAsync(300_000);
    expect(exchange.cancels).toEqual([0, 5_000]);
  });
});

describe('maker and taker split', () => {
  it.each([
    ['0.3 taker and 0.7 maker of a bid', false, [{ size: '0.3', is_maker_ask: true }, { size: '0.7', is_maker_ask: false }], { makerBaseAmount: 0.7, takerBaseAmount: 0.3 }],
    ['sums rounded to the size decimals', true, [{ size: '0.1', is_maker_ask: true }, { size: '0.2', is_maker_ask: true }, { size: '0.7', is_maker_ask: false }], { makerBaseAmount: 0.3, takerBaseAmount: 0.7 }],
  ])('%s', async (_name, isAsk, trades, expected) => {
    exchange.trades = trades;
    const order = { order_id: '5', market_index: 0, is_ask: isAsk, filled_base_amount: '1.00' } as unknown as Order;
    const split = operations().fetchMakerTakerSplit({ accountIndex: 5, order, market: { sizeDecimals: 2 } });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(await split).toEqual(expected);
  });

  it('asks again while the trades do not add up to the filled amount, at most three times', async () => {
    const fetchTrades = vi.fn(async (_query: Record<string, unknown>) => [{ size: "0.3", is_maker_ask: true }]);
    const order = { order_id: '5', market_index: 0, is_ask: false, filled_base_amount: '1.00' } as unknown as Order;
    const split = operations({ fetchTrades }).fetchMakerTakerSplit({ accountIndex: 5, order, market: { sizeDecimals: 2 } });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await split).toEqual({ makerBaseAmount: 0, takerBaseAmount: 0.3 });
    expect(fetchTrades).toHaveBeenCalledTimes(3);
    expect(fetchTrades.mock.calls[0][0]).toMatchObject({ limit: 100, order_index: 5, order_index_str: '5', aggregate: true });
  });
});

describe('a finished order of a running strategy', () => {
  it('stays unconfirmed, uncredited and unsettled until its engine takes the answer', async () => {
    // a credit written here ahead of the engine would be undone by any progress the engine writes
    // before it has the answer; the worker host's tests run the two together
    exchange.onCreate = async (req) => exchange.place(req, 'filled', '0.5');
    exchange.trades = [{ size: '0.5', is_maker_ask: true }];
    const fetchTrades = vi.fn(async () => exchange.trades);
    const submit = operations({ fetchTrades }).strategyOrderClient('s').submitOrder(input({ orderType: 1, timeInForce: 0 }));
    await vi.advanceTimersByTimeAsync(20_000);
    expect((await submit).order.status).toBe('filled');
    expect(record().unconfirmedOrders).toEqual({ '77': expect.any(Object) });
    expect(record().progress).toMatchObject({ filledBaseAmount: 0, takerBaseAmountV2: 0 });
    expect(fetchTrades).not.toHaveBeenCalled();
  });
});

describe('settling unconfirmed orders', () => {
  it('cancels and credits a found order, drops one never found after 660 s', async () => {
    await store.addUnconfirmedOrder('s', 11, { marketId: 0, orderType: 0, sentAt: T0 });
    await store.addUnconfirmedOrder('s', 12, { marketId: 0, orderType: 1, sentAt: T0 });
    exchange.place({ clientOrderIndex: 11, orderBookIndex: 0, accountIndex: 5, isAsk: 0 }, 'canceled', '0.5');
    exchange.trades = [{ size: '0.5', is_maker_ask: true }];
    const credited: string[] = [];
    const ops = operations();
    const settle = ops.settleUnconfirmedOrders('s', 5, {
      creditOrderTradeVolumes: async (id, order) => {
        credited.push(order.order_id);
        await ops.settleOrder(id, order);
      },
      report: (e) => captured.push(e),
    });
    await vi.advanceTimersByTimeAsync(670_000);
    await settle;
    expect(credited).toEqual(['1000']);
    expect(record().progress).toMatchObject({ filledBaseAmount: 0.5, makerBaseAmount: 0.5 });
    expect(record().unconfirmedOrders).toBeUndefined();
  });
});

describe('amounts', () => {
  it.each([
    [4.35, 2, 435],
    [0.07, 2, 7],
    [1.005, 2, 100],
  ])('%f at %i decimals is %i units', (x, d, units) => expect(toUnits(x, d)).toBe(units));

  it.each([
    ['the minimum base without a price', undefined, 0.01],
    ['the quote minimum with margin at a price', 100, 0.105],
    ['the step when the minimums are lower', 100_000, 0.01],
  ])('minimum order size: %s', (_name, price, expected) => expect(minimumOrderSize(market, price)).toBeCloseTo(expected, 10));
});
