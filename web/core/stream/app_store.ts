// What the stream client needs of the global store: its state and the zustand store surface, so
// that it can run on the page's store or on a private one (tests, the strategy worker).
import type { AppState } from '../state/slices';

export type StreamAppState = AppState;

export type StatePatch<S> = Partial<S> | ((state: S) => Partial<S>);

export interface StoreApi<S> {
  getState(): S;
  setState(patch: StatePatch<S>): void;
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

export type AppStoreApi = StoreApi<AppState>;

/** Ids of the assets the reference data knows. */
export function knownAssetIds(state: AppState): Set<number> {
  return new Set(Object.keys(state.assetMetas).map(Number));
}

/** The binary-option market on screen, if any. */
export function currentBoMarketId(state: AppState): number | undefined {
  const m = state.currentBOMarket as { market_index?: unknown; market_id?: unknown } | null | undefined;
  const id = m?.market_index ?? m?.market_id;
  return typeof id === 'number' ? id : undefined;
}
