import type { Clock, ClockTimer } from '../clock.ts';
import { ExchangeError } from '../errors.ts';
import { TX_STATUS, type AccountState, type Exchange, type TxRecord } from '../exchange.ts';
import { ASSETS } from '../markets.ts';
import { spot } from '../venue/ledger.ts';
import type { L1Request } from '../chain/watcher.ts';
import { createHash } from 'node:crypto';

/** Default time between an L1 deposit being mined and the exchange crediting it. */
export const DEFAULT_CREDIT_DELAY_MS = 2_000;

/** USDC the faucet hands out per request. */
export const FAUCET_USDC = 1_000n;

/** Transaction type of the exchange's record of an L1 deposit. */
export const L1_DEPOSIT_TX_TYPE = 0;

const ROUTE_PERPS = 0;
const USDC = 3;

export interface DepositEntry {
  id: number;
  account_index: number;
  l1_address: string;
  asset_id: number;
  /** in the asset's exchange decimals */
  amount: string;
  timestamp: number;
  status: 'pending' | 'completed' | 'failed';
  l1_tx_hash: string;
}

function toDecimalText(units: bigint, decimals: number): string {
  if (decimals === 0) return units.toString();
  const s = units.toString().padStart(decimals + 1, '0');
  return `${s.slice(0, -decimals)}.${s.slice(-decimals)}`;
}

/**
 * The exchange's intake of L1 deposits: a deposit the rollup logged is credited after a delay (the
 * recipient's main account, created by a first deposit), with an exchange transaction that the L1
 * hash finds and an entry in the deposit history.
 */
export class DepositDesk {
  creditDelayMs = DEFAULT_CREDIT_DELAY_MS;
  /** the next deposits fail on the exchange with this `ae` (control) */
  failNext: string[] = [];
  readonly entries: DepositEntry[] = [];
  private readonly byL1Hash = new Map<string, string>();
  private readonly timers = new Set<ClockTimer>();
  private nextId = 1;

  constructor(
    private readonly exchange: Exchange,
    private readonly clock: Clock,
  ) {}

  reset(): void {
    for (const t of this.timers) this.clock.clearTimeout(t);
    this.timers.clear();
    this.creditDelayMs = DEFAULT_CREDIT_DELAY_MS;
    this.failNext = [];
    this.entries.length = 0;
    this.byL1Hash.clear();
    this.nextId = 1;
  }

  close(): void {
    for (const t of this.timers) this.clock.clearTimeout(t);
    this.timers.clear();
  }

  /** Takes the watcher's journalled requests: deposits are credited after the delay. */
  onRequest(r: L1Request): void {
    if (r.kind !== 'Deposit') return;
    const a = r.args;
    const deposit = { to: String(a.to), asset: Number(a.assetIndex), route: Number(a.routeType), amount: BigInt(String(a.amount)), l1Hash: r.tx_hash.toLowerCase() };
    const t = this.clock.setTimeout(() => {
      this.timers.delete(t);
      try {
        this.credit(deposit);
      } catch (e) {
        console.error(`testbed: deposit ${deposit.l1Hash} not credited: ${(e as Error).message}`);
      }
    }, this.creditDelayMs);
    this.timers.add(t);
  }

  /** The exchange transaction of an L1 hash; 21500 until the deposit is taken. */
  txOfL1Hash(hash: string): TxRecord {
    const key = hash.toLowerCase();
    const l2 = this.byL1Hash.get(key.startsWith('0x') ? key : `0x${key}`);
    if (!l2) throw new ExchangeError(21500);
    return this.exchange.txById(l2);
  }

  history(accountIndex: number): DepositEntry[] {
    return this.entries.filter((e) => e.account_index === accountIndex).reverse();
  }

  /** The main account of an address: the first one, created when there is none. */
  mainAccount(address: string): AccountState {
    const main = this.exchange.accountsByAddress(address).find((a) => a.account_type === 0);
    return main ?? this.exchange.createAccount(address, { collateral: '0' });
  }

  /** Credits an amount (L1 units) of an asset to the address's main account. */
  creditAddress(address: string, assetId: number, route: number, l1Amount: bigint, ae?: string): { account: AccountState; amountText: string; failed: boolean } {
    const def = ASSETS.find((x) => x.asset_id === assetId);
    if (!def) throw new Error(`unknown asset ${assetId}`);
    const account = this.mainAccount(address);
    // the exchange keeps the asset's own decimals: what lies below them stays behind
    const units = def.l1_decimals >= def.decimals ? l1Amount / 10n ** BigInt(def.l1_decimals - def.decimals) : l1Amount * 10n ** BigInt(def.decimals - def.l1_decimals);
    if (!ae) {
      if (assetId === USDC && route === ROUTE_PERPS) this.exchange.venue.setState(account, { collateral: account.collateral + units });
      else this.exchange.venue.setState(account, { assets: new Map([[assetId, spot(account.ledger, assetId).balance + units]]) });
    }
    return { account, amountText: toDecimalText(units, def.decimals), failed: !!ae };
  }

  private credit(d: { to: string; asset: number; route: number; amount: bigint; l1Hash: string }): void {
    const ae = this.failNext.shift();
    const { account, amountText, failed } = this.creditAddress(d.to, d.asset, d.route, d.amount, ae);
    const now = this.clock.nowMs();
    const hash = createHash('sha256').update(`l1 deposit ${d.l1Hash}`).digest('hex').slice(0, 64);
    const tx: TxRecord = {
      hash,
      type: L1_DEPOSIT_TX_TYPE,
      info: JSON.stringify({ L1TxHash: d.l1Hash, AccountIndex: account.index, AssetIndex: d.asset, RouteType: d.route, Amount: d.amount.toString() }),
      event_info: failed ? JSON.stringify({ ae }) : '{}',
      status: failed ? TX_STATUS.failed : TX_STATUS.executed,
      transaction_index: 0,
      l1_address: account.l1_address,
      account_index: account.index,
      nonce: 0,
      expire_at: 0,
      block_height: 0,
      queued_at: now,
      executed_at: now,
      sequence_index: 0,
      parent_hash: '',
      api_key_index: 0,
      transaction_time: now * 1000,
      committed_at: now,
      verified_at: 0,
    };
    this.exchange.txs.set(hash, tx);
    this.byL1Hash.set(d.l1Hash, hash);
    this.entries.push({
      id: this.nextId++,
      account_index: account.index,
      l1_address: account.l1_address,
      asset_id: d.asset,
      amount: amountText,
      timestamp: Math.floor(now / 1000),
      status: failed ? 'failed' : 'completed',
      l1_tx_hash: d.l1Hash,
    });
  }
}
