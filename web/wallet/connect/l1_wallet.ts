// What the key flows ask of the connected wallet on the L1: text signatures, the network switch,
// the contract's changePubKey and its receipt, and the reads of the gas check, all through the
// unified clients.
import type { Hash } from 'viem';
import type { ClientSources } from './clients';
import { walletRuntime } from './connection';
import { loadClients, pageClientSources } from './wallet_access';

export const CHANGE_PUBKEY_ABI = [
  {
    type: 'function',
    name: 'changePubKey',
    stateMutability: 'nonpayable',
    inputs: [
      { name: '_accountIndex', type: 'uint48' },
      { name: '_apiKeyIndex', type: 'uint8' },
      { name: '_pubKey', type: 'bytes' },
    ],
    outputs: [],
  },
] as const;

export interface L1Settings {
  chainId: number;
  /** The contract that takes changePubKey (the messaging contract when known, else the rollup one). */
  contract: `0x${string}` | null;
}

export interface L1Wallet {
  signMessage(message: string): Promise<string>;
  chainId(): Promise<number | null>;
  switchChain(chainId: number): Promise<void>;
  changePubKey(a: { accountIndex: number; apiKeyIndex: number; pubKey: `0x${string}` }): Promise<`0x${string}`>;
  waitForReceipt(hash: `0x${string}`): Promise<{ status: 'success' | 'reverted' }>;
  balance(): Promise<bigint>;
  code(): Promise<string | undefined>;
  estimateChangePubKeyGas(accountIndex: number, apiKeyIndex: number, pubKey: `0x${string}`): Promise<bigint>;
  maxFeePerGas(): Promise<bigint>;
}

const NO_CONTRACT = 'No Address For ZkQuarvelContract';

export function createL1Wallet(address: `0x${string}`, l1: () => L1Settings, sources: () => ClientSources | Promise<ClientSources> = pageClientSources): L1Wallet {
  const reads = async () => (await loadClients()).unifiedPublicClient(await sources(), l1().chainId);
  const contract = () => {
    const c = l1().contract;
    if (!c) throw new Error(NO_CONTRACT);
    return c;
  };
  return {
    async signMessage(message) {
      const client = await (await loadClients()).unifiedWalletClient(await sources());
      const signature = await client.signMessage({ account: client.account ?? address, message });
      return typeof signature === 'string' ? signature : '';
    },
    async chainId() {
      return walletRuntime()?.state.getState().chainId ?? null;
    },
    switchChain: async (chainId) => (await loadClients()).switchNetwork(await sources(), chainId),
    async changePubKey(a) {
      const clients = await loadClients();
      const s = await sources();
      const chainId = l1().chainId;
      const client = await clients.unifiedWalletClient(s, chainId);
      return client.writeContract({
        address: contract(),
        abi: CHANGE_PUBKEY_ABI,
        functionName: 'changePubKey',
        args: [a.accountIndex, a.apiKeyIndex, a.pubKey],
        account: client.account ?? address,
        chain: clients.resolveChain(s, chainId),
      });
    },
    async waitForReceipt(hash) {
      const receipt = await (await loadClients()).waitTx(await sources(), hash as Hash, l1().chainId);
      return { status: receipt.status };
    },
    balance: async () => (await reads()).getBalance({ address }),
    code: async () => (await reads()).getCode({ address }),
    async estimateChangePubKeyGas(accountIndex, apiKeyIndex, pubKey) {
      return (await reads()).estimateContractGas({
        address: contract(),
        abi: CHANGE_PUBKEY_ABI,
        functionName: 'changePubKey',
        args: [accountIndex, apiKeyIndex, pubKey],
        account: address,
      });
    },
    async maxFeePerGas() {
      const fees = await (await reads()).estimateFeesPerGas();
      return fees.maxFeePerGas ?? fees.gasPrice ?? 0n;
    },
  };
}

/** Native currency and name of a chain for the gas text ("ETH" and "Ethereum" when unknown). */
export function chainLabel(chainId: number | null | undefined, chains: readonly { id: number; name: string; nativeSymbol: string }[] = walletRuntime()?.chains ?? []): { symbol: string; network: string } {
  const chain = chains.find((c) => c.id === chainId);
  return { symbol: chain?.nativeSymbol ?? 'ETH', network: chain?.name ?? 'Ethereum' };
}
