import { createHash } from 'node:crypto';
import { decodeEventLog, getAddress, parseAbi, type Hex } from 'viem';
import type { Clock, ClockTimer } from '../clock.ts';
import { ExchangeError } from '../errors.ts';
import type { ChainTx } from '../chain/chain.ts';
import type { DepositDesk } from './deposits.ts';

const TRANSFER_ABI = parseAbi(['event Transfer(address indexed from, address indexed to, uint256 value)']);
const USDC = 3;
const ROUTE_PERPS = 0;

export interface BridgeRecord {
  id: number;
  version: number;
  source: string;
  source_chain_id: number;
  fast_bridge_tx_hash: string;
  batch_claim_tx_hash: string;
  cctp_burn_tx_hash: string;
  amount: string;
  intent_address: string;
  status: 'pending' | 'bridging' | 'completed';
  step: string;
  description: string;
  created_at: number;
  updated_at: number;
  is_external_deposit: boolean;
  /** the wallet the deposit is for */
  l1_address: string;
}

const SOURCES: Record<number, string> = { 42161: 'Arbitrum', 8453: 'Base', 43114: 'Avalanche', 5042: 'Arc', 999: 'HyperEVM', 101: 'Solana' };

function micro(units: bigint): string {
  const s = units.toString().padStart(7, '0');
  return `${s.slice(0, -6)}.${s.slice(-6)}`;
}

/**
 * The exchange's bridge: one intent address per wallet, chain and kind; a USDC transfer to it mined on
 * the source chain moves its record pending -> bridging -> completed (the wallet's main account
 * credited after the deposit delay).
 */
export class BridgeDesk {
  isNextBridgeFast = true;
  fastBridgeLimit = '1000000';
  readonly records: BridgeRecord[] = [];
  private readonly timers = new Set<ClockTimer>();
  private nextId = 1;

  constructor(
    private readonly deposits: DepositDesk,
    private readonly clock: Clock,
    /** the USDC token of the source chain */
    private readonly sourceUsdc: () => { chainId: number; token: Hex },
  ) {}

  reset(): void {
    this.close();
    this.records.length = 0;
    this.nextId = 1;
    this.isNextBridgeFast = true;
    this.fastBridgeLimit = '1000000';
  }

  close(): void {
    for (const t of this.timers) this.clock.clearTimeout(t);
    this.timers.clear();
  }

  /** The intent address of a wallet, chain and kind (made once; a new request refreshes its record's amount). */
  createIntentAddress(a: { chainId: number; from: string; amount: string; external: boolean }): string {
    if (!/^0x[0-9a-fA-F]{40}$/.test(a.from)) throw new ExchangeError(20001, 'invalid param: from_addr');
    if (!/^\d{1,30}$/.test(a.amount)) throw new ExchangeError(20001, 'invalid param: amount');
    if (!SOURCES[a.chainId]) throw new ExchangeError(20001, 'invalid param: chain_id is not a bridged chain');
    const seed = createHash('sha256').update(`intent ${a.from.toLowerCase()} ${a.chainId} ${a.external ? 'external' : 'wallet'}`).digest('hex');
    const intent = getAddress(`0x${seed.slice(0, 40)}`);
    const now = this.clock.nowSec();
    const open = this.records.find((r) => r.intent_address === intent && r.status === 'pending');
    if (open) {
      open.amount = micro(BigInt(a.amount));
      open.updated_at = now;
      return intent;
    }
    this.records.push({
      id: this.nextId++,
      version: 1,
      source: SOURCES[a.chainId],
      source_chain_id: a.chainId,
      fast_bridge_tx_hash: '',
      batch_claim_tx_hash: '',
      cctp_burn_tx_hash: '',
      amount: micro(BigInt(a.amount)),
      intent_address: intent,
      status: 'pending',
      step: 'waiting',
      description: '',
      created_at: now,
      updated_at: now,
      is_external_deposit: a.external,
      l1_address: a.from,
    });
    return intent;
  }

  list(address: string): Omit<BridgeRecord, 'l1_address'>[] {
    const want = address.toLowerCase();
    return this.records
      .filter((r) => r.l1_address.toLowerCase() === want)
      .sort((a, b) => b.updated_at - a.updated_at || b.id - a.id)
      .map(({ l1_address: _l, ...r }) => r);
  }

  /** A transaction mined on a source chain: USDC transfers to an intent address start bridging. */
  mined(chainId: number, tx: ChainTx): void {
    if (tx.mined?.status !== 'success') return;
    const usdc = this.sourceUsdc();
    if (chainId !== usdc.chainId) return;
    for (const log of tx.mined.logs) {
      if (log.address.toLowerCase() !== usdc.token.toLowerCase()) continue;
      let event: { args: { to: Hex; value: bigint } };
      try {
        event = decodeEventLog({ abi: TRANSFER_ABI, data: log.data, topics: log.topics as [Hex, ...Hex[]] }) as unknown as typeof event;
      } catch {
        continue;
      }
      const to = getAddress(event.args.to);
      const record = this.records.find((r) => r.intent_address === to && r.source_chain_id === chainId && r.status === 'pending');
      if (!record) continue;
      record.amount = micro(event.args.value);
      record.status = 'bridging';
      record.step = 'bridging';
      record.fast_bridge_tx_hash = tx.hash;
      record.updated_at = this.clock.nowSec();
      const t = this.clock.setTimeout(() => {
        this.timers.delete(t);
        try {
          this.deposits.creditAddress(record.l1_address, USDC, ROUTE_PERPS, event.args.value);
          record.status = 'completed';
          record.step = 'completed';
          record.updated_at = this.clock.nowSec();
        } catch (e) {
          console.error(`testbed: bridge deposit ${record.id} not credited: ${(e as Error).message}`);
        }
      }, this.deposits.creditDelayMs);
      this.timers.add(t);
    }
  }
}
