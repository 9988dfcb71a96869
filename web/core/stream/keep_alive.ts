// Keeps the stream open for the selected account: opens it (and reopens it within 2.5 s of a loss),
// switches the account channels when the account or the connection changes, pings every 2.5 s and
// closes a connection whose pongs stopped for more than 12 s.
import type { StreamEncoding } from './connection';
import type { NotificationHandler } from './handlers';
import type { GetAuthToken, WaitForWasm, WebSocketStore } from './store';

export const KEEP_ALIVE_INTERVAL_MS = 2_500;
export const PONG_TIMEOUT_MS = 12_000;

export interface KeepAliveOptions {
  /** the stream address (ends with "/stream") */
  url: string;
  encoding: StreamEncoding;
  customServer: string | null;
  onNotification: NotificationHandler;
  getAuthToken: GetAuthToken;
  waitForWasm: WaitForWasm;
}

export interface KeepAlive {
  /** the selected account and whether it exists; reconnects and switches as needed */
  setAccount(accountIndex: number, accountExists: boolean): void;
  stop(): void;
}

export function startKeepAlive(store: WebSocketStore, options: KeepAliveOptions, accountIndex: number, accountExists: boolean): KeepAlive {
  let account = accountIndex;
  let exists = accountExists;
  let initTimer: ReturnType<typeof setInterval> | null = null;
  let pingTimer: ReturnType<typeof setInterval> | null = null;

  const init = () =>
    void store
      .getState()
      .init(options.url, options.onNotification, async () => ({ token: (await options.getAuthToken(account)) ?? null }), options.encoding, options.customServer);

  const startInit = () => {
    if (initTimer) clearInterval(initTimer);
    init();
    initTimer = setInterval(init, KEEP_ALIVE_INTERVAL_MS);
  };

  const switchAccount = () => {
    const s = store.getState();
    if (s.ws) void s.switchAccount(account, exists, options.waitForWasm, options.getAuthToken);
  };

  const onConnection = (connected: boolean) => {
    if (pingTimer) clearInterval(pingTimer);
    pingTimer = null;
    if (!connected) return;
    switchAccount();
    store.getState().subscribeHeight();
    pingTimer = setInterval(() => {
      const s = store.getState();
      if (s.lastPingTime !== null && s.lastPongTime !== null && s.lastPingTime - s.lastPongTime > PONG_TIMEOUT_MS) s.forceClose();
      else s.ping();
    }, KEEP_ALIVE_INTERVAL_MS);
  };

  const unsubscribe = store.subscribe((state, previous) => {
    if (state.ws !== previous.ws) onConnection(state.ws !== null);
  });
  startInit();
  if (store.getState().ws) onConnection(true);

  return {
    setAccount(nextAccount, nextExists) {
      const accountChanged = nextAccount !== account;
      if (!accountChanged && nextExists === exists) return;
      account = nextAccount;
      exists = nextExists;
      if (accountChanged) startInit();
      switchAccount();
    },
    stop() {
      unsubscribe();
      if (initTimer) clearInterval(initTimer);
      if (pingTimer) clearInterval(pingTimer);
      initTimer = pingTimer = null;
    },
  };
}
