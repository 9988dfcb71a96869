// The worker's services over its private global store: market data (markets and live prices), the
// order operations through the pipeline, and the routing of the account's order updates to engines.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import { core } from '../../core/init/init_common_package';
import {
  findOrderByClientOrderIndex,
  nextClientOrderIndex,
  sendCancelOrder,
  sendCreateOrder,
  sendModifyOrder,
} from '../../core/signing/pipeline';
import type { AppStore } from '../../core/state/store';
import type { MarketStats, StoredOrder } from '../../core/state/types';
import type { StrategyStore } from '../store';
import type { StrategyEngine } from './engine';
import type { HostMarketData, WorkerHostDeps } from './host';
import { createOrderOperations, type Clock, type StrategyMarket } from './order_client';

export const FEED_PONG_LIMIT_MS = 12_000;

export interface PriceFeed {
  /** A stream connection exists and the last ping is not more than 12 s ahead of the last pong. */
  isLive(): boolean;
  /** Called when the feed may have become live again. */
  subscribe(listener: () => void): () => void;
}

const positive = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) && n > 0 ? n : null;
};

/** Markets and prices for engines, answered only while the price feed is live. */
export function createStrategyMarketData(app: AppStore, feed: PriceFeed, loadMarketMetas: () => Promise<void>): HostMarketData {
  const meta = (id: number) => {
    const s = app.getState();
    return s.perpsOrderBookMetas[id] ?? s.spotOrderBookMetas[id] ?? null;
  };
  const stats = (id: number): MarketStats | null => {
    const s = app.getState();
    return s.perpsMarketsStats[id] ?? s.spotMarketsStats[id] ?? null;
  };
  const isPerp = (id: number) => id in app.getState().perpsOrderBookMetas;
  const price = (id: number, field: keyof MarketStats) => (feed.isLive() ? positive(stats(id)?.[field]) : null);
  const data: HostMarketData = {
    initializeMarketMetas: loadMarketMetas,
    hasMarket: (id) => meta(id) !== null,
    getMarket: (id): StrategyMarket | null => {
      const m = meta(id);
      return m ? { market_id: m.market_id, size_decimals: m.size_decimals, price_decimals: m.price_decimals, min_base_amount: m.min_base_amount, min_quote_amount: m.min_quote_amount } : null;
    },
    getIndexPrice: (id) => price(id, 'index_price'),
    getMarkPrice: (id) => (isPerp(id) ? price(id, 'mark_price') : null),
    getMidPrice: (id) => price(id, 'mid_price'),
    getBestBidPrice: (id) => price(id, 'best_bid_price'),
    getBestAskPrice: (id) => price(id, 'best_ask_price'),
    waitForPrice(id, signal) {
      const known = () => data.getMarkPrice(id) !== null || data.getMidPrice(id) !== null;
      if (known()) return Promise.resolve();
      return new Promise<void>((resolve, reject) => {
        const done = () => {
          stopApp();
          stopFeed();
          signal.removeEventListener('abort', aborted);
        };
        const check = () => {
          if (!known()) return;
          done();
          resolve();
        };
        const aborted = () => {
          done();
          reject(new Error('aborted'));
        };
        const stopApp = app.subscribe(check);
        const stopFeed = feed.subscribe(check);
        signal.addEventListener('abort', aborted, { once: true });
      });
    },
  };
  return data;
}

function accountOrders(app: AppStore, accountIndex: number, marketId: number): StoredOrder[] {
  const entry = app.getState().accounts[accountIndex];
  return [...(entry?.activeOrders?.[marketId] ?? []), ...(entry?.inactiveOrders?.[marketId] ?? [])];
}

/** A store copy as the exchange's record (amounts as text). */
export function toOrder(o: StoredOrder): Order {
  const text = (v: unknown) => (typeof v === 'number' ? new Decimal(v).toString() : String(v ?? '0'));
  return {
    ...o,
    filled_base_amount: text(o.filled_base_amount),
    filled_quote_amount: text(o.filled_quote_amount),
    initial_base_amount: text(o.initial_base_amount),
    remaining_base_amount: text(o.remaining_base_amount),
    price: text(o.price),
    trigger_price: text(o.trigger_price),
  } as unknown as Order;
}

export interface OrderServiceDeps {
  app: AppStore;
  store: StrategyStore;
  clock: Clock;
  marketData: HostMarketData;
  capture(error: unknown, tags: Record<string, string>): void;
}

/** The host's order operations over the pipeline and the worker's REST client and store. */
export function orderOperationsFactory(deps: OrderServiceDeps): WorkerHostDeps['createOrderOperations'] {
  const { app } = deps;
  return (hooks) =>
    createOrderOperations({
      store: deps.store,
      clock: deps.clock,
      nextClientOrderIndex: (kind) => nextClientOrderIndex(kind),
      sendCreateOrder: (request) => sendCreateOrder(request as unknown as Parameters<typeof sendCreateOrder>[0]),
      sendModifyOrder: (request) => sendModifyOrder(request as unknown as Parameters<typeof sendModifyOrder>[0]),
      sendCancelOrder: (request) => sendCancelOrder(request as unknown as Parameters<typeof sendCancelOrder>[0]),
      findOrderByClientOrderIndex,
      findInStore: (accountIndex, marketId, clientOrderIndex) => {
        const found = accountOrders(app, accountIndex, marketId).find((o) => o.client_order_index === clientOrderIndex);
        return found ? toOrder(found) : null;
      },
      subscribeOrders: (listener) => app.subscribe((s, p) => {
        if (s.accounts !== p.accounts) listener();
      }),
      fetchTrades: async (query) => {
        const api = core.apiClients.orderApi;
        if (!api) throw new Error('orderApi is not initialised');
        const answer = await api.trades(query as unknown as Parameters<typeof api.trades>[0]);
        return (answer.trades ?? []) as unknown as { size: string; is_maker_ask: boolean }[];
      },
      market: (id) => deps.marketData.getMarket(id),
      indexPrice: (id) => deps.marketData.getIndexPrice(id),
      markPrice: (id) => deps.marketData.getMarkPrice(id),
      capture: deps.capture,
      ...hooks,
    });
}

const IGNORED = new Set(['transaction_time', 'block_height', 'updated_at', 'timestamp']);

/** Whether two copies of an order differ in anything but their timestamps. */
export function orderChanged(a: Order, b: Order): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) {
    if (IGNORED.has(k)) continue;
    const x = (a as unknown as Record<string, unknown>)[k];
    const y = (b as unknown as Record<string, unknown>)[k];
    if (String(x) !== String(y)) return true;
  }
  return false;
}

/** Hands every changed copy of an engine's working order in the store to that engine. */
export function routeOrderUpdates(app: AppStore, engines: () => ReadonlyMap<string, StrategyEngine>, accountIndex: () => number | null): () => void {
  return app.subscribe((s, p) => {
    if (s.accounts === p.accounts) return;
    const account = accountIndex();
    if (account === null) return;
    for (const engine of engines().values()) {
      for (const [orderId, working] of Object.entries(engine.getWorkingOrders())) {
        const copy = accountOrders(app, account, working.market_index).find((o) => o.order_id === orderId);
        if (!copy) continue;
        const order = toOrder(copy);
        if (orderChanged(order, working)) engine.onFillUpdate({ restingOrder: order });
      }
    }
  });
}

export interface OrdersSnapshotSource {
  /** the stream's state: `ws` is the present connection (a new one means fresh account snapshots) */
  getState(): { ws: unknown };
  subscribe(listener: (state: { ws: unknown }, previous: { ws: unknown }) => void): () => void;
}

export interface ReconcileDeps {
  app: AppStore;
  stream: OrdersSnapshotSource;
  engines: () => ReadonlyMap<string, StrategyEngine>;
  accountIndex: () => number | null;
  findOrderByClientOrderIndex(query: { accountIndex: number; clientOrderIndex: number }): Promise<Order | null>;
  capture(error: unknown, tags: Record<string, string>): void;
}

export const RECONCILE_FEATURE = 'strategy-worker-order-reconciliation';

/**
 * After each new connection, the account's orders snapshot replaces the orders in the store. A
 * working order of an engine that is missing from it (it ended while the stream was away, beyond
 * the snapshot's reach) is looked up by its client order index and handed to the engine, so its
 * fills are counted and the engine moves on.
 */
export function reconcileOnOrdersSnapshot(deps: ReconcileDeps): () => void {
  const { app } = deps;
  /** the account's order maps when the connection was made; their replacement is the snapshot */
  let awaiting: { accountIndex: number; active: unknown; inactive: unknown } | null = null;
  const ordersOf = (accountIndex: number) => {
    const entry = app.getState().accounts[accountIndex];
    return { active: entry?.activeOrders, inactive: entry?.inactiveOrders };
  };
  const stopStream = deps.stream.subscribe((s, p) => {
    if (s.ws === p.ws || !s.ws) return;
    const accountIndex = deps.accountIndex();
    awaiting = accountIndex === null ? null : { accountIndex, ...ordersOf(accountIndex) };
  });
  const reconcile = async (accountIndex: number) => {
    for (const [id, engine] of deps.engines()) {
      for (const [orderId, working] of Object.entries(engine.getWorkingOrders())) {
        if (accountOrders(app, accountIndex, working.market_index).some((o) => o.order_id === orderId)) continue;
        try {
          const found = await deps.findOrderByClientOrderIndex({ accountIndex, clientOrderIndex: Number(working.client_order_index) });
          if (!found) throw new Error(`Order ${orderId} not found`);
          // the engine may have settled it meanwhile
          const still = engine.getWorkingOrders()[orderId];
          if (still && orderChanged(found, still)) engine.onFillUpdate({ restingOrder: found });
        } catch (error) {
          deps.capture(new Error(`Strategy ${id} could not reconcile its working order ${orderId}`, { cause: error }), { feature: RECONCILE_FEATURE, strategy: id });
        }
      }
    }
  };
  const stopApp = app.subscribe(() => {
    if (!awaiting) return;
    const now = ordersOf(awaiting.accountIndex);
    if (now.active === awaiting.active && now.inactive === awaiting.inactive) return;
    const accountIndex = awaiting.accountIndex;
    awaiting = null;
    void reconcile(accountIndex);
  });
  return () => {
    stopStream();
    stopApp();
  };
}
