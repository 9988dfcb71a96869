import { decodeFunctionData, keccak256, parseTransaction, recoverTransactionAddress, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import type { Exchange } from './exchange.ts';
import type { Clock } from './clock.ts';

/**
 * The exchange's L1 side as an Ethereum JSON-RPC (POST /l1): what viem's public and wallet clients
 * ask for, raw transactions checked (signer, chain id, nonce) and charged for gas, receipts after a
 * mining delay, and the contract's changePubKey, which registers the key on the exchange when the
 * sender's wallet owns the account and is reverted otherwise.
 */

export const L1_CHAIN_ID = 1;
/** every address starts with 1 ETH unless the control sets its balance */
export const DEFAULT_L1_BALANCE = 10n ** 18n;
export const GAS_PRICE = 1_000_000_000n;
export const CHANGE_PUBKEY_GAS = 120_000n;
export const TRANSFER_GAS = 21_000n;
export const DEFAULT_MINING_DELAY_MS = 500;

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

export interface L1Receipt {
  transactionHash: Hex;
  from: Hex;
  to: Hex | null;
  status: 'success' | 'reverted';
  blockNumber: bigint;
  gasUsed: bigint;
}

interface L1Tx {
  hash: Hex;
  from: Hex;
  to: Hex | null;
  nonce: number;
  input: Hex;
  value: bigint;
  gas: bigint;
  receipt: L1Receipt | null;
}

export class RpcError extends Error {
  constructor(
    readonly code: number,
    message: string,
  ) {
    super(message);
  }
}

const hexQ = (v: bigint | number) => `0x${BigInt(v).toString(16)}`;
const lower = (a: string) => a.toLowerCase();

/** The test wallet the testbed hands out to the page of the default build (see GET /__testbed/wallet). */
export const LOCAL_WALLET_KEY = keccak256(new TextEncoder().encode('quarvel local test wallet'));

/** At most this many other chains are served (POST /l1/<chain id>). */
export const MAX_SIDE_CHAINS = 8;

/** The exchange's L1 chain and the other chains a wallet may switch to, each its own JSON-RPC. */
export class L1Chains {
  private readonly side = new Map<number, L1Chain>();

  constructor(
    readonly main: L1Chain,
    private readonly make: (chainId: number) => L1Chain,
  ) {}

  /** The chain answering "/l1/<id>", or null for an id that is not a chain id or one too many. */
  chain(id: string): L1Chain | null {
    if (!/^[1-9]\d{0,9}$/.test(id) || Number(id) > 0xffffffff) return null;
    const chainId = Number(id);
    if (chainId === this.main.chainId) return this.main;
    let chain = this.side.get(chainId);
    if (!chain) {
      if (this.side.size >= MAX_SIDE_CHAINS) return null;
      chain = this.make(chainId);
      this.side.set(chainId, chain);
    }
    return chain;
  }

  reset(): void {
    this.main.reset();
    for (const c of this.side.values()) c.close();
    this.side.clear();
  }

  close(): void {
    this.main.close();
    for (const c of this.side.values()) c.close();
  }
}

export class L1Chain {
  readonly balances = new Map<string, bigint>();
  readonly codes = new Map<string, Hex>();
  private readonly nonces = new Map<string, number>();
  private readonly txs = new Map<string, L1Tx>();
  private readonly timers = new Set<NodeJS.Timeout>();
  block = 1n;
  miningDelayMs = DEFAULT_MINING_DELAY_MS;

  constructor(
    private readonly exchange: Exchange,
    private readonly clock: Clock,
    readonly chainId = L1_CHAIN_ID,
    /** false for the other chains a wallet may switch to: plain transfers only, every call reverts */
    private readonly exchangeContracts = true,
  ) {}

  reset(): void {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    this.balances.clear();
    this.codes.clear();
    this.nonces.clear();
    this.txs.clear();
    this.block = 1n;
    this.miningDelayMs = DEFAULT_MINING_DELAY_MS;
  }

  close(): void {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }

  balanceOf(address: string): bigint {
    return this.balances.get(lower(address)) ?? DEFAULT_L1_BALANCE;
  }

  localWallet(): { private_key: Hex; address: Hex; chain_id: number } {
    return { private_key: LOCAL_WALLET_KEY, address: privateKeyToAccount(LOCAL_WALLET_KEY).address, chain_id: this.chainId };
  }

  /** One JSON-RPC request (or a batch): answers the response object(s). */
  async handle(body: unknown): Promise<unknown> {
    if (Array.isArray(body)) return Promise.all(body.map((b) => this.one(b)));
    return this.one(body);
  }

  private async one(body: unknown): Promise<unknown> {
    const req = (body ?? {}) as { id?: unknown; method?: unknown; params?: unknown };
    const id = req.id ?? null;
    try {
      if (typeof req.method !== 'string') throw new RpcError(-32600, 'invalid request');
      const params = Array.isArray(req.params) ? req.params : [];
      return { jsonrpc: '2.0', id, result: await this.call(req.method, params) };
    } catch (e) {
      const code = e instanceof RpcError ? e.code : -32603;
      return { jsonrpc: '2.0', id, error: { code, message: (e as Error).message } };
    }
  }

  private address(v: unknown): string {
    if (typeof v !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(v)) throw new RpcError(-32602, 'invalid address');
    return lower(v);
  }

  private gasOf(input: Hex | undefined, to: string | null): bigint {
    if (!input || input === '0x') return TRANSFER_GAS;
    if (to) {
      try {
        decodeFunctionData({ abi: CHANGE_PUBKEY_ABI, data: input });
        return CHANGE_PUBKEY_GAS;
      } catch {
        // some other call
      }
    }
    return 60_000n;
  }

  private async call(method: string, params: unknown[]): Promise<unknown> {
    switch (method) {
      case 'eth_chainId':
        return hexQ(this.chainId);
      case 'net_version':
        return String(this.chainId);
      case 'eth_blockNumber':
        return hexQ(this.block);
      case 'eth_gasPrice':
        return hexQ(GAS_PRICE);
      case 'eth_maxPriorityFeePerGas':
        return '0x0';
      case 'eth_getBalance':
        return hexQ(this.balanceOf(this.address(params[0])));
      case 'eth_getCode':
        return this.codes.get(this.address(params[0])) ?? '0x';
      case 'eth_getTransactionCount':
        return hexQ(this.nonces.get(this.address(params[0])) ?? 0);
      case 'eth_getBlockByNumber':
        return this.blockRecord();
      case 'eth_feeHistory':
        return { oldestBlock: hexQ(this.block), baseFeePerGas: [hexQ(GAS_PRICE), hexQ(GAS_PRICE)], gasUsedRatio: [0.5], reward: [['0x0']] };
      case 'eth_call':
        return '0x';
      case 'eth_estimateGas': {
        const tx = (params[0] ?? {}) as { from?: string; to?: string; data?: Hex; input?: Hex; value?: string };
        const value = tx.value ? BigInt(tx.value) : 0n;
        if (tx.from && value > this.balanceOf(tx.from)) throw new RpcError(-32003, 'insufficient funds for gas * price + value');
        return hexQ(this.gasOf(tx.data ?? tx.input, tx.to ?? null));
      }
      case 'eth_sendRawTransaction':
        return this.sendRaw(params[0]);
      case 'eth_getTransactionReceipt': {
        const tx = this.txs.get(lower(String(params[0])));
        return tx?.receipt ? this.receiptRecord(tx, tx.receipt) : null;
      }
      case 'eth_getTransactionByHash': {
        const tx = this.txs.get(lower(String(params[0])));
        return tx ? this.txRecord(tx) : null;
      }
      default:
        throw new RpcError(-32601, `method ${method} is not supported`);
    }
  }

  private blockRecord(): Record<string, unknown> {
    return {
      number: hexQ(this.block),
      hash: `0x${this.block.toString(16).padStart(64, '0')}`,
      parentHash: `0x${'00'.repeat(32)}`,
      timestamp: hexQ(this.clock.nowSec()),
      baseFeePerGas: hexQ(GAS_PRICE),
      gasLimit: hexQ(30_000_000n),
      gasUsed: '0x0',
      transactions: [],
      miner: `0x${'00'.repeat(20)}`,
      difficulty: '0x0',
      extraData: '0x',
      logsBloom: `0x${'00'.repeat(256)}`,
      nonce: '0x0000000000000000',
      sha3Uncles: `0x${'00'.repeat(32)}`,
      size: '0x0',
      stateRoot: `0x${'00'.repeat(32)}`,
      receiptsRoot: `0x${'00'.repeat(32)}`,
      transactionsRoot: `0x${'00'.repeat(32)}`,
      totalDifficulty: '0x0',
      uncles: [],
    };
  }

  private async sendRaw(raw: unknown): Promise<Hex> {
    if (typeof raw !== 'string' || !/^0x[0-9a-fA-F]+$/.test(raw)) throw new RpcError(-32602, 'invalid raw transaction');
    let parsed: ReturnType<typeof parseTransaction>;
    let from: Hex;
    try {
      parsed = parseTransaction(raw as Hex);
      from = await recoverTransactionAddress({ serializedTransaction: raw as Parameters<typeof recoverTransactionAddress>[0]['serializedTransaction'] });
    } catch (e) {
      throw new RpcError(-32602, `invalid raw transaction: ${(e as Error).message}`);
    }
    if (parsed.chainId !== this.chainId) throw new RpcError(-32000, `invalid chain id: expected ${this.chainId}`);
    const sender = lower(from);
    const expected = this.nonces.get(sender) ?? 0;
    if (parsed.nonce !== expected) throw new RpcError(-32000, parsed.nonce! < expected ? 'nonce too low' : 'nonce too high');
    const gas = parsed.gas ?? 0n;
    const price = parsed.maxFeePerGas ?? parsed.gasPrice ?? 0n;
    const value = parsed.value ?? 0n;
    const to = parsed.to ? lower(parsed.to) : null;
    const input = (parsed.data ?? '0x') as Hex;
    const used = this.gasOf(input, to);
    if (gas < used) throw new RpcError(-32000, 'intrinsic gas too low');
    const balance = this.balanceOf(sender);
    if (balance < gas * price + value) throw new RpcError(-32003, 'insufficient funds for gas * price + value');
    this.balances.set(sender, balance - used * (price < GAS_PRICE ? price : GAS_PRICE) - value);
    if (to) this.balances.set(to, this.balanceOf(to) + value);
    this.nonces.set(sender, expected + 1);
    const hash = keccak256(raw as Hex);
    const tx: L1Tx = { hash, from: sender as Hex, to: to as Hex | null, nonce: expected, input, value, gas, receipt: null };
    this.txs.set(hash, tx);
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.mine(tx, used);
    }, this.miningDelayMs);
    this.timers.add(timer);
    return hash;
  }

  private mine(tx: L1Tx, gasUsed: bigint): void {
    this.block += 1n;
    const status = this.execute(tx) ? 'success' : 'reverted';
    tx.receipt = { transactionHash: tx.hash, from: tx.from, to: tx.to, status, blockNumber: this.block, gasUsed };
  }

  /** Runs a mined call; false reverts it. */
  private execute(tx: L1Tx): boolean {
    if (tx.input === '0x') return true;
    if (!this.exchangeContracts) return false;
    let call;
    try {
      call = decodeFunctionData({ abi: CHANGE_PUBKEY_ABI, data: tx.input });
    } catch {
      return false;
    }
    const [accountIndex, apiKeyIndex, pubKey] = call.args;
    const acc = this.exchange.accounts.get(Number(accountIndex));
    if (!acc || lower(acc.l1_address) !== lower(tx.from)) return false;
    const key = pubKey.slice(2).toLowerCase();
    if (key.length !== 80 || apiKeyIndex > 254) return false;
    const now = this.clock.nowMs();
    const old = acc.keys.get(apiKeyIndex);
    acc.keys.set(apiKeyIndex, { public_key: key, nonce: old?.nonce ?? 0, transaction_time: now * 1000 });
    return true;
  }

  private txRecord(tx: L1Tx): Record<string, unknown> {
    return {
      hash: tx.hash,
      from: tx.from,
      to: tx.to,
      nonce: hexQ(tx.nonce),
      input: tx.input,
      value: hexQ(tx.value),
      gas: hexQ(tx.gas),
      gasPrice: hexQ(GAS_PRICE),
      maxFeePerGas: hexQ(GAS_PRICE),
      maxPriorityFeePerGas: '0x0',
      type: '0x2',
      chainId: hexQ(this.chainId),
      blockNumber: tx.receipt ? hexQ(tx.receipt.blockNumber) : null,
      blockHash: tx.receipt ? `0x${tx.receipt.blockNumber.toString(16).padStart(64, '0')}` : null,
      transactionIndex: tx.receipt ? '0x0' : null,
      v: '0x0',
      r: '0x0',
      s: '0x0',
      accessList: [],
    };
  }

  private receiptRecord(tx: L1Tx, r: L1Receipt): Record<string, unknown> {
    return {
      transactionHash: tx.hash,
      transactionIndex: '0x0',
      blockHash: `0x${r.blockNumber.toString(16).padStart(64, '0')}`,
      blockNumber: hexQ(r.blockNumber),
      from: tx.from,
      to: tx.to,
      cumulativeGasUsed: hexQ(r.gasUsed),
      gasUsed: hexQ(r.gasUsed),
      effectiveGasPrice: hexQ(GAS_PRICE),
      contractAddress: null,
      logs: [],
      logsBloom: `0x${'00'.repeat(256)}`,
      status: r.status === 'success' ? '0x1' : '0x0',
      type: '0x2',
    };
  }
}
