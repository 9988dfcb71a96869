// The page's strategy services, made on first use: the store over the shared database, the tab
// coordinator, and the manager with the page's session, signing, toasts and analytics.
import { captureException } from '../core/errors/capture_exception';
import { errorServices } from '../core/errors/error_services';
import { core } from '../core/init/init_common_package';
import { useAppState } from '../core/state/app_state';
import { selectMidPrice } from '../core/state/market_selectors';
import type { StoredOrder } from '../core/state/types';
import type { Order } from '../core/rest';
import { Events } from '../content/analytics/events';
import { isReadOnlySession } from '../app/start/start_steps';
import { isDesktop, invoke, onCloseRequested } from '../app/desktop/bridge';
import { pageSigning } from '../app/signing/page_signing';
import { createCloseGuards } from './close_guards';
import { StrategyManager } from './manager';
import type { StrategyOrderOps } from './order_ops';
import { capture, channel, marketMeta, pageStrategyStore } from './page_store';
import { TABS_CHANNEL, createStrategyTabs, type LockManagerLike, type StrategyTabs } from './tabs';
import { pageStrategyToasts } from './strategy_toast';
import type { WorkerLike } from './supervisor';

let tabs: StrategyTabs | null = null;
let manager: StrategyManager | null = null;

export function strategyTabs(): StrategyTabs {
  tabs ??= createStrategyTabs({
    locks: () => (typeof navigator !== 'undefined' && navigator.locks ? (navigator.locks as unknown as LockManagerLike) : undefined),
    channel: channel(TABS_CHANNEL),
  });
  return tabs;
}

function toOrder(o: StoredOrder): Order {
  return { ...o, filled_base_amount: String(o.filled_base_amount), filled_quote_amount: String(o.filled_quote_amount) } as unknown as Order;
}

/** Until the strategy worker is built, the order operations it shares with the page are absent. */
const NO_ORDER_OPS: StrategyOrderOps = {
  cancelOrderUntilDone: () => Promise.reject(new Error('Strategy order operations are not available')),
  fetchMakerTakerSplit: () => Promise.reject(new Error('Strategy order operations are not available')),
  settleUnconfirmedOrders: async () => undefined,
};

export interface PageStrategyOverrides {
  createWorker?: () => WorkerLike;
  orders?: StrategyOrderOps;
}

let overrides: PageStrategyOverrides = {};

/** The worker factory and order operations, supplied by the worker side once it is loaded. */
export function configurePageStrategies(next: PageStrategyOverrides): void {
  overrides = { ...overrides, ...next };
}

export function strategyManager(): StrategyManager {
  if (manager) return manager;
  manager = new StrategyManager({
    store: pageStrategyStore(),
    tabs: strategyTabs(),
    createWorker: () => {
      if (!overrides.createWorker) throw new Error('The strategy worker is not available in this build');
      return overrides.createWorker();
    },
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
    orders: {
      cancelOrderUntilDone: (input) => (overrides.orders ?? NO_ORDER_OPS).cancelOrderUntilDone(input),
      fetchMakerTakerSplit: (args) => (overrides.orders ?? NO_ORDER_OPS).fetchMakerTakerSplit(args),
      settleUnconfirmedOrders: (id, accountIndex, settlement) => (overrides.orders ?? NO_ORDER_OPS).settleUnconfirmedOrders(id, accountIndex, settlement),
    },
    toasts: pageStrategyToasts,
    track: (event, data) => errorServices().track(event, data),
    capture,
    closeGuards: createCloseGuards({
      window: typeof window === 'undefined' ? null : window,
      desktop: isDesktop ? { onCloseRequested, invoke: (cmd, args) => invoke(cmd, args) } : null,
      capture: (error) => captureException(error),
    }),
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
