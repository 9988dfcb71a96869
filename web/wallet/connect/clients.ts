// One way to the L1 for the whole page: a public client, a wallet client per chain, chain names and
// the network switch, from the kit's wallet when the kit has loaded, else from the fallback
// connection.
import { createWalletClient, custom, type Chain, type Hash, type PublicClient, type TransactionReceipt, type WalletClient } from 'viem';
import { getConnection, getPublicClient, getWalletClient, switchChain } from 'wagmi/actions';
import type { Config } from 'wagmi';
import type { ChainEntry } from './fallback';
import type { WalletKit } from './wallet_kit';

export const NO_PUBLIC_CLIENT = 'No public client available';
export { NO_WALLET_CLIENT } from './connection';
import { NO_WALLET_CLIENT } from './connection';
export const SWITCH_NOT_SUPPORTED = 'Network switching not supported';

export interface ClientSources {
  /** The kit when it has loaded, else null. */
  kit: WalletKit | null;
  config: Config;
  chains: readonly ChainEntry[];
}

function evmKitWallet(kit: WalletKit | null) {
  const wallet = kit?.primaryWallet();
  return wallet && wallet.chain === 'EVM' ? wallet : null;
}

/** The public client: the kit wallet's (EVM only), else the fallback's for the chain. */
export function unifiedPublicClient(s: ClientSources, chainId?: number): PublicClient {
  if (evmKitWallet(s.kit)) {
    const client = s.kit!.publicClient();
    if (client) return client;
  }
  const known = chainId === undefined || s.config.chains.some((c) => c.id === chainId);
  const client = known ? getPublicClient(s.config, chainId === undefined ? undefined : { chainId }) : undefined;
  if (!client) throw new Error(NO_PUBLIC_CLIENT);
  return client as PublicClient;
}

/** The chain of an id: the kit's network, else the fallback chain list. */
export function resolveChain(s: ClientSources, chainId: number): Chain | null {
  const own = s.config.chains.find((c) => c.id === chainId);
  if (own) return own;
  const network = s.kit?.networks().find((n) => n.chainId === chainId);
  if (!network) return null;
  return {
    id: chainId,
    name: network.vanityName || network.name,
    nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 },
    rpcUrls: { default: { http: [] } },
  };
}

/** Vanity name, name, else "Chain " + id. */
export function chainName(s: Pick<ClientSources, 'kit' | 'chains'>, chainId: number): string {
  const network = s.kit?.networks().find((n) => n.chainId === chainId);
  return network?.vanityName || network?.name || s.chains.find((c) => c.id === chainId)?.name || `Chain ${chainId}`;
}

/** The wallet client for a chain: the kit wallet's (its chain filled in when missing), else the fallback's. */
export async function unifiedWalletClient(s: ClientSources, chainId?: number): Promise<WalletClient> {
  if (s.kit?.primaryWallet()) {
    const id = chainId ?? s.config.chains[0]!.id;
    const client = await s.kit.walletClient(id);
    if (client) {
      if (client.chain) return client;
      const chain = resolveChain(s, id);
      return chain ? createWalletClient({ account: client.account, chain, transport: custom({ request: client.request as never }) }) : client;
    }
  }
  if (getConnection(s.config).status !== 'connected') throw new Error(NO_WALLET_CLIENT);
  const client = await getWalletClient(s.config, chainId === undefined ? undefined : { chainId }).catch((error: unknown) => {
    if (error instanceof Error && /not connected|ConnectorNotConnected/i.test(error.message + error.name)) throw new Error(NO_WALLET_CLIENT);
    throw error;
  });
  return client as WalletClient;
}

export async function switchNetwork(s: ClientSources, chainId: number): Promise<void> {
  const wallet = s.kit?.primaryWallet();
  if (wallet?.supportsNetworkSwitching) return s.kit!.switchNetwork(chainId);
  const connection = getConnection(s.config);
  if (connection.status !== 'connected' || typeof connection.connector?.switchChain !== 'function') throw new Error(SWITCH_NOT_SUPPORTED);
  if (!s.config.chains.some((c) => c.id === chainId)) throw new Error(SWITCH_NOT_SUPPORTED);
  await switchChain(s.config, { chainId });
}

export const RECEIPT_TIMEOUT_MS = 900_000;

export async function waitTx(s: ClientSources, hash: Hash, chainId?: number): Promise<TransactionReceipt> {
  return unifiedPublicClient(s, chainId).waitForTransactionReceipt({ hash, pollingInterval: 1_000, timeout: RECEIPT_TIMEOUT_MS });
}
