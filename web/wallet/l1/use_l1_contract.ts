// The page's L1 contract operations: the store's L1 information, assets, wallet address and account,
// and the unified clients of the connected wallet.
import { useAppState } from '../../core/state/app_state';
import * as clients from '../connect/clients';
import { clientSources } from '../connect/page_wallet';
import { createL1Operations, type L1OperationDeps, type L1Operations } from './operations';

export function pageL1Deps(): L1OperationDeps {
  return {
    info: () => useAppState.getState().l1Info,
    publicClient: (chainId) => clients.unifiedPublicClient(clientSources(), chainId),
    walletClient: (chainId) => clients.unifiedWalletClient(clientSources(), chainId),
    chain: (chainId) => clients.resolveChain(clientSources(), chainId),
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
