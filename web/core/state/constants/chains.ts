// Chain ids of the deposit networks and the main network's deposit networks. Token addresses and
// explorer bases are configuration handed to the core at initialisation; without them a network
// lists no USDC address and has no explorer link.
import { core, type DepositNetworkConfig } from '../../init/init_common_package';
import { isMainNetwork } from '../../editions/edition';

export const CHAIN_KEYS = ['ethereum', 'arbitrum', 'base', 'arc', 'avalanche', 'solana', 'hyperEVM', 'wend'] as const;
export type ChainKey = (typeof CHAIN_KEYS)[number];

/** Chain ids on the main network and on the test network (absent: the chain has no test network). */
export const CHAIN_IDS: Readonly<Record<ChainKey, { main: number; test?: number }>> = Object.freeze({
  ethereum: { main: 1, test: 1 },
  arbitrum: { main: 42161, test: 421614 },
  base: { main: 8453, test: 84532 },
  arc: { main: 5042 },
  avalanche: { main: 43114, test: 43113 },
  solana: { main: 101, test: 103 },
  hyperEVM: { main: 999, test: 998 },
  wend: { main: 4663, test: 4663 },
});

/** The chain id of a chain on the build's network, or null when the chain has none there. */
export function chainIdOf(key: ChainKey, env: string | null = core.env): number | null {
  const ids = CHAIN_IDS[key];
  return (isMainNetwork(env) ? ids.main : ids.test) ?? null;
}

/** The USDC token contract on Ethereum. */
export const ETHEREUM_USDC_ADDRESS = '0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48';

export interface DepositNetwork {
  name: string;
  chainKey: ChainKey;
  chainId: number;
  isCex: false;
  /** Icon registry key. */
  icon: string;
  spotAddresses: { name: 'USDC'; address: string }[];
  /** Block-explorer base; null: no explorer links. */
  blockExplorer: string | null;
}

const NETWORKS: ReadonlyArray<{ name: string; chainKey: ChainKey; icon: string; spot: boolean }> = [
  { name: 'Ethereum', chainKey: 'ethereum', icon: 'ethereum', spot: false },
  { name: 'Arbitrum One', chainKey: 'arbitrum', icon: 'arbitrum', spot: true },
  { name: 'Solana', chainKey: 'solana', icon: 'solana', spot: true },
  { name: 'Base', chainKey: 'base', icon: 'base', spot: true },
  { name: 'Arc', chainKey: 'arc', icon: 'arc', spot: true },
  { name: 'Avalanche C-Chain', chainKey: 'avalanche', icon: 'avalanche', spot: true },
  { name: 'HyperEVM', chainKey: 'hyperEVM', icon: 'hyperEVM', spot: true },
];

/** The main network's deposit networks in their fixed order. */
export function depositNetworks(config: DepositNetworkConfig = core.depositNetworkConfig): DepositNetwork[] {
  return NETWORKS.map(({ name, chainKey, icon, spot }) => {
    const own = config[chainKey] ?? {};
    const usdc = own.usdcAddress?.trim();
    const explorer = own.explorerBase?.trim().replace(/\/+$/, '');
    return {
      name,
      chainKey,
      chainId: CHAIN_IDS[chainKey].main,
      isCex: false,
      icon,
      spotAddresses: spot && usdc ? [{ name: 'USDC', address: usdc }] : [],
      blockExplorer: explorer ? explorer : null,
    };
  });
}
