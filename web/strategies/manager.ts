// The page's one entry to strategies: start, stop, remove and resume them, enforce the running
// limits, own the strategy worker while this tab leads, turn worker events into store updates,
// toasts and analytics, cancel leftover orders when leadership ends, and guard the tab and the
// desktop window while a strategy lives.
import { createStore, type StoreApi } from 'zustand/vanilla';
import Decimal from 'decimal.js';
import type { Order } from '../core/rest';
import { tierFamily } from '../core/errors/tier';
import type { SigningGrant } from '../core/signing/passkey_guard';
import { cancelInputOf, isLiveOrder, type StrategyOrderOps } from './order_ops';
import type { PageToWorker, WorkerToPage } from './protocol';
import { resumeStateOf } from './protocol';
import { newStrategyRecord, roundSize, type StrategyConfig, type StrategyKind, type StrategyRecord } from './records';
import { selectRunningStrategies, type StrategyStore } from './store';
import { LEFTOVER_CLEANUP_LOCK, type StrategyTabs } from './tabs';
import type { SupervisorClock, WorkerLike } from './supervisor';
import { realClock, StrategyWorkerSupervisor } from './supervisor';

export const STANDARD_MAX_STRATEGIES = 3;
export const MAX_STRATEGIES = 10;
export const STOP_WAIT_MS = 10_000;
export const STOP_PASS_PAUSE_MS = 1_000;
export const STOP_PASSES = 2;
export const TOAST_MS = 6_000;
export const REMOTE_ABORTING_TOAST_MS = 3_600_000;
export const STOPPED_TOAST_DISMISS_MS = 3_000;
export const QUIT_STOP_LIMIT_MS = 10_000;

export const TEXTS = {
  loginBlocked: 'Strategies are not available with this login. Log in with your wallet to run one.',
  noLocks: 'Strategies need Web Locks in this browser.',
  tooMany: 'You can run at most 10 strategies at once. Stop one before starting another.',
  exists: 'Strategy already exists with this id',
  otherTab: 'Strategies are running in another tab. Close it to launch one here.',
  accountChanged: 'The account changed while the strategy was starting. Try again.',
  plusTierRequired: 'strategy_plus_tier_required',
} as const;

export const REASONS = {
  user: 'Stopped by user',
  signing: 'Stopped for a signing operation',
  accountSwitch: 'Stopped by account switch',
  lostAuthentication: 'Stopped because of losing authentication',
} as const;

/** The running limit of a standard account was reached. */
export class StrategyLimitError extends Error {
  override name = 'StrategyLimitError';
  constructor(readonly maxNumStrategies: number) {
    super(TEXTS.plusTierRequired);
  }
}

export type StrategyToastState = 'pending' | 'running' | 'aborting' | 'completed' | 'aborted';

export interface StrategyToastSink {
  strategy(record: StrategyRecord, state: StrategyToastState, options: { duration: number }): void;
  dismiss(id: string): void;
  /** `refresh_page_before_using_strategies` */
  refreshPage(): void;
  /** `strategies_resumed_toast` */
  resumed(): void;
  /** `strategies_aborted` */
  aborted(): void;
}

export interface StrategyMarket {
  symbol: string;
  sizeDecimals: number;
  isSpot: boolean;
}

export interface StrategySession {
  accountIndex(): number;
  /** The account's tier name (standard, plus, premium_N) or null while unknown. */
  userTier(): string | null;
  /** QR sign-in or an L1 key-change session: no signing features. */
  signingBlocked(): boolean;
  market(marketId: number): StrategyMarket | null;
  midPrice(marketId: number): number | null;
  /** The account's active orders (all markets). */
  activeOrders(accountIndex: number): readonly Order[];
}

export interface CloseGuards {
  install(onQuit: () => Promise<void>): void;
  remove(): void;
}

export interface StrategyManagerDeps {
  store: StrategyStore;
  tabs: StrategyTabs;
  /** Creates the module worker and posts authenticate to it. */
  createWorker: () => WorkerLike;
  session: StrategySession;
  requestSigningGrant: (accountIndex: number) => Promise<SigningGrant>;
  orders: StrategyOrderOps;
  toasts: StrategyToastSink;
  track: (event: string, data: Record<string, unknown>) => void;
  capture: (error: unknown, context: { tags: Record<string, string> }) => unknown;
  closeGuards: CloseGuards;
  events: { started: string; ended: string };
  clock?: SupervisorClock;
}

export interface StrategyTabState {
  resumeStatus: 'none' | 'loading' | 'done';
  isLeaderTab: boolean;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}

export class StrategyManager {
  readonly tabState: StoreApi<StrategyTabState>;
  private supervisor: StrategyWorkerSupervisor | null = null;
  private readonly live = new Set<string>();
  private readonly pendingStarts = new Set<string>();
  private readonly pendingRemoves = new Set<string>();
  private readonly grants = new Map<string, SigningGrant>();
  private readonly stopRequested = new Set<string>();
  private readonly endTracked = new Set<string>();
  private readonly forceAborted = new Set<string>();
  private launches = 0;
  private forceAborting = false;
  private guardsInstalled = false;
  private resuming: Promise<number> | null = null;
  private promotion: Promise<boolean> | null = null;
  private cancelling = 0;
  private readonly clock: SupervisorClock;
  private readonly unsubscribe: (() => void)[] = [];

  constructor(private readonly deps: StrategyManagerDeps) {
    this.clock = deps.clock ?? realClock;
    this.tabState = createStore<StrategyTabState>(() => ({ resumeStatus: 'none', isLeaderTab: false }));
    this.unsubscribe.push(
      deps.tabs.onBecameLeader(() => this.tabState.setState({ isLeaderTab: true })),
      deps.tabs.onReleaseLeader(() => this.tabState.setState({ isLeaderTab: false })),
      deps.tabs.onStopRequest(({ id, reason }) => void this.stop(id, reason ?? REASONS.user)),
      deps.tabs.onRemoveRequest(({ id }) => void this.remove(id)),
    );
  }

  dispose(): void {
    for (const u of this.unsubscribe.splice(0)) u();
    this.supervisor?.terminate();
    this.supervisor = null;
  }

  // ---- queries -------------------------------------------------------------------------------

  private record(id: string): StrategyRecord | undefined {
    return this.deps.store.getState().strategies[id];
  }

  private running(accountIndex?: number): readonly StrategyRecord[] {
    return selectRunningStrategies(this.deps.store.getState(), accountIndex);
  }

  hasRunningStrategy(): boolean {
    return this.running().length > 0 || this.live.size > 0;
  }

  isCancellingStrategies(): boolean {
    return this.cancelling > 0;
  }

  liveIds(): ReadonlySet<string> {
    return this.live;
  }

  private nothingRunsOrLaunches(): boolean {
    return this.live.size === 0 && this.pendingStarts.size === 0 && this.launches === 0;
  }

  // ---- leadership ----------------------------------------------------------------------------

  /** Runs the election once at a time; a tab that becomes leader first re-reads the records. */
  lead(): Promise<boolean> {
    if (this.promotion) return this.promotion;
    const wasLeader = this.deps.tabs.isLeader();
    const promotion = (async () => {
      const leads = await this.deps.tabs.start();
      if (leads && !wasLeader) await this.deps.store.rehydrate();
      return leads;
    })();
    this.promotion = promotion;
    const clear = () => {
      if (this.promotion === promotion) this.promotion = null;
    };
    promotion.then(clear, clear);
    return promotion;
  }

  /** Queues the clean-up of leftover orders, then gives up the lock. */
  private releaseLeadership(): void {
    if (!this.deps.tabs.isLeader()) return;
    const skip = new Set(this.forceAborted);
    this.forceAborted.clear();
    void this.deps.tabs
      .runExclusive(LEFTOVER_CLEANUP_LOCK, () => this.cleanUpLeftovers(skip))
      .catch((error: unknown) => this.deps.capture(error, { tags: { feature: 'cancelLeftoverOrders' } }));
    this.deps.tabs.releaseLeader();
  }

  private async cleanUpLeftovers(skip: ReadonlySet<string>): Promise<void> {
    const { store, session, orders } = this.deps;
    await store.waitForWrites();
    await store.rehydrate();
    const accountIndex = session.accountIndex();
    const active = session.activeOrders(accountIndex);
    const activeIds = new Set(active.map((o) => o.order_id));
    for (const record of Object.values(store.getState().strategies)) {
      if (record.progress.status !== 'aborted' || record.config.accountIndex !== accountIndex || skip.has(record.id)) continue;
      for (const order of Object.values(record.workingOrders)) {
        if (!activeIds.has(order.order_id)) continue;
        await this.cancelOne(record, order, true, 'cancelLeftoverOrders');
      }
      const unconfirmed = record.unconfirmedOrders ?? {};
      for (const order of active) {
        const entry = unconfirmed[String(order.client_order_index)];
        if (!entry) continue;
        try {
          const done = await orders.cancelOrderUntilDone(cancelInputOf(accountIndex, order));
          await store.credit(record.id, {
            baseDelta: Number(done.filled_base_amount),
            quoteDelta: Number(done.filled_quote_amount),
            isMaker: entry.orderType === 0,
          });
          await this.creditTradeVolumes(record.id, done);
        } catch (error) {
          this.deps.capture(error, { tags: { feature: 'cancelLeftoverOrders' } });
        }
      }
    }
    await store.waitForWrites();
  }

  // ---- worker --------------------------------------------------------------------------------

  private ensureSupervisor(): StrategyWorkerSupervisor {
    if (this.supervisor) return this.supervisor;
    this.supervisor = new StrategyWorkerSupervisor({
      createWorker: this.deps.createWorker,
      clock: this.clock,
      onMessage: (message) => this.onWorkerMessage(message),
      onInitFailure: (error, attempt) => {
        if (attempt === 2) this.deps.toasts.refreshPage();
        if (!this.reportedRespawns.has(error)) {
          this.reportedRespawns.add(error);
          this.deps.capture(new Error(error), { tags: { feature: 'strategy-worker-respawn', attempt: String(attempt) } });
        }
      },
      onReplacedSilentWorker: () => void this.restartAfterSilentWorker(),
    });
    return this.supervisor;
  }

  private readonly reportedRespawns = new Set<string>();

  private post(message: PageToWorker): void {
    this.ensureSupervisor().postMessage(message);
  }

  /** A replaced silent worker lost its engines: re-read the records and resume the running ones. */
  private async restartAfterSilentWorker(): Promise<void> {
    await this.deps.store.rehydrate();
    for (const record of this.running()) {
      if (!this.live.has(record.id) && !this.pendingStarts.has(record.id)) continue;
      this.pendingStarts.add(record.id);
      this.live.add(record.id);
      this.post({ kind: 'start', id: record.id, strategyKind: record.kind, config: record.config, createdAt: record.createdAt, resume: resumeStateOf(record) });
    }
  }

  private onWorkerMessage(message: WorkerToPage): void {
    switch (message.kind) {
      case 'idle':
        void this.onIdle();
        return;
      case 'event': {
        const { id, event } = message;
        if (event.type === 'status') {
          this.pendingStarts.delete(id);
          if (event.status === 'completed' || event.status === 'aborted') {
            this.live.delete(id);
            const record = event.record ?? this.record(id);
            if (record) {
              this.showFinal(record);
              this.trackEnd(record);
            }
          }
        } else if (event.type === 'track') {
          this.deps.track(event.message, { id, ...event.data });
        } else if (event.type === 'sentry') {
          this.deps.capture(new Error(event.error), { tags: { ...event.tags } });
        }
        return;
      }
      default:
        return;
    }
  }

  private async onIdle(): Promise<void> {
    if (this.launches > 0 || this.pendingStarts.size > 0 || this.live.size > 0) return;
    await this.deps.store.rehydrate();
    const strategies = this.deps.store.getState().strategies;
    for (const id of [...this.pendingRemoves]) if (!(id in strategies)) this.pendingRemoves.delete(id);
    if (this.pendingRemoves.size === 0 && this.launches === 0 && this.pendingStarts.size === 0 && this.live.size === 0) this.removeGuards();
  }

  // ---- guards --------------------------------------------------------------------------------

  private installGuards(): void {
    if (this.guardsInstalled) return;
    this.guardsInstalled = true;
    this.deps.closeGuards.install(() => this.quit());
  }

  /**
   * The user quits the desktop window: running strategies stop and the window waits until they
   * ended (aborted, their working orders cancelled; 10 s at most), then it closes. A stop only
   * posts to the worker, which the closing window would end before it cancelled anything.
   */
  private async quit(): Promise<void> {
    let timer: unknown;
    const limit = new Promise<void>((resolve) => {
      timer = this.clock.setTimeout(resolve, QUIT_STOP_LIMIT_MS);
    });
    const stops = Promise.all(
      this.running().map((r) =>
        this.stop(r.id, REASONS.user)
          .then(() => this.waitUntilEnded(r.id))
          .catch(() => undefined),
      ),
    );
    await Promise.race([stops, limit]);
    this.clock.clearTimeout(timer);
  }

  /** Removes the guards; also releases leadership, ends the worker and forgets every live id. */
  private removeGuards(): void {
    if (this.guardsInstalled) {
      this.guardsInstalled = false;
      this.deps.closeGuards.remove();
    }
    this.releaseLeadership();
    this.supervisor?.terminate();
    this.supervisor = null;
    this.live.clear();
    this.pendingStarts.clear();
    this.pendingRemoves.clear();
  }

  // ---- toasts and analytics ------------------------------------------------------------------

  private showFinal(record: StrategyRecord): void {
    const state = record.progress.status === 'completed' ? 'completed' : record.progress.status === 'aborted' ? 'aborted' : 'running';
    this.deps.toasts.strategy(record, state, { duration: TOAST_MS });
    if (this.stopRequested.delete(record.id)) this.clock.setTimeout(() => this.deps.toasts.dismiss(record.id), STOPPED_TOAST_DISMISS_MS);
  }

  private showAborting(record: StrategyRecord, duration = TOAST_MS): void {
    this.stopRequested.add(record.id);
    this.deps.toasts.strategy(record, 'aborting', { duration });
  }

  private trackEnd(record: StrategyRecord): void {
    if (this.endTracked.has(record.id)) return;
    this.endTracked.add(record.id);
    const p = record.progress;
    const filled = p.filledBaseAmount;
    this.deps.track(this.deps.events.ended, {
      kind: record.kind,
      status: p.status,
      reason: p.reason,
      filledBase: filled,
      avgFillPrice: filled > 0 ? p.filledQuoteAmount / filled : null,
      filledNotional: p.filledQuoteAmount,
      makerBase: p.makerBaseAmount,
      takerBase: new Decimal(filled).minus(p.makerBaseAmount).toNumber(),
      fillRate: record.config.totalSize ? filled / record.config.totalSize : 0,
      elapsedMs: this.clock.now() - record.createdAt,
    });
  }

  private trackStart(kind: string, config: StrategyConfig): void {
    const reference = this.deps.session.midPrice(config.marketId);
    const { isAsk, baseIntervalMs, repriceIntervalMs, ...rest } = config;
    const interval = kind === 'advanced-twap' ? baseIntervalMs : repriceIntervalMs;
    const data: Record<string, unknown> = {
      ...rest,
      kind,
      side: isAsk ? 'sell' : 'buy',
      frequencySec: typeof interval === 'number' ? interval / 1000 : null,
      referencePrice: reference,
      totalNotional: reference === null ? null : config.totalSize * reference,
    };
    if (kind === 'advanced-twap') {
      data.executionStyle = config.executionStyle ?? 'aggressive';
      data.randomize = Number(config.sizeJitter ?? 0) > 0 || Number(config.intervalJitter ?? 0) > 0;
      data.hasPriceBound = config.minPrice != null || config.maxPrice != null;
    }
    this.deps.track(this.deps.events.started, data);
  }

  // ---- start ---------------------------------------------------------------------------------

  async start(kind: StrategyKind | string, config: StrategyConfig, id: string): Promise<void> {
    const { session, tabs, store } = this.deps;
    if (session.signingBlocked()) throw new Error(TEXTS.loginBlocked);
    if (!tabs.hasLocks) throw new Error(TEXTS.noLocks);
    const strategies = store.getState().strategies;
    const count = this.running(config.accountIndex).length + [...this.pendingStarts].filter((p) => !(p in strategies)).length;
    const family = tierFamily(session.userTier());
    if (family === 'standard') {
      if (count >= STANDARD_MAX_STRATEGIES) throw new StrategyLimitError(STANDARD_MAX_STRATEGIES);
    } else if (count >= MAX_STRATEGIES) throw new Error(TEXTS.tooMany);
    if (this.live.has(id)) throw new Error(TEXTS.exists);
    if (!session.market(config.marketId)) throw new Error(`Market ${config.marketId} not found`);

    this.launches += 1;
    let grant: SigningGrant;
    try {
      const leads = await this.lead();
      if (!leads) throw new Error(TEXTS.otherTab);
      grant = await this.deps.requestSigningGrant(config.accountIndex);
      if (!tabs.isLeader()) throw new Error(TEXTS.otherTab);
      if (this.forceAborting || session.accountIndex() !== config.accountIndex) throw new Error(TEXTS.accountChanged);
    } catch (error) {
      this.launches -= 1;
      if (this.nothingRunsOrLaunches()) this.releaseLeadership();
      throw error;
    }
    this.launches -= 1;
    this.grants.set(id, grant);
    this.live.add(id);
    this.installGuards();
    const createdAt = this.clock.now();
    const record = newStrategyRecord(id, kind, config, createdAt);
    this.pendingStarts.add(id);
    this.post({ kind: 'start', id, strategyKind: kind, config, createdAt, record });
    this.trackStart(kind, config);
  }

  // ---- stop ----------------------------------------------------------------------------------

  async stop(id: string, reason: string = REASONS.user): Promise<void> {
    if (this.resuming) await this.resuming.catch(() => undefined);
    const { tabs, store } = this.deps;
    const wasLeader = tabs.isLeader();
    const leads = wasLeader || (await this.lead());
    if (!leads) {
      tabs.requestStop(id, reason);
      const record = this.record(id);
      if (record) this.showAborting(record, REMOTE_ABORTING_TOAST_MS);
      return;
    }
    this.deps.track('strategy.manager.stop-requested', { id, reason });
    const record = this.record(id);
    const supervisor = this.supervisor;
    if (supervisor) {
      const initialised = supervisor.isInitialised();
      supervisor.postMessage({ kind: 'stop', id, reason });
      this.pendingStarts.delete(id);
      this.live.delete(id);
      if (record && record.progress.status === 'running') {
        this.showAborting(record);
        if (!initialised) await this.cancelWorkingOrders(record, false);
      }
      return;
    }
    this.live.delete(id);
    if (record && record.progress.status === 'running') {
      this.showAborting(record);
      await store.patchProgress(id, { status: 'aborted', reason, nextActionAt: null });
      await this.cancelWorkingOrders(this.record(id) ?? record, true);
      const ended = this.record(id) ?? record;
      this.showFinal(ended);
      this.trackEnd(ended);
    }
    if (this.live.size === 0) {
      if (this.guardsInstalled) {
        this.guardsInstalled = false;
        this.deps.closeGuards.remove();
      }
      if (!wasLeader && this.nothingRunsOrLaunches()) this.releaseLeadership();
    }
  }

  /** Cancels the record's working orders one after another, then settles its unconfirmed orders. */
  private async cancelWorkingOrders(record: StrategyRecord, credit: boolean): Promise<void> {
    this.cancelling += 1;
    try {
      for (const order of Object.values(record.workingOrders)) await this.cancelOne(record, order, credit, 'cancelWorkingOrders');
      try {
        await this.deps.orders.settleUnconfirmedOrders(record.id, record.config.accountIndex, {
          creditOrderTradeVolumes: (id, order) => this.creditTradeVolumes(id, order),
          report: (error) => this.deps.capture(error, { tags: { feature: 'cancelUnconfirmedOrders' } }),
        });
      } catch (error) {
        this.deps.capture(error, { tags: { feature: 'cancelUnconfirmedOrders' } });
      }
      this.grants.delete(record.id);
    } finally {
      this.cancelling -= 1;
    }
  }

  private async cancelOne(record: StrategyRecord, stored: Order, credit: boolean, feature: string): Promise<void> {
    const { store, orders } = this.deps;
    let answer: Order;
    try {
      answer = await orders.cancelOrderUntilDone(cancelInputOf(record.config.accountIndex, stored));
    } catch (error) {
      this.deps.capture(error, { tags: { feature } });
      return;
    }
    if (credit) await store.creditOrderChange(record.id, stored, answer);
    if (isLiveOrder(answer)) await store.setWorkingOrder(record.id, answer);
    else await store.removeWorkingOrder(record.id, stored.order_id);
    if (Number(answer.filled_base_amount) > 0) await this.addSplit(record.id, answer);
  }

  private async addSplit(id: string, order: Order): Promise<void> {
    const record = this.record(id);
    if (!record) return;
    const market = this.deps.session.market(record.config.marketId);
    const decimals = market?.sizeDecimals ?? null;
    try {
      const split = await this.deps.orders.fetchMakerTakerSplit({ accountIndex: record.config.accountIndex, order, market: { sizeDecimals: decimals ?? 8 } });
      const current = this.record(id) ?? record;
      await this.deps.store.patchProgress(id, {
        makerBaseAmountV2: roundSize(new Decimal(current.progress.makerBaseAmountV2 ?? 0).plus(split.makerBaseAmount).toNumber(), decimals),
        takerBaseAmountV2: roundSize(new Decimal(current.progress.takerBaseAmountV2 ?? 0).plus(split.takerBaseAmount).toNumber(), decimals),
      });
    } catch (error) {
      this.deps.track('strategy.manager.volume-fetch-failed', { id, orderId: order.order_id, error: errorText(error) });
    }
  }

  private async creditTradeVolumes(id: string, order: Order): Promise<void> {
    await this.deps.store.removeUnconfirmedOrder(id, order.client_order_index);
    if (Number(order.filled_base_amount) > 0) await this.addSplit(id, order);
  }

  // ---- abort all, remove ---------------------------------------------------------------------

  async abortAllRunningStrategies(reason: string): Promise<void> {
    const { store } = this.deps;
    this.forceAborting = true;
    const aborted: StrategyRecord[] = [];
    try {
      this.supervisor?.terminate();
      this.supervisor = null;
      await store.rehydrate();
      for (const record of this.running()) {
        await store.patchProgress(record.id, { status: 'aborted', reason, nextActionAt: null });
        const next = this.record(record.id) ?? record;
        aborted.push(next);
        this.forceAborted.add(record.id);
        this.deps.toasts.strategy(next, 'aborted', { duration: TOAST_MS });
      }
      await store.waitForWrites();
      this.removeGuards();
    } finally {
      this.forceAborting = false;
    }
    await Promise.all(aborted.map((r) => this.cancelWorkingOrders(r, true)));
    for (const r of aborted) this.trackEnd(this.record(r.id) ?? r);
  }

  async remove(id: string): Promise<void> {
    if (this.resuming) await this.resuming.catch(() => undefined);
    const { tabs, store } = this.deps;
    this.grants.delete(id);
    this.deps.toasts.dismiss(id);
    const wasLeader = tabs.isLeader();
    const leads = wasLeader || (await this.lead());
    if (!leads) {
      tabs.requestRemove(id);
      return;
    }
    if (this.supervisor) {
      this.pendingRemoves.add(id);
      this.supervisor.postMessage({ kind: 'remove', id });
    } else {
      await store.remove(id);
    }
    if (!wasLeader && this.nothingRunsOrLaunches() && !this.supervisor) this.releaseLeadership();
  }

  // ---- resume --------------------------------------------------------------------------------

  /** Resumes the running records without a live engine; one run at a time. */
  resumeInterruptedStrategies(): Promise<number> {
    if (this.resuming) return this.resuming;
    const run = this.resume().finally(() => {
      if (this.resuming === run) this.resuming = null;
    });
    this.resuming = run;
    return run;
  }

  private async resume(): Promise<number> {
    const { store, tabs, toasts } = this.deps;
    this.tabState.setState({ resumeStatus: 'loading' });
    let resumed = 0;
    try {
      try {
        await store.rehydrate();
      } catch (error) {
        this.deps.capture(error, { tags: { feature: 'strategy-takeover-failed-rehydrate' } });
      }
      if (store.getState().outdated) toasts.refreshPage();
      if (!tabs.hasLocks) return 0;
      let leads = false;
      try {
        leads = await this.lead();
      } catch (error) {
        this.deps.capture(error, { tags: { feature: 'strategy-takeover-acquiring-leader' } });
      }
      if (!leads) return 0;
      try {
        for (const record of this.running()) {
          if (this.live.has(record.id)) continue;
          this.live.add(record.id);
          this.pendingStarts.add(record.id);
          this.installGuards();
          this.post({ kind: 'start', id: record.id, strategyKind: record.kind, config: record.config, createdAt: record.createdAt, resume: resumeStateOf(record) });
          resumed += 1;
        }
      } catch (error) {
        this.deps.capture(error, { tags: { feature: 'strategy-takeover-leader' } });
      }
      if (this.nothingRunsOrLaunches()) this.releaseLeadership();
      return resumed;
    } catch (error) {
      this.deps.capture(error, { tags: { feature: 'useResumeInterruptedStrategies' } });
      return resumed;
    } finally {
      this.tabState.setState({ resumeStatus: 'done' });
      if (resumed > 0) toasts.resumed();
    }
  }

  // ---- stopping everything -------------------------------------------------------------------

  private waitUntilEnded(id: string): Promise<void> {
    const ended = () => {
      const r = this.record(id);
      return !r || (r.progress.status !== 'running' && Object.keys(r.workingOrders).length === 0);
    };
    if (ended()) return Promise.resolve();
    return new Promise<void>((resolve) => {
      let timer: unknown = null;
      const finish = () => {
        unsubscribe();
        this.clock.clearTimeout(timer);
        resolve();
      };
      const unsubscribe = this.deps.store.subscribe(() => {
        if (ended()) finish();
      });
      timer = this.clock.setTimeout(finish, STOP_WAIT_MS);
    });
  }

  /** Stops every running strategy (two passes at most); answers how many were stopped. */
  async stopRunningStrategies(reason: string = REASONS.signing): Promise<number> {
    let stopped = 0;
    this.cancelling += 1;
    try {
      for (let pass = 0; pass < STOP_PASSES; pass++) {
        const running = this.running();
        if (running.length === 0) break;
        for (const record of running) {
          await this.stop(record.id, reason);
          stopped += 1;
        }
        await Promise.all(running.map((r) => this.waitUntilEnded(r.id)));
        await new Promise<void>((resolve) => this.clock.setTimeout(resolve, STOP_PASS_PAUSE_MS));
      }
    } finally {
      this.cancelling -= 1;
    }
    return stopped;
  }

  /** Before a key change: stop running strategies first, then run the action. */
  async guardedAction<T>(action: () => Promise<T> | T): Promise<T> {
    if (this.hasRunningStrategy()) await this.stopRunningStrategies();
    return action();
  }

  /** The account changes: stop everything, aborting what still runs afterwards. */
  async stopForAccountSwitch(): Promise<void> {
    try {
      await this.stopRunningStrategies(REASONS.accountSwitch);
      if (this.running().length === 0) return;
    } catch (error) {
      this.deps.capture(error, { tags: { feature: 'strategy-account-switch' } });
    }
    await this.abortAllRunningStrategies(REASONS.accountSwitch);
  }

  /** The account's key no longer matches: stop everything unless the key is merely locked. */
  async onKeysDontMatch(keyLockedByPasskey: boolean): Promise<void> {
    if (keyLockedByPasskey) return;
    if (this.running().length === 0) return;
    const stopped = await this.stopRunningStrategies(REASONS.lostAuthentication);
    if (stopped > 0) this.deps.toasts.aborted();
  }
}
