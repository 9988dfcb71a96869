// The page's access to the user's L1 wallet: wallets announced over EIP-6963, the connected one's
// address and chain, text signatures, network switches, the L1 contract's changePubKey and its
// receipt, and the reads of the gas check. A small stand-in for the full wallet connection.
import { createPublicClient, createWalletClient, custom, http, toHex, type PublicClient } from 'viem';

export interface Eip1193Provider {
  request(args: { method: string; params?: unknown }): Promise<unknown>;
  on?(event: string, listener: (...args: unknown[]) => void): void;
  removeListener?(event: string, listener: (...args: unknown[]) => void): void;
}

export interface WalletInfo {
  uuid: string;
  name: string;
  icon: string;
  rdns: string;
}

export interface AnnouncedWallet {
  info: WalletInfo;
  provider: Eip1193Provider;
}

/** Listens for wallets that announce themselves and asks the present ones to do so. */
export function discoverWallets(onWallet: (wallet: AnnouncedWallet) => void, target: Window = window): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<AnnouncedWallet>).detail;
    if (detail && detail.info && typeof detail.info.rdns === 'string' && detail.provider && typeof detail.provider.request === 'function') {
      onWallet(detail);
    }
  };
  target.addEventListener('eip6963:announceProvider', listener);
  target.dispatchEvent(new Event('eip6963:requestProvider'));
  return () => target.removeEventListener('eip6963:announceProvider', listener);
}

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
  rpcUrl: string;
  chainId: number;
  /** The contract that takes changePubKey (the messaging contract when known, else the rollup one). */
  contract: `0x${string}` | null;
}

export class WalletAccess {
  private readonly wallet;
  private publicClient: PublicClient | null = null;

  constructor(
    readonly provider: Eip1193Provider,
    readonly address: `0x${string}`,
    readonly info: WalletInfo,
    private readonly l1: () => L1Settings,
  ) {
    this.wallet = createWalletClient({ account: address, transport: custom(provider) });
  }

  private reads(): PublicClient {
    this.publicClient ??= createPublicClient({ transport: http(this.l1().rpcUrl, { timeout: 20_000 }) }) as PublicClient;
    return this.publicClient;
  }

  async chainId(): Promise<number | null> {
    try {
      const id = await this.provider.request({ method: 'eth_chainId' });
      return typeof id === 'string' ? Number.parseInt(id, 16) : typeof id === 'number' ? id : null;
    } catch {
      return null;
    }
  }

  /** The wallet's EIP-191 signature of a text (personal_sign). */
  async signMessage(message: string): Promise<string> {
    const signature = await this.provider.request({ method: 'personal_sign', params: [toHex(message), this.address] });
    return typeof signature === 'string' ? signature : '';
  }

  async switchChain(chainId: number): Promise<void> {
    await this.provider.request({ method: 'wallet_switchEthereumChain', params: [{ chainId: toHex(chainId) }] });
  }

  async changePubKey(a: { accountIndex: number; apiKeyIndex: number; pubKey: `0x${string}` }): Promise<`0x${string}`> {
    const contract = this.l1().contract;
    if (!contract) throw new Error('No Address For ZkQuarvelContract');
    return this.wallet.writeContract({
      address: contract,
      abi: CHANGE_PUBKEY_ABI,
      functionName: 'changePubKey',
      args: [a.accountIndex, a.apiKeyIndex, a.pubKey],
      chain: null,
    });
  }

  async waitForReceipt(hash: `0x${string}`): Promise<{ status: 'success' | 'reverted' }> {
    const receipt = await this.reads().waitForTransactionReceipt({ hash, pollingInterval: 1_000, timeout: 900_000 });
    return { status: receipt.status };
  }

  balance(): Promise<bigint> {
    return this.reads().getBalance({ address: this.address });
  }

  code(): Promise<string | undefined> {
    return this.reads().getCode({ address: this.address });
  }

  estimateChangePubKeyGas(accountIndex: number, apiKeyIndex: number, pubKey: `0x${string}`): Promise<bigint> {
    const contract = this.l1().contract;
    if (!contract) return Promise.reject(new Error('No Address For ZkQuarvelContract'));
    return this.reads().estimateContractGas({
      address: contract,
      abi: CHANGE_PUBKEY_ABI,
      functionName: 'changePubKey',
      args: [accountIndex, apiKeyIndex, pubKey],
      account: this.address,
    });
  }

  async maxFeePerGas(): Promise<bigint> {
    const fees = await this.reads().estimateFeesPerGas();
    return fees.maxFeePerGas ?? fees.gasPrice ?? 0n;
  }

  disconnect(): void {
    // injected wallets keep their own permission; the page only forgets the connection
    void this.provider.request({ method: 'wallet_revokePermissions', params: [{ eth_accounts: {} }] }).catch(() => {});
  }
}

/** Native currency and name of an L1 chain for the gas text. */
export function chainLabel(chainId: number | null | undefined): { symbol: string; network: string } {
  switch (chainId) {
    case 1:
    case 11155111:
      return { symbol: 'ETH', network: chainId === 1 ? 'Ethereum' : 'Sepolia' };
    case 42161:
      return { symbol: 'ETH', network: 'Arbitrum One' };
    case 8453:
      return { symbol: 'ETH', network: 'Base' };
    case 43114:
      return { symbol: 'AVAX', network: 'Avalanche C-Chain' };
    default:
      return { symbol: 'ETH', network: 'Ethereum' };
  }
}
