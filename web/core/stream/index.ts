// The exchange stream client: one connection, its subscriptions and the handlers that fold the
// channels into the global store.
import { core } from '../signing/init_common_package';
import { isWendmarkEdition } from '../signing/edition';
import type { AppStoreApi } from './app_store';
import { browserSocketFactory, type SocketFactory } from './connection';
import { createWebSocketStore } from './store';

export * from './app_store';
export * from './channels';
export * from './connection';
export * from './handlers';
export * from './keep_alive';
export * from './normalise';
export * from './order_book';
export * from './records';
export * from './store';
export { addTxListener, removeTxListener, type TxListener } from './tx_listeners';

let appStore: AppStoreApi | null = null;
let socketFactory: SocketFactory = browserSocketFactory;

/** Hands the stream the global store it folds the channels into. */
export function bindStreamAppStore(store: AppStoreApi): void {
  appStore = store;
  useWebSocketState.watchApp();
}

/** The WebSocket implementation (the browser's by default). */
export function setStreamSocketFactory(factory: SocketFactory): void {
  socketFactory = factory;
}

function boundAppStore(): AppStoreApi {
  if (!appStore) throw new Error('the stream has no global store (bindStreamAppStore)');
  return appStore;
}

export const useWebSocketState = createWebSocketStore({
  app: boundAppStore,
  settings: () => core.websocketConfig,
  socketFactory: () => socketFactory,
  capture: (error, tags) => {
    core.captureException(error, { tags });
  },
  isWendmark: () => isWendmarkEdition(core.env),
  log: (text) => console.info(text),
});
