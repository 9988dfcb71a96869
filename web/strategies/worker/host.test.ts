import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Order } from '../../core/rest';
import { resumeStateOf, type PageToWorker, type WorkerToPage } from '../protocol';
import { newStrategyRecord, type StrategyConfig, type StrategyRecord } from '../records';
import type { StrategyStoreStorage } from '../storage';
import { createStrategyStore, type StrategyStore } from '../store';
import '../kinds/advanced_twap';
import { twapConfig } from '../kinds/testing/configs';
import '../testing/fixed_slices';
import { NO_POSITION_LEFT } from './engine';
import { RESUME_FAILED, StrategyWorkerHost, type HostMarketData } from './host';
import { createOrderOperations, type OrderClientDeps } from './order_client';

const T0 = 1_700_000_000_000;
const clock = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
};
const market = { market_id: 0, size_decimals: 2, price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '1' };

interface ExchangeScript {
  /** status and filled part of each new order */
  fill: (req: Record<string, unknown>) => { status: string; filled: number };
  reject?: (req: Record<string, unknown>) => Error | null;
}

let store: StrategyStore;
let posted: WorkerToPage[];
let orders: Map<number, Order>;
let script: ExchangeScript;
let nextIndex: number;
let hosts: StrategyWorkerHost[];

function marketData(over: Partial<HostMarketData> = {}): HostMarketData {
  return {
    initializeMarketMetas: async () => undefined,
    hasMarket: (id) => id === 0,
    waitForPrice: async () => undefined,
    getMarket: (id) => (id === 0 ? market : null),
    getIndexPrice: () => 100,
    getMarkPrice: () => 100,
    getMidPrice: () => 100,
    getBestBidPrice: () => 99.9,
    getBestAskPrice: () => 100.1,
    ...over,
  };
}

/** The exchange takes an order: its status and filled part as the script says. */
function placeOrder(req: Record<string, unknown>): void {
  const rejection = script.reject?.(req);
  if (rejection) throw rejection;
  const { status, filled } = script.fill(req);
  const size = Number(req.baseAmount) / 100;
  const filledBase = Math.min(size, filled);
  orders.set(req.clientOrderIndex as number, {
    order_id: String(5000 + orders.size),
    client_order_index: req.clientOrderIndex,
    market_index: 0,
    owner_account_index: req.accountIndex,
    is_ask: Boolean(req.isAsk),
    status,
    filled_base_amount: filledBase.toFixed(2),
    filled_quote_amount: (filledBase * 100).toFixed(2),
    price: '100',
    initial_base_amount: size.toFixed(2),
    trigger_price: '0',
  } as unknown as Order);
}

function host(over: { marketData?: Partial<HostMarketData>; tier?: string; store?: StrategyStore; orders?: Partial<OrderClientDeps> } = {}) {
  const store_ = over.store ?? store;
  const h = new StrategyWorkerHost({
    post: (m) => posted.push(m),
    store: store_,
    clock,
    installSigner: async () => ({ publicKey: 'pk' }),
    setAccount: () => undefined,
    loadSystemConfig: async () => null,
    fetchUserTier: async () => over.tier ?? 'premium_1',
    marketData: marketData(over.marketData),
    connectStream: () => undefined,
    createOrderOperations: (hooks) =>
      createOrderOperations({
        store: store_,
        clock,
        nextClientOrderIndex: async () => nextIndex++,
        sendCreateOrder: async (req) => placeOrder(req),
        sendModifyOrder: async () => undefined,
        sendCancelOrder: async () => undefined,
        findOrderByClientOrderIndex: async ({ clientOrderIndex }) => orders.get(clientOrderIndex) ?? null,
        findInStore: () => null,
        subscribeOrders: () => () => undefined,
        fetchTrades: async () => [],
        market: (id) => (id === 0 ? market : null),
        indexPrice: () => 100,
        markPrice: () => 100,
        capture: () => undefined,
        ...over.orders,
        ...hooks,
      }),
    findInStore: () => null,
    capture: () => undefined,
  });
  hosts.push(h);
  return h;
}

const config = (over: Partial<StrategyConfig> = {}): StrategyConfig => ({
  accountIndex: 5,
  marketId: 0,
  isAsk: 0,
  totalSize: 0.3,
  reduceOnly: false,
  sliceCount: 3,
  sliceSize: 0.1,
  intervalMs: 10_000,
  ...over,
});

const authenticate: PageToWorker = { kind: 'authenticate', signer: { seed: 'ab', accountIndex: 5, apiKeyIndex: 4, chainId: 300 }, isPoolAccount: false };

function startNew(id: string, c = config()): PageToWorker {
  return { kind: 'start', id, strategyKind: 'fixed-slices', config: c, createdAt: T0, record: newStrategyRecord(id, 'fixed-slices', c, T0) };
}

const statuses = () => posted.flatMap((m) => (m.kind === 'event' && m.event.type === 'status' ? [[m.id, m.event.status, m.event.reason]] : []));

beforeEach(() => {
  vi.useFakeTimers({ now: T0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  store = createStrategyStore({ storage: null, capture: () => '', sizeDecimals: () => 2 });
  posted = [];
  orders = new Map();
  nextIndex = 100;
  script = { fill: () => ({ status: 'filled', filled: 1 }) };
  hosts = [];
});

afterEach(() => {
  for (const h of hosts) h.dispose();
  vi.useRealTimers();
});

describe('worker host', () => {
  it('initialises, runs a strategy to completion, and goes idle', async () => {
    const h = host();
    h.handle(authenticate);
    await vi.advanceTimersByTimeAsync(0);
    expect(posted[0]).toEqual({ kind: 'initialised' });
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(200_000);
    const record = store.getState().strategies.s1;
    expect(record.progress).toMatchObject({ status: 'completed', filledBaseAmount: 0.3, consumedSlices: 3, makerBaseAmount: 0 });
    expect(record.unconfirmedOrders).toBeUndefined();
    expect(statuses()).toEqual([
      ['s1', 'running', undefined],
      ['s1', 'completed', undefined],
    ]);
    expect(posted.at(-1)).toEqual({ kind: 'idle' });
    h.handle({ kind: 'ping' });
    expect(posted.at(-1)).toEqual({ kind: 'pong' });
  });

  it('an IOC slice filled in part: the rest goes once more at the end', async () => {
    let n = 0;
    script = { fill: () => ({ status: 'canceled', filled: ++n === 2 ? 0.04 : 1 }) };
    const h = host();
    h.handle(authenticate);
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(200_000);
    expect(store.getState().strategies.s1.progress).toMatchObject({ status: 'completed', filledBaseAmount: 0.3 });
    expect(orders.size).toBe(4);
  });

  it.each([
    ['the other account', { accountIndex: 6 }, 'The strategy worker signs for account 5, not 6'],
    ['an unknown market', { marketId: 9 }, 'Unknown market 9'],
  ])('refuses %s', async (_name, over, reason) => {
    const h = host();
    h.handle(authenticate);
    h.handle(startNew('s1', config(over)));
    await vi.advanceTimersByTimeAsync(40_000);
    expect(statuses()).toEqual([['s1', 'aborted', reason]]);
    expect(orders.size).toBe(0);
  });

  it('aborts on a fatal rejection with its text, and on the reduce-only cancel', async () => {
    script = { fill: () => ({ status: 'filled', filled: 1 }), reject: () => Object.assign(new Error('Not enough margin'), { name: 'TxError', code: 21739 }) };
    const h = host();
    h.handle(authenticate);
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(statuses().at(-1)).toEqual(['s1', 'aborted', 'Not enough margin']);

    script = { fill: () => ({ status: 'canceled-reduce-only', filled: 0 }) };
    h.handle(startNew('s2', config({ reduceOnly: true })));
    await vi.advanceTimersByTimeAsync(11_000);
    expect(statuses().at(-1)).toEqual(['s2', 'aborted', NO_POSITION_LEFT]);
  });

  it('a resume already at total minus failed completes without an engine', async () => {
    const h = host();
    h.handle(authenticate);
    const c = config();
    await store.rehydrate();
    await store.upsert(newStrategyRecord('r', 'fixed-slices', c, T0));
    h.handle({ kind: 'start', id: 'r', strategyKind: 'fixed-slices', config: c, createdAt: T0, resume: { filledBaseAmount: 0.2, filledQuoteAmount: 20, makerBaseAmount: 0, workingOrders: {}, failedBaseAmount: 0.1 } });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(statuses()).toEqual([['r', 'completed', undefined]]);
    expect(orders.size).toBe(0);
  });

  it('a resumed strategy whose working order is gone stops with "Failed to resume order"', async () => {
    const h = host();
    h.handle(authenticate);
    const c = config();
    const lost = { order_id: '77', client_order_index: 42, market_index: 0, status: 'open', filled_base_amount: '0', filled_quote_amount: '0' } as unknown as Order;
    await store.rehydrate();
    await store.upsert({ ...newStrategyRecord('r', 'fixed-slices', c, T0), workingOrders: { '77': lost } });
    h.handle({ kind: 'start', id: 'r', strategyKind: 'fixed-slices', config: c, createdAt: T0, resume: { filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, workingOrders: { '77': lost } } });
    await vi.advanceTimersByTimeAsync(300_000);
    expect(statuses()).toContainEqual(['r', 'aborted', RESUME_FAILED]);
  });

  it('a resume adopts its order in doubt and does not send that slice again', async () => {
    const h = host();
    h.handle(authenticate);
    const c = config();
    await store.rehydrate();
    await store.upsert(newStrategyRecord('r', 'fixed-slices', c, T0));
    // the first slice was saved and sent, then the worker died before its answer
    await store.addUnconfirmedOrder('r', 42, { marketId: 0, orderType: 1, sentAt: T0 }, { consumedSlices: 1 });
    orders.set(42, { order_id: '900', client_order_index: 42, market_index: 0, owner_account_index: 5, status: 'filled', filled_base_amount: '0.10', filled_quote_amount: '10', is_ask: false } as unknown as Order);
    const record = store.getState().strategies.r;
    h.handle({ kind: 'start', id: 'r', strategyKind: 'fixed-slices', config: c, createdAt: T0, resume: { filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, workingOrders: {}, consumedSlices: record.progress.consumedSlices } });
    await vi.advanceTimersByTimeAsync(200_000);
    expect(store.getState().strategies.r.progress).toMatchObject({ status: 'completed', filledBaseAmount: 0.3, consumedSlices: 3 });
    // the adopted slice plus two more
    expect(orders.size).toBe(3);
  });

  it('a stop while the start waits for a price aborts it with the stop\'s reason', async () => {
    const h = host({ marketData: { waitForPrice: () => new Promise(() => undefined) } });
    h.handle(authenticate);
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(1_000);
    h.handle({ kind: 'stop', id: 's1', reason: 'Stopped by user' });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(statuses()).toEqual([['s1', 'aborted', 'Stopped by user']]);
    expect(posted.at(-1)).toEqual({ kind: 'idle' });
  });

  it('no price within 30 s aborts the start', async () => {
    const h = host({ marketData: { waitForPrice: () => new Promise(() => undefined) } });
    h.handle(authenticate);
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(statuses()).toEqual([['s1', 'aborted', 'Timed out waiting for market 0 price']]);
  });

  it('a missing signer fails initialisation; a resume then waits for another tab', async () => {
    const h = host();
    h.handle({ kind: 'authenticate', signer: null, isPoolAccount: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(posted).toEqual([{ kind: 'initFailed', error: 'missing signer' }]);
    h.handle(startNew('s1'));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(statuses()).toEqual([['s1', 'aborted', 'missing signer']]);
  });

  it('a stop for a running record without engine marks it aborted', async () => {
    const h = host();
    h.handle(authenticate);
    await store.rehydrate();
    await store.upsert(newStrategyRecord('old', 'fixed-slices', config(), T0));
    h.handle({ kind: 'stop', id: 'old' });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(store.getState().strategies.old.progress).toMatchObject({ status: 'aborted', reason: 'Stopped by user' });
    h.handle({ kind: 'remove', id: 'old' });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().strategies.old).toBeUndefined();
  });
});

/**
 * A database as IndexedDB keeps it: writes one after another, each built a moment after it was
 * asked for; once killed (the worker gone) nothing more is written and what was written stays.
 */
function database(initial: unknown = null) {
  let value = initial;
  let killed = false;
  let queue: Promise<unknown> = Promise.resolve();
  const storage: StrategyStoreStorage = {
    available: true,
    read: async () => structuredClone(value),
    write: (_key, build) => {
      const next = queue.then(async () => {
        await new Promise((r) => setTimeout(r, 1));
        if (killed) return new Promise<boolean>(() => undefined);
        const built = build(structuredClone(value));
        if (built !== null) value = structuredClone(built);
        return true;
      });
      queue = next.catch(() => undefined);
      return next;
    },
    remove: async () => undefined,
    close: () => undefined,
  };
  return {
    storage,
    value: () => value,
    kill: () => {
      killed = true;
    },
  };
}

describe('a worker stopped between two orders of a slice', () => {
  it('a resting order filled on the stream while the next order is answered: the record keeps both fills, and the resume buys no more than the total', async () => {
    // three slices of 1: 0.03 rests as a limit order (the tolerance), 0.97 goes immediate-or-cancel
    const c = twapConfig({ accountIndex: 5, totalSize: 3, sliceCount: 3, baseIntervalMs: 10_000, sizeJitter: 0, intervalJitter: 0 }) as unknown as StrategyConfig;
    let limits = 0;
    script = { fill: (req) => (req.orderType === 1 || ++limits > 1 ? { status: 'filled', filled: 99 } : { status: 'open', filled: 0 }) };
    let alive = true;
    const exchangeCopy = (_a: number, _m: number, index: number) => orders.get(index) ?? null;
    const first = database();
    const store1 = createStrategyStore({ storage: first.storage, capture: () => '', sizeDecimals: () => 2 });
    let restingFilled = false;
    const h1 = host({
      store: store1,
      orders: {
        sendCreateOrder: async (req) => (alive ? placeOrder(req) : new Promise<void>(() => undefined)),
        // the stream shows each order at once
        findInStore: exchangeCopy,
        // the settlement of the immediate-or-cancel order reads its trades: meanwhile the resting
        // order fills, and the stream hands its copy to the engine
        fetchTrades: async () => {
          if (!restingFilled) {
            restingFilled = true;
            const [resting] = [...orders.values()].filter((o) => o.status === 'open');
            const filled = { ...resting, status: 'filled', filled_base_amount: resting.initial_base_amount, filled_quote_amount: '3.00' } as Order;
            orders.set(Number(resting.client_order_index), filled);
            h1.liveEngines().get('t')!.onFillUpdate({ restingOrder: filled });
          }
          return [];
        },
      },
    });
    h1.handle(authenticate);
    h1.handle({ kind: 'start', id: 't', strategyKind: 'advanced-twap', config: c, createdAt: T0, record: newStrategyRecord('t', 'advanced-twap', c, T0) });
    for (let i = 0; i < 100 && !restingFilled; i++) await vi.advanceTimersByTimeAsync(100);
    expect(restingFilled).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    // the worker is killed: its record is what it wrote so far
    alive = false;
    first.kill();
    const filledBefore = [...orders.values()].reduce((s, o) => s + Number(o.filled_base_amount), 0);
    expect(filledBefore).toBeCloseTo(1, 6);

    const stored = structuredClone(first.value()) as { state: { strategies: Record<string, StrategyRecord> } };
    const record = stored.state.strategies.t;
    const store2 = createStrategyStore({ storage: database(stored).storage, capture: () => '', sizeDecimals: () => 2 });
    const h2 = host({ store: store2, orders: { findInStore: exchangeCopy } });
    h2.handle(authenticate);
    h2.handle({ kind: 'start', id: 't', strategyKind: 'advanced-twap', config: c, createdAt: record.createdAt, resume: resumeStateOf(record) });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(store2.getState().strategies.t.progress).toMatchObject({ status: 'completed', filledBaseAmount: 3, failedBaseAmount: 0 });
    const filled = [...orders.values()].reduce((s, o) => s + Number(o.filled_base_amount), 0);
    expect(filled).toBeCloseTo(3, 6);
  });
});
