// The iceberg: a large order shown a chunk at a time. Every step re-prices resting orders that fell
// behind the target price, then adds at most one new limit order while fewer than the allowed
// number rest; a last amount too small to rest goes as one immediate-or-cancel order.
import { registerStrategyKind, type EngineDeps, type EngineInit } from '../worker/engine';
import {
  ICEBERG,
  INDEX_BAND_PERCENT,
  KIND_ICEBERG,
  RESTING_EXPIRY_MS,
  TIF_GOOD_TILL_TIME,
  TIF_IMMEDIATE_OR_CANCEL,
  TIF_POST_ONLY,
  icebergLimits,
  type IcebergConfig,
} from './limits';
import { KindEngine, numeric as num } from './kind_engine';
import { indexBand, minus, moveAway, passiveBound, plus, priceUnits, roundBase, roundPriceBySide } from './prices';

/** An amount left over after an addition that is at least this many minimum sizes is left for later. */
const LAST_ADD_FACTOR = 1.2;

export class IcebergEngine extends KindEngine {
  readonly kind = ICEBERG;
  protected readonly reportName = ICEBERG;

  constructor(init: EngineInit, deps: EngineDeps) {
    super(init, deps);
  }

  private get iceberg(): IcebergConfig {
    return this.config as IcebergConfig;
  }

  private get repriceMs(): number {
    return num(this.iceberg.repriceIntervalMs) || icebergLimits.defaultRepriceIntervalSec * 1_000;
  }

  private get maxResting(): number {
    return num(this.iceberg.maxRestingOrders) || icebergLimits.maxRestingOrders;
  }

  protected async onStart(): Promise<void> {
    await this.runStep('step', () => this.step());
  }

  /** The price new and re-priced orders rest at; null without a crossing or index price. */
  targetPrice(): number | null {
    const p = this.prices();
    const isAsk = this.isAsk;
    const limit = num(this.iceberg.limitPrice);
    const best = isAsk ? p.bestAsk : p.bestBid;
    const crossing = this.iceberg.postOnly ? (best === null ? null : roundPriceBySide(best, this.priceDecimals, isAsk)) : limit;
    if (crossing === null || p.index === null) return null;
    const target = passiveBound(passiveBound(limit, crossing, isAsk), indexBand(p.index, INDEX_BAND_PERCENT, isAsk), isAsk);
    return roundPriceBySide(target, this.priceDecimals, isAsk);
  }

  private outsideBand(price: number, index: number | null): boolean {
    if (index === null) return false;
    const edge = indexBand(index, INDEX_BAND_PERCENT, this.isAsk);
    return this.isAsk ? price < edge : price > edge;
  }

  private async step(): Promise<void> {
    const target = this.targetPrice();
    if (target !== null) await this.reprice(target);
    if (!this.isRunning()) return;
    if (!(minus(this.config.totalSize, this.progress.filledBaseAmount) > 0)) {
      this.complete();
      return;
    }
    if (target !== null) await this.add(target);
    this.schedule(this.repriceMs, 'step', () => this.runStep('step', () => this.step()));
  }

  /** Brings every resting order that fell behind the target (or left the index band) to it. */
  private async reprice(target: number): Promise<void> {
    const units = priceUnits(target, this.priceDecimals);
    const index = this.prices().index;
    for (const order of this.restingOrders()) {
      const price = num(order.price);
      const behind = this.isAsk ? price > target : price < target;
      if (!behind && !this.outsideBand(price, index)) continue;
      if (this.orderPriceUnits(order) === units) continue;
      const answer = await this.modify(order, num(order.initial_base_amount), units);
      if (!answer || !this.isRunning()) return;
    }
  }

  /** At most one new order: a chunk at the target, or the last small amount at once. */
  private async add(target: number): Promise<void> {
    const resting = this.restingOrders();
    const restingSize = resting.reduce((sum, o) => plus(sum, this.unfilled(o)), 0);
    const unplaced = minus(this.config.totalSize, this.progress.filledBaseAmount, restingSize);
    const room = minus(num(this.iceberg.restingChunkBaseAmount), restingSize);
    if (!(unplaced > 0) || !(room > 0)) return;
    const minSize = this.minSize(target);
    let add = Math.min(room, unplaced);
    const left = minus(unplaced, add);
    if (left > 0 && left < LAST_ADD_FACTOR * minSize) add = unplaced;
    if (add > 0 && add < minSize && resting.length === 0) {
      await this.finalMarketOrder(add);
      return;
    }
    const threshold = Math.max(roundBase(num(this.iceberg.restingChunkBaseAmount) / this.maxResting, this.sizeDecimals), minSize);
    const fits = add >= threshold || (add === unplaced && add >= minSize);
    if (resting.length >= this.maxResting || !(add > 0) || !fits) return;
    await this.submit({
      size: add,
      priceUnits: priceUnits(target, this.priceDecimals),
      market: false,
      timeInForce: this.iceberg.postOnly ? TIF_POST_ONLY : TIF_GOOD_TILL_TIME,
      expiresInMs: RESTING_EXPIRY_MS,
      strategyOrderKind: KIND_ICEBERG,
    });
  }

  private async finalMarketOrder(size: number): Promise<void> {
    const p = this.prices();
    const isAsk = this.isAsk;
    const best = isAsk ? p.bestBid : p.bestAsk;
    if (best === null || p.index === null) return;
    const through = moveAway(best, INDEX_BAND_PERCENT, !isAsk);
    const price = roundPriceBySide(passiveBound(through, indexBand(p.index, INDEX_BAND_PERCENT, isAsk), isAsk), this.priceDecimals, isAsk);
    await this.submit({
      size,
      priceUnits: priceUnits(price, this.priceDecimals),
      market: true,
      timeInForce: TIF_IMMEDIATE_OR_CANCEL,
      expiresInMs: 0,
      strategyOrderKind: KIND_ICEBERG,
    });
  }
}

registerStrategyKind(ICEBERG, (init, deps) => new IcebergEngine(init, deps));
