// Starts the page's wallet connection over the wallet libraries: the fallback configuration from
// the network table and the build's JSON-RPC lists, and the kit when the build ships one. Loaded on
// demand by wallet_access.ts, never with the page's start.
import { disconnect as wagmiDisconnect, getConnection } from 'wagmi/actions';
import type { Config } from 'wagmi';
import { environmentName, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { buildSettings } from '../../services/build_settings';
import { LAST_WALLET_KEY, setWalletRuntime, walletRuntime, type WalletRuntime } from './connection';
import { createFallbackConfig, fallbackChains, networkTableChains, rpcLists, type ChainEntry } from './fallback';
import { disconnectWallet, type DisconnectDeps } from './logout';
import { walletKitLoader, walletKitSettings } from './wallet_kit';
import { createWalletRuntime } from './wallet_runtime';

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The exchange's L1 chain id (first entry of the L1 information's providers). */
export function l1ChainId(): number {
  return Number(useAppState.getState().l1Info?.l1_providers?.[0]?.chainId ?? 1);
}

export function pageChains(): { chains: ChainEntry[]; lists: Map<number, string[]> } {
  const table = networkTableChains(environmentName());
  const l1 = l1ChainId();
  const chains = table.some((c) => c.id === l1) ? table : [{ id: l1, name: `Chain ${l1}`, nativeSymbol: 'ETH' }, ...table];
  const lists = rpcLists(chains, {
    l1ChainId: l1,
    l1RpcUrl: buildSettings.l1RpcUrl,
    chainRpcUrls: buildSettings.chainRpcUrls,
    testbedL1Base: buildSettings.testbedL1Base,
  });
  return { chains: chains.filter((c) => lists.has(c.id)), lists };
}

async function walletConnectConnector(projectId: string) {
  const { walletConnect } = await import('wagmi/connectors');
  return walletConnect({ projectId, showQrModal: true });
}

/** Starts the page's wallet connection; answers its stop. */
export async function startPageWallet(o: { startSettled?: boolean } = {}): Promise<() => void> {
  const { chains, lists } = pageChains();
  const extra = buildSettings.walletConnectProjectId ? [await walletConnectConnector(buildSettings.walletConnectProjectId)] : [];
  const config: Config = createFallbackConfig({ chains: fallbackChains(chains, lists), extraConnectors: extra, storage: storage() });
  const loader = buildSettings.walletKitEnvironmentId ? walletKitLoader() : null;
  const runtime = createWalletRuntime({
    config,
    chains,
    storage: storage(),
    startSettled: o.startSettled,
    // a configured kit that this build cannot load never answers: the 5 s rule settles the address
    loadKit: buildSettings.walletKitEnvironmentId
      ? () =>
          loader
            ? loader(
                walletKitSettings({
                  environmentId: buildSettings.walletKitEnvironmentId,
                  appLogoUrl: '/logo.svg',
                  theme: 'dark',
                  lastWallet: storage()?.getItem(LAST_WALLET_KEY) ?? null,
                  wendmark: isWendmarkEdition(),
                  kitNetworks: [],
                  chains,
                  rpcLists: lists,
                  tokens: {},
                }),
              )
            : new Promise(() => {})
      : null,
  });
  setWalletRuntime(runtime);
  return () => {
    runtime.stop();
    if (walletRuntime() === runtime) setWalletRuntime(null);
  };
}

/** Disconnects the running connection's wallet (the kit's logout, else the fallback's). */
export async function disconnectRuntime(runtime: WalletRuntime, report: DisconnectDeps['report']): Promise<void> {
  const s = runtime.state.getState();
  const connection = getConnection(runtime.config);
  const provider = connection.status === 'connected' ? ((await connection.connector?.getProvider().catch(() => null)) as { request?: (a: { method: string; params?: unknown }) => Promise<unknown> } | null) : null;
  await disconnectWallet({
    kitLogout: s.kit ? () => s.kit!.logout() : null,
    connector: s.connectorId ? { id: s.connectorId, name: s.connectorName ?? '' } : null,
    request: provider?.request ? (args) => provider.request!(args) : null,
    fallbackDisconnect: async () => {
      await wagmiDisconnect(runtime.config);
    },
    report,
  });
}

