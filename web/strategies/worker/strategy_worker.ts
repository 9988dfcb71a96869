// The strategy worker's set-up: its configuration from its own address, its own signer module
// instance, REST client, global store, stream connection and strategy store, and the host that
// answers the page. The client order index slot lives in the strategy database, so a replaced
// worker never draws an index an earlier one already used.
import { createWorkerCoreOptions, type WorkerAccount } from '../../core/init/worker_core_options';
import { initCommonPackage } from '../../core/init/init_common_package';
import { buildApiClients } from '../../core/rest/setup/registry';
import { AuthTokenProvider } from '../../core/rest/setup/auth_tokens';
import { findOrderByClientOrderIndex } from '../../core/signing/pipeline';
import { createSigners, type Signers } from '../../core/signing/signer_facade';
import { createWorkerSignerLoader, importSignerRuntime, workerSignerHooks } from '../../core/signing/signer_loader';
import { normalizeOrderBookDetails } from '../../core/state/reference_data';
import { createAppStore } from '../../core/state/store';
import { browserSocketFactory, type StreamEncoding } from '../../core/stream/connection';
import { startKeepAlive, type KeepAlive } from '../../core/stream/keep_alive';
import { createWebSocketStore } from '../../core/stream/store';
import type { PageToWorker, WorkerToPage } from '../protocol';
import { createStrategyStoreStorage } from '../storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../store';
import { errorText } from './errors';
import { StrategyWorkerHost } from './host';
import { indexSlotStorage } from './index_slot';
import type { Clock } from './order_client';
import { createStrategyMarketData, orderOperationsFactory, reconcileOnOrdersSnapshot, routeOrderUpdates, FEED_PONG_LIMIT_MS } from './services';

export const JANITOR_MS = 5_000;

export interface WorkerConfig {
  customServer: string | null;
  encoding: StreamEncoding;
  env: string;
  restApiBase: string;
  wsApiBase: string;
  wsPingIntervalMs: number;
  wsPongTimeoutMs: number;
}

/** The configuration from the worker's address and the build's settings. */
export function workerConfig(address: string, build: { env: string; restApiBase: string; wsApiBase: string }): WorkerConfig {
  const params = new URL(address).searchParams;
  return {
    customServer: params.get('custom_server') || null,
    encoding: params.get('encoding') === 'json' ? 'json' : 'msgpack',
    env: build.env,
    restApiBase: build.restApiBase,
    wsApiBase: build.wsApiBase,
    wsPingIntervalMs: 2_500,
    wsPongTimeoutMs: 12_000,
  };
}

export interface WorkerScope {
  location: { href: string };
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent) => void) | null;
  indexedDB?: IDBFactory;
}

/**
 * Starts the worker. `settings.clock` is the strategies' clock (engines, order confirmation, tier refresh);
 * by default the machine's. The stream and the signer always keep the machine's time.
 */
export function startStrategyWorker(scope: WorkerScope, build: { env: string; restApiBase: string; wsApiBase: string }, settings: { clock?: Clock } = {}): StrategyWorkerHost {
  const config = workerConfig(scope.location.href, build);
  const post = (message: WorkerToPage) => scope.postMessage(message);
  const report = (error: unknown, tags: Record<string, string> = {}) => {
    post({ kind: 'event', id: tags.strategy ?? '', event: { type: 'sentry', error: errorText(error), tags: { feature: 'strategy-worker', ...tags } } });
    return '';
  };

  // the signer module, our own instance in this worker
  const target = scope as unknown as object;
  const loader = createWorkerSignerLoader({ createRuntime: importSignerRuntime(), target });
  void loader.load().catch(() => undefined);
  const signers: Signers = createSigners(workerSignerHooks({ loader, capture: (e, c) => report(e, (c?.tags ?? {}) as Record<string, string>), target }));

  let account: WorkerAccount | null = null;
  const tokens = new AuthTokenProvider({
    getSigner: () => (account ? signers : null),
    getApiKeyIndex: () => account?.apiKeyIndex ?? 0,
    isRegistered: (accountIndex) => account?.accountIndex === accountIndex,
  });

  // the strategy store, and the index slot it keeps
  const store = createStrategyStore({
    storage: createStrategyStoreStorage({ indexedDB: () => scope.indexedDB }),
    channel: () => (typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(STRATEGY_STORE_CHANNEL)),
    capture: (error, context) => report(error, context.tags),
    sizeDecimals: (marketId) => {
      const s = app.getState();
      return (s.perpsOrderBookMetas[marketId] ?? s.spotOrderBookMetas[marketId])?.size_decimals ?? null;
    },
    rehydrateOnNotice: false,
  });

  const options = createWorkerCoreOptions({
    env: config.env,
    restApiBase: config.restApiBase,
    buildApiClients: (base, middleware) => buildApiClients(base, middleware),
    customServer: config.customServer,
    getAuthenticatedAccount: () => account,
    tokens,
    captureException: (error, context) => report(error, (context?.tags ?? {}) as Record<string, string>),
    signers,
  });
  initCommonPackage({
    ...options,
    // only the client order index slot, kept with the strategy records
    ...indexSlotStorage(store),
  });

  // the worker's own global store and stream
  const app = createAppStore();
  const stream = createWebSocketStore({
    app: () => app,
    settings: () => ({ flushInterval: 250, throttleInterval: null as unknown as number, accountThrottleInterval: null as unknown as number, boEnabled: false }),
    socketFactory: () => browserSocketFactory,
    capture: (error, tags) => report(error, { feature: 'strategy-worker-websocket', ...Object.fromEntries(Object.entries(tags).map(([k, v]) => [k, String(v)])) }),
    isWendmark: () => false,
  });
  const feed = {
    isLive: () => {
      const s = stream.getState();
      if (!s.ws) return false;
      return s.lastPingTime === null || s.lastPongTime === null || s.lastPingTime - s.lastPongTime <= FEED_PONG_LIMIT_MS;
    },
    subscribe: (listener: () => void) => stream.subscribe(listener),
  };
  const loadMarketMetas = async () => {
    const api = options.apiClients.orderApi;
    if (!api) throw new Error('orderApi is not initialised');
    const answer = await api.orderBookDetails();
    app.setState({ ...normalizeOrderBookDetails(answer, app.getState().tokens), orderBookMetasLoaded: true });
  };
  const marketData = createStrategyMarketData(app, feed, loadMarketMetas);
  const clock: Clock = settings.clock ?? {
    now: () => Date.now(),
    setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
    clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };

  let keepAlive: KeepAlive | null = null;
  let host: StrategyWorkerHost;
  const connectStream = () => {
    if (keepAlive || !account) return;
    const accountIndex = account.accountIndex;
    keepAlive = startKeepAlive(
      stream,
      {
        url: config.wsApiBase,
        encoding: config.encoding,
        customServer: config.customServer,
        onNotification: () => undefined,
        getAuthToken: async (index) => (await tokens.getAuthToken(index))?.token,
        waitForWasm: () => loader.load(),
      },
      accountIndex,
      true,
    );
  };
  // without strategies the stream is closed and its prices forgotten; a start still waiting for its
  // market's price counts as a strategy (closing under it would leave its engine without prices)
  setInterval(() => {
    if (!keepAlive || host.hasStrategies()) return;
    keepAlive.stop();
    keepAlive = null;
    stream.getState().forceClose();
    app.setState({ perpsMarketsStats: {}, spotMarketsStats: {} });
  }, JANITOR_MS);

  host = new StrategyWorkerHost({
    post,
    store,
    clock,
    installSigner: async (signer) => {
      await loader.load();
      const client = await signers.createClient({ seed: signer.seed, chainId: signer.chainId, accountIndex: signer.accountIndex, apiKeyIndex: signer.apiKeyIndex, nonce: 0, skipNonce: true });
      account = { accountIndex: signer.accountIndex, apiKeyIndex: signer.apiKeyIndex };
      return { publicKey: client.pk };
    },
    setAccount: (accountIndex) => app.setState({ accountIndex }),
    loadSystemConfig: async () => {
      const api = options.apiClients.infoApi;
      return api ? ((await api.systemConfig()) as unknown as Record<string, number>) : null;
    },
    fetchUserTier: async (accountIndex) => {
      const api = options.apiClients.accountApi;
      if (!api) return null;
      const limits = (await api.accountLimits({ account_index: accountIndex })) as unknown as { user_tier?: string };
      return limits.user_tier ?? null;
    },
    marketData,
    connectStream,
    createOrderOperations: orderOperationsFactory({ app, store, clock, marketData, capture: (e, tags) => void report(e, tags) }),
    findInStore: (accountIndex, marketId, clientOrderIndex) => {
      const entry = app.getState().accounts[accountIndex];
      const found = [...(entry?.activeOrders?.[marketId] ?? []), ...(entry?.inactiveOrders?.[marketId] ?? [])].find((o) => o.client_order_index === clientOrderIndex);
      return (found as never) ?? null;
    },
    capture: (e, tags) => void report(e, tags),
  });
  routeOrderUpdates(app, () => host.liveEngines(), () => account?.accountIndex ?? null);
  reconcileOnOrdersSnapshot({
    app,
    stream,
    engines: () => host.liveEngines(),
    accountIndex: () => account?.accountIndex ?? null,
    findOrderByClientOrderIndex,
    capture: (e, tags) => void report(e, tags),
  });

  scope.onmessage = (event: MessageEvent) => host.handle(event.data as PageToWorker);
  return host;
}
