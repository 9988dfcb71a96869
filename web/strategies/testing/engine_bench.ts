// A test bench for strategy engines: a manual clock, settable prices, and an order client over a
// small in-memory book that keeps what it is sent. Limit orders rest unless a rule says otherwise;
// immediate-or-cancel orders fill completely unless `marketFill` says how much.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import type { EngineDeps, EngineEvent, EngineInit, StrategyEngine } from '../worker/engine';
import type { ModifyInput, OrderInput, StrategyMarket, StrategyOrderClient } from '../worker/order_client';
import type { CancelInput } from '../order_ops';

export const BENCH_MARKET: StrategyMarket = { market_id: 0, size_decimals: 4, price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '1' };

export interface Prices {
  index: number | null;
  mark: number | null;
  mid: number | null;
  bestBid: number | null;
  bestAsk: number | null;
}

export type Call =
  | { op: 'submit'; input: OrderInput; size: number; price: number; at: number }
  | { op: 'modify'; input: ModifyInput; size: number; price: number; at: number }
  | { op: 'cancel'; input: CancelInput; at: number };

const dec = (units: number, d: number) => new Decimal(units).div(new Decimal(10).pow(d)).toNumber();

export interface OrderShape {
  order_id: string;
  initial: number;
  price: number;
  filled?: number;
  is_ask?: boolean;
  status?: string;
  order_type?: string;
}

export function makeOrder(shape: OrderShape): Order {
  const filled = shape.filled ?? 0;
  return {
    order_id: shape.order_id,
    client_order_index: Number(shape.order_id),
    market_index: 0,
    owner_account_index: 1,
    is_ask: shape.is_ask ?? false,
    status: shape.status ?? 'open',
    type: shape.order_type ?? 'limit',
    price: String(shape.price),
    trigger_price: '0',
    initial_base_amount: String(shape.initial),
    remaining_base_amount: new Decimal(shape.initial).minus(filled).toString(),
    filled_base_amount: String(filled),
    filled_quote_amount: new Decimal(filled).times(shape.price).toString(),
  } as unknown as Order;
}

export class EngineBench {
  now: number;
  prices: Prices = { index: 3000, mark: 3000, mid: 3000, bestBid: 2999.5, bestAsk: 3000.5 };
  readonly calls: Call[] = [];
  readonly events: EngineEvent[] = [];
  readonly orders = new Map<string, Order>();
  /** share of an immediate-or-cancel order that fills (1 by default) */
  marketFill = 1;
  /** a rule that may end a submitted or modified limit order at once (its status) */
  limitOutcome: (order: Order, op: 'submit' | 'modify') => string | null = () => null;
  /** a failure for the next operations of this kind */
  failNext: Partial<Record<'submit' | 'modify' | 'cancel', Error>> = {};
  private timers: { at: number; fn: () => void; id: number }[] = [];
  private nextTimer = 1;
  private nextOrder = 100;

  constructor(
    readonly market: StrategyMarket = BENCH_MARKET,
    now = 1_700_000_000_000,
  ) {
    this.now = now;
  }

  readonly clock = {
    now: () => this.now,
    setTimeout: (fn: () => void, ms: number) => {
      const id = this.nextTimer++;
      this.timers.push({ at: this.now + Math.max(0, ms), fn, id });
      return id;
    },
    clearTimeout: (id: unknown) => {
      this.timers = this.timers.filter((t) => t.id !== id);
    },
  };

  readonly orderClient: StrategyOrderClient = {
    submitOrder: async (input: OrderInput) => {
      const size = dec(input.baseAmount, this.market.size_decimals);
      const price = dec(input.price, this.market.price_decimals);
      this.calls.push({ op: 'submit', input, size, price, at: this.now });
      const failure = this.failNext.submit;
      if (failure) {
        delete this.failNext.submit;
        throw failure;
      }
      const id = String(this.nextOrder++);
      let order = makeOrder({ order_id: id, initial: size, price, is_ask: Boolean(input.isAsk), order_type: input.orderType === 1 ? 'market' : 'limit' });
      if (input.orderType === 1) {
        const filled = new Decimal(size).times(this.marketFill).toDecimalPlaces(this.market.size_decimals, Decimal.ROUND_DOWN).toNumber();
        order = makeOrder({ order_id: id, initial: size, price, filled, is_ask: Boolean(input.isAsk), status: this.marketFill >= 1 ? 'filled' : 'canceled', order_type: 'market' });
      } else {
        const status = this.limitOutcome(order, 'submit');
        if (status) order = { ...order, status } as Order;
      }
      this.orders.set(id, order);
      return { order };
    },
    modifyOrder: async (input: ModifyInput) => {
      const size = dec(input.baseAmount, this.market.size_decimals);
      const price = dec(input.price, this.market.price_decimals);
      this.calls.push({ op: 'modify', input, size, price, at: this.now });
      const failure = this.failNext.modify;
      if (failure) {
        delete this.failNext.modify;
        throw failure;
      }
      const old = this.orders.get(input.orderId)!;
      let order = makeOrder({ order_id: input.orderId, initial: size, price, filled: Number(old.filled_base_amount), is_ask: Boolean(old.is_ask) });
      const status = this.limitOutcome(order, 'modify');
      if (status) order = { ...order, status } as Order;
      this.orders.set(input.orderId, order);
      return { order };
    },
    cancelOrder: async (input: CancelInput) => {
      this.calls.push({ op: 'cancel', input, at: this.now });
      const failure = this.failNext.cancel;
      if (failure) {
        delete this.failNext.cancel;
        throw failure;
      }
      const order = { ...this.orders.get(input.orderId)!, status: 'canceled' } as Order;
      this.orders.set(input.orderId, order);
      return { order };
    },
  } as unknown as StrategyOrderClient;

  /** Puts an order in the book (for a resumed engine's working orders). */
  rest(order: Order): Order {
    this.orders.set(order.order_id, order);
    return order;
  }

  /** Fills part of a resting order; answers the new copy (for `onFillUpdate`). */
  fill(orderId: string, amount: number): Order {
    const old = this.orders.get(orderId)!;
    const filled = new Decimal(Number(old.filled_base_amount)).plus(amount);
    const remaining = new Decimal(Number(old.initial_base_amount)).minus(filled);
    const order = {
      ...old,
      filled_base_amount: filled.toString(),
      filled_quote_amount: filled.times(Number(old.price)).toString(),
      remaining_base_amount: remaining.toString(),
      status: remaining.lte(0) ? 'filled' : 'open',
    } as Order;
    this.orders.set(orderId, order);
    return order;
  }

  deps(createdAt = this.now): EngineDeps {
    const p = () => this.prices;
    return {
      createdAt,
      clock: this.clock,
      orderClient: this.orderClient,
      marketData: {
        getMarket: (id) => (id === this.market.market_id ? this.market : null),
        getIndexPrice: () => p().index,
        getMarkPrice: () => p().mark,
        getMidPrice: () => p().mid,
        getBestBidPrice: () => p().bestBid,
        getBestAskPrice: () => p().bestAsk,
      },
    };
  }

  /** Creates an engine with this bench's deps and records its events. */
  engine<E extends StrategyEngine>(make: (init: EngineInit, deps: EngineDeps) => E, init: EngineInit, createdAt = this.now): E {
    const engine = make(init, this.deps(createdAt));
    engine.on((e) => this.events.push(e));
    return engine;
  }

  /** Lets every pending promise settle. */
  async settle(): Promise<void> {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  }

  /** Moves the clock on, running the timers that fall due in order. */
  async advance(ms: number): Promise<void> {
    const end = this.now + ms;
    await this.settle();
    for (;;) {
      this.timers.sort((a, b) => a.at - b.at || a.id - b.id);
      const t = this.timers[0];
      if (!t || t.at > end) break;
      this.timers.shift();
      this.now = Math.max(this.now, t.at);
      t.fn();
      await this.settle();
    }
    this.now = end;
  }

  submits(): Extract<Call, { op: 'submit' }>[] {
    return this.calls.filter((c): c is Extract<Call, { op: 'submit' }> => c.op === 'submit');
  }

  status(): string | undefined {
    const s = [...this.events].reverse().find((e) => e.type === 'status');
    return s?.type === 'status' ? s.status : undefined;
  }

  tracked(message: string): Record<string, unknown>[] {
    return this.events.flatMap((e) => (e.type === 'track' && e.message === message ? [e.data] : []));
  }
}
