// The page's wallet connection: the fallback connection (always there), the hosted kit (only when
// this build configures and ships one), the in-page wallet list, and the address decision that
// writes `l1Address` and `l1Initialized` to the session.
//
// This module is the light half that the page's start carries: the state, the running runtime and the
// hooks over them. The runtime itself, with the wallet libraries, is in wallet_runtime.ts and is
// loaded only when a wallet is remembered, being connected or asked for (wallet_access.ts).
import { createStore, type StoreApi } from 'zustand/vanilla';
import { useStore } from 'zustand';
import type { Config } from 'wagmi';
import { useAppState } from '../../core/state/app_state';
import type { AppStore } from '../../core/state/store';
import type { ChainEntry } from './fallback';
import type { WalletKit } from './wallet_kit';

export const LAST_WALLET_KEY = 'quarvel_last_wallet';
export const NO_WALLET_CLIENT = 'No wallet client available';
/** The generic injected connector: not offered in the in-page list (its wallet announces itself). */
export const GENERIC_INJECTED_ID = 'injected';

export interface InPageWallet {
  id: string;
  name: string;
  icon: string | undefined;
}

export interface WalletConnectionState {
  kit: WalletKit | null;
  kitLoaded: boolean;
  kitWaitOver: boolean;
  fallbackAddress: string | null;
  /** The fallback connection's chain and connector while connected. */
  chainId: number | null;
  connectorId: string | null;
  connectorName: string | null;
  reconnectDone: boolean;
  /** Wallets of the in-page list: announced ones that can provide a provider. */
  wallets: InPageWallet[];
  connecting: boolean;
}

export const INITIAL_CONNECTION_STATE: WalletConnectionState = {
  kit: null,
  kitLoaded: false,
  kitWaitOver: false,
  fallbackAddress: null,
  chainId: null,
  connectorId: null,
  connectorName: null,
  reconnectDone: false,
  wallets: [],
  connecting: false,
};

export interface WalletRuntime {
  readonly state: StoreApi<WalletConnectionState>;
  readonly config: Config;
  readonly chains: readonly ChainEntry[];
  readonly kitConfigured: boolean;
  /** Connects a wallet of the in-page list. */
  connectFallback(connectorId: string): Promise<void>;
  stop(): void;
}

// ---- the page's runtime -----------------------------------------------------------------------

let current: WalletRuntime | null = null;
const runtimeStore = createStore<{ runtime: WalletRuntime | null }>()(() => ({ runtime: null }));

export function setWalletRuntime(runtime: WalletRuntime | null): void {
  current = runtime;
  runtimeStore.setState({ runtime });
}

export function walletRuntime(): WalletRuntime | null {
  return current;
}

/**
 * The state while no runtime runs: nothing connected; the wallets the browser announced are listed
 * (wallet_access.ts keeps them) so that the page offers them before the wallet libraries load.
 */
export const idleConnectionState = createStore<WalletConnectionState>()(() => ({ ...INITIAL_CONNECTION_STATE }));

/** Reads the connection state (the idle state while no runtime runs). */
export function useWalletConnection<T>(select: (s: WalletConnectionState) => T): T {
  const runtime = useStore(runtimeStore, (s) => s.runtime);
  return useStore(runtime?.state ?? idleConnectionState, select);
}

/** Opens the kit's sign-in when it has loaded, else the in-page wallet list. */
export function connectWallet(store: AppStore = useAppState): void {
  const s = current?.state.getState();
  if (s?.kitLoaded && s.kit) s.kit.openAuth();
  else store.setState({ showWalletOptions: true });
}

export function useConnectWallet(): () => void {
  return connectWallet;
}
