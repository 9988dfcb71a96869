// The strategy's order operations: every order is recorded as unconfirmed (and awaited) before it is
// sent, checked against the index price, sent through the pipeline and then confirmed by its client
// order index for up to 660 s; cancels are re-sent until the order is gone; finished orders are
// settled with the exchange's maker/taker split.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import { addSize } from '../records';
import type { CancelInput, MakerTakerSplit, Settlement } from '../order_ops';
import { isLiveOrder } from '../order_ops';
import type { StrategyStore } from '../store';
import { OrderNotFoundError, OrderPriceGuardError, UnconfirmedOrderError, UnpersistedOrderError, hasExchangeCode, isFatalError as isFatal } from './errors';

export const CONFIRMATION_WINDOW_MS = 660_000;
export const LOOKUP_INTERVAL_MS = 10_000;
export const CANCEL_RESEND_MS = [5_000, 10_000, 20_000, 30_000, 60_000, 60_000, 60_000] as const;
export const CANCEL_WAIT_MS = CANCEL_RESEND_MS.reduce((a, b) => a + b, 0) + 10_000;
export const MODIFY_WINDOW_MS = 10_000;
export const PRICE_GUARD_BAND = 0.1;
export const SPLIT_ATTEMPTS = 3;
export const SPLIT_DELAY_MS = 2_000;

export const ORDER_TYPE_LIMIT = 0;
export const ORDER_TYPE_MARKET = 1;

export interface Clock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface StrategyMarket {
  market_id: number;
  size_decimals: number;
  price_decimals: number;
  min_base_amount: number | string;
  min_quote_amount: number | string;
}

export interface OrderInput {
  accountIndex: number;
  orderBookIndex: number;
  /** units */
  baseAmount: number;
  /** units */
  price: number;
  isAsk: number;
  orderType: number;
  timeInForce: number;
  reduceOnly: number;
  triggerPrice: number;
  orderExpiry: number;
  strategyOrderKind: number;
}

export interface ModifyInput {
  accountIndex: number;
  marketId: number;
  orderId: string;
  clientOrderIndex: number;
  baseAmount: number;
  price: number;
  triggerPrice: number;
  isAsk: number;
}

export interface IntegratorFeeArgs {
  accountIndex: number;
  takerFee: number;
  makerFee: number;
}

export interface TradeRecord {
  size: string | number;
  is_maker_ask: boolean;
}

export interface OrderClientDeps {
  store: StrategyStore;
  clock: Clock;
  nextClientOrderIndex(kind: number): Promise<number>;
  sendCreateOrder(request: Record<string, unknown>): Promise<unknown>;
  sendModifyOrder(request: Record<string, unknown>): Promise<unknown>;
  sendCancelOrder(request: Record<string, unknown>): Promise<unknown>;
  findOrderByClientOrderIndex(args: { accountIndex: number; clientOrderIndex: number }): Promise<Order | null>;
  /** The account's order of this client order index among the store's active and inactive orders. */
  findInStore(accountIndex: number, marketId: number, clientOrderIndex: number): Order | null;
  /** Called on every change of the account's orders in the store. */
  subscribeOrders(listener: () => void): () => void;
  fetchTrades(query: Record<string, unknown>): Promise<TradeRecord[]>;
  market(marketId: number): StrategyMarket | null;
  indexPrice(marketId: number): number | null;
  markPrice(marketId: number): number | null;
  /** The integrator fees of the account's tier; undefined while the tier is unknown. */
  integratorFees(accountIndex: number): IntegratorFeeArgs | null | undefined;
  /** Whether the strategy's engine still runs. */
  isRunning(id: string): boolean;
  capture(error: unknown, tags: Record<string, string>): void;
  /** Order operations in flight, for the host's idleness. */
  onOperation?(delta: 1 | -1): void;
}

const num = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? 0));

/** The smallest size of an order at a price: max(10^-d, min base, min quote x 1.05 / price). */
export function minimumOrderSize(market: StrategyMarket, price?: number | null): number {
  const step = new Decimal(10).pow(-market.size_decimals);
  let min = Decimal.max(step, num(market.min_base_amount));
  if (price && price > 0) min = Decimal.max(min, new Decimal(num(market.min_quote_amount)).times(1.05).div(price));
  return min.toNumber();
}

/** Integer units of a decimal amount: floor((x + 0.1 x 10^-d) x 10^d). */
export function toUnits(x: number, decimals: number): number {
  return new Decimal(x).plus(new Decimal(0.1).times(new Decimal(10).pow(-decimals))).times(new Decimal(10).pow(decimals)).floor().toNumber();
}

/** The integrator fees of an order: a standard account with configured fees pays them; others none. */
export function integratorFeesFor(
  family: 'standard' | 'plus' | 'premium',
  config: { fee_collector_account_index?: number; max_integrator_perps_taker_fee?: number; max_integrator_perps_maker_fee?: number } | null,
): IntegratorFeeArgs | null {
  if (family !== 'standard' || !config) return null;
  const taker = num(config.max_integrator_perps_taker_fee);
  const maker = num(config.max_integrator_perps_maker_fee);
  if (!config.fee_collector_account_index || (taker <= 0 && maker <= 0)) return null;
  return { accountIndex: config.fee_collector_account_index, takerFee: Math.min(100, taker), makerFee: Math.min(100, maker) };
}

export function createOrderOperations(deps: OrderClientDeps) {
  const { store, clock } = deps;

  const sleep = (ms: number) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms));

  /** Waits up to ms, woken early by a change of the account's orders. */
  function waitForChange(ms: number): Promise<void> {
    return new Promise<void>((resolve) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        unsubscribe();
        clock.clearTimeout(timer);
        resolve();
      };
      const unsubscribe = deps.subscribeOrders(finish);
      const timer = clock.setTimeout(finish, ms);
    });
  }

  function priceGuard(marketId: number, priceUnits: number, isAsk: number): void {
    const market = deps.market(marketId);
    const index = deps.indexPrice(marketId);
    const reference = index ?? deps.markPrice(marketId);
    if (reference === null || reference === undefined || !market) throw new OrderPriceGuardError('No index price to check the order price against');
    const which = index !== null && index !== undefined ? 'index' : 'mark';
    const p = new Decimal(priceUnits).div(new Decimal(10).pow(market.price_decimals));
    const low = new Decimal(reference).times(1 - PRICE_GUARD_BAND);
    const high = new Decimal(reference).times(1 + PRICE_GUARD_BAND);
    if (isAsk && p.lt(low)) throw new OrderPriceGuardError(`Order price ${p.toString()} is more than 10% below the ${which} price ${reference}`);
    if (!isAsk && p.gt(high)) throw new OrderPriceGuardError(`Order price ${p.toString()} is more than 10% above the ${which} price ${reference}`);
  }

  /**
   * Follows the store and asks the exchange every 10 s (and at the end of the window) until an
   * accepted copy shows up; fails as the confirmation of a submit fails.
   */
  async function waitForOrder(args: {
    accountIndex: number;
    marketId: number;
    clientOrderIndex: number;
    windowMs: number;
    accept: (order: Order) => boolean;
  }): Promise<Order> {
    const fromStore = () => {
      const found = deps.findInStore(args.accountIndex, args.marketId, args.clientOrderIndex);
      return found && args.accept(found) ? found : null;
    };
    const start = clock.now();
    const end = start + args.windowMs;
    let seen = false;
    let lastError: unknown;
    for (let lookup = 1; ; lookup++) {
      const at = Math.min(start + lookup * LOOKUP_INTERVAL_MS, end);
      for (;;) {
        const found = fromStore();
        if (found) return found;
        const left = at - clock.now();
        if (left <= 0) break;
        await waitForChange(left);
      }
      try {
        const found = await deps.findOrderByClientOrderIndex({ accountIndex: args.accountIndex, clientOrderIndex: args.clientOrderIndex });
        lastError = null;
        if (found) {
          seen = true;
          if (args.accept(found)) return found;
        }
      } catch (error) {
        lastError = error;
      }
      if (at >= end) break;
    }
    if (lastError) throw lastError;
    const text = `Order ${args.clientOrderIndex} not confirmed within ${args.windowMs}ms`;
    if (seen) throw new Error(text);
    throw new OrderNotFoundError(text);
  }

  async function fetchMakerTakerSplit({ accountIndex, order, market }: { accountIndex: number; order: Order; market: { sizeDecimals: number } }): Promise<MakerTakerSplit> {
    const filled = num(order.filled_base_amount);
    let split: MakerTakerSplit = { makerBaseAmount: 0, takerBaseAmount: 0 };
    for (let attempt = 1; attempt <= SPLIT_ATTEMPTS; attempt++) {
      await sleep(attempt * SPLIT_DELAY_MS);
      const trades = await deps.fetchTrades({
        sort_by: 'timestamp',
        sort_dir: 'desc',
        // one aggregated record can miss a part filled as taker: read them all
        limit: 100,
        account_index: accountIndex,
        market_id: order.market_index,
        order_index: Number(order.order_id),
        order_index_str: String(order.order_id),
        aggregate: true,
      });
      let maker = 0;
      let taker = 0;
      for (const t of trades) {
        if (t.is_maker_ask === order.is_ask) maker = addSize(maker, num(t.size), market.sizeDecimals);
        else taker = addSize(taker, num(t.size), market.sizeDecimals);
      }
      split = { makerBaseAmount: maker, takerBaseAmount: taker };
      if (new Decimal(maker).plus(taker).gte(filled) || attempt === SPLIT_ATTEMPTS) return split;
      await sleep(SPLIT_DELAY_MS);
    }
    return split;
  }

  async function cancelOrderUntilDone(input: CancelInput): Promise<Order> {
    const send = () =>
      deps
        .sendCancelOrder({ accountIndex: input.accountIndex, marketId: input.marketId, orderId: input.orderId })
        .catch(() => undefined);
    let done = false;
    const resend = (async () => {
      await send();
      for (const delay of CANCEL_RESEND_MS) {
        await sleep(delay);
        if (done) return;
        await send();
      }
    })();
    try {
      return await waitForOrder({
        accountIndex: input.accountIndex,
        marketId: input.marketId,
        clientOrderIndex: input.clientOrderIndex,
        windowMs: CANCEL_WAIT_MS,
        accept: (o) => !isLiveOrder(o),
      });
    } finally {
      done = true;
      void resend;
    }
  }

  /** Removes a finished order from the record and adds its maker/taker split. */
  async function settleOrder(id: string, order: Order, credit?: { isMaker: boolean }): Promise<void> {
    // the fill not yet in the record goes in with the removal, in one write: a worker that stops
    // between two writes must not leave a record that forgot the order but not its fill
    const record = store.getState().strategies[id];
    const stored = record?.workingOrders[order.order_id];
    const known = stored !== undefined || String(order.client_order_index) in (record?.unconfirmedOrders ?? {});
    const writes: Promise<boolean>[] = [];
    if (credit && known) {
      const baseDelta = new Decimal(num(order.filled_base_amount)).minus(stored ? num(stored.filled_base_amount) : 0).toNumber();
      const quoteDelta = new Decimal(num(order.filled_quote_amount)).minus(stored ? num(stored.filled_quote_amount) : 0).toNumber();
      writes.push(store.credit(id, { baseDelta, quoteDelta, isMaker: credit.isMaker }));
    }
    writes.push(store.removeWorkingOrder(id, order.order_id), store.removeUnconfirmedOrder(id, order.client_order_index));
    await Promise.all(writes);
    if (!(num(order.filled_base_amount) > 0)) return;
    const market = deps.market(order.market_index);
    if (!record || !market) return;
    try {
      const split = await fetchMakerTakerSplit({ accountIndex: record.config.accountIndex, order, market: { sizeDecimals: market.size_decimals } });
      const current = store.getState().strategies[id] ?? record;
      await store.patchProgress(id, {
        makerBaseAmountV2: addSize(current.progress.makerBaseAmountV2 ?? 0, split.makerBaseAmount, market.size_decimals),
        takerBaseAmountV2: addSize(current.progress.takerBaseAmountV2 ?? 0, split.takerBaseAmount, market.size_decimals),
      });
    } catch (error) {
      deps.capture(error, { feature: 'strategy-worker-maker-taker-split', strategy: id });
    }
  }

  /**
   * After an operation: a running strategy's engine takes the answer; a finished order of an ended
   * strategy is credited and settled, a live one cancelled.
   */
  async function afterOperation(id: string, order: Order, isMaker: boolean): Promise<Order> {
    if (deps.isRunning(id)) {
      // The record changes with the engine's own events (the working order or its settlement, and
      // the progress holding its fill, in one write); until then the order stays unconfirmed, so a
      // worker that stops meanwhile finds it again on resume. Crediting the record here, ahead of
      // the engine, would be undone by any progress the engine writes before it has the answer (a
      // resting order's fill on the stream), and a resume would send that fill again.
      return order;
    }
    if (!isLiveOrder(order)) {
      await settleOrder(id, order, { isMaker });
      return order;
    }
    try {
      const done = await cancelOrderUntilDone({ accountIndex: order.owner_account_index, marketId: order.market_index, orderId: order.order_id, clientOrderIndex: order.client_order_index });
      await store.credit(id, { baseDelta: num(done.filled_base_amount), quoteDelta: num(done.filled_quote_amount), isMaker });
      await settleOrder(id, done);
      return done;
    } catch (error) {
      deps.capture(error, { feature: 'strategy-worker-cancel-after-end', strategy: id });
      await store.addWorkingOrder(id, order);
      return order;
    }
  }

  async function tracked<T>(work: () => Promise<T>): Promise<T> {
    deps.onOperation?.(1);
    try {
      return await work();
    } finally {
      deps.onOperation?.(-1);
    }
  }

  /** The order client of one strategy. */
  function strategyOrderClient(id: string) {
    return {
      submitOrder: (input: OrderInput, options: { progress?: Parameters<StrategyStore['addUnconfirmedOrder']>[3] } = {}) =>
        tracked(async () => {
          const clientOrderIndex = await deps.nextClientOrderIndex(input.strategyOrderKind);
          const written = await store.addUnconfirmedOrder(
            id,
            clientOrderIndex,
            { marketId: input.orderBookIndex, orderType: input.orderType, sentAt: clock.now() },
            options.progress,
          );
          if (!written) {
            await store.removeUnconfirmedOrder(id, clientOrderIndex);
            throw new UnpersistedOrderError();
          }
          let sent = false;
          try {
            priceGuard(input.orderBookIndex, input.price, input.isAsk);
            const fees = deps.integratorFees(input.accountIndex);
            if (fees === undefined) throw new Error('Account tier is not loaded');
            const { strategyOrderKind: _kind, ...fields } = input;
            try {
              await deps.sendCreateOrder({ ...fields, clientOrderIndex, ...(fees ? { integratorFees: fees } : {}) });
              sent = true;
            } catch (error) {
              // an answer with a code is a rejection; anything else may have reached the exchange
              if (hasExchangeCode(error)) throw error;
            }
            let order: Order;
            try {
              order = await waitForOrder({
                accountIndex: input.accountIndex,
                marketId: input.orderBookIndex,
                clientOrderIndex,
                windowMs: CONFIRMATION_WINDOW_MS,
                accept: (o) => input.orderType !== ORDER_TYPE_MARKET || !isLiveOrder(o),
              });
            } catch (error) {
              if (sent) throw new UnconfirmedOrderError(`Order ${clientOrderIndex} was placed but never confirmed`);
              if (error instanceof OrderNotFoundError) throw error;
              throw new UnconfirmedOrderError(`Order ${clientOrderIndex} could not be looked up`);
            }
            return { order: await afterOperation(id, order, input.orderType === ORDER_TYPE_LIMIT) };
          } catch (error) {
            if (!(error instanceof UnconfirmedOrderError)) await store.removeUnconfirmedOrder(id, clientOrderIndex);
            throw error;
          }
        }),

      modifyOrder: (input: ModifyInput) =>
        tracked(async () => {
          priceGuard(input.marketId, input.price, input.isAsk);
          try {
            await deps.sendModifyOrder({
              accountIndex: input.accountIndex,
              marketId: input.marketId,
              orderId: input.orderId,
              baseAmount: input.baseAmount,
              price: input.price,
              triggerPrice: input.triggerPrice,
            });
          } catch (error) {
            if (isFatal(error)) throw error;
          }
          const market = deps.market(input.marketId);
          const priceDecimals = market?.price_decimals ?? 0;
          const sizeDecimals = market?.size_decimals ?? 0;
          const order = await waitForOrder({
            accountIndex: input.accountIndex,
            marketId: input.marketId,
            clientOrderIndex: input.clientOrderIndex,
            windowMs: MODIFY_WINDOW_MS,
            accept: (o) =>
              !isLiveOrder(o) ||
              (toUnits(num(o.price), priceDecimals) === input.price &&
                toUnits(num(o.trigger_price), priceDecimals) === input.triggerPrice &&
                toUnits(num(o.initial_base_amount), sizeDecimals) === input.baseAmount),
          });
          return { order: await afterOperation(id, order, true) };
        }),

      cancelOrder: (input: CancelInput) =>
        tracked(async () => {
          const order = await cancelOrderUntilDone(input);
          return { order: await afterOperation(id, order, true) };
        }),
    };
  }

  /**
   * Looks up every unconfirmed order of the record until it is found or 660 s after it was sent have
   * passed (then its entry is dropped); hands each found order on, and the first lookup error.
   */
  async function findUnconfirmedOrders(
    id: string,
    accountIndex: number,
    found: (order: Order, isMaker: boolean) => Promise<unknown>,
    failed: (error: unknown) => void,
  ): Promise<void> {
    const record = store.getState().strategies[id];
    const entries = Object.entries(record?.unconfirmedOrders ?? {});
    await Promise.all(
      entries.map(async ([index, entry]) => {
        const clientOrderIndex = Number(index);
        for (;;) {
          let order: Order | null;
          try {
            order = await deps.findOrderByClientOrderIndex({ accountIndex, clientOrderIndex });
          } catch (error) {
            failed(error);
            return;
          }
          if (order) {
            await found(order, entry.orderType === ORDER_TYPE_LIMIT);
            return;
          }
          const left = entry.sentAt + CONFIRMATION_WINDOW_MS - clock.now();
          if (left <= 0) {
            await store.removeUnconfirmedOrder(id, clientOrderIndex);
            return;
          }
          await sleep(Math.min(LOOKUP_INTERVAL_MS, left));
        }
      }),
    );
  }

  async function settleUnconfirmedOrders(id: string, accountIndex: number, settlement: Settlement): Promise<void> {
    const collected: { order: Order; isMaker: boolean }[] = [];
    let firstError: unknown = null;
    await findUnconfirmedOrders(
      id,
      accountIndex,
      async (order, isMaker) => collected.push({ order, isMaker }),
      (error) => (firstError ??= error),
    );
    if (firstError) settlement.report(firstError, id);
    for (const { order, isMaker } of collected) {
      try {
        const done = isLiveOrder(order)
          ? await cancelOrderUntilDone({ accountIndex, marketId: order.market_index, orderId: order.order_id, clientOrderIndex: order.client_order_index })
          : order;
        await store.credit(id, { baseDelta: num(done.filled_base_amount), quoteDelta: num(done.filled_quote_amount), isMaker });
        await settlement.creditOrderTradeVolumes(id, done);
      } catch (error) {
        settlement.report(error, id, order.order_id);
      }
    }
  }

  const lookupOrder = (accountIndex: number, clientOrderIndex: number) => deps.findOrderByClientOrderIndex({ accountIndex, clientOrderIndex });

  return { strategyOrderClient, cancelOrderUntilDone, fetchMakerTakerSplit, settleUnconfirmedOrders, findUnconfirmedOrders, settleOrder, waitForOrder, priceGuard, lookupOrder };
}

export type OrderOperations = ReturnType<typeof createOrderOperations>;
export type StrategyOrderClient = ReturnType<OrderOperations['strategyOrderClient']>;
