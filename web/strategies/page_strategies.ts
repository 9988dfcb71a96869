// The page's strategy services, made on first use: the store over the shared database, the tab
// coordinator, and the manager with the page's session, signing, toasts and analytics.
import { captureException } from '../core/errors/capture_exception';
import { errorServices } from '../core/errors/error_services';
import { core } from '../core/init/init_common_package';
import { useAppState } from '../core/state/app_state';
import { selectMidPrice } from '../core/state/market_selectors';
import { Events } from '../core/analytics/events';
import { isReadOnlySession } from '../services/start/start_steps';
import { isDesktop, invoke, onCloseRequested } from '../services/desktop/bridge';
import type { ApplyGuard } from '../services/desktop/update_guard';
import { pageSigning } from '../services/signing/page_signing';
import { createCloseGuards } from './close_guards';
import { signallingGuards } from './leader_running';
import { StrategyManager } from './manager';
import type { StrategyOrderOps } from './order_ops';
import { capture, channel, marketMeta, pageStrategyStore } from './page_store';
import { TABS_CHANNEL, createStrategyTabs, type LockManagerLike, type StrategyTabs } from './tabs';
import { pageStrategyToasts } from './strategy_toast';
import type { WorkerLike } from './supervisor';
import { buildSettings } from '../services/build_settings';
import { TEST_SETTINGS_PARAM, testSettings } from '../services/test_settings';
import { chooseEncoding } from '../core/stream/connection';
import { readCustomServer } from '../core/rest/setup/request_parts';
import { findOrderByClientOrderIndex, nextClientOrderIndex, sendCancelOrder, sendCreateOrder, sendModifyOrder } from '../core/signing/pipeline';
import { createOrderOperations } from './worker/order_client';
import { toOrder } from './worker/services';
import type { PageToWorker } from './protocol';
import workerUrl from './worker/entry.ts?worker&url';

let tabs: StrategyTabs | null = null;
let manager: StrategyManager | null = null;
let applyGuard: ApplyGuard | null = null;

/** The question the close guards put before an update is applied while a strategy lives, or null. */
export function updateApplyGuard(): ApplyGuard | null {
  return applyGuard;
}

export function strategyTabs(): StrategyTabs {
  tabs ??= createStrategyTabs({
    locks: () => (typeof navigator !== 'undefined' && navigator.locks ? (navigator.locks as unknown as LockManagerLike) : undefined),
    channel: channel(TABS_CHANNEL),
  });
  return tabs;
}


const readItem = (key: string): string | null => {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
};

/** The worker's signer: the selected account's remembered key, only when the account is registered. */
async function workerSigner(): Promise<Extract<PageToWorker, { kind: 'authenticate' }>['signer']> {
  const accountIndex = useAppState.getState().accountIndex;
  if (!accountIndex || !(core.isRegistered?.(accountIndex) ?? false)) return null;
  const apiKeyIndex = core.getApiKeyIndex?.() ?? 0;
  try {
    const signer = await pageSigning.remembered.read(accountIndex, apiKeyIndex);
    return signer ? { seed: signer.seed, accountIndex, apiKeyIndex, chainId: buildSettings.l2ChainId } : null;
  } catch {
    return null;
  }
}

/** The module worker, told its stream encoding and custom server by its address; then authenticated. */
function createStrategyWorker(): WorkerLike {
  const url = new URL(workerUrl, window.location.href);
  url.searchParams.set('encoding', chooseEncoding({ search: window.location.search, hostname: window.location.hostname }));
  const customServer = readCustomServer(readItem);
  if (customServer) url.searchParams.set('custom_server', customServer);
  // the test settings the page started with (browser checks only), so that the worker reads the same
  if (Object.keys(testSettings).length > 0) url.searchParams.set(TEST_SETTINGS_PARAM, JSON.stringify(testSettings));
  const worker = new Worker(url, { type: 'module' });
  void workerSigner().then((signer) => worker.postMessage({ kind: 'authenticate', signer, isPoolAccount: false } satisfies PageToWorker));
  return worker as unknown as WorkerLike;
}

/** The page's share of the order operations: cancel until done, the split, settlement. */
function pageOrderOperations(): StrategyOrderOps {
  const state = () => useAppState.getState();
  const ops = createOrderOperations({
    store: pageStrategyStore(),
    clock: { now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
    nextClientOrderIndex: (kind) => nextClientOrderIndex(kind),
    sendCreateOrder: (r) => sendCreateOrder(r as never),
    sendModifyOrder: (r) => sendModifyOrder(r as never),
    sendCancelOrder: (r) => sendCancelOrder(r as never),
    findOrderByClientOrderIndex,
    findInStore: (accountIndex, marketId, clientOrderIndex) => {
      const entry = state().accounts[accountIndex];
      const found = [...(entry?.activeOrders?.[marketId] ?? []), ...(entry?.inactiveOrders?.[marketId] ?? [])].find((o) => o.client_order_index === clientOrderIndex);
      return found ? toOrder(found) : null;
    },
    subscribeOrders: (listener) => useAppState.subscribe((s, p) => (s.accounts !== p.accounts ? listener() : undefined)),
    fetchTrades: async (query) => {
      const api = core.apiClients.orderApi;
      if (!api) throw new Error('orderApi is not initialised');
      return ((await api.trades(query as never)).trades ?? []) as never;
    },
    market: (id) => {
      const m = marketMeta(id);
      return m ? { market_id: m.market_id, size_decimals: m.size_decimals, price_decimals: m.price_decimals, min_base_amount: m.min_base_amount, min_quote_amount: m.min_quote_amount } : null;
    },
    indexPrice: (id) => state().perpsMarketsStats[id]?.index_price ?? state().spotMarketsStats[id]?.index_price ?? null,
    markPrice: (id) => state().perpsMarketsStats[id]?.mark_price ?? null,
    integratorFees: () => null,
    isRunning: () => false,
    capture: (error, tags) => void capture(error, { tags }),
  });
  return { cancelOrderUntilDone: ops.cancelOrderUntilDone, fetchMakerTakerSplit: ops.fetchMakerTakerSplit, settleUnconfirmedOrders: ops.settleUnconfirmedOrders };
}

export function strategyManager(): StrategyManager {
  if (manager) return manager;
  manager = new StrategyManager({
    store: pageStrategyStore(),
    tabs: strategyTabs(),
    createWorker: () => createStrategyWorker(),
    session: {
      accountIndex: () => useAppState.getState().accountIndex,
      userTier: () => {
        const s = useAppState.getState();
        return s.userTierName ?? (s.userTier as string | null) ?? null;
      },
      signingBlocked: () => isReadOnlySession(),
      market: (marketId) => {
        const m = marketMeta(marketId);
        return m ? { symbol: m.symbol, sizeDecimals: m.size_decimals, isSpot: m.market_type === 'spot' } : null;
      },
      midPrice: (marketId) => {
        const mid = selectMidPrice(useAppState.getState(), { marketId });
        return typeof mid === 'number' && Number.isFinite(mid) ? mid : null;
      },
      activeOrders: (accountIndex) => {
        const byMarket = useAppState.getState().accounts[accountIndex]?.activeOrders ?? {};
        return Object.values(byMarket).flat().map(toOrder);
      },
    },
    requestSigningGrant: (accountIndex) => pageSigning.guard.requestSigningGrant(accountIndex),
    orders: pageOrderOperations(),
    toasts: pageStrategyToasts,
    track: (event, data) => errorServices().track(event, data),
    capture,
    closeGuards: signallingGuards(
      createCloseGuards({
        window: typeof window === 'undefined' ? null : window,
        desktop: isDesktop ? { onCloseRequested, invoke: (cmd, args) => invoke(cmd, args), setApplyGuard: (guard) => (applyGuard = guard) } : null,
        capture: (error) => captureException(error),
      }),
    ),
    events: { started: Events.STRATEGY_STARTED, ended: Events.STRATEGY_ENDED },
  });
  return manager;
}

/** Whether the session's API key is kept behind a passkey that is still locked in this page. */
export function isKeyLockedByPasskey(accountIndex: number): boolean {
  const apiKeyIndex = core.getApiKeyIndex?.() ?? 0;
  const pair = { accountIndex, apiKeyIndex };
  return pageSigning.passkeys.hasEnvelope(pair) && pageSigning.passkeys.unlockedSigner(pair) === null;
}
