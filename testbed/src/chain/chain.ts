import type { Block } from '@ethereumjs/block';
import type { Common } from '@ethereumjs/common';
import type { TypedTransaction } from '@ethereumjs/tx';
import type { Address } from '@ethereumjs/util';
import type { VM } from '@ethereumjs/vm';
import { bytesToHex, concatHex, decodeErrorResult, hexToBytes, keccak256, numberToHex, parseTransaction, type Hex } from 'viem';
import type { Clock, ClockTimer } from '../clock.ts';

/**
 * One EVM chain as an Ethereum JSON-RPC: state in an in-process EVM (Cancun), one transaction per block,
 * each mined after a delay on the testbed clock, base fee 1 gwei. What viem's clients ask for is answered:
 * chain, blocks, balances, code, nonces, calls, gas and fee estimates, raw legacy and EIP-1559
 * transactions (chain id, nonce, fee and funds checked on arrival), receipts and logs, batches.
 */

export const BASE_FEE = 1_000_000_000n;
export const BLOCK_GAS_LIMIT = 30_000_000n;
/** every externally owned address starts with 1 ETH unless the control sets its balance */
export const DEFAULT_L1_BALANCE = 10n ** 18n;
export const DEFAULT_MINING_DELAY_MS = 1000;

export class RpcError extends Error {
  constructor(
    readonly code: number,
    message: string,
    readonly data?: Hex,
  ) {
    super(message);
  }
}

export interface ChainLog {
  address: Hex;
  topics: Hex[];
  data: Hex;
  blockNumber: bigint;
  blockHash: Hex;
  transactionHash: Hex;
  logIndex: number;
}

/** A transaction the chain took: pending until mined, then with its outcome. */
export interface ChainTx {
  hash: Hex;
  from: Hex;
  to: Hex | null;
  nonce: bigint;
  input: Hex;
  value: bigint;
  gas: bigint;
  type: 'legacy' | 'eip1559';
  gasPrice: bigint;
  maxFeePerGas: bigint;
  maxPriorityFeePerGas: bigint;
  r: bigint;
  s: bigint;
  v: bigint;
  tx: TypedTransaction;
  /** set when mined */
  mined?: {
    blockNumber: bigint;
    blockHash: Hex;
    status: 'success' | 'reverted';
    gasUsed: bigint;
    effectiveGasPrice: bigint;
    logs: ChainLog[];
    contractAddress: Hex | null;
    /** revert data, when reverted by the code */
    revertData: Hex;
  };
}

interface BlockRecord {
  number: bigint;
  hash: Hex;
  parentHash: Hex;
  timestamp: bigint;
  tx: ChainTx | null;
}

const hexQ = (v: bigint | number) => `0x${BigInt(v).toString(16)}` as Hex;
const lower = (a: string) => a.toLowerCase() as Hex;
const ZERO32 = `0x${'00'.repeat(32)}` as Hex;

/** The EVM library, loaded on the first chain's start (it is large; the testbed listens before it is needed). */
async function loadEvm() {
  const [block, common, tx, util, vm] = await Promise.all([import('@ethereumjs/block'), import('@ethereumjs/common'), import('@ethereumjs/tx'), import('@ethereumjs/util'), import('@ethereumjs/vm')]);
  return { block, common, tx, util, vm };
}
let evmLoading: ReturnType<typeof loadEvm> | null = null;
let evm!: Awaited<ReturnType<typeof loadEvm>>;

function chainCommon(chainId: number): Common {
  const { Common, Hardfork, Mainnet, createCustomCommon } = evm.common;
  if (chainId === 1) return new Common({ chain: Mainnet, hardfork: Hardfork.Cancun });
  return createCustomCommon({ chainId, name: `chain-${chainId}` }, Mainnet, { hardfork: Hardfork.Cancun });
}

/** Reads the revert reason of Error(string) data, else an empty text. */
function revertReason(data: Hex): string {
  if (!data.startsWith('0x08c379a0')) return '';
  try {
    const r = decodeErrorResult({ abi: [{ type: 'error', name: 'Error', inputs: [{ name: 'message', type: 'string' }] }], data });
    return String(r.args?.[0] ?? '');
  } catch {
    return '';
  }
}

export type Setup = (chain: EvmChain) => Promise<void>;

interface Base {
  vm: VM;
  blocks: BlockRecord[];
  txs: Map<string, ChainTx>;
  logs: ChainLog[];
  seen: Set<string>;
}

/** Deployed chains by deployment and chain id: every chain of the process starts from the same state. */
const BASES = new WeakMap<Setup, Map<number, Base>>();

export class EvmChain {
  common!: Common;
  miningDelayMs = DEFAULT_MINING_DELAY_MS;
  /** addresses whose eth_getCode the control overrides (a contract wallet), kept out of the EVM so they can still send */
  readonly codeOverrides = new Map<string, Hex>();
  /** the next transaction to each of these addresses is mined as reverted */
  readonly revertNext = new Set<string>();
  /** called for every mined transaction, in block order */
  readonly minedListeners: Array<(tx: ChainTx) => void> = [];

  private vm!: VM;
  private blocks: BlockRecord[] = [];
  private txs = new Map<string, ChainTx>();
  private pending: { tx: ChainTx; due: number }[] = [];
  private pendingNonce = new Map<string, bigint>();
  private pendingCost = new Map<string, bigint>();
  private seen = new Set<string>();
  private logs: ChainLog[] = [];
  private timer: ClockTimer | null = null;
  private queue: Promise<unknown> = Promise.resolve();
  private generation = 0;

  /** the chain right after its deployments, to start afresh from without deploying again */
  private get base(): Base | undefined {
    return BASES.get(this.deploy)?.get(this.chainId);
  }
  private set base(b: Base) {
    let m = BASES.get(this.deploy);
    if (!m) BASES.set(this.deploy, (m = new Map()));
    m.set(this.chainId, b);
  }

  constructor(
    readonly chainId: number,
    private readonly clock: Clock,
    /** deployments: the same on every start */
    private readonly deploy: Setup = async () => {},
    /** what follows the deployments on every start (the exchange's accounts) */
    private readonly afterDeploy: Setup = async () => {},
  ) {
    void this.reset();
  }

  /** Starts the chain afresh: genesis, then the set-up (deployments); calls wait for it. */
  reset(): Promise<void> {
    this.generation++;
    this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.pending = [];
    this.miningDelayMs = DEFAULT_MINING_DELAY_MS;
    this.codeOverrides.clear();
    this.revertNext.clear();
    const run = this.exclusive(async () => {
      evm ??= await (evmLoading ??= loadEvm());
      this.common ??= chainCommon(this.chainId);
      this.pendingNonce.clear();
      this.pendingCost.clear();
      if (this.base) {
        this.vm = await this.base.vm.shallowCopy();
        this.blocks = [...this.base.blocks];
        this.txs = new Map(this.base.txs);
        this.logs = [...this.base.logs];
        this.seen = new Set(this.base.seen);
      } else {
        this.vm = await evm.vm.createVM({ common: this.common });
        this.blocks = [{ number: 0n, hash: keccak256(numberToHex(this.chainId, { size: 32 })), parentHash: ZERO32, timestamp: BigInt(this.clock.nowSec()), tx: null }];
        this.txs = new Map();
        this.seen = new Set();
        this.logs = [];
        await this.deploy(this);
        this.base = { vm: await this.vm.shallowCopy(), blocks: [...this.blocks], txs: new Map(this.txs), logs: [...this.logs], seen: new Set(this.seen) };
      }
      await this.afterDeploy(this);
    });
    // calls that follow see the failure; the start itself only reports it
    run.catch((e: unknown) => console.error(`testbed L1 chain ${this.chainId}: start failed: ${(e as Error).message}`));
    return run;
  }

  close(): void {
    this.generation++;
    this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.pending = [];
  }

  /** Runs one task at a time over the chain's state. */
  exclusive<T>(task: () => Promise<T>): Promise<T> {
    const run = this.queue.then(task, task);
    this.queue = run.catch(() => undefined);
    return run;
  }

  get head(): bigint {
    return this.blocks[this.blocks.length - 1].number;
  }

  // ---- state helpers (call inside exclusive) ----

  private addr(a: string): Address {
    return evm.util.createAddressFromString(a);
  }

  async balance(address: string): Promise<bigint> {
    await this.touch(address);
    return (await this.vm.stateManager.getAccount(this.addr(address)))?.balance ?? 0n;
  }

  async setBalance(address: string, wei: bigint): Promise<void> {
    const a = this.addr(address);
    this.seen.add(lower(address));
    const acc = (await this.vm.stateManager.getAccount(a)) ?? new evm.util.Account();
    acc.balance = wei;
    await this.vm.stateManager.putAccount(a, acc);
  }

  async code(address: string): Promise<Hex> {
    const override = this.codeOverrides.get(lower(address));
    if (override) return override;
    return bytesToHex(await this.vm.stateManager.getCode(this.addr(address)));
  }

  /** Sets code straight into the state (contracts at fixed addresses). */
  async putCode(address: string, code: Hex): Promise<void> {
    this.seen.add(lower(address));
    await this.vm.stateManager.putCode(this.addr(address), hexToBytes(code));
  }

  async nonce(address: string): Promise<bigint> {
    const pending = this.pendingNonce.get(lower(address));
    if (pending !== undefined) return pending;
    return (await this.vm.stateManager.getAccount(this.addr(address)))?.nonce ?? 0n;
  }

  /** An address seen for the first time gets the default balance, unless it holds code. */
  private async touch(address: string): Promise<void> {
    const key = lower(address);
    if (this.seen.has(key)) return;
    this.seen.add(key);
    const a = this.addr(address);
    if ((await this.vm.stateManager.getCode(a)).length > 0) return;
    const acc = (await this.vm.stateManager.getAccount(a)) ?? new evm.util.Account();
    acc.balance += DEFAULT_L1_BALANCE;
    await this.vm.stateManager.putAccount(a, acc);
  }

  private nextBlockHeader(): Block {
    return evm.block.createBlock(
      {
        header: {
          number: this.head + 1n,
          timestamp: BigInt(Math.max(this.clock.nowSec(), Number(this.blocks[this.blocks.length - 1].timestamp))),
          baseFeePerGas: BASE_FEE,
          gasLimit: BLOCK_GAS_LIMIT,
          excessBlobGas: 0n,
          blobGasUsed: 0n,
          parentBeaconBlockRoot: ZERO32,
        },
      },
      { common: this.common, skipConsensusFormatValidation: true },
    );
  }

  /**
   * Runs a call against the current state and throws it away. It starts as a mined transaction
   * does: nothing warm but the sender, the callee and the precompiles, and storage priced against
   * the state as it is — else earlier calls' warm slots and cached originals make a gas estimate
   * too small for the transaction it is asked for.
   */
  async simulate(call: { from?: string; to?: string | null; data?: Hex; value?: bigint; gas?: bigint }) {
    const sm = this.vm.stateManager;
    if (call.from) await this.touch(call.from);
    const journal = this.vm.evm.journal;
    const fresh = () => {
      journal.cleanJournal();
      sm.originalStorageCache.clear();
    };
    fresh();
    for (const [precompile] of this.vm.evm.precompiles) journal.addAlwaysWarmAddress(precompile);
    journal.addAlwaysWarmAddress(this.addr(call.from ?? `0x${'00'.repeat(20)}`).toString());
    if (call.to) journal.addAlwaysWarmAddress(this.addr(call.to).toString());
    await sm.checkpoint();
    try {
      const r = await this.vm.evm.runCall({
        caller: this.addr(call.from ?? `0x${'00'.repeat(20)}`),
        to: call.to ? this.addr(call.to) : undefined,
        data: hexToBytes(call.data ?? '0x'),
        value: call.value ?? 0n,
        gasLimit: call.gas ?? BLOCK_GAS_LIMIT,
        block: this.nextBlockHeader(),
        skipBalance: true,
        origin: this.addr(call.from ?? `0x${'00'.repeat(20)}`),
      });
      const ret = bytesToHex(r.execResult.returnValue) as Hex;
      if (r.execResult.exceptionError) {
        const reason = revertReason(ret);
        const message = r.execResult.exceptionError.error === 'revert' ? `execution reverted${reason ? `: ${reason}` : ''}` : `execution failed: ${r.execResult.exceptionError.error}`;
        throw new RpcError(3, message, ret);
      }
      return { returnValue: ret, gasUsed: r.execResult.executionGasUsed };
    } finally {
      await sm.revert();
      fresh();
    }
  }

  // ---- transactions ----

  /** Takes a signed raw transaction: checks it and queues it for mining. Answers its hash. */
  async submitRaw(raw: string): Promise<Hex> {
    if (typeof raw !== 'string' || !/^0x[0-9a-fA-F]+$/.test(raw)) throw new RpcError(-32602, 'invalid raw transaction');
    let chainId: number | undefined;
    try {
      chainId = parseTransaction(raw as Hex).chainId;
    } catch (e) {
      throw new RpcError(-32602, `invalid raw transaction: ${(e as Error).message}`);
    }
    if (chainId !== this.chainId) throw new RpcError(-32000, `invalid chain id: expected ${this.chainId}`);
    let tx: TypedTransaction;
    let from: Hex;
    try {
      tx = evm.tx.createTxFromRLP(hexToBytes(raw as Hex), { common: this.common }) as TypedTransaction;
      from = lower(tx.getSenderAddress().toString());
    } catch (e) {
      throw new RpcError(-32602, `invalid raw transaction: ${(e as Error).message}`);
    }
    if (tx.type !== 0 && tx.type !== 2) throw new RpcError(-32000, 'transaction type not supported');
    await this.touch(from);
    const expected = await this.nonce(from);
    if (tx.nonce !== expected) throw new RpcError(-32000, tx.nonce < expected ? 'nonce too low' : 'nonce too high');
    if (tx.gasLimit < tx.getIntrinsicGas()) throw new RpcError(-32000, 'intrinsic gas too low');
    if (tx.gasLimit > BLOCK_GAS_LIMIT) throw new RpcError(-32000, 'exceeds block gas limit');
    const legacy = tx.type === 0;
    const maxFee = legacy ? (tx as { gasPrice: bigint }).gasPrice : (tx as { maxFeePerGas: bigint }).maxFeePerGas;
    const maxPriority = legacy ? maxFee : (tx as { maxPriorityFeePerGas: bigint }).maxPriorityFeePerGas;
    if (maxFee < BASE_FEE) throw new RpcError(-32000, `max fee per gas less than block base fee: maxFeePerGas: ${maxFee}, baseFee: ${BASE_FEE}`);
    const cost = tx.gasLimit * maxFee + tx.value;
    const spent = this.pendingCost.get(from) ?? 0n;
    const balance = (await this.vm.stateManager.getAccount(this.addr(from)))?.balance ?? 0n;
    if (balance - spent < cost) throw new RpcError(-32003, 'insufficient funds for gas * price + value');
    const hash = bytesToHex(tx.hash()) as Hex;
    if (this.txs.has(hash)) throw new RpcError(-32000, 'already known');
    const to = tx.to ? lower(tx.to.toString()) : null;
    if (to) await this.touch(to);
    const record: ChainTx = {
      hash,
      from,
      to,
      nonce: tx.nonce,
      input: bytesToHex(tx.data) as Hex,
      value: tx.value,
      gas: tx.gasLimit,
      type: legacy ? 'legacy' : 'eip1559',
      gasPrice: legacy ? maxFee : BASE_FEE + (maxPriority < maxFee - BASE_FEE ? maxPriority : maxFee - BASE_FEE),
      maxFeePerGas: maxFee,
      maxPriorityFeePerGas: maxPriority,
      r: tx.r ?? 0n,
      s: tx.s ?? 0n,
      v: tx.v ?? 0n,
      tx,
    };
    this.txs.set(hash, record);
    this.pendingNonce.set(from, expected + 1n);
    this.pendingCost.set(from, spent + cost);
    const last = this.pending[this.pending.length - 1]?.due ?? 0;
    this.pending.push({ tx: record, due: Math.max(this.clock.nowMs() + this.miningDelayMs, last) });
    this.schedule();
    return hash;
  }

  /** Mines every queued transaction now (a set-up step, or a test that does not wait for the delay). */
  async mineAll(): Promise<void> {
    while (this.pending.length) await this.mineNext();
  }

  private schedule(): void {
    if (!this.pending.length) return;
    // a timer armed for a transaction that was mined ahead of it (mineAll) may wait longer than the first one now queued
    if (this.timer && this.timer.dueMs <= this.pending[0].due) return;
    this.clock.clearTimeout(this.timer);
    const generation = this.generation;
    const wait = Math.max(0, this.pending[0].due - this.clock.nowMs());
    // on the exchange clock: a stepped clock mines what falls due in a step before it answers
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      if (generation !== this.generation) return;
      return this.exclusive(async () => {
        while (this.pending.length && this.pending[0].due <= this.clock.nowMs() && generation === this.generation) await this.mineNext();
      }).finally(() => {
        if (generation === this.generation) this.schedule();
      });
    }, wait);
  }

  private async mineNext(): Promise<void> {
    const next = this.pending.shift();
    if (next) await this.mine(next.tx);
  }

  private async mine(record: ChainTx): Promise<void> {
    const block = this.nextBlockHeader();
    const number = block.header.number;
    const parent = this.blocks[this.blocks.length - 1];
    const blockHash = keccak256(concatHex([numberToHex(number, { size: 32 }), parent.hash, record.hash]));
    let status: 'success' | 'reverted' = 'success';
    let gasUsed: bigint;
    let logs: ChainLog[] = [];
    let contractAddress: Hex | null = null;
    let revertData: Hex = '0x';
    const forced = record.to !== null && this.revertNext.delete(record.to);
    try {
      if (forced) throw new Error('reverted by the control');
      const r = await evm.vm.runTx(this.vm, { tx: record.tx, block, skipHardForkValidation: true, skipBlockGasLimitValidation: true });
      gasUsed = r.totalGasSpent;
      if (r.execResult.exceptionError) {
        status = 'reverted';
        revertData = bytesToHex(r.execResult.returnValue) as Hex;
      } else {
        logs = r.execResult.logs?.map(([address, topics, data], i) => ({
          address: lower(bytesToHex(address)),
          topics: topics.map((t) => bytesToHex(t) as Hex),
          data: bytesToHex(data) as Hex,
          blockNumber: number,
          blockHash,
          transactionHash: record.hash,
          logIndex: i,
        })) ?? [];
        contractAddress = r.createdAddress ? lower(r.createdAddress.toString()) : null;
      }
    } catch {
      // mined as reverted: the sender pays the intrinsic gas and uses up its nonce
      status = 'reverted';
      gasUsed = record.tx.getIntrinsicGas();
      const a = this.addr(record.from);
      const acc = (await this.vm.stateManager.getAccount(a)) ?? new evm.util.Account();
      acc.nonce = record.nonce + 1n;
      const fee = gasUsed * record.gasPrice;
      acc.balance = acc.balance > fee ? acc.balance - fee : 0n;
      await this.vm.stateManager.putAccount(a, acc);
    }
    const cost = record.gas * record.maxFeePerGas + record.value;
    const left = (this.pendingCost.get(record.from) ?? 0n) - cost;
    if (left > 0n) this.pendingCost.set(record.from, left);
    else this.pendingCost.delete(record.from);
    if (!this.pending.some((p) => p.tx.from === record.from)) this.pendingNonce.delete(record.from);
    record.mined = { blockNumber: number, blockHash, status, gasUsed, effectiveGasPrice: record.gasPrice, logs, contractAddress, revertData };
    this.blocks.push({ number, hash: blockHash, parentHash: parent.hash, timestamp: block.header.timestamp, tx: record });
    this.logs.push(...logs);
    for (const l of this.minedListeners) l(record);
  }

  /** Takes a signed transaction of one of the testbed's own keys and mines it at once, ahead of the queue (call inside exclusive). */
  async sendNow(raw: Hex): Promise<ChainTx> {
    const hash = await this.submitRaw(raw);
    const i = this.pending.findIndex((p) => p.tx.hash === hash);
    const [entry] = this.pending.splice(i, 1);
    await this.mine(entry.tx);
    return entry.tx;
  }

  transaction(hash: string): ChainTx | undefined {
    return this.txs.get(lower(hash));
  }

  /** Mined transactions, oldest first. */
  minedTransactions(): ChainTx[] {
    return this.blocks.flatMap((b) => (b.tx ? [b.tx] : []));
  }

  // ---- JSON-RPC ----

  /** One JSON-RPC request (or a batch): answers the response object(s). */
  async handle(body: unknown): Promise<unknown> {
    if (Array.isArray(body)) {
      const out: unknown[] = [];
      for (const b of body) out.push(await this.one(b));
      return out;
    }
    return this.one(body);
  }

  private async one(body: unknown): Promise<unknown> {
    const req = (body ?? {}) as { id?: unknown; method?: unknown; params?: unknown };
    const id = req.id ?? null;
    try {
      if (typeof req.method !== 'string') throw new RpcError(-32600, 'invalid request');
      const method = req.method;
      const params = Array.isArray(req.params) ? req.params : [];
      return { jsonrpc: '2.0', id, result: await this.exclusive(() => this.call(method, params)) };
    } catch (e) {
      const code = e instanceof RpcError ? e.code : -32603;
      const data = e instanceof RpcError && e.data !== undefined ? { data: e.data } : {};
      return { jsonrpc: '2.0', id, error: { code, message: (e as Error).message, ...data } };
    }
  }

  private address(v: unknown): Hex {
    if (typeof v !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(v)) throw new RpcError(-32602, 'invalid address');
    return lower(v);
  }

  private quantity(v: unknown, name: string): bigint | undefined {
    if (v === undefined || v === null) return undefined;
    if (typeof v !== 'string' || !/^0x[0-9a-fA-F]{1,64}$/.test(v)) throw new RpcError(-32602, `invalid ${name}`);
    return BigInt(v);
  }

  private blockAt(tag: unknown): BlockRecord | null {
    if (tag === undefined || tag === 'latest' || tag === 'pending' || tag === 'safe' || tag === 'finalized') return this.blocks[this.blocks.length - 1];
    if (tag === 'earliest') return this.blocks[0];
    const n = this.quantity(tag, 'block number');
    return n !== undefined && n <= this.head ? this.blocks[Number(n)] : null;
  }

  private callParams(v: unknown) {
    const t = (v ?? {}) as { from?: unknown; to?: unknown; data?: unknown; input?: unknown; value?: unknown; gas?: unknown };
    const data = (t.input ?? t.data ?? '0x') as unknown;
    if (typeof data !== 'string' || !/^0x([0-9a-fA-F]{2})*$/.test(data)) throw new RpcError(-32602, 'invalid data');
    return {
      from: t.from === undefined || t.from === null ? undefined : this.address(t.from),
      to: t.to === undefined || t.to === null ? null : this.address(t.to),
      data: data as Hex,
      value: this.quantity(t.value, 'value') ?? 0n,
      gas: this.quantity(t.gas, 'gas'),
    };
  }

  private async call(method: string, params: unknown[]): Promise<unknown> {
    switch (method) {
      case 'eth_chainId':
        return hexQ(this.chainId);
      case 'net_version':
        return String(this.chainId);
      case 'web3_clientVersion':
        return 'quarvel-testbed/1';
      case 'eth_syncing':
        return false;
      case 'eth_accounts':
        return [];
      case 'eth_blockNumber':
        return hexQ(this.head);
      case 'eth_gasPrice':
        return hexQ(BASE_FEE);
      case 'eth_maxPriorityFeePerGas':
        return '0x0';
      case 'eth_getBalance':
        return hexQ(await this.balance(this.address(params[0])));
      case 'eth_getCode':
        return this.code(this.address(params[0]));
      case 'eth_getStorageAt': {
        const slot = this.quantity(params[1], 'slot') ?? 0n;
        const value = await this.vm.stateManager.getStorage(this.addr(this.address(params[0])), hexToBytes(numberToHex(slot, { size: 32 })));
        return numberToHex(value.length ? BigInt(bytesToHex(value)) : 0n, { size: 32 });
      }
      case 'eth_getTransactionCount':
        return hexQ(await this.nonce(this.address(params[0])));
      case 'eth_getBlockByNumber': {
        const b = this.blockAt(params[0]);
        return b ? this.blockRecord(b, params[1] === true) : null;
      }
      case 'eth_getBlockByHash': {
        const b = this.blocks.find((x) => x.hash === lower(String(params[0])));
        return b ? this.blockRecord(b, params[1] === true) : null;
      }
      case 'eth_feeHistory': {
        const count = Math.min(Number(this.quantity(params[0], 'block count') ?? 1n), 1024);
        const newest = this.blockAt(params[1])?.number ?? this.head;
        const oldest = newest - BigInt(count) + 1n > 0n ? newest - BigInt(count) + 1n : 0n;
        const n = Number(newest - oldest) + 1;
        const percentiles = Array.isArray(params[2]) ? params[2] : [];
        return {
          oldestBlock: hexQ(oldest),
          baseFeePerGas: Array.from({ length: n + 1 }, () => hexQ(BASE_FEE)),
          gasUsedRatio: Array.from({ length: n }, () => 0.5),
          ...(percentiles.length ? { reward: Array.from({ length: n }, () => percentiles.map(() => '0x0')) } : {}),
        };
      }
      case 'eth_call': {
        const c = this.callParams(params[0]);
        return (await this.simulate(c)).returnValue;
      }
      case 'eth_estimateGas': {
        const c = this.callParams(params[0]);
        if (c.from && c.value > (await this.balance(c.from))) throw new RpcError(-32003, 'insufficient funds for gas * price + value');
        const bytes = hexToBytes(c.data);
        const calldata = bytes.reduce((sum, b) => sum + (b === 0 ? 4n : 16n), 0n);
        const create = c.to === null ? 32_000n + 2n * BigInt(Math.ceil(bytes.length / 32)) : 0n;
        const intrinsic = 21_000n + calldata + create;
        if (c.to !== null && bytes.length === 0 && (await this.code(c.to)) === '0x') return hexQ(21_000n);
        const { gasUsed } = await this.simulate({ ...c, gas: c.gas ?? BLOCK_GAS_LIMIT });
        // room for the 63/64 rule of nested calls and refunds
        return hexQ(((intrinsic + gasUsed) * 5n) / 4n);
      }
      case 'eth_sendRawTransaction':
        return this.submitRaw(params[0] as string);
      case 'eth_getTransactionReceipt': {
        const tx = this.txs.get(lower(String(params[0])));
        return tx?.mined ? this.receiptRecord(tx) : null;
      }
      case 'eth_getTransactionByHash': {
        const tx = this.txs.get(lower(String(params[0])));
        return tx ? this.txRecord(tx) : null;
      }
      case 'eth_getLogs':
        return this.getLogs(params[0]).map((l) => this.logRecord(l));
      default:
        throw new RpcError(-32601, `the method ${method} does not exist/is not available`);
    }
  }

  private getLogs(filter: unknown): ChainLog[] {
    const f = (filter ?? {}) as { address?: unknown; topics?: unknown; fromBlock?: unknown; toBlock?: unknown; blockHash?: unknown };
    let from = 0n;
    let to = this.head;
    if (typeof f.blockHash === 'string') {
      const b = this.blocks.find((x) => x.hash === lower(f.blockHash as string));
      if (!b) return [];
      from = to = b.number;
    } else {
      from = f.fromBlock === undefined ? this.head : (this.blockAt(f.fromBlock)?.number ?? this.head + 1n);
      to = f.toBlock === undefined ? this.head : (this.blockAt(f.toBlock)?.number ?? this.head);
    }
    const addresses = f.address === undefined || f.address === null ? null : (Array.isArray(f.address) ? f.address : [f.address]).map((a) => this.address(a));
    const topics = Array.isArray(f.topics) ? (f.topics as unknown[]) : [];
    return this.logs.filter((l) => {
      if (l.blockNumber < from || l.blockNumber > to) return false;
      if (addresses && !addresses.includes(l.address)) return false;
      return topics.every((t, i) => {
        if (t === null || t === undefined) return true;
        const want = (Array.isArray(t) ? t : [t]).map((x) => lower(String(x)));
        return l.topics[i] !== undefined && want.includes(lower(l.topics[i]));
      });
    });
  }

  private logRecord(l: ChainLog): Record<string, unknown> {
    return {
      address: l.address,
      topics: l.topics,
      data: l.data,
      blockNumber: hexQ(l.blockNumber),
      blockHash: l.blockHash,
      transactionHash: l.transactionHash,
      transactionIndex: '0x0',
      logIndex: hexQ(l.logIndex),
      removed: false,
    };
  }

  private blockRecord(b: BlockRecord, full: boolean): Record<string, unknown> {
    const gasUsed = b.tx?.mined?.gasUsed ?? 0n;
    return {
      number: hexQ(b.number),
      hash: b.hash,
      parentHash: b.parentHash,
      timestamp: hexQ(b.timestamp),
      baseFeePerGas: hexQ(BASE_FEE),
      gasLimit: hexQ(BLOCK_GAS_LIMIT),
      gasUsed: hexQ(gasUsed),
      transactions: b.tx ? [full ? this.txRecord(b.tx) : b.tx.hash] : [],
      miner: `0x${'00'.repeat(20)}`,
      difficulty: '0x0',
      totalDifficulty: '0x0',
      extraData: '0x',
      logsBloom: `0x${'00'.repeat(256)}`,
      nonce: '0x0000000000000000',
      mixHash: ZERO32,
      sha3Uncles: ZERO32,
      size: '0x0',
      stateRoot: ZERO32,
      receiptsRoot: ZERO32,
      transactionsRoot: ZERO32,
      withdrawals: [],
      withdrawalsRoot: ZERO32,
      blobGasUsed: '0x0',
      excessBlobGas: '0x0',
      parentBeaconBlockRoot: ZERO32,
      uncles: [],
    };
  }

  private txRecord(tx: ChainTx): Record<string, unknown> {
    const m = tx.mined;
    return {
      hash: tx.hash,
      from: tx.from,
      to: tx.to,
      nonce: hexQ(tx.nonce),
      input: tx.input,
      value: hexQ(tx.value),
      gas: hexQ(tx.gas),
      gasPrice: hexQ(tx.gasPrice),
      ...(tx.type === 'eip1559' ? { maxFeePerGas: hexQ(tx.maxFeePerGas), maxPriorityFeePerGas: hexQ(tx.maxPriorityFeePerGas), accessList: [], yParity: hexQ(tx.v) } : {}),
      type: tx.type === 'eip1559' ? '0x2' : '0x0',
      chainId: hexQ(this.chainId),
      blockNumber: m ? hexQ(m.blockNumber) : null,
      blockHash: m ? m.blockHash : null,
      transactionIndex: m ? '0x0' : null,
      v: hexQ(tx.v),
      r: hexQ(tx.r),
      s: hexQ(tx.s),
    };
  }

  private receiptRecord(tx: ChainTx): Record<string, unknown> {
    const m = tx.mined!;
    return {
      transactionHash: tx.hash,
      transactionIndex: '0x0',
      blockHash: m.blockHash,
      blockNumber: hexQ(m.blockNumber),
      from: tx.from,
      to: tx.to,
      cumulativeGasUsed: hexQ(m.gasUsed),
      gasUsed: hexQ(m.gasUsed),
      effectiveGasPrice: hexQ(m.effectiveGasPrice),
      contractAddress: m.contractAddress,
      logs: m.logs.map((l) => this.logRecord(l)),
      logsBloom: `0x${'00'.repeat(256)}`,
      status: m.status === 'success' ? '0x1' : '0x0',
      type: tx.type === 'eip1559' ? '0x2' : '0x0',
    };
  }
}
