// The page's keep-alive as a hook: the stream kept open for the selected account while the
// component that holds it is mounted. Kept apart from the keep-alive itself, which the strategy
// worker runs without React.
import { useEffect, useRef } from 'react';
import { startKeepAlive, type KeepAlive, type KeepAliveOptions } from './keep_alive';
import type { WebSocketStore } from './store';

/**
 * Keeps `store`'s connection for the given account and whether it exists. The callbacks of `options`
 * are expected to keep their identity; a new one restarts the keep-alive.
 */
export function useStreamKeepAliveOn(store: WebSocketStore, options: KeepAliveOptions, accountIndex: number, accountExists: boolean): void {
  const keepAlive = useRef<KeepAlive | null>(null);
  const latest = useRef({ accountIndex, accountExists });
  latest.current = { accountIndex, accountExists };
  const { url, encoding, customServer, onNotification, getAuthToken, waitForWasm } = options;
  useEffect(() => {
    const k = startKeepAlive(store, { url, encoding, customServer, onNotification, getAuthToken, waitForWasm }, latest.current.accountIndex, latest.current.accountExists);
    keepAlive.current = k;
    return () => {
      k.stop();
      keepAlive.current = null;
    };
  }, [store, url, encoding, customServer, onNotification, getAuthToken, waitForWasm]);
  useEffect(() => {
    keepAlive.current?.setAccount(accountIndex, accountExists);
  }, [accountIndex, accountExists]);
}
