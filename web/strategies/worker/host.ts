// The strategy worker's host: receives authenticate, start, stop, remove and ping from the page,
// prepares each engine (store, authentication, market, prices, tier), resumes interrupted ones from
// their stored orders, turns engine events into store writes and page events, and says when it is
// idle.
import type { Order } from '../../core/rest';
import { tierFamily } from '../../core/errors/tier';
import type { PageToWorker, WorkerSigner, WorkerToPage } from '../protocol';
import type { StrategyRecord } from '../records';
import { cancelInputOf, isLiveOrder } from '../order_ops';
import type { StrategyStore } from '../store';
import { engineFactory, type EngineEvent, type EngineMarketData, type StrategyEngine } from './engine';
import { SignerRejectedError, errorText } from './errors';
import { integratorFeesFor, type Clock, type IntegratorFeeArgs, type OrderOperations } from './order_client';

export const TIER_REFRESH_MS = 300_000;
export const TIER_WAIT_MS = 5_000;
export const PRICE_WAIT_MS = 30_000;
export const METADATA_RETRY_MS = [0, 2_000, 4_000, 8_000, 16_000] as const;
export const STORE_LOAD_FAILED = 'Failed to load the strategy store';
export const RESUME_FAILED = 'Failed to resume order';

export interface HostMarketData extends EngineMarketData {
  initializeMarketMetas(): Promise<void>;
  hasMarket(marketId: number): boolean;
  waitForPrice(marketId: number, signal: AbortSignal): Promise<void>;
}

export interface SystemConfigFees {
  fee_collector_account_index?: number;
  max_integrator_perps_taker_fee?: number;
  max_integrator_perps_maker_fee?: number;
}

export interface WorkerHostDeps {
  post(message: WorkerToPage): void;
  store: StrategyStore;
  clock: Clock;
  /** Loads the signer module and installs the key (nonce 0); answers its public key. */
  installSigner(signer: WorkerSigner): Promise<{ publicKey: string }>;
  setAccount(accountIndex: number, apiKeyIndex: number): void;
  loadSystemConfig(): Promise<SystemConfigFees | null>;
  /** `user_tier` of the account's limits. */
  fetchUserTier(accountIndex: number): Promise<string | null>;
  marketData: HostMarketData;
  /** Opens the worker's stream (on demand; the stream keeps itself alive while engines exist). */
  connectStream(): void;
  /** The order operations, given the host's view of running engines and operations in flight. */
  createOrderOperations(hooks: { isRunning: (id: string) => boolean; onOperation: (delta: 1 | -1) => void; integratorFees: (accountIndex: number) => IntegratorFeeArgs | null | undefined }): OrderOperations;
  /** The account's order with this client order index in the worker's store. */
  findInStore(accountIndex: number, marketId: number, clientOrderIndex: number): Order | null;
  capture(error: unknown, tags: Record<string, string>): void;
}

interface Starting {
  controller: AbortController;
  stopped: string | null;
}

class StartStopped extends Error {
  constructor(readonly reason: string) {
    super(reason);
  }
}

export class StrategyWorkerHost {
  readonly orders: OrderOperations;
  private readonly engines = new Map<string, StrategyEngine>();
  private readonly starting = new Map<string, Starting>();
  private readonly storeLoaded: Promise<boolean>;
  private authenticated: Promise<{ accountIndex: number; apiKeyIndex: number }> | null = null;
  private authResolve!: (v: { accountIndex: number; apiKeyIndex: number }) => void;
  private authReject!: (e: unknown) => void;
  private readonly authWait: Promise<{ accountIndex: number; apiKeyIndex: number }>;
  private account: { accountIndex: number; apiKeyIndex: number; publicKey: string } | null = null;
  private isPool = false;
  private tier: string | null | undefined = undefined;
  private tierGeneration = 0;
  private tierTimer: unknown = null;
  private systemConfig: SystemConfigFees | null = null;
  private operations = 0;
  private idlePosted = false;

  constructor(private readonly deps: WorkerHostDeps) {
    this.authWait = new Promise((resolve, reject) => {
      this.authResolve = resolve;
      this.authReject = reject;
    });
    this.authWait.catch(() => undefined);
    this.storeLoaded = deps.store.rehydrate().then(
      () => deps.store.getState().loaded && !deps.store.getState().outdated,
      () => false,
    );
    this.orders = deps.createOrderOperations({
      isRunning: (id) => this.engines.has(id),
      onOperation: (delta) => {
        this.operations += delta;
        if (delta > 0) this.idlePosted = false;
        else void this.checkIdle();
      },
      integratorFees: () => (this.tier === undefined ? undefined : integratorFeesFor(this.isPool ? 'premium' : tierFamily(this.tier), this.systemConfig)),
    });
  }

  /** Engines by strategy id (the stream routes order updates to them). */
  liveEngines(): ReadonlyMap<string, StrategyEngine> {
    return this.engines;
  }

  /** Whether a strategy exists: an engine, or a start still preparing (it waits on the stream's prices). */
  hasStrategies(): boolean {
    return this.engines.size > 0 || this.starting.size > 0;
  }

  handle(message: PageToWorker): void {
    switch (message.kind) {
      case 'authenticate':
        void this.authenticate(message.signer, message.isPoolAccount);
        return;
      case 'start':
        void this.start(message);
        return;
      case 'stop':
        void this.stop(message.id, message.reason ?? 'Stopped by user');
        return;
      case 'remove':
        void this.remove(message.id);
        return;
      case 'ping':
        this.deps.post({ kind: 'pong' });
        return;
      default:
        return;
    }
  }

  // ---- authentication and tier -----------------------------------------------------------------

  private async authenticate(signer: WorkerSigner | null, isPool: boolean): Promise<void> {
    if (this.authenticated) return;
    this.authenticated = this.authWait;
    try {
      if (!signer) throw new SignerRejectedError('missing signer');
      let publicKey: string;
      try {
        ({ publicKey } = await this.deps.installSigner(signer));
      } catch (error) {
        throw error instanceof SignerRejectedError ? error : new SignerRejectedError(errorText(error));
      }
      this.account = { accountIndex: signer.accountIndex, apiKeyIndex: signer.apiKeyIndex, publicKey };
      this.isPool = isPool;
      this.deps.setAccount(signer.accountIndex, signer.apiKeyIndex);
      this.systemConfig = await this.deps.loadSystemConfig();
      await this.refreshTier();
      this.scheduleTierRefresh();
      this.authResolve({ accountIndex: signer.accountIndex, apiKeyIndex: signer.apiKeyIndex });
      this.deps.post({ kind: 'initialised' });
    } catch (error) {
      this.authReject(error);
      this.deps.post({ kind: 'initFailed', error: errorText(error) });
    }
  }

  private async refreshTier(): Promise<void> {
    const account = this.account;
    if (!account) return;
    if (this.isPool) {
      this.tier = 'premium';
      return;
    }
    const generation = ++this.tierGeneration;
    const tier = await this.deps.fetchUserTier(account.accountIndex);
    // an answer overtaken by a later refresh is stale
    if (generation === this.tierGeneration) this.tier = tierFamily(tier);
  }

  private scheduleTierRefresh(): void {
    this.tierTimer = this.deps.clock.setTimeout(() => {
      void this.refreshTier()
        .catch((error: unknown) => this.deps.capture(error, { feature: 'strategy-worker-tier' }))
        .finally(() => this.scheduleTierRefresh());
    }, TIER_REFRESH_MS);
  }

  // ---- start -------------------------------------------------------------------------------------

  private record(id: string): StrategyRecord | undefined {
    return this.deps.store.getState().strategies[id];
  }

  private postStatus(id: string, status: 'running' | 'completed' | 'aborted', reason?: string): void {
    this.deps.post({ kind: 'event', id, event: { type: 'status', status, ...(reason !== undefined ? { reason } : {}), record: this.record(id) } });
  }

  private async markEnded(id: string, status: 'completed' | 'aborted', reason?: string): Promise<void> {
    await this.deps.store.patchProgress(id, { status, ...(reason !== undefined ? { reason } : {}), nextActionAt: null });
    this.postStatus(id, status, reason);
  }

  private async start(message: Extract<PageToWorker, { kind: 'start' }>): Promise<void> {
    const { id } = message;
    if (this.engines.has(id) || this.starting.has(id)) return;
    const starting: Starting = { controller: new AbortController(), stopped: null };
    this.starting.set(id, starting);
    this.idlePosted = false;
    const resumed = message.resume?.workingOrders ?? {};
    try {
      await this.prepare(message, starting);
    } catch (error) {
      const reason = error instanceof StartStopped ? error.reason : errorText(error);
      if (!(error instanceof SilentResumeFailure)) {
        await this.markEnded(id, 'aborted', reason);
        await this.cancelBeforeStart(id, message.config.accountIndex, resumed);
      }
    } finally {
      this.starting.delete(id);
      void this.checkIdle();
    }
  }

  private checkStopped(starting: Starting): void {
    if (starting.stopped !== null) throw new StartStopped(starting.stopped);
  }

  private async prepare(message: Extract<PageToWorker, { kind: 'start' }>, starting: Starting): Promise<void> {
    const { store, marketData } = this.deps;
    const { id, config } = message;
    // 1. the store, and the new record
    if (!(await this.storeLoaded)) throw new Error(STORE_LOAD_FAILED);
    if (message.record) await store.upsert(message.record);
    this.checkStopped(starting);
    // 2. a resume that is already done
    if (message.resume) {
      const total = config.totalSize - (message.resume.failedBaseAmount ?? 0);
      if (message.resume.filledBaseAmount >= total) {
        await this.markEnded(id, 'completed');
        return;
      }
    }
    // 3. authentication
    let auth: { accountIndex: number };
    try {
      auth = await this.authWait;
    } catch (error) {
      if (message.resume && !(error instanceof SignerRejectedError)) throw new SilentResumeFailure();
      throw error;
    }
    if (config.accountIndex !== auth.accountIndex) throw new Error(`The strategy worker signs for account ${auth.accountIndex}, not ${config.accountIndex}`);
    this.checkStopped(starting);
    // 4. tier, market, stream, price
    const tierRefresh = message.record ? this.refreshTier().catch(() => undefined) : Promise.resolve();
    await this.ensureMarket(config.marketId);
    this.deps.connectStream();
    await this.withTimeout(marketData.waitForPrice(config.marketId, starting.controller.signal), PRICE_WAIT_MS, `Timed out waiting for market ${config.marketId} price`, starting);
    await this.withTimeout(tierRefresh, TIER_WAIT_MS, null, starting);
    // 5. stopped meanwhile
    this.checkStopped(starting);
    // 6. createdAt
    const createdAt = message.resume ? message.createdAt : this.deps.clock.now();
    if (!message.resume) await store.patchRecord(id, { createdAt });
    // 7. the engine
    const factory = engineFactory(message.strategyKind);
    if (!factory) throw new Error(`Unknown strategy kind: ${message.strategyKind}`);
    const engine = factory(
      { id, config, resume: message.resume },
      { marketData, orderClient: this.orders.strategyOrderClient(id), clock: this.deps.clock, createdAt },
    );
    if (engine.isAborted()) {
      const reason = (engine as { constructorAbortReason?: () => string | null }).constructorAbortReason?.() ?? 'aborted';
      throw new Error(reason);
    }
    this.engines.set(id, engine);
    engine.on((event) => void this.onEngineEvent(id, event));
    // 8. resume: the orders in doubt, then the stored working orders
    if (message.resume) {
      const ok = await this.resumeOrders(id, config.accountIndex, config.marketId, engine, message.resume.workingOrders);
      if (!ok) return;
    }
    // a stop that came while resuming
    if (starting.stopped !== null) {
      engine.stop(starting.stopped);
      return;
    }
    // 9. go
    if (!engine.isAborted()) engine.start();
  }

  private async ensureMarket(marketId: number): Promise<void> {
    const { marketData } = this.deps;
    if (marketData.hasMarket(marketId)) return;
    let failure: unknown = null;
    for (const delay of METADATA_RETRY_MS) {
      if (delay) await new Promise<void>((resolve) => this.deps.clock.setTimeout(resolve, delay));
      try {
        await marketData.initializeMarketMetas();
        failure = null;
        break;
      } catch (error) {
        failure = error;
      }
    }
    if (failure) {
      this.deps.capture(failure, { feature: 'strategy-worker-market-metas' });
      throw new Error(`Failed to load market metas: ${errorText(failure)}`);
    }
    if (!marketData.hasMarket(marketId)) throw new Error(`Unknown market ${marketId}`);
  }

  /** Waits for the work; a timeout with a text fails, without one it just goes on. A stop ends the wait. */
  private withTimeout(work: Promise<void>, ms: number, text: string | null, starting: Starting): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      const timer = this.deps.clock.setTimeout(() => {
        starting.controller.signal.removeEventListener('abort', onAbort);
        if (text) reject(new Error(text));
        else resolve();
      }, ms);
      const onAbort = () => {
        this.deps.clock.clearTimeout(timer);
        reject(new StartStopped(starting.stopped ?? 'Stopped by user'));
      };
      starting.controller.signal.addEventListener('abort', onAbort, { once: true });
      work.then(
        () => {
          this.deps.clock.clearTimeout(timer);
          starting.controller.signal.removeEventListener('abort', onAbort);
          resolve();
        },
        (error: unknown) => {
          this.deps.clock.clearTimeout(timer);
          starting.controller.signal.removeEventListener('abort', onAbort);
          reject(error);
        },
      );
    });
  }

  /** Adopts the orders in doubt and brings the stored working orders up to date; false: stopped. */
  private async resumeOrders(id: string, accountIndex: number, marketId: number, engine: StrategyEngine, stored: Record<string, Order>): Promise<boolean> {
    try {
      let lookupFailed: unknown = null;
      await this.orders.findUnconfirmedOrders(
        id,
        accountIndex,
        async (order, isMaker) => {
          if (engine.isAborted()) {
            await this.orders.settleOrder(id, order);
            return;
          }
          engine.adoptOrder(order, isMaker);
          if (isLiveOrder(order)) await this.deps.store.addWorkingOrder(id, order);
          else await this.orders.settleOrder(id, order);
        },
        (error) => {
          lookupFailed ??= error;
        },
      );
      if (lookupFailed) throw lookupFailed;
      if (engine.isAborted()) return false;
      for (const order of Object.values(stored)) {
        const current =
          this.deps.findInStore(accountIndex, marketId, Number(order.client_order_index)) ??
          (await this.orders.lookupOrder(accountIndex, Number(order.client_order_index)));
        if (!current) throw new Error(`Order ${order.order_id} not found`);
        engine.onFillUpdate({ restingOrder: current });
      }
      return true;
    } catch (error) {
      this.deps.capture(error, { feature: 'strategy-worker-resume', strategy: id });
      engine.stop(RESUME_FAILED);
      return false;
    }
  }

  /** A start that failed: cancel the resumed working orders, credit and settle them, then the orders in doubt. */
  private async cancelBeforeStart(id: string, accountIndex: number, workingOrders: Record<string, Order>): Promise<void> {
    if (!this.account || this.account.accountIndex !== accountIndex) return;
    for (const order of Object.values(workingOrders)) {
      try {
        const done = await this.orders.cancelOrderUntilDone(cancelInputOf(accountIndex, order));
        await this.deps.store.creditOrderChange(id, order, done);
        await this.orders.settleOrder(id, done);
      } catch (error) {
        this.deps.capture(error, { feature: 'strategy-worker-cancel-before-start', strategy: id });
      }
    }
    await this.orders.settleUnconfirmedOrders(id, accountIndex, {
      creditOrderTradeVolumes: (sid, order) => this.orders.settleOrder(sid, order),
      report: (error) => this.deps.capture(error, { feature: 'strategy-worker-cancel-before-start', strategy: id }),
    });
  }

  // ---- engine events -----------------------------------------------------------------------------

  private async onEngineEvent(id: string, event: EngineEvent): Promise<void> {
    const { store } = this.deps;
    switch (event.type) {
      case 'progress':
        await store.patchProgress(id, event.progress);
        return;
      case 'status':
        await store.patchProgress(id, { status: event.status, ...(event.reason !== undefined ? { reason: event.reason } : {}) });
        if (event.status === 'completed' || event.status === 'aborted') {
          this.engines.delete(id);
          void this.checkIdle();
        }
        this.postStatus(id, event.status, event.reason);
        return;
      case 'track':
        this.deps.post({ kind: 'event', id, event: { type: 'track', message: event.message, data: event.data } });
        return;
      case 'updateWorkingOrder':
        await store.setWorkingOrder(id, event.order);
        return;
      case 'removeWorkingOrder': {
        const record = this.record(id);
        const known = record && (event.order.order_id in record.workingOrders || String(event.order.client_order_index) in (record.unconfirmedOrders ?? {}));
        // the settlement reads the order's maker/taker split afterwards: the worker is not idle meanwhile
        if (known) await this.busy(() => this.orders.settleOrder(id, event.order));
        return;
      }
      case 'sentry':
        this.deps.post({
          kind: 'event',
          id,
          event: { type: 'sentry', error: errorText(event.error), tags: { feature: 'strategy-worker', strategy: event.tags.strategy, function: event.tags.function } },
        });
        return;
    }
  }

  // ---- stop and remove ---------------------------------------------------------------------------

  private async stop(id: string, reason: string): Promise<void> {
    const starting = this.starting.get(id);
    if (starting) {
      starting.stopped = reason;
      starting.controller.abort();
      return;
    }
    const engine = this.engines.get(id);
    if (engine) {
      engine.stop(reason);
      return;
    }
    if (!(await this.storeLoaded)) return;
    const record = this.record(id);
    if (!record || record.progress.status !== 'running' || this.engines.has(id)) return;
    await this.markEnded(id, 'aborted', reason);
    this.operations += 1;
    this.idlePosted = false;
    try {
      await this.cancelBeforeStart(id, record.config.accountIndex, record.workingOrders);
    } finally {
      this.operations -= 1;
      void this.checkIdle();
    }
  }

  private async remove(id: string): Promise<void> {
    if (!(await this.storeLoaded)) return;
    if (this.engines.has(id) || this.starting.has(id)) return;
    await this.deps.store.remove(id);
    void this.checkIdle();
  }

  // ---- idleness ----------------------------------------------------------------------------------

  /** Work of the host's own that keeps the worker from being idle until it ends. */
  private async busy(work: () => Promise<void>): Promise<void> {
    this.operations += 1;
    this.idlePosted = false;
    try {
      await work();
    } finally {
      this.operations -= 1;
      void this.checkIdle();
    }
  }

  private async checkIdle(): Promise<void> {
    if (this.idlePosted || this.operations > 0 || this.starting.size > 0 || this.engines.size > 0) return;
    await this.deps.store.waitForWrites();
    if (this.idlePosted || this.operations > 0 || this.starting.size > 0 || this.engines.size > 0) return;
    this.idlePosted = true;
    this.deps.post({ kind: 'idle' });
  }

  dispose(): void {
    this.deps.clock.clearTimeout(this.tierTimer);
  }
}

class SilentResumeFailure extends Error {}
