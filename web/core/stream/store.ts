// The stream store: the one connection, its subscription table with the resubscription schedule,
// the shared (reference-counted) candle and up/down channels, and the account channels.
import { createStore, type StoreApi as ZustandStoreApi } from 'zustand/vanilla';
import type { AppStoreApi } from './app_store';
import { failExchange, newExchangeId, updatePending, appendExchange } from './agent_threads';
import { channelKey, streamMessages, upDownChannel, type SubscribeMessage, type UnsubscribeMessage } from './channels';
import { buildStreamUrl, StreamConnection, type SocketFactory, type StreamEncoding, type StreamMessage } from './connection';
import { ChannelHandlers, type NotificationHandler } from './handlers';
import { normaliseMessage } from './normalise';

export const MAX_SUBSCRIBE_SENDS = 10;
/** an auth provider that does not answer in this time counts as giving no token */
export const AUTH_PROVIDER_TIMEOUT_MS = 10_000;
export const PUBLIC_POOL_POSITIONS_FLUSH_MS = 2000;

/** Delay before the n-th resubscription: 3 s, 6 s, 10 s, then 15 s. */
export function resubscribeDelay(n: number): number {
  if (n <= 1) return 3_000;
  if (n === 2) return 6_000;
  if (n === 3) return 10_000;
  return 15_000;
}

export interface ChannelEntry {
  /** subscribe messages sent for the channel */
  retries: number;
  /** the pending resubscription, or null once subscribed */
  timeout: ReturnType<typeof setTimeout> | null;
}

export interface CandleSubscription {
  marketId: number;
  obResolution: string;
  refCount: number;
}

export interface UpDownSubscription {
  channel: string;
  symbol: string;
  duration: number;
  resolution: string;
  refCount: number;
}

export type AuthProvider = () => Promise<{ token: string | null | undefined } | null | undefined>;
export type GetAuthToken = (accountIndex: number) => Promise<string | null | undefined>;
export type WaitForWasm = () => Promise<unknown>;

export interface StreamSettings {
  flushInterval: number;
  throttleInterval: number | null;
  accountThrottleInterval: number | null;
  boEnabled: boolean;
}

export interface WebSocketState {
  marketId: number | null;
  accountIndex: number;
  publicPoolIndex: number;
  stakingPoolIndex: number;
  isAuthenticated: boolean;
  ws: StreamConnection | null;
  wsLoading: boolean;
  wsSessionId?: string;
  channels: Record<string, ChannelEntry>;
  lastPingTime: number | null;
  lastPongTime: number | null;
  candleSubscriptions: Record<string, CandleSubscription>;
  activeCandleChannels: string[];
  upDownPriceSubscriptions: Record<string, UpDownSubscription>;
  activeUpDownPriceSubscriptions: Record<string, true>;

  init(url: string, onNotification: NotificationHandler, authProvider: AuthProvider, encoding: StreamEncoding, customServer: string | null, onMessage?: (message: StreamMessage) => void): Promise<void>;
  ping(): void;
  forceClose(): void;
  subscribeHeight(): void;
  subscribeMarket(marketId: number): void;
  unsubscribeMarket(): void;
  subscribeCandle(marketId: number, resolution: string): void;
  unsubscribeCandle(marketId: number, resolution: string): void;
  syncSharedCandleSubscription(): void;
  subscribeUpDownPrice(symbol: string, durationSeconds: number, resolution: string): void;
  unsubscribeUpDownPrice(symbol: string, durationSeconds: number, resolution: string): void;
  syncUpDownPriceSubscriptions(): void;
  subscribePublicPool(index: number, options?: { skipTrades?: boolean }): void;
  unsubscribePublicPool(index: number, options?: { skipTrades?: boolean }): void;
  subscribeStakingPool(index: number): void;
  unsubscribeStakingPool(index: number): void;
  subscribeLivePoints(accountIndex: number, token: string): void;
  unsubscribeLivePoints(accountIndex: number): void;
  subscribeAgent(accountIndex: number, token: string): void;
  unsubscribeAgent(accountIndex: number): void;
  askAgent(accountIndex: number, token: string, question: string): void;
  clearAgentExchanges(accountIndex: number): void;
  switchAccount(accountIndex: number, accountExists: boolean, waitForWasm: WaitForWasm, getAuthToken: GetAuthToken): Promise<void>;
  subscribeChannel(message: SubscribeMessage): void;
  markAsSubscribed(channel: string): void;
  unsubscribeChannel(message: UnsubscribeMessage): void;
  logout(): void;
}

export interface StreamStoreDeps {
  /** the global store, read at the time of use */
  app: () => AppStoreApi;
  settings: () => StreamSettings;
  socketFactory: () => SocketFactory;
  capture: (error: unknown, tags: Record<string, string | number>) => void;
  /** live points exist only in the wendmark edition */
  isWendmark: () => boolean;
  log?: (text: string) => void;
  now?: () => number;
  newId?: () => string;
  /** runs a callback with the next frame (the book's publication); the handlers' default otherwise */
  requestFrame?: (callback: () => void) => void;
}

/** The stream store without React (the strategy worker runs it); the page binds it to a hook. */
export type WebSocketStore = ZustandStoreApi<WebSocketState> & { handlers: ChannelHandlers; watchApp(): void; dispose(): void };

const initialFields = () => ({
  marketId: null,
  accountIndex: 0,
  publicPoolIndex: 0,
  stakingPoolIndex: 0,
  isAuthenticated: false,
  ws: null,
  wsLoading: false,
  wsSessionId: undefined,
  channels: {},
  lastPingTime: null,
  lastPongTime: null,
  candleSubscriptions: {},
  activeCandleChannels: [],
  upDownPriceSubscriptions: {},
  activeUpDownPriceSubscriptions: {},
});

const ACCOUNT_CHANNEL_BUILDERS = (account: number): UnsubscribeMessage[] => [
  streamMessages.UNSUBSCRIBE_ACCOUNT_TRANSACTIONS(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_ORDERS(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_POSITIONS(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_TRADES(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_NOTIFICATION(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_ASSETS(account),
  streamMessages.UNSUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES(account),
  streamMessages.UNSUBSCRIBE_RFQS(),
];

/** the table's entry for a channel, never one of the object's inherited members */
const ownEntry = (channels: Record<string, ChannelEntry>, key: string): ChannelEntry | undefined => (Object.hasOwn(channels, key) ? channels[key] : undefined);

const candleKey = (marketId: number, resolution: string) => `${marketId}/${resolution}`;

function candleChannel(sub: CandleSubscription, mark: boolean): string {
  return mark ? `mark_price_candle/${sub.marketId}/${sub.obResolution}` : `candle/${sub.marketId}/${sub.obResolution}`;
}

/** "candle/1/1m" or "mark_price_candle/1/1m" -> "1/1m" */
function keyOfCandleChannel(channel: string): string {
  return channel.slice(channel.indexOf('/') + 1);
}

export function createWebSocketStore(deps: StreamStoreDeps): WebSocketStore {
  const now = deps.now ?? Date.now;
  const newId = deps.newId ?? newExchangeId;
  const handlers = new ChannelHandlers({ app: deps.app, settings: deps.settings, now, log: deps.log, capture: deps.capture, newId, requestFrame: deps.requestFrame });
  /** a socket being opened (not yet in `ws`) */
  let connecting: StreamConnection | null = null;
  /** bumps on every account switch and close: results of older switches are dropped */
  let switchGeneration = 0;
  let switchRetry: ReturnType<typeof setTimeout> | null = null;

  const useStore = createStore<WebSocketState>()((set, get) => {
    const clearSwitchRetry = () => {
      if (switchRetry) clearTimeout(switchRetry);
      switchRetry = null;
    };

    const onClosed = () => {
      connecting = null;
      switchGeneration++;
      clearSwitchRetry();
      for (const entry of Object.values(get().channels)) if (entry.timeout) clearTimeout(entry.timeout);
      set({
        ws: null,
        wsLoading: false,
        wsSessionId: undefined,
        accountIndex: 0,
        publicPoolIndex: 0,
        stakingPoolIndex: 0,
        isAuthenticated: false,
        lastPingTime: null,
        lastPongTime: null,
        activeCandleChannels: [],
        activeUpDownPriceSubscriptions: {},
      });
      handlers.failAgentExchanges();
      handlers.dropAccountUpdates();
      handlers.markBookStale();
    };

    const unsubscribeAccountChannels = (account: number) => {
      for (const m of ACCOUNT_CHANNEL_BUILDERS(account)) get().unsubscribeChannel(m);
      get().unsubscribeAgent(account);
    };

    /** Sends a subscribe and arms its resubscribe timer; at most MAX_SUBSCRIBE_SENDS sends per channel. */
    const sendSubscribe = (message: SubscribeMessage) => {
      const ws = get().ws;
      if (!ws) return;
      const key = channelKey(message.channel);
      const channels = get().channels;
      const entry = ownEntry(channels, key);
      if (entry && entry.retries >= MAX_SUBSCRIBE_SENDS) return;
      if (entry?.timeout) clearTimeout(entry.timeout);
      const retries = (entry?.retries ?? 0) + 1;
      const timeout = setTimeout(() => sendSubscribe(message), resubscribeDelay(retries));
      set({ channels: { ...channels, [key]: { retries, timeout } } });
      ws.sendMessage(message);
    };

    const subscribeAccount = async (accountIndex: number, previous: number, waitForWasm: WaitForWasm, getAuthToken: GetAuthToken, attempt: number) => {
      const generation = switchGeneration;
      const ws = get().ws;
      const current = () => generation === switchGeneration && get().ws === ws && get().accountIndex === accountIndex && get().isAuthenticated;
      try {
        await waitForWasm();
        if (!current()) return;
        const token = await getAuthToken(accountIndex);
        if (!token) throw new Error('Could not get auth token');
        if (!current()) return;
        const sub = get().subscribeChannel;
        sub(streamMessages.SUBSCRIBE_ACCOUNT_TRANSACTIONS(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_ORDERS(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_POSITIONS(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_TRADES(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_NOTIFICATION(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_ASSETS(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES(accountIndex, token));
        sub(streamMessages.SUBSCRIBE_RFQS(token));
      } catch (e) {
        if (!current()) return;
        if (attempt === 1) deps.capture(e, { accountIndex: previous, type: 'subscribe_account_channels ' });
        // tried again while the account stays selected on this connection
        clearSwitchRetry();
        switchRetry = setTimeout(() => {
          switchRetry = null;
          if (current()) void subscribeAccount(accountIndex, previous, waitForWasm, getAuthToken, attempt + 1);
        }, resubscribeDelay(attempt));
      }
    };

    return {
      ...initialFields(),

      async init(url, onNotification, authProvider, encoding, customServer, onMessage) {
        if (get().ws || get().wsLoading) return;
        set({ wsLoading: true, channels: {} });
        let token: string | null;
        let timer: ReturnType<typeof setTimeout> | undefined;
        try {
          const timeout = new Promise<null>((resolve) => {
            timer = setTimeout(() => resolve(null), AUTH_PROVIDER_TIMEOUT_MS);
          });
          token = (await Promise.race([authProvider(), timeout]))?.token ?? null;
        } catch {
          token = null;
        } finally {
          clearTimeout(timer);
        }
        if (!get().wsLoading || get().ws) return; // closed or replaced meanwhile
        let conn: StreamConnection;
        try {
          conn = new StreamConnection(
            buildStreamUrl(url, encoding, token, customServer),
            {
              onOpen: () => {
                if (connecting !== conn) return;
                connecting = null;
                const t = now();
                set({ ws: conn, wsLoading: false, lastPingTime: t, lastPongTime: t });
                const { flushInterval, boEnabled } = deps.settings();
                const s = get();
                s.subscribeChannel(streamMessages.SUBSCRIBE_PERPS_MARKETS_STATS(flushInterval));
                s.subscribeChannel(streamMessages.SUBSCRIBE_SPOT_MARKETS_STATS(flushInterval));
                if (boEnabled) s.subscribeChannel(streamMessages.SUBSCRIBE_BO_MARKETS_STATS(flushInterval));
                s.subscribeChannel(streamMessages.SUBSCRIBE_ASSET_STATS(flushInterval));
                s.syncSharedCandleSubscription();
                s.syncUpDownPriceSubscriptions();
              },
              onMessage: (msg) => {
                if (get().ws !== conn) return;
                if (msg.type === 'ping') conn.sendMessage({ type: 'pong' });
                else if (msg.type === 'pong') set({ lastPongTime: now() });
                else if (msg.type === 'connected') set({ wsSessionId: String(msg.session_id) });
                const channel = msg.channel;
                if (channel !== undefined && !(typeof channel === 'string' && ownEntry(get().channels, channelKey(channel)))) return;
                if (typeof channel === 'string' && typeof msg.type === 'string' && msg.type.startsWith('subscribed')) get().markAsSubscribed(channel);
                handlers.dispatch(msg, onNotification);
                onMessage?.(msg);
              },
              onEarlyError: () => {
                if (connecting === conn || get().ws === conn) onClosed();
              },
              onClose: () => {
                if (connecting === conn || get().ws === conn) onClosed();
              },
              transform: normaliseMessage,
              reportTransformError: (e) => deps.capture(e, { type: 'transform_ws_message' }),
            },
            deps.socketFactory(),
          );
        } catch (e) {
          // an address the engine refuses: nothing to open; the next init tries again
          deps.capture(e, { type: 'open_ws' });
          set({ wsLoading: false });
          return;
        }
        connecting = conn;
      },

      ping() {
        const ws = get().ws;
        if (!ws) return;
        ws.sendMessage({ type: 'ping' });
        set({ lastPingTime: now() });
      },

      forceClose() {
        const ws = get().ws ?? connecting;
        if (!ws) return;
        ws.close();
        onClosed();
      },

      subscribeHeight() {
        get().subscribeChannel(streamMessages.SUBSCRIBE_BLOCK_HEIGHT());
      },

      subscribeMarket(marketId) {
        if (!get().ws) return;
        if (marketId !== get().marketId) handlers.resetMarket(marketId);
        if (marketId >= 0) {
          get().subscribeChannel(streamMessages.SUBSCRIBE_MARKET_TRADE(marketId));
          get().subscribeChannel(streamMessages.SUBSCRIBE_MARKET_ORDER_BOOK(marketId));
        }
        set({ marketId });
      },

      unsubscribeMarket() {
        const marketId = get().marketId;
        if (!get().ws || marketId === null) return;
        get().unsubscribeChannel(streamMessages.UNSUBSCRIBE_MARKET_TRADE(marketId));
        get().unsubscribeChannel(streamMessages.UNSUBSCRIBE_MARKET_ORDER_BOOK(marketId));
      },

      subscribeCandle(marketId, resolution) {
        const key = candleKey(marketId, resolution);
        const subs = get().candleSubscriptions;
        const old = subs[key];
        set({ candleSubscriptions: { ...subs, [key]: { marketId, obResolution: resolution, refCount: (old?.refCount ?? 0) + 1 } } });
        get().syncSharedCandleSubscription();
      },

      unsubscribeCandle(marketId, resolution) {
        const key = candleKey(marketId, resolution);
        const subs = { ...get().candleSubscriptions };
        const old = subs[key];
        if (!old) return;
        if (old.refCount <= 1) delete subs[key];
        else subs[key] = { ...old, refCount: old.refCount - 1 };
        set({ candleSubscriptions: subs });
        get().syncSharedCandleSubscription();
      },

      syncSharedCandleSubscription() {
        const s = get();
        const mark = deps.app().getState().preferences.showMarkPriceCandles;
        const wanted = Object.entries(s.candleSubscriptions)
          .filter(([, sub]) => sub.refCount > 0)
          .map(([key, sub]) => ({ key, channel: candleChannel(sub, mark), sub }));
        const wantedKeys = new Set(wanted.map((w) => w.key));
        const stale = new Set<string>(Object.keys(deps.app().getState().newCandlesticksByKey));
        for (const ch of s.activeCandleChannels) stale.add(keyOfCandleChannel(ch));
        for (const key of stale) if (!wantedKeys.has(key)) handlers.dropCandleKey(key);
        if (!s.ws) return;
        const wantedChannels = new Set(wanted.map((w) => w.channel));
        for (const ch of s.activeCandleChannels) {
          if (wantedChannels.has(ch)) continue;
          get().unsubscribeChannel({ type: 'unsubscribe', channel: ch });
          handlers.dropCandleKey(keyOfCandleChannel(ch));
        }
        const active = new Set(s.activeCandleChannels);
        for (const w of wanted) if (!active.has(w.channel)) get().subscribeChannel({ type: 'subscribe', channel: w.channel });
        set({ activeCandleChannels: wanted.map((w) => w.channel) });
      },

      subscribeUpDownPrice(symbol, durationSeconds, resolution) {
        if (!deps.settings().boEnabled || !(durationSeconds > 0)) return;
        const channel = upDownChannel(symbol, durationSeconds, resolution);
        const subs = get().upDownPriceSubscriptions;
        const old = subs[channel];
        set({
          upDownPriceSubscriptions: {
            ...subs,
            [channel]: { channel, symbol: symbol.toUpperCase(), duration: durationSeconds, resolution, refCount: (old?.refCount ?? 0) + 1 },
          },
        });
        get().syncUpDownPriceSubscriptions();
      },

      unsubscribeUpDownPrice(symbol, durationSeconds, resolution) {
        if (!deps.settings().boEnabled || !(durationSeconds > 0)) return;
        const channel = upDownChannel(symbol, durationSeconds, resolution);
        const subs = { ...get().upDownPriceSubscriptions };
        const old = subs[channel];
        if (!old) return;
        if (old.refCount <= 1) delete subs[channel];
        else subs[channel] = { ...old, refCount: old.refCount - 1 };
        set({ upDownPriceSubscriptions: subs });
        get().syncUpDownPriceSubscriptions();
      },

      syncUpDownPriceSubscriptions() {
        const s = get();
        if (!s.ws) return;
        const wanted = Object.values(s.upDownPriceSubscriptions).filter((sub) => sub.refCount > 0);
        for (const ch of Object.keys(s.activeUpDownPriceSubscriptions)) {
          if (!((s.upDownPriceSubscriptions[ch]?.refCount ?? 0) > 0)) get().unsubscribeChannel({ type: 'unsubscribe', channel: ch });
        }
        for (const w of wanted) if (!s.activeUpDownPriceSubscriptions[w.channel]) get().subscribeChannel({ type: 'subscribe', channel: w.channel });
        set({ activeUpDownPriceSubscriptions: Object.fromEntries(wanted.map((w) => [w.channel, true as const])) });
      },

      subscribePublicPool(index, { skipTrades = false } = {}) {
        const s = get();
        if (!s.ws || index === s.publicPoolIndex) return;
        s.subscribeChannel(streamMessages.SUBSCRIBE_POOL_INFO(index));
        if (!(s.isAuthenticated && s.accountIndex === index)) {
          s.subscribeChannel(streamMessages.SUBSCRIBE_ACCOUNT_POSITIONS(index, undefined, PUBLIC_POOL_POSITIONS_FLUSH_MS));
          s.subscribeChannel(streamMessages.SUBSCRIBE_ACCOUNT_ASSETS(index));
          s.subscribeChannel(streamMessages.SUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES(index));
          if (!skipTrades) s.subscribeChannel(streamMessages.SUBSCRIBE_ACCOUNT_TRADES(index));
        }
        set({ publicPoolIndex: index });
      },

      unsubscribePublicPool(index, { skipTrades = false } = {}) {
        const s = get();
        if (!s.ws || index !== s.publicPoolIndex) return;
        s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_POOL_INFO(index));
        if (!(s.isAuthenticated && s.accountIndex === index)) {
          s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_ACCOUNT_POSITIONS(index));
          s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_ACCOUNT_ASSETS(index));
          s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES(index));
          if (!skipTrades) s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_ACCOUNT_TRADES(index));
        }
        set({ publicPoolIndex: 0 });
      },

      subscribeStakingPool(index) {
        const s = get();
        if (!s.ws) return;
        s.subscribeChannel(streamMessages.SUBSCRIBE_POOL_INFO(index));
        if (!(s.isAuthenticated && s.accountIndex === index)) s.subscribeChannel(streamMessages.SUBSCRIBE_ACCOUNT_ASSETS(index));
        set({ stakingPoolIndex: index });
      },

      unsubscribeStakingPool(index) {
        const s = get();
        if (!s.ws) return;
        s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_POOL_INFO(index));
        if (!(s.isAuthenticated && s.accountIndex === index)) s.unsubscribeChannel(streamMessages.UNSUBSCRIBE_ACCOUNT_ASSETS(index));
        set({ stakingPoolIndex: 0 });
      },

      subscribeLivePoints(accountIndex, token) {
        if (!deps.isWendmark() || !get().ws) return;
        try {
          get().subscribeChannel(streamMessages.SUBSCRIBE_LIVE_POINTS(accountIndex, token));
        } catch (e) {
          deps.capture(e, { accountIndex, type: 'subscribe_live_points' });
        }
      },

      unsubscribeLivePoints(accountIndex) {
        if (!get().ws) return;
        get().unsubscribeChannel(streamMessages.UNSUBSCRIBE_LIVE_POINTS(accountIndex));
      },

      subscribeAgent(accountIndex, token) {
        if (!get().ws) return;
        try {
          get().subscribeChannel(streamMessages.SUBSCRIBE_AGENT(accountIndex, token));
        } catch (e) {
          deps.capture(e, { accountIndex, type: 'subscribe_agent' });
        }
      },

      unsubscribeAgent(accountIndex) {
        get().clearAgentExchanges(accountIndex);
        if (get().ws && ownEntry(get().channels, channelKey(`agent/${accountIndex}`))) get().unsubscribeChannel(streamMessages.UNSUBSCRIBE_AGENT(accountIndex));
      },

      askAgent(accountIndex, token, question) {
        const app = deps.app();
        const id = newId();
        app.setState((st) => ({
          agentThreads: appendExchange(st.agentThreads, accountIndex, { id, question, answer: null, askedAt: now(), answeredAt: null, responseMs: null, error: null, status: 'sending' }),
        }));
        const fail = () => app.setState((st) => ({ agentThreads: updatePending(st.agentThreads, accountIndex, failExchange(null)) }));
        const ws = get().ws;
        if (!ws) {
          fail();
          return;
        }
        try {
          ws.sendMessage(streamMessages.AGENT_QUESTION(accountIndex, token, id, question));
        } catch (e) {
          fail();
          deps.capture(e, { accountIndex, type: 'ask_agent' });
        }
      },

      clearAgentExchanges(accountIndex) {
        const app = deps.app();
        if (!(accountIndex in app.getState().agentThreads)) return;
        app.setState((st) => {
          const agentThreads = { ...st.agentThreads };
          delete agentThreads[accountIndex];
          return { agentThreads };
        });
      },

      async switchAccount(accountIndex, accountExists, waitForWasm, getAuthToken) {
        const s = get();
        if (!s.ws) return;
        if (accountIndex === s.accountIndex && accountExists === s.isAuthenticated) return;
        const previous = s.accountIndex;
        switchGeneration++;
        clearSwitchRetry();
        if (previous !== 0) unsubscribeAccountChannels(previous);
        set({ accountIndex, isAuthenticated: accountExists });
        if (accountIndex !== 0 && accountExists) await subscribeAccount(accountIndex, previous, waitForWasm, getAuthToken, 1);
      },

      subscribeChannel(message) {
        // once per connection: a channel already in the table is sent again only by its own
        // resubscribe timer, while no reply has come (a second subscriber, or a panel mounted
        // again, sends nothing)
        if (!get().ws || ownEntry(get().channels, channelKey(message.channel))) return;
        sendSubscribe(message);
      },

      markAsSubscribed(channel) {
        const key = channelKey(channel);
        const channels = get().channels;
        const entry = ownEntry(channels, key);
        if (!entry) return;
        if (entry.timeout) clearTimeout(entry.timeout);
        if (entry.timeout === null) return;
        set({ channels: { ...channels, [key]: { ...entry, timeout: null } } });
      },

      unsubscribeChannel(message) {
        const ws = get().ws;
        if (!ws) return;
        const key = channelKey(message.channel);
        const channels = get().channels;
        const entry = ownEntry(channels, key);
        if (!entry) return;
        if (entry.timeout) clearTimeout(entry.timeout);
        const next = { ...channels };
        delete next[key];
        set({ channels: next });
        ws.sendMessage(message);
      },

      logout() {
        const s = get();
        switchGeneration++;
        clearSwitchRetry();
        if (s.ws && s.accountIndex !== 0) unsubscribeAccountChannels(s.accountIndex);
        set({ accountIndex: 0, isAuthenticated: false });
        const app = deps.app();
        const account = app.getState().accountIndex;
        handlers.dropAccountUpdates(account);
        app.setState((st) => {
          const accounts = { ...st.accounts };
          delete accounts[account];
          return { accounts, accountIndex: 0, agentThreads: {} };
        });
      },
    };
  });

  // follow-ups on the global store: the candle preferences and the current market
  let unsubscribeApp: (() => void) | null = null;
  const watchApp = () => {
    if (unsubscribeApp) return;
    let app: AppStoreApi;
    try {
      app = deps.app();
    } catch {
      return; // no global store yet; watched from the first action that needs it
    }
    unsubscribeApp = app.subscribe((state, previous) => {
      const p = state.preferences;
      const q = previous.preferences;
      if (p.showRawPrices !== q.showRawPrices || p.showMarkPriceCandles !== q.showMarkPriceCandles) {
        for (const key of Object.keys(useStore.getState().candleSubscriptions)) handlers.dropCandleKey(key);
        useStore.getState().syncSharedCandleSubscription();
      }
      if (state.currentMarketId !== previous.currentMarketId) {
        const s = useStore.getState();
        if (!s.ws && s.marketId !== null && s.marketId !== state.currentMarketId) {
          handlers.resetMarket(state.currentMarketId);
          useStore.setState({ marketId: null });
        }
      }
    });
  };
  watchApp();

  return Object.assign(useStore, {
    handlers,
    /** re-reads the global store binding (after it was bound late) */
    watchApp,
    dispose() {
      unsubscribeApp?.();
      unsubscribeApp = null;
      useStore.getState().forceClose();
      handlers.dispose();
    },
  });
}
