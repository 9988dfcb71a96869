import { fmt } from './decimal.ts';
import { ExchangeError } from './errors.ts';
import type { AccountState, Exchange } from './exchange.ts';
import { marketById } from './markets.ts';
import { quoteOf } from './venue/ledger.ts';
import { toUnits, type Venue } from './venue/venue.ts';

/**
 * Account PnL history: the state of every account is sampled into the hour it falls in (the
 * hour's last sample stands for it), and `GET /api/v2/pnl` answers hourly records from those
 * samples or daily records that sum a day's hours. The trading part is the account's trading
 * result (realised and unrealised PnL less funding and fees), so deposits and withdrawals are no
 * PnL; the pool part is the value of its pool shares less the USDC it put in net of what it took
 * out, so minting and burning are no PnL either; the staking part is 0. Tests may instead set
 * exact records per account and resolution.
 */

const HOUR = 3_600;
const DAY = 86_400;
const usd = (v: bigint) => fmt(v, 6);

interface Sample {
  /** start of the hour (unix s) */
  hour: number;
  /** when it was taken (unix s) */
  at: number;
  equity: bigint;
  /** cumulative trading result since the account was made, micro-USDC */
  result: bigint;
  /** cumulative traded volume, micro-USDC */
  volume: bigint;
  /** value of the pool shares held (and operated), micro-USDC */
  poolEquity: bigint;
  /** cumulative pool result: that value less the USDC put in net of payouts, micro-USDC */
  poolResult: bigint;
  poolShares: bigint;
}

export type PnlRecord = Record<string, string | number | boolean>;

interface History {
  samples: Sample[];
  /** exact records set through the control API, by resolution */
  fixtures: Map<string, PnlRecord[]>;
}

const histories = new WeakMap<AccountState, History>();

function history(acc: AccountState): History {
  let h = histories.get(acc);
  if (!h) histories.set(acc, (h = { samples: [], fixtures: new Map() }));
  return h;
}

/** Fees the account paid on perpetual fills, micro-USDC (the venue's rounding). */
function perpsFees(acc: AccountState): bigint {
  let total = 0n;
  for (const t of acc.ledger.trades) {
    if (t.market_kind !== 'perps') continue;
    const def = marketById(Number(t.market_id));
    if (!def) continue;
    const asAsk = t.ask_account_id === acc.index;
    const asBid = t.bid_account_id === acc.index;
    if (!asAsk && !asBid) continue;
    const quote = quoteOf(def, toUnits(String(t.price), def.price_decimals), toUnits(String(t.size), def.size_decimals));
    const ticks = (maker: boolean) => BigInt(Number(maker ? t.maker_fee : t.taker_fee) || 0);
    if (asAsk) total += (quote * ticks(t.is_maker_ask === true)) / 1_000_000n;
    if (asBid && !(asAsk && t.ask_account_id === t.bid_account_id)) total += (quote * ticks(t.is_maker_ask !== true)) / 1_000_000n;
  }
  return total;
}

export function tradingResult(acc: AccountState, venue: Venue): bigint {
  let r = -perpsFees(acc);
  for (const p of acc.ledger.positions.values()) {
    r += p.realized - p.funding;
    if (p.size !== 0n) r += venue.unrealized(p);
  }
  return r;
}

/** Takes the account's state into the hour of `nowSec`. */
export function sampleAccount(acc: AccountState, venue: Venue, nowSec: number): void {
  const h = history(acc);
  const hour = nowSec - (nowSec % HOUR);
  const pool = venue.pools?.poolPart(acc.index) ?? { equity: 0n, result: 0n, shares: 0n };
  const s: Sample = {
    hour,
    at: nowSec,
    equity: venue.accountValue(acc),
    result: tradingResult(acc, venue),
    volume: acc.ledger.volume,
    poolEquity: pool.equity,
    poolResult: pool.result,
    poolShares: pool.shares,
  };
  const last = h.samples[h.samples.length - 1];
  if (last && last.hour === hour) h.samples[h.samples.length - 1] = s;
  else if (!last || last.hour < hour) h.samples.push(s);
}

const lastSweep = new WeakMap<Exchange, number>();

/** Samples every account, at most once per 5 s of the exchange's clock. */
export function sampleAll(exchange: Exchange, nowSec: number): void {
  const last = lastSweep.get(exchange);
  if (last !== undefined && nowSec >= last && nowSec - last < 5) return;
  lastSweep.set(exchange, nowSec);
  for (const acc of exchange.accounts.values()) sampleAccount(acc, exchange.venue, nowSec);
}

/** When each account's fee tier last changed (unix s), as the account limits report it. */
const tierUpdates = new WeakMap<AccountState, number>();
export const tierLastUpdate = (acc: AccountState): number | undefined => tierUpdates.get(acc);
export function setTierLastUpdate(acc: AccountState, at: number): void {
  tierUpdates.set(acc, at);
}

const FIELDS = [
  'volume', 'trade_equity', 'trade_pnl', 'trade_cum_pnl', 'pool_equity', 'pool_pnl', 'pool_cum_pnl', 'staking_equity', 'staking_pnl',
  'staking_cum_pnl', 'total_equity', 'total_pnl', 'total_cum_pnl', 'total_roi', 'pool_total_shares', 'staked_qrv',
] as const;

/** one part of an interval: equity at its end, PnL in it, cumulative PnL since the series start */
interface PartFigures {
  equity: bigint;
  pnl: bigint;
  cum: bigint;
}

function record(start: number, resolution: number, nowSec: number, trade: PartFigures, pool: PartFigures, poolShares: bigint, volume: bigint, before: bigint): PnlRecord {
  const final = start + resolution <= nowSec;
  const pnl = trade.pnl + pool.pnl;
  const roi = before > 0n ? (Number(pnl) / Number(before)).toFixed(6) : '0.000000';
  return {
    timestamp: final ? start + resolution : nowSec,
    interval_start_timestamp: start,
    is_final: final,
    volume: usd(volume),
    trade_equity: usd(trade.equity),
    trade_pnl: usd(trade.pnl),
    trade_cum_pnl: usd(trade.cum),
    pool_equity: usd(pool.equity),
    pool_pnl: usd(pool.pnl),
    pool_cum_pnl: usd(pool.cum),
    staking_equity: '0.000000',
    staking_pnl: '0.000000',
    staking_cum_pnl: '0.000000',
    total_equity: usd(trade.equity + pool.equity),
    total_pnl: usd(pnl),
    total_cum_pnl: usd(trade.cum + pool.cum),
    total_roi: roi,
    pool_total_shares: poolShares.toString(),
    staked_qrv: '0',
  };
}

/** Records of the samples in [start, end], hourly or by UTC day. */
function fromSamples(samples: readonly Sample[], resolution: number, start: number, end: number, nowSec: number): PnlRecord[] {
  const bucket = (t: number) => t - (t % resolution);
  const out: PnlRecord[] = [];
  const first = samples.findIndex((s) => s.hour >= bucket(start));
  if (first < 0) return out;
  const base = first > 0 ? samples[first - 1] : undefined;
  let prevResult = base?.result ?? 0n;
  let prevPoolResult = base?.poolResult ?? 0n;
  let prevVolume = base?.volume ?? 0n;
  let prevEquity = base ? base.equity + base.poolEquity : 0n;
  const startResult = prevResult;
  const startPoolResult = prevPoolResult;
  for (let i = first; i < samples.length; ) {
    const key = bucket(samples[i].hour);
    if (key > end) break;
    let j = i;
    while (j + 1 < samples.length && bucket(samples[j + 1].hour) === key) j++;
    const last = samples[j];
    const trade = { equity: last.equity, pnl: last.result - prevResult, cum: last.result - startResult };
    const pool = { equity: last.poolEquity, pnl: last.poolResult - prevPoolResult, cum: last.poolResult - startPoolResult };
    // an account's first interval measures its return on the equity it started with
    const before = base || i > first ? prevEquity : last.equity + last.poolEquity - trade.pnl - pool.pnl;
    out.push(record(key, resolution, nowSec, trade, pool, last.poolShares, last.volume - prevVolume, before));
    prevResult = last.result;
    prevPoolResult = last.poolResult;
    prevVolume = last.volume;
    prevEquity = last.equity + last.poolEquity;
    i = j + 1;
  }
  return out;
}

const dec = (r: PnlRecord, k: string) => Number(r[k] ?? 0);

function summary(records: readonly PnlRecord[]) {
  const sum = (k: string) => records.reduce((s, r) => s + dec(r, k), 0).toFixed(6);
  const roi = records.reduce((g, r) => g * (1 + dec(r, 'total_roi')), 1) - 1;
  return { trade_pnl: sum('trade_pnl'), pool_pnl: sum('pool_pnl'), staking_pnl: sum('staking_pnl'), total_pnl: sum('total_pnl'), total_roi: roi.toFixed(6), volume: sum('volume') };
}

export const PNL_RESOLUTIONS: Record<string, number> = { '1h': HOUR, '1d': DAY };

/** The answer of GET /api/v2/pnl for an account. */
export function pnlAnswer(acc: AccountState, venue: Venue, resolution: string, start: number, end: number, nowSec: number) {
  const step = PNL_RESOLUTIONS[resolution];
  if (!step) throw new ExchangeError(20001, 'invalid param: resolution must be 1h or 1d');
  if (end < start) throw new ExchangeError(20001, 'invalid param: end_timestamp must not be before start_timestamp');
  const h = history(acc);
  const fixture = h.fixtures.get(resolution);
  let records: PnlRecord[];
  if (fixture) {
    records = fixture.filter((r) => dec(r, 'interval_start_timestamp') >= start - (start % step) && dec(r, 'interval_start_timestamp') <= end);
  } else {
    sampleAccount(acc, venue, nowSec);
    records = fromSamples(h.samples, step, start, end, nowSec);
  }
  return { code: 200, resolution, summary: summary(records), pnl: records };
}

/** Sets the exact records an account answers at a resolution (missing amounts are 0). */
export function setPnlFixture(acc: AccountState, resolution: string, records: unknown): number {
  const step = PNL_RESOLUTIONS[resolution];
  if (!step) throw new Error('resolution must be 1h or 1d');
  if (!Array.isArray(records)) throw new Error('records must be a list');
  const list = records.map((raw, i) => {
    if (raw === null || typeof raw !== 'object') throw new Error(`records[${i}] must be an object`);
    const r = raw as Record<string, unknown>;
    const start = r.interval_start_timestamp;
    if (typeof start !== 'number' || !Number.isInteger(start) || start < 0) throw new Error(`records[${i}].interval_start_timestamp must be unix seconds`);
    const out: PnlRecord = {
      timestamp: typeof r.timestamp === 'number' ? r.timestamp : start + step,
      interval_start_timestamp: start,
      is_final: r.is_final !== false,
    };
    for (const f of FIELDS) {
      const v = r[f] ?? '0';
      if ((typeof v !== 'string' && typeof v !== 'number') || !Number.isFinite(Number(v))) throw new Error(`records[${i}].${f} must be a decimal`);
      out[f] = String(v);
    }
    return out;
  });
  list.sort((a, b) => dec(a, 'interval_start_timestamp') - dec(b, 'interval_start_timestamp'));
  history(acc).fixtures.set(resolution, list);
  return list.length;
}

export function clearPnlFixtures(acc: AccountState): void {
  history(acc).fixtures.clear();
}
