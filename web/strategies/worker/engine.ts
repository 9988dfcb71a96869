// What every strategy engine shares: its events, the tracking of its order operations, the
// accounting of fills from each newer copy of an order, the errors that abort it, completion and
// abort. A kind (TWAP, iceberg, chase) extends it with its own steps and registers its factory.
import Decimal from 'decimal.js';
import type { Order } from '../../core/rest';
import type { ResumeState } from '../protocol';
import { addSize, type StrategyConfig, type StrategyProgress, type StrategyStatus } from '../records';
import { isLiveOrder } from '../order_ops';
import { errorText, isFatalError } from './errors';
import type { Clock, StrategyMarket, StrategyOrderClient } from './order_client';

export const REDUCE_ONLY_CANCELED = 'canceled-reduce-only';
export const NO_POSITION_LEFT = 'No position left to reduce, the reduce-only order was canceled by the exchange';
export const ENGINE_ABORTED_BEFORE_START = 'engine aborted before start';
export const ENGINE_ALREADY_STARTED = 'engine already started';
export const TOO_MANY_WORKING_ORDERS = 'Too many working orders';

export type EngineEvent =
  | { type: 'progress'; progress: EngineProgress }
  | { type: 'status'; status: StrategyStatus; reason?: string }
  | { type: 'track'; message: string; data: Record<string, unknown> }
  | { type: 'updateWorkingOrder'; order: Order }
  | { type: 'removeWorkingOrder'; order: Order }
  | { type: 'sentry'; error: unknown; tags: { strategy: string; function: string } };

export type EngineProgress = Omit<StrategyProgress, 'reason' | 'makerBaseAmountV2' | 'takerBaseAmountV2'>;

export interface EngineMarketData {
  getMarket(marketId: number): StrategyMarket | null;
  getIndexPrice(marketId: number): number | null;
  getMarkPrice(marketId: number): number | null;
  getMidPrice(marketId: number): number | null;
  getBestBidPrice(marketId: number): number | null;
  getBestAskPrice(marketId: number): number | null;
}

export interface EngineDeps {
  marketData: EngineMarketData;
  orderClient: StrategyOrderClient;
  clock: Clock;
  createdAt: number;
}

export interface EngineInit {
  id: string;
  config: StrategyConfig;
  resume?: ResumeState;
}

/** The engine interface every kind offers to the worker host. */
export interface StrategyEngine {
  readonly id: string;
  readonly kind: string;
  on(listener: (event: EngineEvent) => void): () => void;
  getProgress(): EngineProgress;
  start(): void;
  stop(reason?: string): void;
  onFillUpdate(update: { restingOrder: Order }): void;
  adoptOrder(order: Order, isMaker: boolean): void;
  getWorkingOrders(): Record<string, Order>;
  /** Aborted in its constructor (an unknown market, too many resumed orders). */
  isAborted(): boolean;
  isRunning(): boolean;
}

export type EngineFactory = (init: EngineInit, deps: EngineDeps) => StrategyEngine;

const registry = new Map<string, EngineFactory>();

/** Makes a kind known to the worker host. */
export function registerStrategyKind(kind: string, factory: EngineFactory): void {
  registry.set(kind, factory);
}

export function engineFactory(kind: string): EngineFactory | undefined {
  return registry.get(kind);
}

const num = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? 0));

type Phase = 'idle' | 'running' | 'completed' | 'aborted';

interface Working {
  order: Order;
  isMaker: boolean;
}

export abstract class StrategyEngineBase implements StrategyEngine {
  readonly id: string;
  abstract readonly kind: string;
  /** the kind's name in reports ("limit-chase" for chase-limit) */
  protected abstract readonly reportName: string;
  protected readonly config: StrategyConfig;
  protected readonly deps: EngineDeps;
  protected readonly market: StrategyMarket | null;
  protected progress: EngineProgress;
  protected readonly working = new Map<string, Working>();
  /** orders whose operation result is in flight: stream copies of them wait for the answer */
  protected readonly inFlight = new Set<string>();
  private readonly listeners = new Set<(event: EngineEvent) => void>();
  private phase: Phase = 'idle';
  private timer: unknown = null;
  private constructorAbort: string | null = null;

  constructor(init: EngineInit, deps: EngineDeps, options: { maxResumedWorkingOrders?: number } = {}) {
    this.id = init.id;
    this.config = init.config;
    this.deps = deps;
    this.market = deps.marketData.getMarket(init.config.marketId);
    const resume = init.resume;
    this.progress = {
      status: 'running',
      totalBaseAmount: init.config.totalSize,
      filledBaseAmount: resume?.filledBaseAmount ?? 0,
      filledQuoteAmount: resume?.filledQuoteAmount ?? 0,
      makerBaseAmount: resume?.makerBaseAmount ?? 0,
      nextActionAt: null,
    };
    if (resume?.failedBaseAmount !== undefined) this.progress.failedBaseAmount = resume.failedBaseAmount;
    if (resume?.consumedSlices !== undefined) this.progress.consumedSlices = resume.consumedSlices;
    if (resume) this.restoreWorkingOrders(resume.workingOrders, true);
    if (!this.market) this.constructorAbort = `Market ${init.config.marketId} not found`;
    else if (options.maxResumedWorkingOrders !== undefined && Object.keys(resume?.workingOrders ?? {}).length > options.maxResumedWorkingOrders) {
      this.constructorAbort = TOO_MANY_WORKING_ORDERS;
    }
    if (this.constructorAbort) this.phase = 'aborted';
  }

  // ---- interface -------------------------------------------------------------------------------

  on(listener: (event: EngineEvent) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  getProgress(): EngineProgress {
    return { ...this.progress, nextActionAt: this.phase === 'running' ? this.progress.nextActionAt : null };
  }

  isAborted(): boolean {
    return this.phase === 'aborted';
  }

  isRunning(): boolean {
    return this.phase === 'running';
  }

  /** The reason the constructor refused the strategy, if it did. */
  constructorAbortReason(): string | null {
    return this.constructorAbort;
  }

  start(): void {
    if (this.phase === 'aborted') throw new Error(ENGINE_ABORTED_BEFORE_START);
    if (this.phase !== 'idle') throw new Error(ENGINE_ALREADY_STARTED);
    this.phase = 'running';
    this.emit({ type: 'status', status: 'running' });
    this.track('strategy.engine.started', this.startedData());
    void this.guarded('start', () => this.onStart());
  }

  stop(reason = 'Stopped by user'): void {
    void this.abort(reason);
  }

  onFillUpdate({ restingOrder }: { restingOrder: Order }): void {
    if (this.inFlight.has(restingOrder.order_id)) return;
    const known = this.working.get(restingOrder.order_id);
    if (!known) return;
    this.applyOrderUpdate(restingOrder, known.isMaker);
  }

  adoptOrder(order: Order, isMaker: boolean): void {
    this.applyOrderUpdate(order, isMaker, null);
  }

  getWorkingOrders(): Record<string, Order> {
    return Object.fromEntries([...this.working].map(([id, w]) => [id, w.order]));
  }

  /** Resumed working orders are known before their newer copies arrive. */
  protected restoreWorkingOrders(orders: Record<string, Order>, isMaker: boolean): void {
    for (const [id, order] of Object.entries(orders)) this.working.set(id, { order, isMaker });
  }

  // ---- for kinds -------------------------------------------------------------------------------

  /** The data of the started event. */
  protected startedData(): Record<string, unknown> {
    return { kind: this.kind, totalBase: this.config.totalSize };
  }

  /** More data of the aborted event. */
  protected abortedData(): Record<string, unknown> {
    return {};
  }

  /** The kind's first step. */
  protected abstract onStart(): Promise<void>;

  protected emit(event: EngineEvent): void {
    for (const l of [...this.listeners]) l(event);
  }

  protected track(message: string, data: Record<string, unknown>): void {
    this.emit({ type: 'track', message, data });
  }

  protected emitProgress(): void {
    this.emit({ type: 'progress', progress: this.getProgress() });
  }

  protected get sizeDecimals(): number {
    return this.market?.size_decimals ?? 8;
  }

  /**
   * Accounts a newer copy of an order: the fill differences against the previous copy (or against
   * nothing for a new order), maker base for resting placements; a live copy is kept as working
   * order, a finished one is dropped.
   */
  protected applyOrderUpdate(order: Order, isMaker: boolean, previous: Order | null | undefined = this.working.get(order.order_id)?.order): void {
    const baseDelta = new Decimal(num(order.filled_base_amount)).minus(previous ? num(previous.filled_base_amount) : 0).toNumber();
    const quoteDelta = new Decimal(num(order.filled_quote_amount)).minus(previous ? num(previous.filled_quote_amount) : 0).toNumber();
    if (baseDelta > 0) {
      this.progress.filledBaseAmount = addSize(this.progress.filledBaseAmount, baseDelta, this.sizeDecimals);
      this.progress.filledQuoteAmount = new Decimal(this.progress.filledQuoteAmount).plus(quoteDelta).toNumber();
      if (isMaker) this.progress.makerBaseAmount = addSize(this.progress.makerBaseAmount, baseDelta, this.sizeDecimals);
    }
    if (isLiveOrder(order)) {
      this.working.set(order.order_id, { order, isMaker });
      this.emit({ type: 'updateWorkingOrder', order });
    } else {
      this.working.delete(order.order_id);
      this.emit({ type: 'removeWorkingOrder', order });
    }
    if (baseDelta > 0) this.emitProgress();
    if (!isLiveOrder(order) && order.status === REDUCE_ONLY_CANCELED && this.config.reduceOnly) void this.abort(NO_POSITION_LEFT);
  }

  /**
   * Runs one order operation with its started / succeeded / failed events. A fatal failure aborts
   * the strategy; any other is reported and answers null (the next step retries in its own way).
   */
  protected async operation<T extends { order: Order }>(name: 'submit' | 'modify' | 'cancel', data: Record<string, unknown>, work: () => Promise<T>, orderId?: string): Promise<T | null> {
    const started = this.deps.clock.now();
    this.track(`strategy.engine.${name}.started`, data);
    if (orderId) this.inFlight.add(orderId);
    try {
      const result = await work();
      this.track(`strategy.engine.${name}.succeeded`, { ...data, durationMs: this.deps.clock.now() - started, status: result.order.status });
      return result;
    } catch (error) {
      this.track(`strategy.engine.${name}.failed`, { ...data, durationMs: this.deps.clock.now() - started, error: errorText(error) });
      if (isFatalError(error)) void this.abort(errorText(error));
      else this.emit({ type: 'sentry', error, tags: { strategy: this.reportName, function: name } });
      return null;
    } finally {
      if (orderId) this.inFlight.delete(orderId);
    }
  }

  /** Runs a step, reporting what it throws. */
  protected async guarded(step: string, work: () => Promise<void>): Promise<void> {
    try {
      await work();
    } catch (error) {
      if (isFatalError(error)) await this.abort(errorText(error));
      else this.emit({ type: 'sentry', error, tags: { strategy: this.reportName, function: step } });
    }
  }

  /** The next step in ms (the engine's timer; one at a time). */
  protected schedule(ms: number, step: string, work: () => Promise<void>): void {
    this.scheduleAt(this.deps.clock.now() + ms, step, work);
  }

  /** The next step at a time (at once when it has passed); nextActionAt shows that time. */
  protected scheduleAt(at: number, step: string, work: () => Promise<void>): void {
    if (this.phase !== 'running') return;
    const ms = Math.max(0, at - this.deps.clock.now());
    this.deps.clock.clearTimeout(this.timer);
    this.progress.nextActionAt = at;
    this.emitProgress();
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = null;
      if (this.phase === 'running') void this.guarded(step, work);
    }, ms);
  }

  protected complete(extra: Record<string, unknown> = {}): void {
    if (this.phase !== 'running') return;
    this.deps.clock.clearTimeout(this.timer);
    this.phase = 'completed';
    this.progress.status = 'completed';
    this.progress.nextActionAt = null;
    this.track('strategy.engine.completed', { filledBase: this.progress.filledBaseAmount, totalBase: this.config.totalSize, ...extra });
    this.emitProgress();
    this.emit({ type: 'status', status: 'completed' });
  }

  /** Whether working orders are cancelled on abort (a kind may keep an order in flight). */
  protected cancelsOnAbort(): boolean {
    return true;
  }

  /** Ends a started engine, or one prepared but not started (its resumed orders are cancelled too). */
  protected async abort(reason: string): Promise<void> {
    if (this.phase !== 'running' && this.phase !== 'idle') return;
    this.deps.clock.clearTimeout(this.timer);
    this.phase = 'aborted';
    this.track('strategy.engine.aborted', { reason, filledBase: this.progress.filledBaseAmount, totalBase: this.config.totalSize, ...this.abortedData() });
    if (this.cancelsOnAbort()) {
      for (const [orderId, w] of [...this.working]) {
        const result = await this.operation(
          'cancel',
          { orderId },
          () =>
            this.deps.orderClient.cancelOrder({
              accountIndex: this.config.accountIndex,
              marketId: this.config.marketId,
              orderId,
              clientOrderIndex: Number(w.order.client_order_index),
            }),
          orderId,
        );
        if (result) this.applyOrderUpdate(result.order, w.isMaker, w.order);
      }
    }
    this.progress.status = 'aborted';
    this.progress.nextActionAt = null;
    this.emitProgress();
    this.emit({ type: 'status', status: 'aborted', reason });
  }
}
