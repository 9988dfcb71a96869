// The wallet connection's runtime over the wallet libraries: the fallback connection with its
// reconnect, the in-page wallet list, the hosted kit when configured, and the address decision.
// Loaded on demand (wallet_access.ts); the light state it writes is in connection.ts.
import { createStore } from 'zustand/vanilla';
import { connect, getConnection, getConnectors, reconnect, watchConnection, watchConnectors } from 'wagmi/actions';
import type { Config, Connector } from 'wagmi';
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import type { AppStore } from '../../core/state/store';
import { decideAddress, KIT_LOAD_WAIT_MS } from './address_decision';
import { GENERIC_INJECTED_ID, INITIAL_CONNECTION_STATE, LAST_WALLET_KEY, type InPageWallet, type WalletConnectionState, type WalletRuntime } from './connection';
import type { ChainEntry } from './fallback';
import type { WalletKit } from './wallet_kit';

export interface WalletRuntimeOptions {
  config: Config;
  chains: readonly ChainEntry[];
  store?: AppStore;
  /** Set when the build configures the kit; the loader may never answer. */
  loadKit?: (() => Promise<WalletKit>) | null;
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
  track?: (event: string, properties?: Record<string, unknown>) => void;
  /**
   * The address question was settled before this runtime started (no wallet was remembered): there
   * is no reconnect, and the question stays settled.
   */
  startSettled?: boolean;
}

function safeSet(storage: WalletRuntimeOptions['storage'], key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // not remembered: the recommended list starts without it
  }
}

export function createWalletRuntime(o: WalletRuntimeOptions): WalletRuntime {
  const store = o.store ?? useAppState;
  const config = o.config;
  const track = o.track ?? ((event, properties) => Analytics.track(event, properties));
  const state = createStore<WalletConnectionState>()(() => ({ ...INITIAL_CONNECTION_STATE, reconnectDone: !!o.startSettled }));
  const stops: (() => void)[] = [];
  let stopped = false;
  const kitConfigured = !!o.loadKit;

  const decide = () => {
    const s = state.getState();
    const kitWallet = s.kitLoaded ? s.kit?.primaryWallet() : null;
    const decision = decideAddress({
      qrAddress: store.getState().preferences.mobileLoginL1Address,
      kitConfigured,
      kitLoaded: s.kitLoaded,
      kitAddress: kitWallet?.address ?? null,
      fallbackAddress: s.fallbackAddress,
      kitWaitOver: s.kitWaitOver,
      reconnectDone: s.reconnectDone,
    });
    const now = store.getState();
    if (now.l1Address !== decision.address || now.l1Initialized !== decision.l1Initialized) {
      store.setState({ l1Address: decision.address, l1Initialized: decision.l1Initialized });
    }
  };
  stops.push(state.subscribe(decide));
  stops.push(store.subscribe((s, prev) => s.preferences.mobileLoginL1Address !== prev.preferences.mobileLoginL1Address && decide()));

  // ---- fallback connection --------------------------------------------------------------------

  const readConnection = () => {
    const c = getConnection(config);
    state.setState({
      fallbackAddress: c.status === 'connected' ? (c.address ?? null) : null,
      chainId: c.status === 'connected' ? (c.chainId ?? null) : null,
      connectorId: c.status === 'connected' ? (c.connector?.id ?? null) : null,
      connectorName: c.status === 'connected' ? (c.connector?.name ?? null) : null,
    });
  };
  stops.push(watchConnection(config, { onChange: readConnection }));

  let listing = 0;
  const listWallets = async (connectors: readonly Connector[]) => {
    const generation = ++listing;
    const offered: InPageWallet[] = [];
    for (const c of connectors) {
      if (c.id === GENERIC_INJECTED_ID) continue;
      let provider: unknown;
      try {
        provider = await c.getProvider();
      } catch {
        provider = null;
      }
      if (provider) offered.push({ id: c.id, name: c.name, icon: c.icon });
    }
    if (generation === listing && !stopped) state.setState({ wallets: offered });
  };
  // a wallet announced after the start reconnects when it is the one used last
  const lateReconnect = (connectors: readonly Connector[]) => {
    const s = state.getState();
    if (!s.reconnectDone || s.fallbackAddress || s.connecting) return;
    const recent = readRecentConnectorId(o.storage);
    const wanted = connectors.find((c) => c.id === recent);
    if (wanted) void reconnect(config, { connectors: [wanted] }).catch(() => {});
  };
  stops.push(
    watchConnectors(config, {
      onChange: (connectors) => {
        void listWallets(connectors);
        lateReconnect(connectors);
      },
    }),
  );
  void listWallets(getConnectors(config));
  readConnection();
  // the reconnect restores a remembered connection; a runtime started after the page settled on
  // none (the user is connecting a wallet now) has nothing to restore
  if (!o.startSettled) {
    void reconnect(config)
      .catch(() => [])
      .finally(() => {
        if (stopped) return;
        readConnection();
        state.setState({ reconnectDone: true });
      });
  }

  // ---- the kit --------------------------------------------------------------------------------

  if (o.loadKit) {
    const timer = setTimeout(() => state.setState({ kitWaitOver: true }), KIT_LOAD_WAIT_MS);
    stops.push(() => clearTimeout(timer));
    void o
      .loadKit()
      .then((kit) => {
        if (stopped) return;
        const onConnected = (method: 'wallet_added' | 'auth_success') => (e: { connectorKey: string }) => {
          store.setState({ didJustConnect: true });
          safeSet(o.storage, LAST_WALLET_KEY, e.connectorKey);
          track(Events.CONNECT_WALLET_CONNECTED, { method });
        };
        stops.push(kit.on('walletAdded', onConnected('wallet_added')));
        stops.push(kit.on('authSuccess', onConnected('auth_success')));
        stops.push(kit.subscribe(() => state.setState({ kitLoaded: kit.loaded() })));
        state.setState({ kit, kitLoaded: kit.loaded() });
      })
      .catch(() => {
        // the kit did not load: the page runs on the fallback connection
      });
  }
  decide();

  return {
    state,
    config,
    chains: o.chains,
    kitConfigured,
    async connectFallback(connectorId) {
      const connector = getConnectors(config).find((c) => c.id === connectorId);
      if (!connector) throw new Error('No wallet connected');
      state.setState({ connecting: true });
      try {
        await connect(config, { connector });
        safeSet(o.storage, LAST_WALLET_KEY, connector.id);
        store.setState({ didJustConnect: true, showWalletOptions: false });
        track(Events.CONNECT_WALLET_CONNECTED, { method: 'in_page_list', wallet: connector.id });
      } finally {
        state.setState({ connecting: false });
        readConnection();
      }
    },
    stop() {
      stopped = true;
      for (const s of stops.splice(0)) s();
    },
  };
}

/** wagmi keeps the last connector it connected under "wagmi.recentConnectorId". */
function readRecentConnectorId(storage: WalletRuntimeOptions['storage']): string | null {
  try {
    const raw = (storage as Storage | null | undefined)?.getItem('wagmi.recentConnectorId') ?? null;
    return raw === null ? null : (JSON.parse(raw) as string);
  } catch {
    return null;
  }
}

