// Which wallet is connected: announced wallets, the connection the user chose (remembered by the
// wallet's rdns under `quarvel_last_wallet` and restored without a prompt on the next load), and
// logout. A stand-in for the full wallet connection; it writes `l1Address`, `l1Initialized` and
// `didJustConnect` of the session.
import { createStore } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { useAppState } from '../core/state/app_state';
import type { AppStore } from '../core/state/store';
import { forgetAccount } from './account_model';
import { discoverWallets, WalletAccess, type AnnouncedWallet, type L1Settings } from './wallet_access';

export const LAST_WALLET_KEY = 'quarvel_last_wallet';
/** How long the page waits for wallets to announce themselves before it decides there is none. */
export const DISCOVERY_MS = 400;

export interface WalletConnectionState {
  wallets: AnnouncedWallet[];
  access: WalletAccess | null;
  connecting: boolean;
}

export const walletConnection = createStore<WalletConnectionState>()(() => ({ wallets: [], access: null, connecting: false }));

export function useWalletConnection<T>(select: (s: WalletConnectionState) => T): T {
  return useStore(walletConnection, select);
}

/** The connected wallet, or null. */
export function currentWallet(): WalletAccess | null {
  return walletConnection.getState().access;
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

function addressOf(accounts: unknown): `0x${string}` | null {
  const first = Array.isArray(accounts) ? accounts[0] : undefined;
  return typeof first === 'string' && /^0x[0-9a-fA-F]{40}$/.test(first) ? (first as `0x${string}`) : null;
}

export interface ConnectionOptions {
  l1: () => L1Settings;
  store?: AppStore;
  /** Called on logout, after the session fields are reset (drops the account queries). */
  onLogout?: () => void;
}

let options: ConnectionOptions | null = null;
let stopDiscovery: (() => void) | null = null;
let detach: (() => void) | null = null;

function attach(wallet: AnnouncedWallet, address: `0x${string}`, justConnected: boolean): void {
  const o = options!;
  const store = o.store ?? useAppState;
  detach?.();
  const access = new WalletAccess(wallet.provider, address, wallet.info, o.l1);
  const onAccounts = (accounts: unknown) => {
    const next = addressOf(accounts);
    if (!next) logout();
    else if (next.toLowerCase() !== store.getState().l1Address.toLowerCase()) attach(wallet, next, true);
  };
  wallet.provider.on?.('accountsChanged', onAccounts);
  detach = () => wallet.provider.removeListener?.('accountsChanged', onAccounts);
  walletConnection.setState({ access });
  store.setState({ l1Address: address, l1Initialized: true, ...(justConnected ? { didJustConnect: true } : {}) });
}

/** Starts listening for wallets; restores the remembered connection without asking the wallet. */
export function startWalletConnection(o: ConnectionOptions, target: Window = window): () => void {
  options = o;
  const store = o.store ?? useAppState;
  const remembered = storage()?.getItem(LAST_WALLET_KEY) ?? null;
  let settled = false;
  const settle = () => {
    if (settled) return;
    settled = true;
    if (!store.getState().l1Initialized) store.setState({ l1Initialized: true });
  };
  stopDiscovery = discoverWallets((wallet) => {
    const known = walletConnection.getState().wallets;
    if (known.some((w) => w.info.uuid === wallet.info.uuid)) return;
    walletConnection.setState({ wallets: [...known, wallet] });
    if (remembered && wallet.info.rdns === remembered && !walletConnection.getState().access) {
      wallet.provider
        .request({ method: 'eth_accounts' })
        .then((accounts) => {
          const address = addressOf(accounts);
          if (address && !walletConnection.getState().access) attach(wallet, address, false);
        })
        .catch(() => {})
        .finally(settle);
    }
  }, target);
  const timer = setTimeout(settle, remembered ? DISCOVERY_MS * 5 : DISCOVERY_MS);
  return () => {
    clearTimeout(timer);
    stopDiscovery?.();
    detach?.();
  };
}

/** Asks the wallet for its account and connects it. */
export async function connectWallet(rdns: string): Promise<void> {
  const wallet = walletConnection.getState().wallets.find((w) => w.info.rdns === rdns);
  if (!wallet || !options) throw new Error('Wallet not found');
  walletConnection.setState({ connecting: true });
  try {
    const address = addressOf(await wallet.provider.request({ method: 'eth_requestAccounts' }));
    if (!address) throw new Error('The wallet returned no account');
    try {
      storage()?.setItem(LAST_WALLET_KEY, wallet.info.rdns);
    } catch {
      // not remembered: the next load asks again
    }
    attach(wallet, address, true);
  } finally {
    walletConnection.setState({ connecting: false });
  }
}

/** Logs out: forgets the wallet and the selected account. */
export function logout(): void {
  const store = options?.store ?? useAppState;
  const access = walletConnection.getState().access;
  detach?.();
  detach = null;
  access?.disconnect();
  walletConnection.setState({ access: null });
  try {
    storage()?.removeItem(LAST_WALLET_KEY);
  } catch {
    // nothing to forget
  }
  forgetAccount(storage());
  store.setState({
    accountIndex: 0,
    l1Address: '',
    accountExistence: 'NoWallet',
    accountTradingMode: null,
    userTier: null,
    userTierName: null,
    userTierLastUpdate: null,
    accountLimits: null,
    proof: null,
  });
  options?.onLogout?.();
}
