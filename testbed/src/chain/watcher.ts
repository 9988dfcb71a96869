import { decodeEventLog, type Abi, type Hex } from 'viem';
import type { Clock } from '../clock.ts';
import type { Exchange } from '../exchange.ts';
import { artifact } from './artifacts.ts';
import { L1_CONTRACTS } from './addresses.ts';
import type { ChainTx } from './chain.ts';

/** One request the rollup logged, as the exchange took it. */
export interface L1Request {
  kind: string;
  args: Record<string, string | number | boolean>;
  tx_hash: Hex;
  block_number: number;
  from: Hex;
  /** "applied" (the exchange acted on it), "journalled" (kept for the flows that take it) or "refused: <why>" */
  outcome: string;
}

/** Sizes of the journal of L1 requests. */
const REQUEST_LIMIT = 2000;

const IOC = 0;

/**
 * The exchange's side of the L1: reads the rollup's logs of each mined transaction. Key changes register
 * the key on the account, cancel-all and reduce-only IOC orders reach the matching venue; deposits,
 * withdrawals, share burns and the rest are journalled for the flows that take them.
 */
export class L1Watcher {
  readonly requests: L1Request[] = [];
  /** called with every journalled request (deposits and withdrawals are taken from here) */
  readonly listeners: Array<(r: L1Request) => void> = [];

  constructor(
    private readonly exchange: Exchange,
    private readonly clock: Clock,
  ) {}

  clear(): void {
    this.requests.length = 0;
  }

  mined(tx: ChainTx): void {
    if (tx.mined?.status !== 'success') return;
    const abi = artifact('ZkQuarvel').abi as Abi;
    for (const log of tx.mined.logs) {
      if (log.address !== L1_CONTRACTS.rollup.toLowerCase()) continue;
      let event: { eventName: string; args: Record<string, unknown> };
      try {
        event = decodeEventLog({ abi, data: log.data, topics: log.topics as [Hex, ...Hex[]] }) as unknown as typeof event;
      } catch {
        continue;
      }
      if (event.eventName === 'AccountRegistered' || event.eventName === 'PendingBalanceCredited') continue;
      const args = Object.fromEntries(Object.entries(event.args).map(([k, v]) => [k, typeof v === 'bigint' ? (v <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(v) : v.toString()) : (v as string | number | boolean)]));
      const request: L1Request = { kind: event.eventName, args, tx_hash: tx.hash, block_number: Number(tx.mined.blockNumber), from: tx.from, outcome: 'journalled' };
      try {
        if (this.apply(event.eventName, event.args)) request.outcome = 'applied';
      } catch (e) {
        request.outcome = `refused: ${(e as Error).message}`;
      }
      this.requests.push(request);
      if (this.requests.length > REQUEST_LIMIT) this.requests.splice(0, this.requests.length - REQUEST_LIMIT);
      for (const l of this.listeners) l(request);
    }
  }

  /** Acts on a request the exchange carries out itself; false for the journalled kinds. */
  private apply(kind: string, a: Record<string, unknown>): boolean {
    const n = (v: unknown) => Number(v as bigint | number);
    switch (kind) {
      case 'ChangePubKey': {
        const acc = this.exchange.account(n(a.accountIndex));
        const key = String(a.pubKey).slice(2).toLowerCase();
        const index = n(a.apiKeyIndex);
        const old = acc.keys.get(index);
        acc.keys.set(index, { public_key: key, nonce: old?.nonce ?? 0, transaction_time: this.clock.nowMs() * 1000 });
        return true;
      }
      case 'CancelAllOrders': {
        const acc = this.exchange.account(n(a.accountIndex));
        const venue = this.exchange.venue;
        venue.cancelAll(acc);
        venue.bo?.cancelAll(acc);
        return true;
      }
      case 'CreateOrder': {
        const acc = this.exchange.account(n(a.accountIndex));
        const market = n(a.marketIndex);
        const info = {
          MarketIndex: market,
          ClientOrderIndex: 0,
          BaseAmount: n(a.baseAmount),
          Price: n(a.price),
          IsAsk: n(a.isAsk),
          Type: n(a.orderType),
          TimeInForce: IOC,
          ReduceOnly: 1,
          TriggerPrice: 0,
          OrderExpiry: 0,
        };
        const venue = this.exchange.venue;
        venue.sweep();
        if (venue.bo?.isBoMarket(market)) venue.bo.place(acc, info, 0, '');
        else venue.place(acc, info, 0, '');
        return true;
      }
      default:
        return false;
    }
  }
}
