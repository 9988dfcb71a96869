// The global store and how to use it.
//
//   const store = createAppStore();         // a new instance (the strategy worker builds its own;
//                                            // import it from './store', which carries no React)
//   useAppState                              // the page's instance: useAppState(selector) in components,
//                                            // useAppState.getState() / setState() / subscribe() elsewhere
//   store.subscribe(selector, listener, { equalityFn, fireImmediately })
//
// setState takes a partial state or a function of the current state and merges top-level fields.
// Writers never mutate what they read: they replace only the branches they change (helpers in
// ./updates: setAccountParts, updateAccounts, mergeById ...), so untouched maps keep their identity
// and memoised selectors over them keep their results. Only `preferences` is persisted.
import { createStore, type Mutate, type StoreApi } from 'zustand/vanilla';
import { subscribeWithSelector } from 'zustand/middleware';
import { setReferenceSnapshotReset } from '../init/init_common_package';
import { SLICES, type AppState } from './slices';

export type AppStore = Mutate<StoreApi<AppState>, [['zustand/subscribeWithSelector', never]]>;

/** A new store: the shallow merge of the ten slices, in their order, each with fresh objects. */
export function createAppStore(): AppStore {
  return createStore<AppState>()(
    subscribeWithSelector((set, get, api) => {
      const state = {} as AppState;
      for (const slice of SLICES) Object.assign(state, slice(set, get, api));
      return state;
    }),
  );
}

/**
 * Empties the built-in markets, assets and tokens: they describe the main exchange, so a partner
 * edition shows only what its own server reports.
 */
export function emptyReferenceSnapshots(store: AppStore): void {
  store.setState({ perpsOrderBookMetas: {}, spotOrderBookMetas: {}, assetMetas: {}, tokens: [] });
}

/** Lets core initialisation empty this store's built-in reference data in partner editions. */
export function bindReferenceSnapshotReset(store: AppStore): void {
  setReferenceSnapshotReset(() => emptyReferenceSnapshots(store));
}
