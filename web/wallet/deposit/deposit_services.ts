// The page's implementations of the deposit steps' services: the exchange's REST groups, the L1
// contract calls and the connected wallet.
import type { Hex } from 'viem';
import { buildSettings } from '../../services/build_settings';
import { captureException } from '../../core/errors/capture_exception';
import { apiGroup, queryClient } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { loadClients, pageClientSources } from '../connect/wallet_access';
import { pageL1Operations } from '../l1/use_l1_contract';
import { trackL1Transaction, type L1DepositDeps, type TrackDeps } from './deposit_flow';
import type { BridgeRecord } from './deposit_model';

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const pageTrackDeps = (): TrackDeps => ({
  txFromL1TxHash: (hash) => apiGroup('transactionApi').txFromL1TxHash({ hash }),
  sleep,
  now: () => Date.now(),
});

/** Follows an L1 deposit until the exchange has taken it (or fails), reporting failures. */
export async function followL1Deposit(hash: string, stillWanted?: () => boolean): Promise<void> {
  try {
    await trackL1Transaction(hash, pageTrackDeps(), stillWanted);
  } catch (error) {
    captureException(error, { tags: { source: 'deposit.pollL1Tx' } });
    throw error;
  }
}

export function pageL1DepositDeps(): L1DepositDeps {
  const c = pageL1Operations.contracts();
  const wallet = useAppState.getState().l1Address as Hex;
  return {
    rollup: c.rollup,
    wallet,
    allowance: (token, owner, spender) => pageL1Operations.allowance(token, owner, spender),
    approve: (token, spender, amount) => pageL1Operations.approve(token, spender, amount),
    deposit: async (a) => {
      const asset = Object.values(useAppState.getState().assetMetas).find((m) => m?.asset_id === a.assetIndex);
      if (!asset) throw new Error('Asset not found');
      // the operation takes a decimal text in the asset's L1 decimals
      return pageL1Operations.deposit(unitsText(a.amount, asset.l1_decimals), asset.symbol, a.route, a.to);
    },
    waitForReceipt: (hash) => waitReceipt(hash, c.chainId),
  };
}

export async function waitReceipt(hash: Hex, chainId: number): Promise<{ status: 'success' | 'reverted' }> {
  const receipt = await (await loadClients()).waitTx(await pageClientSources(), hash, chainId);
  return { status: receipt.status };
}

function unitsText(units: bigint, decimals: number): string {
  if (decimals === 0) return units.toString();
  const s = units.toString().padStart(decimals + 1, '0');
  return `${s.slice(0, -decimals)}.${s.slice(-decimals)}`;
}

// ---- queries -------------------------------------------------------------------------------------

export const latestBridgesKey = (address: string) => ['latestBridges', address.toLowerCase()] as const;
export const nextBridgeFastKey = (address: string) => ['nextBridgeFast', address.toLowerCase()] as const;
export const BRIDGE_INFO_KEY = ['bridgeInfo'] as const;

export async function fetchBridges(address: string): Promise<BridgeRecord[]> {
  const answer = await apiGroup('bridgeApi').bridges({ l1_address: address });
  return (answer.bridges ?? []) as unknown as BridgeRecord[];
}

export const refreshBridges = (address: string) => queryClient.invalidateQueries({ queryKey: latestBridgesKey(address) });

/** The account list and what hangs on it are read again (a first deposit opened the account). */
export const refreshAccounts = () => queryClient.invalidateQueries({ queryKey: ['account'] });

// ---- reads on any chain ----------------------------------------------------------------------------

export const BALANCE_OF_ABI = [{ type: 'function', name: 'balanceOf', stateMutability: 'view', inputs: [{ name: 'a', type: 'address' }], outputs: [{ type: 'uint256' }] }] as const;

/** The JSON-RPC of a chain: the L1's, a configured one, or the testbed's. */
export function rpcOf(chainId: number, l1: number): string | null {
  if (chainId === l1) return buildSettings.l1RpcUrl;
  const extra = buildSettings.chainRpcUrls[chainId]?.[0];
  if (extra) return extra;
  return buildSettings.testbedL1Base !== '' ? `${buildSettings.testbedL1Base}/${chainId}` : null;
}

/** An ERC-20 balance of the wallet on a chain. */
export async function tokenBalanceOn(chainId: number, l1: number, token: Hex, who: Hex): Promise<bigint> {
  const url = rpcOf(chainId, l1);
  if (!url) throw new Error('No public client available');
  const { rpcPublicClient } = await import('../l1/rpc_reads');
  return rpcPublicClient(url).readContract({ address: token, abi: BALANCE_OF_ABI, functionName: 'balanceOf', args: [who] });
}
