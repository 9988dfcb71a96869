// The wallet connection that needs no outside kit: wallets announced by the browser (EIP-6963, one
// connector each) and the generic injected one, WalletConnect only with a project id, and the L1
// chains of the network table, each over its configured JSON-RPC list (falling back through the
// list). A chain without a configured address has no client: nothing falls back to a public one.
import { createConfig, createStorage, fallback, http, injected, type Config, type CreateConnectorFn, type Transport } from 'wagmi';
import { defineChain, type Chain } from 'viem';
import { CHAIN_IDS, type ChainKey } from '../../core/state/constants/chains';
import { isMainNetwork } from '../../core/editions/edition';

export interface ChainEntry {
  id: number;
  name: string;
  nativeSymbol: string;
}

const TABLE: ReadonlyArray<{ key: ChainKey; name: string; testName?: string; symbol: string }> = [
  { key: 'ethereum', name: 'Ethereum', symbol: 'ETH' },
  { key: 'arbitrum', name: 'Arbitrum One', testName: 'Arbitrum Sepolia', symbol: 'ETH' },
  { key: 'base', name: 'Base', testName: 'Base Sepolia', symbol: 'ETH' },
  { key: 'arc', name: 'Arc', symbol: 'USDC' },
  { key: 'avalanche', name: 'Avalanche C-Chain', testName: 'Avalanche Fuji', symbol: 'AVAX' },
  { key: 'hyperEVM', name: 'HyperEVM', testName: 'HyperEVM Testnet', symbol: 'HYPE' },
];

/** The EVM chains of the network table on the build's network (Solana is not an L1 wallet chain). */
export function networkTableChains(env: string | null): ChainEntry[] {
  const main = isMainNetwork(env);
  const out: ChainEntry[] = [];
  for (const { key, name, testName, symbol } of TABLE) {
    const id = main ? CHAIN_IDS[key].main : CHAIN_IDS[key].test;
    if (id === undefined || out.some((c) => c.id === id)) continue;
    out.push({ id, name: main ? name : (testName ?? name), nativeSymbol: symbol });
  }
  return out;
}

export interface RpcSettings {
  /** The exchange's L1 chain and its JSON-RPC (first in that chain's list). */
  l1ChainId: number;
  l1RpcUrl: string;
  chainRpcUrls: Readonly<Record<number, readonly string[]>>;
  /** The testbed's "/l1" base: chains with nothing configured get "<base>/<chain id>". Empty: none. */
  testbedL1Base: string;
}

/** The JSON-RPC list of every chain, in the order they are tried; a chain with none is left out. */
export function rpcLists(chains: readonly ChainEntry[], s: RpcSettings): Map<number, string[]> {
  const out = new Map<number, string[]>();
  for (const { id } of chains) {
    const list = [...(id === s.l1ChainId && s.l1RpcUrl ? [s.l1RpcUrl] : []), ...(s.chainRpcUrls[id] ?? [])];
    if (list.length === 0 && s.testbedL1Base) list.push(`${s.testbedL1Base}/${id}`);
    const unique = [...new Set(list)];
    if (unique.length > 0) out.set(id, unique);
  }
  return out;
}

/** viem chains carrying only the configured addresses. */
export function fallbackChains(chains: readonly ChainEntry[], lists: Map<number, string[]>): Chain[] {
  return chains
    .filter((c) => lists.has(c.id))
    .map((c) =>
      defineChain({
        id: c.id,
        name: c.name,
        nativeCurrency: { name: c.nativeSymbol, symbol: c.nativeSymbol, decimals: c.nativeSymbol === 'USDC' ? 6 : 18 },
        rpcUrls: { default: { http: lists.get(c.id)! } },
      }),
    );
}

export const RPC_TIMEOUT_MS = 20_000;

export function transportOf(urls: readonly string[]): Transport {
  return fallback(urls.map((url) => http(url, { timeout: RPC_TIMEOUT_MS, retryCount: 1 })));
}

export interface FallbackConfigOptions {
  chains: Chain[];
  /** Connectors besides the generic injected one (WalletConnect when configured). */
  extraConnectors?: CreateConnectorFn[];
  storage?: Storage | null;
}

export function createFallbackConfig(o: FallbackConfigOptions): Config {
  if (o.chains.length === 0) throw new Error('No l1 network');
  const [first, ...rest] = o.chains;
  return createConfig({
    chains: [first!, ...rest],
    connectors: [injected(), ...(o.extraConnectors ?? [])],
    multiInjectedProviderDiscovery: true,
    transports: Object.fromEntries(o.chains.map((c) => [c.id, transportOf(c.rpcUrls.default.http)])),
    storage: o.storage ? createStorage({ key: 'wagmi', storage: o.storage }) : null,
    ssr: false,
  });
}
