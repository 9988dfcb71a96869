// The chase-limit: one post-only order that follows the best price on its side (at a distance),
// re-priced every few seconds; when it ends (filled or cancelled) the remainder goes out again at
// once, and a remainder too small to rest goes as one immediate-or-cancel order.
import type { Order } from '../../core/rest';
import { registerStrategyKind, type EngineDeps, type EngineInit } from '../worker/engine';
import {
  CHASE_ENDED_STATUSES,
  CHASE_LIMIT,
  INDEX_BAND_PERCENT,
  KIND_CHASE_LIMIT,
  RESTING_EXPIRY_MS,
  TIF_IMMEDIATE_OR_CANCEL,
  TIF_POST_ONLY,
  chaseLimitLimits,
  type ChaseLimitConfig,
} from './limits';
import { KindEngine, numeric as num } from './kind_engine';
import { indexBand, minus, moveAway, passiveBound, priceUnits, roundPriceBySide } from './prices';

export class ChaseLimitEngine extends KindEngine {
  readonly kind = CHASE_LIMIT;
  protected readonly reportName = 'limit-chase';

  constructor(init: EngineInit, deps: EngineDeps) {
    super(init, deps, { maxResumedWorkingOrders: 1 });
  }

  private get chase(): ChaseLimitConfig {
    return this.config as ChaseLimitConfig;
  }

  private get repriceMs(): number {
    return num(this.chase.repriceIntervalMs) || chaseLimitLimits.defaultRepriceIntervalSec * 1_000;
  }

  protected async onStart(): Promise<void> {
    await this.runStep('chase', () => this.chaseStep());
  }

  override onFillUpdate(update: { restingOrder: Order }): void {
    const known = this.working.has(update.restingOrder.order_id) && !this.inFlight.has(update.restingOrder.order_id);
    super.onFillUpdate(update);
    if (known && CHASE_ENDED_STATUSES.has(String(update.restingOrder.status)) && this.isRunning()) {
      void this.runStep('submit', () => this.submitRemainder());
    }
  }

  /** Held to the 3 % index band and, when set, to the index distance; rounded away from the book. */
  private bounded(price: number, index: number): number {
    const isAsk = this.isAsk;
    let p = passiveBound(price, indexBand(index, INDEX_BAND_PERCENT, isAsk), isAsk);
    const distance = this.chase.maxIndexPriceDistancePercent;
    if (distance !== undefined && distance !== null) p = passiveBound(p, indexBand(index, num(distance), isAsk), isAsk);
    return roundPriceBySide(p, this.priceDecimals, isAsk);
  }

  /** The best price on the order's side moved away by the chase distance; null without book or index. */
  chasePrice(): number | null {
    const p = this.prices();
    const best = this.isAsk ? p.bestAsk : p.bestBid;
    if (best === null || p.index === null) return null;
    return this.bounded(moveAway(best, num(this.chase.maxDistancePercent), Boolean(this.isAsk)), p.index);
  }

  private unfilledTotal(): number {
    return minus(this.config.totalSize, this.progress.filledBaseAmount);
  }

  private next(): void {
    this.schedule(this.repriceMs, 'chase', () => this.runStep('chase', () => this.chaseStep()));
  }

  private async submitRemainder(): Promise<void> {
    if (this.restingOrders().length > 0) {
      this.next();
      return;
    }
    const remainder = this.unfilledTotal();
    if (!(remainder > 0)) {
      this.complete();
      return;
    }
    const price = this.chasePrice();
    if (price === null) {
      this.next();
      return;
    }
    const minSize = this.minSize(price);
    if (remainder < minSize) {
      await this.finalMarketOrder(remainder);
      return;
    }
    const size = Math.min(Math.max(num(this.chase.restingChunkBaseAmount), minSize), remainder);
    await this.submit({
      size,
      priceUnits: priceUnits(price, this.priceDecimals),
      market: false,
      timeInForce: TIF_POST_ONLY,
      expiresInMs: RESTING_EXPIRY_MS,
      strategyOrderKind: KIND_CHASE_LIMIT,
    });
    this.next();
  }

  private async chaseStep(): Promise<void> {
    const order = this.restingOrders()[0];
    if (!order) {
      await this.submitRemainder();
      return;
    }
    const price = this.chasePrice();
    const units = price === null ? null : priceUnits(price, this.priceDecimals);
    if (units === null || units === this.orderPriceUnits(order)) {
      this.next();
      return;
    }
    const answer = await this.modify(order, num(order.initial_base_amount), units);
    if (answer && CHASE_ENDED_STATUSES.has(String(answer.status))) {
      await this.submitRemainder();
      return;
    }
    this.next();
  }

  private async finalMarketOrder(remainder: number): Promise<void> {
    const p = this.prices();
    const best = this.isAsk ? p.bestBid : p.bestAsk;
    if (best !== null && p.index !== null) {
      const price = this.bounded(moveAway(best, INDEX_BAND_PERCENT, !this.isAsk), p.index);
      await this.submit({
        size: remainder,
        priceUnits: priceUnits(price, this.priceDecimals),
        market: true,
        timeInForce: TIF_IMMEDIATE_OR_CANCEL,
        expiresInMs: 0,
        strategyOrderKind: KIND_CHASE_LIMIT,
      });
    }
    this.complete();
  }
}

registerStrategyKind(CHASE_LIMIT, (init, deps) => new ChaseLimitEngine(init, deps));
