// The hosted wallet and login kit is an outside service. The page talks to it only through this
// interface; a build without the kit's environment id loads nothing and runs on the fallback
// connection alone. What the page hands the kit is decided by a pure function.
import type { PublicClient, WalletClient } from 'viem';
import type { ChainEntry } from './fallback';

export interface KitWallet {
  address: string;
  /** The kit's connector key ("metamask", "turnkeyhd", ...). */
  connectorKey: string;
  /** The wallet's chain family; the page's clients only use EVM wallets. */
  chain: string;
  /** Whether the connector can switch networks. */
  supportsNetworkSwitching: boolean;
}

export interface KitNetwork {
  chainId: number;
  name: string;
  vanityName?: string;
}

export type KitEvent = 'walletAdded' | 'authSuccess';

export interface WalletKit {
  /** The kit has loaded (its state is known). */
  loaded(): boolean;
  primaryWallet(): KitWallet | null;
  /** Opens the kit's sign-in flow. */
  openAuth(): void;
  logout(): Promise<void>;
  /** Opens the kit's user profile. */
  openProfile(): void;
  /** Starts the kit's embedded-wallet upgrade flow. */
  upgrade(): void;
  switchNetwork(chainId: number): Promise<void>;
  publicClient(): PublicClient | null;
  walletClient(chainId: number): Promise<WalletClient | null>;
  networks(): KitNetwork[];
  /** The kit's session token (for the compliance screening), or null. */
  sessionToken(): string | null;
  on(event: KitEvent, listener: (e: { connectorKey: string }) => void): () => void;
  /** Any change of the kit's state. */
  subscribe(listener: () => void): () => void;
  /** Starts signing in with the named wallet option (the mobile app names the wallet it came from). */
  selectWalletOption?(walletKey: string): void;
}

// ---- what the page hands the kit --------------------------------------------------------------

export const DEFAULT_RECOMMENDED_WALLETS = ['coinbase', 'okxwallet', 'metamask', 'binance', 'rabby', 'phantomevm'] as const;
export const WENDMARK_RECOMMENDED_WALLETS = ['wendmarkwallet', 'rabby', 'coinbase', 'okxwallet', 'metamask', 'binance'] as const;

/** The stored last wallet first, then the edition's list without it, cut to five. */
export function recommendedWallets(lastWallet: string | null, wendmark: boolean): string[] {
  const list: readonly string[] = wendmark ? WENDMARK_RECOMMENDED_WALLETS : DEFAULT_RECOMMENDED_WALLETS;
  const last = lastWallet?.trim() || null;
  const rest = list.filter((w) => w !== last).slice(0, 5);
  return last ? [last, ...rest] : rest;
}

export interface KitSettingsInput {
  environmentId: string;
  appLogoUrl: string;
  theme: string;
  lastWallet: string | null;
  wendmark: boolean;
  /** The kit's own network list. */
  kitNetworks: readonly KitNetwork[];
  /** The page's network table with each chain's JSON-RPC list. */
  chains: readonly ChainEntry[];
  rpcLists: ReadonlyMap<number, readonly string[]>;
  /** Design-token values the kit's style variables map onto. */
  tokens: Readonly<Record<string, string>>;
}

export interface KitNetworkSetting extends KitNetwork {
  rpcUrls: string[];
}

export interface WalletKitSettings {
  environmentId: string;
  appName: 'Quarvel';
  appLogoUrl: string;
  initialAuthenticationMode: 'connect-only';
  mobileExperience: 'redirect';
  theme: string;
  modalWidthPx: 380;
  recommendedWallets: string[];
  loginView: ['email', 'separator', 'wallets'];
  walletsShown: 6;
  networks: KitNetworkSetting[];
  cssOverrides: Record<string, string>;
}

const STYLE_VARIABLES: Readonly<Record<string, string>> = {
  '--dynamic-base-1': 'surface',
  '--dynamic-base-2': 'surface-raised',
  '--dynamic-text-primary': 'text',
  '--dynamic-text-secondary': 'text-dim',
  '--dynamic-brand-primary-color': 'accent',
  '--dynamic-border-radius': 'radius',
  '--dynamic-font-family-primary': 'font-sans',
};

/**
 * The kit's settings: networks are the kit's own merged with the page's table (the page's
 * JSON-RPC list wins, names are kept from the kit); chains without an address are left out.
 */
export function walletKitSettings(i: KitSettingsInput): WalletKitSettings {
  const networks = new Map<number, KitNetworkSetting>();
  for (const n of i.kitNetworks) {
    const rpc = i.rpcLists.get(n.chainId);
    if (rpc) networks.set(n.chainId, { ...n, rpcUrls: [...rpc] });
  }
  for (const c of i.chains) {
    const rpc = i.rpcLists.get(c.id);
    if (rpc && !networks.has(c.id)) networks.set(c.id, { chainId: c.id, name: c.name, rpcUrls: [...rpc] });
  }
  const cssOverrides: Record<string, string> = {};
  for (const [variable, token] of Object.entries(STYLE_VARIABLES)) if (i.tokens[token] !== undefined) cssOverrides[variable] = i.tokens[token]!;
  return {
    environmentId: i.environmentId,
    appName: 'Quarvel',
    appLogoUrl: i.appLogoUrl,
    initialAuthenticationMode: 'connect-only',
    mobileExperience: 'redirect',
    theme: i.theme,
    modalWidthPx: 380,
    recommendedWallets: recommendedWallets(i.lastWallet, i.wendmark),
    loginView: ['email', 'separator', 'wallets'],
    walletsShown: 6,
    networks: [...networks.values()],
    cssOverrides,
  };
}

// ---- the kit of this build --------------------------------------------------------------------

export type WalletKitLoader = (settings: WalletKitSettings) => Promise<WalletKit>;

let loader: WalletKitLoader | null = null;

/** A build that ships the kit registers how to load it; without one the kit never loads. */
export function registerWalletKitLoader(next: WalletKitLoader | null): void {
  loader = next;
}

export function walletKitLoader(): WalletKitLoader | null {
  return loader;
}
