// The page's L1 contract operations: the store's L1 information, assets, wallet address and account,
// and the unified clients of the connected wallet (their libraries load on the first call).
import { useAppState } from '../../core/state/app_state';
import { loadClients, pageClientSources } from '../connect/wallet_access';
import { createL1Operations, type L1OperationDeps, type L1Operations } from './operations';

export function pageL1Deps(): L1OperationDeps {
  return {
    info: () => useAppState.getState().l1Info,
    publicClient: async (chainId) => (await loadClients()).unifiedPublicClient(await pageClientSources(), chainId),
    walletClient: async (chainId) => (await loadClients()).unifiedWalletClient(await pageClientSources(), chainId),
    chain: async (chainId) => (await loadClients()).resolveChain(await pageClientSources(), chainId),
    address: () => useAppState.getState().l1Address,
    accountIndex: () => {
      const s = useAppState.getState();
      return s.accountExistence === 'Exists' ? s.accountIndex : null;
    },
    assets: () => useAppState.getState().assetMetas,
  };
}

/** The page's L1 operations (one instance; every call reads the store afresh). */
export const pageL1Operations: L1Operations = createL1Operations(pageL1Deps());
