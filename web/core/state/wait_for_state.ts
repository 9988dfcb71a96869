// Waiting on the store for something to appear: resolves with the first non-null answer of `pick`
// (read at once, then after every store change), or null once `waitMs` has passed.
import type { StoreApi } from 'zustand/vanilla';

export function waitForState<S, T>(store: Pick<StoreApi<S>, 'getState' | 'subscribe'>, pick: (state: S) => T | null | undefined, waitMs: number): Promise<T | null> {
  return new Promise((resolve) => {
    const now = pick(store.getState());
    if (now != null) return resolve(now);
    const unsubscribe = store.subscribe((state) => {
      const seen = pick(state);
      if (seen == null) return;
      clearTimeout(timer);
      unsubscribe();
      resolve(seen);
    });
    const timer = setTimeout(() => {
      unsubscribe();
      resolve(null);
    }, waitMs);
  });
}
