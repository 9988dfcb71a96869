// The page's wallet connection, built once the start gate opens: the fallback configuration from
// the network table and the build's JSON-RPC lists, the kit when the build ships one, and the
// page's logout, disconnect and network hooks over them.
import { useCallback, useMemo } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { disconnect as wagmiDisconnect, getConnection } from 'wagmi/actions';
import type { Config } from 'wagmi';
import type { Hash } from 'viem';
import { captureException } from '../../core/errors/capture_exception';
import { environmentName, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { useWebSocketState } from '../../core/stream';
import { showSignerCleanupWarning } from '../../core/signing/remembered_signers';
import { buildSettings } from '../../services/build_settings';
import { pageApi } from '../../services/rest/page_registry';
import { pageSigning } from '../../services/signing/page_signing';
import { useTableSelectionState } from '../../services/tables/selection';
import { forgetAccount } from '../account_model';
import { dialogFlagDefaults } from '../account_hooks';
import { stopAllStrategies } from '../strategies';
import * as clients from './clients';
import { createWalletRuntime, setWalletRuntime, useWalletConnection, walletRuntime, LAST_WALLET_KEY, type WalletRuntime } from './connection';
import { createFallbackConfig, fallbackChains, networkTableChains, rpcLists, type ChainEntry } from './fallback';
import { disconnectWallet, logout, pathAfterDisconnect } from './logout';
import { walletKitLoader, walletKitSettings } from './wallet_kit';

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
export async function startPageWallet(): Promise<() => void> {
  const { chains, lists } = pageChains();
  const extra = buildSettings.walletConnectProjectId ? [await walletConnectConnector(buildSettings.walletConnectProjectId)] : [];
  const config: Config = createFallbackConfig({ chains: fallbackChains(chains, lists), extraConnectors: extra, storage: storage() });
  const loader = buildSettings.walletKitEnvironmentId ? walletKitLoader() : null;
  const runtime = createWalletRuntime({
    config,
    chains,
    storage: storage(),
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

export function clientSources(runtime: WalletRuntime | null = walletRuntime()): clients.ClientSources {
  if (!runtime) throw new Error(clients.NO_WALLET_CLIENT);
  const s = runtime.state.getState();
  return { kit: s.kitLoaded ? s.kit : null, config: runtime.config, chains: runtime.chains };
}

const report = (error: unknown, context: string) => captureException(error, { tags: { feature: 'wallet', context } });

export function pageLogout(): Promise<void> {
  return logout({
    store: useAppState,
    stopStrategies: (reason) => stopAllStrategies(reason, (error) => report(error, 'strategy-account-switch')),
    dropRegisteredQueries: () => queryClient.removeQueries({ queryKey: ['isRegistered'] }),
    clearRememberedKeys: () => pageSigning.remembered.clear(),
    showCleanupWarning: showSignerCleanupWarning,
    forgetAccount: () => forgetAccount(storage() ?? undefined),
    clearTableSelection: () => useTableSelectionState.getState().clear(),
    logoutStream: () => useWebSocketState.getState().logout(),
    dialogFlagDefaults: () => dialogFlagDefaults() as Record<string, unknown>,
    clearAuthTokens: () => pageApi.tokens.clear(),
    setPreferences: (patch) => {
      const set = useAppState.getState().setPreference;
      for (const [key, value] of Object.entries(patch)) set(key as never, value as never);
    },
    dropAccountQueries: () => queryClient.removeQueries({ queryKey: ['account'] }),
    report,
  });
}

export async function pageDisconnect(): Promise<void> {
  const runtime = walletRuntime();
  if (!runtime) return;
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

export async function logoutAndDisconnect(): Promise<void> {
  await pageLogout();
  await pageDisconnect();
}

/** Logout, then disconnect, then "/" unless under /trade. */
export function useLogoutAndLeave(): () => Promise<void> {
  const navigate = useNavigate();
  const location = useLocation();
  return useCallback(async () => {
    await logoutAndDisconnect();
    const next = pathAfterDisconnect(location.pathname);
    if (next) void navigate(next, { replace: true });
  }, [navigate, location.pathname]);
}

export interface NetworkAccess {
  /** The connected wallet's chain id (null: none). */
  network: number | null;
  switch: (chainId: number) => Promise<void>;
  waitTx: (hash: Hash) => ReturnType<typeof clients.waitTx>;
  disconnect: () => Promise<void>;
}

export function useNetwork(): NetworkAccess {
  const network = useWalletConnection((s) => s.chainId);
  return useMemo(
    () => ({
      network,
      switch: (chainId: number) => clients.switchNetwork(clientSources(), chainId),
      waitTx: (hash: Hash) => clients.waitTx(clientSources(), hash, network ?? undefined),
      disconnect: pageDisconnect,
    }),
    [network],
  );
}
