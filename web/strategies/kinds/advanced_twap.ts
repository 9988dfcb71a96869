// The advanced TWAP: a total size cut into slices on a seeded, jittered schedule. Each slice keeps a
// small part resting as a limit order (the schedule's tolerance, by execution style) and sends the
// rest as an immediate-or-cancel order; at the end the remainder goes at once.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import type { StrategyProgress } from '../records';
import { registerStrategyKind, type EngineDeps, type EngineInit } from '../worker/engine';
import {
  ADVANCED_TWAP,
  FINAL_RETRY_MS,
  KIND_ADVANCED_TWAP,
  OVERDUE_MS,
  SCHEDULE_TOLERANCE,
  TIF_GOOD_TILL_TIME,
  TIF_IMMEDIATE_OR_CANCEL,
  TWAP_LIMIT_EXPIRY_MS,
  type AdvancedTwapConfig,
  type ExecutionStyle,
} from './limits';
import { KindEngine, numeric as num } from './kind_engine';
import { fromPriceUnits, indexBand, minus, moveAway, passiveBound, plus, priceUnits, roundBase } from './prices';

/** mulberry32: a small seeded generator of numbers in [0, 1). */
export function mulberry32(seed: number): () => number {
  let state = seed | 0;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let z = Math.imul(state ^ (state >>> 15), state | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return ((z ^ (z >>> 14)) >>> 0) / 4_294_967_296;
  };
}

/** n values in -1..1 that sum to 0: uniform draws, their sum spread back over them by weight. */
export function balancedJitter(n: number, random: () => number): number[] {
  const u = Array.from({ length: n }, () => 2 * random() - 1);
  const s = u.reduce((a, b) => a + b, 0);
  if (s === 0) return u;
  const w = u.map((x) => (s > 0 ? x + 1 : 1 - x));
  const W = w.reduce((a, b) => a + b, 0);
  return u.map((x, i) => x - (s * w[i]) / W);
}

export interface TwapSlot {
  /** ms */
  at: number;
  /** base */
  size: number;
}

export interface TwapSchedule {
  slots: TwapSlot[];
  nominalEnd: number;
}

/** The schedule of a configuration started at createdAt: the same inputs always give the same slots. */
export function buildTwapSchedule(config: Pick<AdvancedTwapConfig, 'sliceCount' | 'baseIntervalMs' | 'sizeJitter' | 'intervalJitter' | 'totalSize'>, createdAt: number, sizeDecimals: number): TwapSchedule {
  const n = Math.max(1, Math.floor(config.sliceCount));
  const random = mulberry32(createdAt);
  const sizeJitters = balancedJitter(n, random);
  const intervalJitters = balancedJitter(n, random);
  const share = new Decimal(config.totalSize).div(n);
  const slots: TwapSlot[] = [];
  let at = createdAt;
  let cumulative = new Decimal(0);
  let previous = new Decimal(0);
  for (let c = 0; c < n; c++) {
    if (c > 0) at = Math.round(at + config.baseIntervalMs * (1 + intervalJitters[c - 1] * config.intervalJitter));
    cumulative = cumulative.plus(share.times(1 + sizeJitters[c] * config.sizeJitter));
    const rounded = cumulative.toDecimalPlaces(sizeDecimals, Decimal.ROUND_HALF_UP);
    slots.push({ at, size: rounded.minus(previous).toNumber() });
    previous = rounded;
  }
  return { slots, nominalEnd: createdAt + n * config.baseIntervalMs };
}

interface SlicePrice {
  price: number;
  units: number;
}

export class AdvancedTwapEngine extends KindEngine {
  readonly kind = ADVANCED_TWAP;
  protected readonly reportName = ADVANCED_TWAP;
  private plan_: TwapSchedule | null = null;
  private sliceInFlight = false;
  private readonly resumed: boolean;

  constructor(init: EngineInit, deps: EngineDeps) {
    super(init, deps, { maxResumedWorkingOrders: 1 });
    this.resumed = init.resume !== undefined;
    this.progress.failedBaseAmount ??= 0;
    this.progress.consumedSlices ??= 0;
  }

  private get twap(): AdvancedTwapConfig {
    return this.config as AdvancedTwapConfig;
  }

  private get style(): ExecutionStyle {
    return this.twap.executionStyle ?? 'aggressive';
  }

  private get overdueMs(): number {
    return Math.max(OVERDUE_MS, this.twap.baseIntervalMs);
  }

  /** The schedule (built from createdAt on first use). */
  get plan(): TwapSchedule {
    this.plan_ ??= buildTwapSchedule(this.twap, this.deps.createdAt, this.sizeDecimals);
    return this.plan_;
  }

  protected override startedData(): Record<string, unknown> {
    return {
      marketId: this.marketId,
      side: this.isAsk ? 'sell' : 'buy',
      totalBase: this.config.totalSize,
      filledBase: this.progress.filledBaseAmount,
      failedBase: this.progress.failedBaseAmount ?? 0,
      resumed: this.resumed,
    };
  }

  protected override abortedData(): Record<string, unknown> {
    return { failedBase: this.progress.failedBaseAmount ?? 0 };
  }

  protected override progressWithOrder(): Partial<StrategyProgress> {
    // the slots an order stands for are stored with it, so a resume never sends them twice
    return { consumedSlices: this.consumed, failedBaseAmount: this.progress.failedBaseAmount ?? 0 };
  }

  protected override cancelsOnAbort(): boolean {
    // an order of a slice in flight is cancelled by the slice itself once it answers
    return !this.sliceInFlight;
  }

  protected async onStart(): Promise<void> {
    void this.plan;
    this.progress.nextActionAt = this.nextAt();
    this.emitProgress();
    await this.runStep('boundary', () => this.boundary());
  }

  private get consumed(): number {
    return this.progress.consumedSlices ?? 0;
  }

  private nextAt(): number {
    const { slots, nominalEnd } = this.plan;
    return this.consumed < slots.length ? slots[this.consumed].at : nominalEnd;
  }

  private scheduleNext(): void {
    this.scheduleAt(this.nextAt(), 'boundary', () => this.runStep('boundary', () => this.boundary()));
  }

  private resting(): Order | null {
    return this.restingOrders()[0] ?? null;
  }

  private fail(size: number): void {
    if (!(size > 0) || !this.isRunning()) return;
    this.progress.failedBaseAmount = roundBase(plus(this.progress.failedBaseAmount ?? 0, size), this.sizeDecimals);
    this.track('strategy.engine.slice.failed', { failedBase: size, totalFailedBase: this.progress.failedBaseAmount });
    this.emitProgress();
  }

  private done(): boolean {
    return !(this.remaining() > 0) && this.resting() === null;
  }

  private completeTwap(): void {
    this.complete({ failedBase: this.progress.failedBaseAmount ?? 0, elapsedMs: this.deps.clock.now() - this.deps.createdAt });
  }

  /** One boundary: the slots due by now, then a regular or the final execution. */
  private async boundary(): Promise<void> {
    const started = this.deps.clock.now();
    const sliceIndex = this.consumed;
    this.track('strategy.engine.slice.started', { sliceIndex, remainingBase: this.remaining() });
    const { slots, nominalEnd } = this.plan;
    let planned = 0;
    let failed = 0;
    let consumed = this.consumed;
    while (consumed < slots.length && slots[consumed].at <= started) {
      const slot = slots[consumed++];
      if (started - slot.at > this.overdueMs) failed = plus(failed, slot.size);
      else planned = plus(planned, slot.size);
    }
    this.progress.consumedSlices = consumed;
    this.fail(failed);
    this.sliceInFlight = true;
    try {
      if (started >= nominalEnd) await this.finalBoundary();
      else await this.regularBoundary(planned);
    } finally {
      this.sliceInFlight = false;
    }
    this.emitProgress();
    this.track('strategy.engine.slice.ended', { sliceIndex, remainingBase: this.remaining(), durationMs: this.deps.clock.now() - started });
  }

  private async regularBoundary(planned: number): Promise<void> {
    if (planned > 0) {
      const price = this.slicePrice();
      if (!price) {
        this.fail(planned);
      } else {
        // a slice below the market minimum takes the next slots with it
        const { slots } = this.plan;
        while (this.resting() === null && planned < this.minSize(price.price) && this.consumed < slots.length) {
          planned = plus(planned, slots[this.consumed].size);
          this.progress.consumedSlices = this.consumed + 1;
        }
        const tolerance = roundBase(SCHEDULE_TOLERANCE[this.style] * this.config.totalSize, this.sizeDecimals);
        await this.executeSlice(planned, price, tolerance);
      }
    }
    if (!this.isRunning()) {
      await this.cancelLeftover();
      return;
    }
    if (this.done()) this.completeTwap();
    else this.scheduleNext();
  }

  private async finalBoundary(): Promise<void> {
    const price = this.slicePrice();
    const late = this.deps.clock.now() - this.plan.nominalEnd > this.overdueMs;
    if (!price || late) {
      const resting = this.resting();
      if (resting) await this.cancel(resting);
      if (this.resting() === null) this.fail(this.remaining());
    } else if (this.remaining() > 0 || this.resting()) {
      await this.executeSlice(this.remaining(), price, 0);
    }
    if (!this.isRunning()) {
      await this.cancelLeftover();
      return;
    }
    if (this.resting() === null) this.completeTwap();
    else this.schedule(FINAL_RETRY_MS, 'boundary', () => this.runStep('boundary', () => this.boundary()));
  }

  private async cancelLeftover(): Promise<void> {
    const resting = this.resting();
    if (resting) await this.cancel(resting);
  }

  /** The slice price by execution style, clamped to the bound and the index bands; null without prices. */
  slicePrice(): SlicePrice | null {
    const p = this.prices();
    const isAsk = this.isAsk;
    const reference = this.style === 'neutral' ? p.mid : (this.style === 'passive') === Boolean(isAsk) ? p.bestAsk : p.bestBid;
    const protectedPrice = this.protect(reference);
    if (protectedPrice === null) return null;
    let units = priceUnits(protectedPrice, this.priceDecimals);
    if (this.style === 'aggressive') units = Math.max(1, units + (isAsk ? 1 : -1));
    return { price: protectedPrice, units };
  }

  /** A price held to the bound and to the index bands; null without an index price. */
  private protect(price: number | null): number | null {
    const index = this.prices().index;
    if (index === null || price === null) return null;
    const t = this.twap;
    let p = price;
    if (this.isAsk && t.minPrice !== undefined && t.minPrice !== null) p = Math.max(p, num(t.minPrice));
    if (!this.isAsk && t.maxPrice !== undefined && t.maxPrice !== null) p = Math.min(p, num(t.maxPrice));
    p = passiveBound(p, indexBand(index, t.maxSlippagePct, this.isAsk), this.isAsk);
    if (t.maxIndexPriceDistancePercent !== undefined && t.maxIndexPriceDistancePercent !== null) {
      p = passiveBound(p, indexBand(index, num(t.maxIndexPriceDistancePercent), this.isAsk), this.isAsk);
    }
    return p;
  }

  /** Executes a slice of size s at a price with a tolerance T against the resting order. */
  private async executeSlice(s: number, price: SlicePrice, tolerance: number): Promise<void> {
    const resting = this.resting();
    if (!resting) {
      await this.freshSlice(Math.min(s, this.remaining()), price, tolerance);
      return;
    }
    const R = this.remaining();
    const U = this.unfilled(resting);
    let grow: number;
    let market: number;
    if (plus(U, s) <= R) {
      grow = Math.min(s, minus(tolerance, U));
      market = minus(s, grow);
    } else {
      grow = minus(R, s, U);
      market = s;
    }
    const initial = num(resting.initial_base_amount);
    const target = roundBase(plus(initial, grow), this.sizeDecimals);
    const answer = target < this.minSize(price.price) ? await this.cancel(resting) : await this.modify(resting, target, price.units);
    if (!answer) return;
    const after = this.resting();
    if (after === null) {
      const applied = minus(num(answer.initial_base_amount), initial);
      const size = Math.min(plus(Math.max(0, minus(grow, applied)), market), this.remaining());
      if (size > 0) await this.freshSlice(size, price, tolerance);
      return;
    }
    const rest = Math.min(market, minus(this.remaining(), this.unfilled(after)));
    if (rest > 0) await this.marketOrder(rest, price);
  }

  /** A fresh slice: up to the tolerance rests as a limit order, the rest goes at once. */
  private async freshSlice(s: number, price: SlicePrice, tolerance: number): Promise<void> {
    if (!(s > 0)) return;
    const limit = Math.min(s, tolerance);
    const market = minus(s, limit);
    if (limit < this.minSize(price.price)) {
      await this.marketOrder(s, price);
      return;
    }
    await this.limitSlice(limit, price);
    const resting = this.resting();
    const room = minus(this.remaining(), resting ? this.unfilled(resting) : 0);
    if (market > 0 && this.isRunning()) await this.marketOrder(Math.min(market, room), price);
  }

  private async limitSlice(size: number, slice: SlicePrice): Promise<void> {
    // the price is held to the bands again as it goes out
    const price = this.protect(slice.price);
    if (price === null) {
      this.fail(size);
      return;
    }
    let units = priceUnits(price, this.priceDecimals);
    if (this.style === 'aggressive') units = Math.max(1, units + (this.isAsk ? 1 : -1));
    const p = fromPriceUnits(units, this.priceDecimals);
    if (size < this.minSize(p)) {
      await this.marketOrder(size, slice);
      return;
    }
    const order = await this.submit({
      size,
      priceUnits: units,
      market: false,
      timeInForce: TIF_GOOD_TILL_TIME,
      expiresInMs: TWAP_LIMIT_EXPIRY_MS,
      strategyOrderKind: KIND_ADVANCED_TWAP,
    });
    if (!order) this.fail(size);
  }

  private async marketOrder(size: number, slice: SlicePrice): Promise<void> {
    if (!(size > 0)) return;
    const price = this.protect(moveAway(slice.price, this.twap.maxSlippagePct, !this.isAsk));
    if (price === null) {
      this.fail(size);
      return;
    }
    const order = await this.submit({
      size,
      priceUnits: priceUnits(price, this.priceDecimals),
      market: true,
      timeInForce: TIF_IMMEDIATE_OR_CANCEL,
      expiresInMs: 0,
      strategyOrderKind: KIND_ADVANCED_TWAP,
    });
    this.fail(order ? minus(size, num(order.filled_base_amount)) : size);
  }
}

registerStrategyKind(ADVANCED_TWAP, (init, deps) => new AdvancedTwapEngine(init, deps));
