// A wallet kit for tests: its state is set by the test, which can also fire its events.
import type { PublicClient, WalletClient } from 'viem';
import type { KitEvent, KitNetwork, KitWallet, WalletKit } from './wallet_kit';

export interface FakeKit extends WalletKit {
  set(next: { loaded?: boolean; wallet?: KitWallet | null; networks?: KitNetwork[]; publicClient?: PublicClient | null; walletClient?: WalletClient | null }): void;
  fire(event: KitEvent, connectorKey: string): void;
  calls: string[];
}

export function fakeKit(initial: { loaded?: boolean; wallet?: KitWallet | null } = {}): FakeKit {
  let loaded = initial.loaded ?? false;
  let wallet = initial.wallet ?? null;
  let networks: KitNetwork[] = [];
  let publicClient: PublicClient | null = null;
  let walletClient: WalletClient | null = null;
  const listeners = new Set<() => void>();
  const events = new Map<KitEvent, Set<(e: { connectorKey: string }) => void>>();
  const calls: string[] = [];
  return {
    calls,
    loaded: () => loaded,
    primaryWallet: () => wallet,
    openAuth: () => void calls.push('openAuth'),
    logout: async () => void calls.push('logout'),
    openProfile: () => void calls.push('openProfile'),
    upgrade: () => void calls.push('upgrade'),
    switchNetwork: async (chainId) => void calls.push(`switch:${chainId}`),
    publicClient: () => publicClient,
    walletClient: async () => walletClient,
    networks: () => networks,
    sessionToken: () => null,
    on(event, listener) {
      let set = events.get(event);
      if (!set) events.set(event, (set = new Set()));
      set.add(listener);
      return () => set.delete(listener);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set(next) {
      if (next.loaded !== undefined) loaded = next.loaded;
      if (next.wallet !== undefined) wallet = next.wallet;
      if (next.networks) networks = next.networks;
      if (next.publicClient !== undefined) publicClient = next.publicClient;
      if (next.walletClient !== undefined) walletClient = next.walletClient;
      for (const l of [...listeners]) l();
    },
    fire(event, connectorKey) {
      for (const l of [...(events.get(event) ?? [])]) l({ connectorKey });
    },
  };
}
