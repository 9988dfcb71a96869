// The exchange stream client: one connection, its subscriptions and the handlers that fold the
// channels into the global store.
import { useAppState } from '../state/app_state';
import type { KeepAliveOptions } from './keep_alive';
import { useStreamKeepAliveOn } from './keep_alive_hook';
import { useWebSocketState } from './page_store';

export * from './app_store';
export * from './channels';
export * from './connection';
export * from './handlers';
export * from './keep_alive';
export * from './keep_alive_hook';
export * from './normalise';
export * from './order_book';
export * from './records';
export * from './store';
export { addTxListener, removeTxListener, type TxListener } from './tx_listeners';
export { useWebSocketState } from './page_store';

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
