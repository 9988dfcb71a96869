// The page's strategy records, made on first use: the store over the shared database and the order
// ids it hands to manual cancel and modify.
import { useStore } from 'zustand';
import { captureException } from '../core/errors/capture_exception';
import { useAppState } from '../core/state/app_state';
import { createStrategyStoreStorage, type StrategyStoreStorage } from './storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore, selectManagedOrderIds, type StrategyStore, type StrategyStoreState } from './store';

export const channel = (name: string) => () => (typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(name));

export const capture = (error: unknown, context: { tags: Record<string, string> }) => captureException(error, context);

export function marketMeta(marketId: number) {
  const s = useAppState.getState();
  return s.perpsOrderBookMetas[marketId] ?? s.spotOrderBookMetas[marketId] ?? null;
}

let storage: StrategyStoreStorage | null = null;
let store: StrategyStore | null = null;

/** The IndexedDB adapter of this page. */
export function strategyStoreStorage(): StrategyStoreStorage {
  storage ??= createStrategyStoreStorage({ indexedDB: () => (typeof indexedDB === 'undefined' ? undefined : indexedDB) });
  return storage;
}

export function pageStrategyStore(): StrategyStore {
  store ??= createStrategyStore({
    storage: strategyStoreStorage(),
    channel: channel(STRATEGY_STORE_CHANNEL),
    capture,
    sizeDecimals: (marketId) => marketMeta(marketId)?.size_decimals ?? null,
    accountIndex: () => useAppState.getState().accountIndex || null,
    rehydrateOnNotice: true,
  });
  return store;
}

const EMPTY_STATE: StrategyStoreState = { strategies: {}, loaded: false, outdated: false, loadError: null, clientOrderIndexSlot: null };

/** The page's strategy records as a React hook. */
export function useStrategyStore<T>(selector: (state: StrategyStoreState) => T): T {
  return useStore(pageStrategyStore().api, selector);
}

/** Order ids that manual cancel and modify refuse: working orders of running strategies. */
export function managedOrderIds(): ReadonlySet<string> {
  return selectManagedOrderIds(store?.getState() ?? EMPTY_STATE);
}
