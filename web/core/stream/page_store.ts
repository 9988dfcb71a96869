// The page's stream store: one connection folding into the page's global store.
import { core } from '../init/init_common_package';
import { isWendmarkEdition } from '../editions/edition';
import { useAppState } from '../state/app_state';
import { browserSocketFactory } from './connection';
import { useStore } from 'zustand';
import { createWebSocketStore, type WebSocketState, type WebSocketStore } from './store';

const store = createWebSocketStore({
  app: () => useAppState,
  settings: () => core.websocketConfig,
  socketFactory: () => browserSocketFactory,
  capture: (error, tags) => {
    core.captureException(error, { tags });
  },
  isWendmark: () => isWendmarkEdition(core.env),
  log: (text) => console.info(text),
});

/** The page's stream store as a hook (with a selector, or the whole state), with the store's own methods. */
function useWebSocketStateHook(): WebSocketState;
function useWebSocketStateHook<U>(selector: (state: WebSocketState) => U): U;
function useWebSocketStateHook<U>(selector?: (state: WebSocketState) => U): U | WebSocketState {
  return useStore(store, (selector ?? ((s: WebSocketState) => s)) as (state: WebSocketState) => U | WebSocketState);
}

export type PageWebSocketStore = typeof useWebSocketStateHook & WebSocketStore;
export const useWebSocketState: PageWebSocketStore = Object.assign(useWebSocketStateHook, store);
