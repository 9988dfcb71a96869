// The page's logout, disconnect and network hooks over its wallet connection. The connection itself
// (page_wallet_start.ts, with the wallet libraries) is started by wallet_access.ts when it is needed.
import { useCallback, useMemo } from 'react';
import { useLocation, useNavigate } from 'react-router';
import type { Hash } from 'viem';
import { captureException } from '../../core/errors/capture_exception';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { useWebSocketState } from '../../core/stream';
import { showSignerCleanupWarning } from '../../core/signing/remembered_signers';
import { pageApi } from '../../services/rest/page_registry';
import { pageSigning } from '../../services/signing/page_signing';
import { useTableSelectionState } from '../../services/tables/selection';
import { forgetAccount } from '../account_model';
import { dialogFlagDefaults } from '../account_hooks';
import { stopAllStrategies } from '../strategies';
import type * as clients from './clients';
import { NO_WALLET_CLIENT, useWalletConnection, walletRuntime, type WalletRuntime } from './connection';
import { logout, pathAfterDisconnect } from './logout';
import { loadClients, pageClientSources } from './wallet_access';

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function clientSources(runtime: WalletRuntime | null = walletRuntime()): clients.ClientSources {
  if (!runtime) throw new Error(NO_WALLET_CLIENT);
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
  const { disconnectRuntime } = await import('./page_wallet_start');
  await disconnectRuntime(runtime, report);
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
      switch: async (chainId: number) => (await loadClients()).switchNetwork(await pageClientSources(), chainId),
      waitTx: async (hash: Hash) => (await loadClients()).waitTx(await pageClientSources(), hash, network ?? undefined),
      disconnect: pageDisconnect,
    }),
    [network],
  );
}
