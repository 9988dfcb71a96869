// The page's instance of the global store, usable as a React hook with a selector and as the
// store itself (getState, setState, subscribe).
import { useStore } from 'zustand';
import type { AppState } from './slices';
import { bindReferenceSnapshotReset, createAppStore, type AppStore } from './store';

const appStore = createAppStore();
bindReferenceSnapshotReset(appStore);

interface UseAppState {
  (): AppState;
  <U>(selector: (state: AppState) => U): U;
}

const wholeState = (state: AppState): AppState => state;

function useAppStateHook<U>(selector?: (state: AppState) => U): U | AppState {
  return useStore(appStore, (selector ?? wholeState) as (state: AppState) => U | AppState);
}

export const useAppState: UseAppState & AppStore = Object.assign(useAppStateHook as UseAppState, appStore);
