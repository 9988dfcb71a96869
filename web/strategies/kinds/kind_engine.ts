// What the three strategy kinds add to the engine base: reading the market's prices, sending their
// orders (credited as maker or taker, an order that rests after the strategy ended is cancelled),
// modifying and cancelling them, and running one step at a time.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import { isLiveOrder } from '../order_ops';
import type { StrategyProgress } from '../records';
import { StrategyEngineBase } from '../worker/engine';
import { ORDER_TYPE_LIMIT, ORDER_TYPE_MARKET, minimumOrderSize, toUnits } from '../worker/order_client';
import { TIF_IMMEDIATE_OR_CANCEL } from './limits';
import { minus } from './prices';

const num = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? 0));

export interface OrderRequest {
  /** base amount (decimal) */
  size: number;
  /** integer units */
  priceUnits: number;
  market: boolean;
  timeInForce: number;
  /** ms from now; 0 for immediate-or-cancel */
  expiresInMs: number;
  strategyOrderKind: number;
}

export abstract class KindEngine extends StrategyEngineBase {
  private steps: Promise<void> = Promise.resolve();

  protected get isAsk(): number {
    return Number(this.config.isAsk) ? 1 : 0;
  }

  protected get priceDecimals(): number {
    return this.market?.price_decimals ?? 0;
  }

  protected get marketId(): number {
    return this.config.marketId;
  }

  protected prices() {
    const m = this.deps.marketData;
    const id = this.marketId;
    return { index: m.getIndexPrice(id), mid: m.getMidPrice(id), bestBid: m.getBestBidPrice(id), bestAsk: m.getBestAskPrice(id) };
  }

  protected minSize(price?: number | null): number {
    return this.market ? minimumOrderSize(this.market, price) : 0;
  }

  /** Unfilled size of a working order. */
  protected unfilled(order: Order): number {
    const remaining = (order as { remaining_base_amount?: unknown }).remaining_base_amount;
    if (remaining !== undefined && remaining !== null && remaining !== '') return num(remaining);
    return minus(num(order.initial_base_amount), num(order.filled_base_amount));
  }

  protected restingOrders(): Order[] {
    return [...this.working.values()].map((w) => w.order);
  }

  /** total - filled (- failed) */
  protected remaining(): number {
    return minus(this.config.totalSize, this.progress.filledBaseAmount, this.progress.failedBaseAmount ?? 0);
  }

  /** Runs a step after the one before it has finished. */
  protected runStep(name: string, work: () => Promise<void>): Promise<void> {
    const next = this.steps.then(() => (this.isRunning() ? this.guarded(name, work) : undefined));
    this.steps = next.catch(() => undefined);
    return next;
  }

  /** Progress written together with each order before it is sent (what the order stands for). */
  protected progressWithOrder(): Partial<StrategyProgress> | undefined {
    return undefined;
  }

  /** Sends an order; answers the order's latest copy, or null when the submit failed. */
  protected async submit(request: OrderRequest): Promise<Order | null> {
    const market = this.market;
    // nothing new goes out once the strategy has ended
    if (!market || !(request.size > 0) || !this.isRunning()) return null;
    const orderType = request.market ? ORDER_TYPE_MARKET : ORDER_TYPE_LIMIT;
    const isMaker = !request.market;
    const result = await this.operation('submit', { orderType, size: request.size, price: request.priceUnits }, () =>
      this.deps.orderClient.submitOrder({
        accountIndex: this.config.accountIndex,
        orderBookIndex: this.marketId,
        baseAmount: toUnits(request.size, market.size_decimals),
        price: Math.max(1, request.priceUnits),
        isAsk: this.isAsk,
        orderType,
        timeInForce: request.timeInForce,
        reduceOnly: this.config.reduceOnly ? 1 : 0,
        triggerPrice: 0,
        orderExpiry: request.timeInForce === TIF_IMMEDIATE_OR_CANCEL ? 0 : this.deps.clock.now() + request.expiresInMs,
        strategyOrderKind: request.strategyOrderKind,
      }, { progress: this.progressWithOrder() }),
    );
    if (!result) return null;
    let order = result.order;
    this.applyOrderUpdate(order, isMaker, null);
    // the strategy ended while the order was on its way: it must not stay behind
    if (!this.isRunning() && isLiveOrder(order)) order = (await this.cancel(order)) ?? order;
    return order;
  }

  /** Modifies a working order to a size (base) and price (units); null when it failed. */
  protected async modify(order: Order, size: number, priceUnits: number): Promise<Order | null> {
    const market = this.market;
    if (!market || !this.isRunning()) return null;
    const isMaker = this.working.get(order.order_id)?.isMaker ?? true;
    const result = await this.operation(
      'modify',
      { orderId: order.order_id, restingDelta: minus(size, num(order.initial_base_amount)), price: priceUnits },
      () =>
        this.deps.orderClient.modifyOrder({
          accountIndex: this.config.accountIndex,
          marketId: this.marketId,
          orderId: order.order_id,
          clientOrderIndex: Number(order.client_order_index),
          baseAmount: toUnits(size, market.size_decimals),
          price: Math.max(1, priceUnits),
          triggerPrice: 0,
          isAsk: this.isAsk,
        }),
      order.order_id,
    );
    if (!result) return null;
    this.applyOrderUpdate(result.order, isMaker, this.working.get(order.order_id)?.order ?? order);
    return result.order;
  }

  /** Cancels a working order until it is gone; null when that failed. */
  protected async cancel(order: Order): Promise<Order | null> {
    const isMaker = this.working.get(order.order_id)?.isMaker ?? true;
    const result = await this.operation(
      'cancel',
      { orderId: order.order_id },
      () =>
        this.deps.orderClient.cancelOrder({
          accountIndex: this.config.accountIndex,
          marketId: this.marketId,
          orderId: order.order_id,
          clientOrderIndex: Number(order.client_order_index),
        }),
      order.order_id,
    );
    if (!result) return null;
    this.applyOrderUpdate(result.order, isMaker, this.working.get(order.order_id)?.order ?? order);
    return result.order;
  }

  /** The size of an order in units equals another size. */
  protected sameSize(a: number, b: number): boolean {
    return new Decimal(a).toDecimalPlaces(this.sizeDecimals).eq(new Decimal(b).toDecimalPlaces(this.sizeDecimals));
  }

  protected orderPriceUnits(order: Order): number {
    return toUnits(num(order.price), this.priceDecimals);
  }
}

export { num as numeric };
