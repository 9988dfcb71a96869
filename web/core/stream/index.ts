// The exchange stream client: one connection, its subscriptions and the handlers that fold the
// channels into the global store.
import { core } from '../init/init_common_package';
import { isWendmarkEdition } from '../editions/edition';
import { useAppState } from '../state/app_state';
import { browserSocketFactory } from './connection';
import { useStreamKeepAliveOn, type KeepAliveOptions } from './keep_alive';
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

export const useWebSocketState = createWebSocketStore({
  app: () => useAppState,
  settings: () => core.websocketConfig,
  socketFactory: () => browserSocketFactory,
  capture: (error, tags) => {
    core.captureException(error, { tags });
  },
  isWendmark: () => isWendmarkEdition(core.env),
  log: (text) => console.info(text),
});

/**
 * The page's hook that owns the stream connection (mounted once by the application shell) for the
 * selected account of the global store.
 */
export function useStreamKeepAlive(options: KeepAliveOptions): void {
  const accountIndex = useAppState((s) => s.accountIndex);
  const accountExists = useAppState((s) => s.accountExistence === 'Exists');
  useStreamKeepAliveOn(useWebSocketState, options, accountIndex, accountExists);
}
export * from './candles';
export * from './health';
export * from './notices';
