// The answers of the local test wallet: it holds one private key, signs texts (EIP-191), typed data
// (EIP-712) and transactions with viem, sends them to its current chain's JSON-RPC and passes chain
// reads there too; it switches among the chains it was given (4902 for any other) and tells the
// page of chain and account changes through the events of its answers. Tests can make it refuse
// (4001), refuse network switches, sign empty, wait before answering, or act as a contract wallet
// whose text signatures do not recover to its address. Used by the browser tests (in Node) and by the default
// testbed build of the page (in the browser); never part of a build for a real exchange.
import { privateKeyToAccount } from 'viem/accounts';
import { hexToString, isHex, keccak256, toHex, type Hex } from 'viem';

export interface WalletBehaviour {
  /** Refuse signatures and transactions with 4001. */
  reject?: boolean;
  /** Answer signature requests with an empty text. */
  signEmpty?: boolean;
  /** Wait this long before answering a signature or transaction request. */
  delayMs?: number;
  /** Text signatures come from another key, as a contract wallet's would not recover. */
  contractWallet?: boolean;
  /** Refuse network switches with 4001. */
  refuseSwitch?: boolean;
}

export interface WalletEvent {
  event: 'chainChanged' | 'accountsChanged';
  value: unknown;
}

export interface WalletAnswer {
  result?: unknown;
  error?: { code: number; message: string };
  /** Events the provider emits to the page after answering. */
  events?: WalletEvent[];
}

export interface WalletHandlerOptions {
  privateKey: Hex;
  /** The testbed's Ethereum JSON-RPC of the start chain (e.g. http://127.0.0.1:8790/l1). */
  rpcUrl: string;
  /** The wallet's chain at start. */
  chainId: number;
  /** Further chains the wallet can switch to: chain id -> JSON-RPC. */
  chains?: Readonly<Record<number, string>>;
  behaviour?: () => WalletBehaviour;
  fetch?: typeof fetch;
  /** Whether the page was already granted the account (eth_accounts answers it without a prompt). */
  startConnected?: boolean;
  /** Told when the grant changes (connected by eth_requestAccounts, revoked). */
  onConnection?: (connected: boolean) => void;
}

export interface WalletHandler {
  address: Hex;
  handle(payload: { method: string; params?: unknown }): Promise<WalletAnswer>;
  chainId(): number;
}

const REJECTED: WalletAnswer = { error: { code: 4001, message: 'User rejected the request.' } };

export function createWalletHandler(options: WalletHandlerOptions): WalletHandler {
  const account = privateKeyToAccount(options.privateKey);
  // a key derived from the wallet's own, so that a "contract wallet" signs with a key that is not its address
  const stranger = privateKeyToAccount(keccak256(options.privateKey));
  const doFetch = options.fetch ?? fetch;
  let chainId = options.chainId;
  const chains: Record<number, string> = { ...(options.chains ?? {}), [options.chainId]: options.rpcUrl };
  let connected = options.startConnected ?? false;
  let rpcId = 0;
  const behaviour = () => options.behaviour?.() ?? {};

  async function rpc(method: string, params: unknown): Promise<WalletAnswer> {
    const response = await doFetch(chains[chainId]!, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ jsonrpc: '2.0', id: ++rpcId, method, params: params ?? [] }),
    });
    const body = (await response.json()) as { result?: unknown; error?: { code: number; message: string } };
    return body.error ? { error: body.error } : { result: body.result };
  }

  async function userAction(): Promise<WalletAnswer | null> {
    const b = behaviour();
    if (b.delayMs) await new Promise((resolve) => setTimeout(resolve, b.delayMs));
    return b.reject ? REJECTED : null;
  }

  const REVERTING_GAS = '0x7a120'; // 500,000

  async function sendTransaction(tx: Record<string, string | undefined>): Promise<WalletAnswer> {
    const from = tx.from?.toLowerCase();
    if (from && from !== account.address.toLowerCase()) return { error: { code: 4100, message: 'Unknown sender' } };
    const nonce = await rpc('eth_getTransactionCount', [account.address, 'pending']);
    if (nonce.error) return nonce;
    let gas = tx.gas;
    if (!gas) {
      const estimate = await rpc('eth_estimateGas', [{ from: account.address, to: tx.to, data: tx.data, value: tx.value }]);
      // like a browser wallet, a call the chain expects to revert can still be sent: it is mined as reverted
      if (estimate.error && estimate.error.code !== 3) return estimate;
      gas = estimate.error ? REVERTING_GAS : (estimate.result as string);
    }
    const price = await rpc('eth_gasPrice', []);
    if (price.error) return price;
    const signed = await account.signTransaction({
      type: 'eip1559',
      chainId,
      nonce: Number(BigInt(nonce.result as string)),
      to: tx.to as Hex,
      data: (tx.data ?? '0x') as Hex,
      value: tx.value ? BigInt(tx.value) : 0n,
      gas: BigInt(gas),
      maxFeePerGas: BigInt(price.result as string),
      maxPriorityFeePerGas: 0n,
    });
    return rpc('eth_sendRawTransaction', [signed]);
  }

  async function handle(payload: { method: string; params?: unknown }): Promise<WalletAnswer> {
    const params = Array.isArray(payload.params) ? payload.params : [];
    switch (payload.method) {
      case 'eth_requestAccounts': {
        const refused = await userAction();
        if (refused) return refused;
        const events: WalletEvent[] = connected ? [] : [{ event: 'accountsChanged', value: [account.address] }];
        if (!connected) options.onConnection?.(true);
        connected = true;
        return { result: [account.address], events };
      }
      case 'eth_accounts':
        return { result: connected ? [account.address] : [] };
      case 'eth_chainId':
        return { result: toHex(chainId) };
      case 'net_version':
        return { result: String(chainId) };
      case 'wallet_switchEthereumChain': {
        const target = (params[0] as { chainId?: string } | undefined)?.chainId;
        if (!target || !isHex(target)) return { error: { code: -32602, message: 'Invalid chain id' } };
        const next = Number(BigInt(target));
        if (behaviour().refuseSwitch) return { error: { code: 4001, message: 'User rejected the network switch.' } };
        if (!(next in chains)) return { error: { code: 4902, message: `Unrecognized chain ID "${target}".` } };
        const changed = next !== chainId;
        chainId = next;
        return { result: null, events: changed ? [{ event: 'chainChanged', value: toHex(next) }] : [] };
      }
      case 'wallet_revokePermissions':
        if (connected) options.onConnection?.(false);
        connected = false;
        return { result: null, events: [{ event: 'accountsChanged', value: [] }] };
      case 'eth_signTypedData_v4': {
        const refused = await userAction();
        if (refused) return refused;
        const [from, raw] = params as [string | undefined, unknown];
        if (typeof from !== 'string' || from.toLowerCase() !== account.address.toLowerCase()) return { error: { code: 4100, message: 'Unknown signer' } };
        let typed: { domain?: Record<string, unknown>; types?: Record<string, { name: string; type: string }[]>; primaryType?: string; message?: Record<string, unknown> };
        try {
          typed = typeof raw === 'string' ? JSON.parse(raw) : (raw as typeof typed);
        } catch {
          return { error: { code: -32602, message: 'Invalid typed data' } };
        }
        const { EIP712Domain: _domain, ...types } = typed.types ?? {};
        void _domain;
        try {
          const request = { domain: typed.domain, types, primaryType: typed.primaryType, message: typed.message } as unknown as Parameters<typeof account.signTypedData>[0];
          return { result: await account.signTypedData(request) };
        } catch (error) {
          return { error: { code: -32602, message: error instanceof Error ? error.message : 'Invalid typed data' } };
        }
      }
      case 'personal_sign': {
        const refused = await userAction();
        if (refused) return refused;
        if (behaviour().signEmpty) return { result: '' };
        const raw = params[0];
        if (typeof raw !== 'string') return { error: { code: -32602, message: 'Invalid message' } };
        const message = isHex(raw) ? { raw: raw as Hex } : raw;
        const signer = behaviour().contractWallet ? stranger : account;
        return { result: await signer.signMessage({ message }) };
      }
      case 'eth_sendTransaction': {
        const refused = await userAction();
        if (refused) return refused;
        return sendTransaction((params[0] ?? {}) as Record<string, string | undefined>);
      }
      case 'eth_sign':
        return { error: { code: 4200, message: `${payload.method} is not supported` } };
      default:
        return rpc(payload.method, params);
    }
  }

  return { address: account.address, handle, chainId: () => chainId };
}

/** The text of a personal_sign request (tests read what the wallet was asked to sign). */
export function personalSignText(params: unknown): string | null {
  const raw = Array.isArray(params) ? params[0] : undefined;
  if (typeof raw !== 'string') return null;
  return isHex(raw) ? hexToString(raw as Hex) : raw;
}
