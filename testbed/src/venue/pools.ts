import type { Clock } from '../clock.ts';
import { fmt } from '../decimal.ts';
import { ExchangeError } from '../errors.ts';
import type { AccountState, Exchange } from '../exchange.ts';
import { SYSTEM_CONFIG } from '../records.ts';
import type { TxInfo } from '../txhash.ts';
import { spot } from './ledger.ts';
import { toUnits, type Venue } from './venue.ts';
import { Leases, QRV_INCENTIVES_ACCOUNT_INDEX, SubAccountDelays } from './leases.ts';

/**
 * Pools are accounts that trade for their shareholders: user pools (type 2) run by the main account
 * that created them, the protocol's liquidity pool (type 3) and the staking pool (type 4). Shares
 * are minted at the pool's equity / total shares and burnt at the same price; USDC moves between
 * the holder's perps collateral and the pool's. All money is integer micro-USDC, shares integers.
 */

export const POOL_TYPE = { user: 2, protocol: 3, staking: 4 } as const;
export const POOL_STATUS = { active: 0, frozen: 1 } as const;

/** the wallet of the protocol's own pools (it holds no main account) */
export const PROTOCOL_POOL_L1_ADDRESS = '0x51e5a7a1000000000000000000000000000000f1';
/** fee % x 10,000 */
export const MAX_OPERATOR_FEE = 300_000;
/** minimum operator share % x 100 */
export const MIN_OPERATOR_SHARE_RATE = 500;
export const MAX_OPERATOR_SHARE_RATE = 10_000;
/** 1,000 USDC as shares (1,000 shares per USDC at creation) */
export const MIN_INITIAL_TOTAL_SHARES = 1_000_000n;
/** micro-USDC per share at creation: 1 USDC = 1,000 shares */
const MICRO_PER_INITIAL_SHARE = 1_000n;
/** QLP allowance: 10 USDC per staked QRV */
export const QLP_USDC_PER_QRV = 10n;
/** price of a share when a pool has none (micro-USDC) */
const EMPTY_POOL_SHARE_PRICE = 1n;
/** user pools take indexes from here up (the signer takes pool indexes from 2^47) */
export const USER_POOL_INDEX_BASE = 140_737_488_355_328 + 1_000;
const SEED_PROTOCOL_SHARES = 1_000_000_000n;
const SEED_PROTOCOL_USDC = 1_000_000n * 1_000_000n;
/** QRV: asset 2, amounts in hundredths on the exchange */
export const QRV = 2;
const QRV_DECIMALS = 2;
/** the staking pool starts with 1,000,000 QRV for its 10^9 shares (0.001 QRV a share) */
const SEED_STAKING_QRV = 1_000_000n * 100n;
/** a QLP deposit needs 1 QRV staked per 10 USDC of principal: micro-USDC per QRV hundredth */
const QLP_MICRO_PER_QRV_UNIT = (QLP_USDC_PER_QRV * 1_000_000n) / 100n;

export interface PoolState {
  index: number;
  status: number;
  /** fee % x 10,000 */
  operatorFee: number;
  /** minimum operator share % x 100 */
  minOperatorShareRate: number;
  totalShares: bigint;
  operatorShares: bigint;
  /** the main account that runs the pool; undefined for the protocol's pools */
  operator?: number;
  /** one price per UTC day (unix s of the day's start), micro-USDC per 10^6 shares */
  sharePrices: { timestamp: number; price: string }[];
}

export interface Holding {
  shares: bigint;
  /** cost of the held shares, lowered pro rata by burns */
  entryUsdc: bigint;
  /** USDC put in, lowered pro rata by burns */
  principal: bigint;
  /** the last mint (ms) */
  entryTimestamp: number;
}

export interface PoolsOptions {
  exchange: Exchange;
  clock: Clock;
  publish: (channel: string, kind: string, payload: Record<string, unknown>) => void;
}

const num = (v: unknown): bigint => (typeof v === 'bigint' ? v : typeof v === 'number' ? BigInt(v) : 0n);
const ceilDiv = (a: bigint, b: bigint) => (a + b - 1n) / b;

export class Pools {
  readonly pools = new Map<number, PoolState>();
  /** pool index -> holder account index -> holding (the operator's shares live in the pool) */
  readonly holdings = new Map<number, Map<number, Holding>>();
  /** accounts allowed to create pools (account limits `can_create_public_pool`) */
  readonly creators = new Set<number>();
  /** staked QRV per account, whole QRV (sets the QLP allowance) */
  readonly stakedQrv = new Map<number, bigint>();
  /** account -> USDC it put into pools (creation deposits and mints) less what burns paid it, micro-USDC */
  readonly invested = new Map<number, bigint>();
  private nextPoolIndex = USER_POOL_INDEX_BASE;
  /** QRV fee-credit leases */
  readonly leases: Leases;
  /** test controls that slow the listing of new sub-accounts and their names */
  readonly subAccountDelays: SubAccountDelays;

  constructor(private o: PoolsOptions) {
    this.leases = new Leases(o.clock, QRV_DECIMALS);
    this.subAccountDelays = new SubAccountDelays(o.clock);
  }

  private get venue(): Venue {
    return this.o.exchange.venue;
  }

  /** Clears every pool and seeds the protocol's liquidity and staking pools. */
  reset(): void {
    this.pools.clear();
    this.holdings.clear();
    this.creators.clear();
    this.stakedQrv.clear();
    this.invested.clear();
    this.nextPoolIndex = USER_POOL_INDEX_BASE;
    this.leases.reset();
    this.subAccountDelays.reset();
    this.seed();
  }

  seed(): void {
    const ex = this.o.exchange;
    const make = (index: number, type: number, usdc: bigint, minRate: number) => {
      const acc = ex.accounts.get(index) ?? ex.createAccount(PROTOCOL_POOL_L1_ADDRESS, { index, collateral: '0', account_type: type }, true);
      acc.account_type = type;
      acc.collateral = usdc;
      this.pools.set(index, {
        index,
        status: POOL_STATUS.active,
        operatorFee: 0,
        minOperatorShareRate: minRate,
        totalShares: SEED_PROTOCOL_SHARES,
        operatorShares: SEED_PROTOCOL_SHARES,
        sharePrices: [],
      });
      this.notePrice(index);
    };
    make(SYSTEM_CONFIG.liquidity_pool_index, POOL_TYPE.protocol, SEED_PROTOCOL_USDC, 0);
    make(SYSTEM_CONFIG.staking_pool_index, POOL_TYPE.staking, 0n, 0);
    if (!ex.accounts.has(QRV_INCENTIVES_ACCOUNT_INDEX)) ex.createAccount(PROTOCOL_POOL_L1_ADDRESS, { index: QRV_INCENTIVES_ACCOUNT_INDEX, collateral: '0', account_type: 1 }, true);
    const staking = ex.accounts.get(SYSTEM_CONFIG.staking_pool_index)!;
    this.venue.give(staking, 1, QRV, SEED_STAKING_QRV - this.qrvBalance(SYSTEM_CONFIG.staking_pool_index));
  }

  pool(index: number): PoolState | undefined {
    return this.pools.get(index);
  }

  isPool(index: number): boolean {
    return this.pools.has(index);
  }

  private requirePool(index: bigint): { pool: PoolState; acc: AccountState } {
    const i = index <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(index) : -1;
    const pool = this.pools.get(i);
    const acc = this.o.exchange.accounts.get(i);
    if (!pool || !acc || (acc.account_type !== POOL_TYPE.user && acc.account_type !== POOL_TYPE.protocol)) throw new ExchangeError(21200, 'invalid public pool index');
    return { pool, acc };
  }

  /** pool equity in micro-USDC: the pool account's cross value */
  equity(index: number): bigint {
    const acc = this.o.exchange.accounts.get(index);
    return acc ? this.venue.accountValue(acc) : 0n;
  }

  /** What the pool can pay out: its free collateral. */
  private payable(acc: AccountState): bigint {
    const free = this.venue.accountValue(acc) - this.venue.initialRequirement(acc);
    return free < acc.collateral ? (free > 0n ? free : 0n) : acc.collateral;
  }

  /** the main account of a wallet */
  private mainOf(acc: AccountState): AccountState | undefined {
    return this.o.exchange.accountsByAddress(acc.l1_address).find((a) => a.account_type === 0);
  }

  /** QLP allowance: 10 USDC per staked QRV, counting QRV set by control and the account's staking shares */
  maxQlpAmount(account: number): bigint {
    return (this.stakedQrv.get(account) ?? 0n) * QLP_USDC_PER_QRV * 1_000_000n + this.stakedValue(account) * QLP_MICRO_PER_QRV_UNIT;
  }

  // ---- staking -------------------------------------------------------------------------------------

  /** the staking pool's QRV, hundredths */
  qrvBalance(index: number): bigint {
    const acc = this.o.exchange.accounts.get(index);
    return acc ? spot(acc.ledger, QRV).balance : 0n;
  }

  /** the QRV value (hundredths, rounded down) of an account's staking shares */
  stakedValue(account: number): bigint {
    const pool = this.pools.get(SYSTEM_CONFIG.staking_pool_index);
    const h = this.holdings.get(SYSTEM_CONFIG.staking_pool_index)?.get(account);
    if (!pool || !h || pool.totalShares === 0n) return 0n;
    return (h.shares * this.qrvBalance(pool.index)) / pool.totalShares;
  }

  /** staked QRV in hundredths: what the control set plus the value of the account's staking shares */
  effectiveStaked(account: number): bigint {
    return (this.stakedQrv.get(account) ?? 0n) * 100n + this.stakedValue(account);
  }

  /** staked plus leased QRV in hundredths: what the premium sub-tier goes by */
  effectiveQrv(account: number): bigint {
    return this.effectiveStaked(account) + this.leases.leased(account);
  }

  private requireStakingPool(index: bigint): PoolState {
    const pool = this.pools.get(SYSTEM_CONFIG.staking_pool_index);
    if (!pool || index !== BigInt(SYSTEM_CONFIG.staking_pool_index)) throw new ExchangeError(21225, 'invalid staking pool index');
    return pool;
  }

  /** Kind 35: buys staking shares at the pool's QRV / total shares, paying their cost (rounded up) from spot QRV; answers the event_info {q} (QRV paid, in hundredths). */
  stake(acc: AccountState, info: TxInfo): string {
    const pool = this.requireStakingPool(num(info.StakingPoolIndex));
    const n = num(info.ShareAmount);
    if (n <= 0n) throw new ExchangeError(21232, 'invalid stake share amount');
    if (pool.status === POOL_STATUS.frozen) throw new ExchangeError(21224, 'staking pool is frozen, only burning is allowed');
    if (acc.index === pool.index) throw new ExchangeError(21232, 'invalid stake share amount');
    const poolAcc = this.o.exchange.accounts.get(pool.index)!;
    const cost = ceilDiv(n * this.qrvBalance(pool.index), pool.totalShares);
    this.venue.take(acc, 1, QRV, cost);
    this.venue.give(poolAcc, 1, QRV, cost);
    pool.totalShares += n;
    const h = this.holdingOf(pool.index, acc.index) ?? { shares: 0n, entryUsdc: 0n, principal: 0n, entryTimestamp: 0 };
    h.shares += n;
    h.entryUsdc += cost;
    h.principal += cost;
    h.entryTimestamp = this.o.clock.nowMs();
    this.setHolding(pool.index, acc.index, h);
    this.changed(pool.index, acc.index);
    return JSON.stringify({ q: cost.toString() });
  }

  /**
   * Kind 36: sells staking shares (value rounded down); the QRV waits in a pending unlock for the
   * lockup. What stays staked must still back the account's liquidity-pool principal (1 QRV per 10 USDC).
   * Answers the event_info {q} (QRV released, in hundredths).
   */
  unstake(acc: AccountState, info: TxInfo): string {
    const pool = this.requireStakingPool(num(info.StakingPoolIndex));
    const n = num(info.ShareAmount);
    if (n <= 0n) throw new ExchangeError(21233, 'invalid unstake share amount');
    const h = this.holdingOf(pool.index, acc.index);
    if (!h || n > h.shares) throw new ExchangeError(21228, 'insufficient available staking shares');
    const balance = this.qrvBalance(pool.index);
    const value = (n * balance) / pool.totalShares;
    const kept = ((h.shares - n) * balance) / pool.totalShares;
    const qlpPrincipal = this.holdingOf(SYSTEM_CONFIG.liquidity_pool_index, acc.index)?.principal ?? 0n;
    if (kept * QLP_MICRO_PER_QRV_UNIT < qlpPrincipal) throw new ExchangeError(21229, 'invalid unstake amount: staked QRV backs a liquidity pool deposit');
    const poolAcc = this.o.exchange.accounts.get(pool.index)!;
    this.venue.take(poolAcc, 1, QRV, value);
    pool.totalShares -= n;
    h.entryUsdc -= (h.entryUsdc * n) / h.shares;
    h.principal -= (h.principal * n) / h.shares;
    h.shares -= n;
    this.setHolding(pool.index, acc.index, h);
    acc.pendingUnlocks.push({ unlock_timestamp: this.o.clock.nowMs() + SYSTEM_CONFIG.staking_pool_lockup_period, asset_index: QRV, amount: fmt(value, QRV_DECIMALS) });
    this.changed(pool.index, acc.index);
    return JSON.stringify({ q: value.toString() });
  }

  /** Pays out every pending unlock whose time has come on the exchange's clock. */
  releaseUnlocks(): void {
    const now = this.o.clock.nowMs();
    for (const acc of this.o.exchange.accounts.values()) {
      if (acc.pendingUnlocks.length === 0 || !acc.pendingUnlocks.some((u) => u.unlock_timestamp <= now)) continue;
      for (const u of acc.pendingUnlocks) if (u.unlock_timestamp <= now) this.venue.give(acc, 1, u.asset_index, toUnits(u.amount, QRV_DECIMALS));
      acc.pendingUnlocks = acc.pendingUnlocks.filter((u) => u.unlock_timestamp > now);
      this.venue.flush();
    }
  }

  // ---- transactions --------------------------------------------------------------------------------

  /** Kind 10: a main account opens a pool with its initial deposit; answers the event_info {a}. */
  create(master: AccountState, info: TxInfo): string {
    const fee = num(info.OperatorFee);
    const initial = num(info.InitialTotalShares);
    const rate = num(info.MinOperatorShareRate);
    if (master.account_type !== 0 || this.mainOf(master)?.index !== master.index) throw new ExchangeError(21215, 'only the master account can run a public pool');
    if (!this.creators.has(master.index)) throw new ExchangeError(21218, 'pool creation is disabled');
    if (fee < 0n || fee > BigInt(MAX_OPERATOR_FEE)) throw new ExchangeError(21201, 'invalid operator fee');
    if (rate < BigInt(MIN_OPERATOR_SHARE_RATE) || rate > BigInt(MAX_OPERATOR_SHARE_RATE)) throw new ExchangeError(21205, 'invalid min operator share rate');
    if (initial < MIN_INITIAL_TOTAL_SHARES) throw new ExchangeError(21204, 'invalid pool initial usdc amount');
    const usdc = initial * MICRO_PER_INITIAL_SHARE;
    this.venue.take(master, 0, 0, usdc);
    while (this.o.exchange.accounts.has(this.nextPoolIndex)) this.nextPoolIndex++;
    const acc = this.o.exchange.createAccount(master.l1_address, { index: this.nextPoolIndex++, collateral: '0', account_type: POOL_TYPE.user });
    this.venue.give(acc, 0, 0, usdc);
    this.invest(master.index, usdc);
    this.pools.set(acc.index, {
      index: acc.index,
      status: POOL_STATUS.active,
      operatorFee: Number(fee),
      minOperatorShareRate: Number(rate),
      totalShares: initial,
      operatorShares: initial,
      operator: master.index,
      sharePrices: [],
    });
    this.notePrice(acc.index);
    this.changed(acc.index);
    return JSON.stringify({ a: acc.index });
  }

  /** Kind 11: the operator changes status, fee or minimum share; a frozen pool stays frozen and a fee never rises. */
  update(master: AccountState, info: TxInfo): void {
    const { pool } = this.requirePool(num(info.PublicPoolIndex));
    if (pool.operator === undefined || pool.operator !== master.index) throw new ExchangeError(21215, 'only the master account can update the public pool');
    const status = num(info.Status);
    const fee = num(info.OperatorFee);
    const rate = num(info.MinOperatorShareRate);
    if (status !== 0n && status !== 1n) throw new ExchangeError(21202, 'invalid public pool status');
    if (pool.status === POOL_STATUS.frozen && status !== 1n) throw new ExchangeError(21213, 'invalid update public pool status');
    if (fee < 0n || fee > BigInt(MAX_OPERATOR_FEE) || fee > BigInt(pool.operatorFee)) throw new ExchangeError(21201, 'invalid operator fee');
    if (rate < BigInt(MIN_OPERATOR_SHARE_RATE) || rate > BigInt(MAX_OPERATOR_SHARE_RATE)) throw new ExchangeError(21205, 'invalid min operator share rate');
    pool.status = Number(status);
    pool.operatorFee = Number(fee);
    pool.minOperatorShareRate = Number(rate);
    this.changed(pool.index);
  }

  /** whether the operator keeps at least the minimum share of `total` with `operator` shares */
  private keepsMinimum(pool: PoolState, operator: bigint, total: bigint): boolean {
    return total === 0n || operator * 10_000n >= BigInt(pool.minOperatorShareRate) * total;
  }

  /** Kind 18: buys `ShareAmount` shares at equity / total shares, debiting their cost (rounded up); answers the event_info {u} (micro-USDC paid). */
  mint(acc: AccountState, info: TxInfo): string {
    const { pool, acc: poolAcc } = this.requirePool(num(info.PublicPoolIndex));
    const n = num(info.ShareAmount);
    if (n <= 0n) throw new ExchangeError(21209, 'invalid mint share amount');
    if (pool.status === POOL_STATUS.frozen) throw new ExchangeError(21203, 'public pool is frozen, only withdraw is allowed');
    if (pool.totalShares === 0n) throw new ExchangeError(21222, 'pool has no shares');
    const isOperator = pool.operator === acc.index;
    if (acc.index === pool.index) throw new ExchangeError(21209, 'invalid mint share amount');
    if (!isOperator && !this.keepsMinimum(pool, pool.operatorShares, pool.totalShares + n)) throw new ExchangeError(21208, 'owner drops below minimum ownership');
    const cost = ceilDiv(n * this.equity(pool.index), pool.totalShares);
    const holding = isOperator ? undefined : this.holdingOf(pool.index, acc.index);
    if (poolAcc.account_type === POOL_TYPE.protocol && (holding?.principal ?? 0n) + cost > this.maxQlpAmount(acc.index)) {
      throw new ExchangeError(21223, 'max qlp amount exceeded');
    }
    this.venue.take(acc, 0, 0, cost);
    this.venue.give(poolAcc, 0, 0, cost);
    this.invest(acc.index, cost);
    pool.totalShares += n;
    if (isOperator) pool.operatorShares += n;
    else {
      const h = holding ?? { shares: 0n, entryUsdc: 0n, principal: 0n, entryTimestamp: 0 };
      h.shares += n;
      h.entryUsdc += cost;
      h.principal += cost;
      h.entryTimestamp = this.o.clock.nowMs();
      this.setHolding(pool.index, acc.index, h);
    }
    this.notePrice(pool.index);
    this.changed(pool.index, acc.index);
    return JSON.stringify({ u: cost.toString() });
  }

  /**
   * Kind 19: sells `ShareAmount` shares at equity / total shares (rounded down). A holder in profit
   * pays the operator's fee on the profit in shares, which go to the operator; the operator of an
   * active pool keeps its minimum share; the liquidity pool holds deposits for its cooldown.
   * Answers the event_info {u, f} (micro-USDC paid out, shares taken as the operator's fee).
   */
  burn(acc: AccountState, info: TxInfo): string {
    const { pool, acc: poolAcc } = this.requirePool(num(info.PublicPoolIndex));
    const n = num(info.ShareAmount);
    if (n <= 0n) throw new ExchangeError(21210, 'invalid burn share amount');
    const isOperator = pool.operator === acc.index;
    const holding = isOperator ? undefined : this.holdings.get(pool.index)?.get(acc.index);
    const held = isOperator ? pool.operatorShares : (holding?.shares ?? 0n);
    if (n > held) throw new ExchangeError(21207, 'insufficient available shares');
    if (isOperator && pool.status === POOL_STATUS.active && !this.keepsMinimum(pool, pool.operatorShares - n, pool.totalShares - n)) {
      throw new ExchangeError(21208, 'owner drops below minimum ownership');
    }
    if (poolAcc.account_type === POOL_TYPE.protocol && holding && this.o.clock.nowMs() - holding.entryTimestamp < SYSTEM_CONFIG.liquidity_pool_cooldown_period) {
      throw new ExchangeError(21234, 'liquidity pool cooldown period not passed');
    }
    const equity = this.equity(pool.index);
    const value = (n * equity) / pool.totalShares;
    // the operator's fee on the holder's profit, paid in shares
    let feeShares = 0n;
    if (holding && pool.operatorFee > 0 && pool.operator !== undefined && equity > 0n) {
      const basis = (holding.entryUsdc * n) / holding.shares;
      const profit = value - basis;
      if (profit > 0n) feeShares = (((profit * BigInt(pool.operatorFee)) / 1_000_000n) * pool.totalShares) / equity;
    }
    const sold = n - feeShares;
    const payout = (sold * equity) / pool.totalShares;
    if (payout > this.payable(poolAcc)) throw new ExchangeError(21211, 'burnt share usdc amount is too high');
    this.venue.take(poolAcc, 0, 0, payout);
    this.venue.give(acc, 0, 0, payout);
    this.invest(acc.index, -payout);
    pool.totalShares -= sold;
    if (isOperator) pool.operatorShares -= n;
    else {
      pool.operatorShares += feeShares;
      const h = holding!;
      h.entryUsdc -= (h.entryUsdc * n) / h.shares;
      h.principal -= (h.principal * n) / h.shares;
      h.shares -= n;
      this.setHolding(pool.index, acc.index, h);
    }
    this.notePrice(pool.index);
    this.changed(pool.index, acc.index);
    return JSON.stringify({ u: payout.toString(), f: feeShares.toString() });
  }

  private invest(account: number, usdc: bigint): void {
    this.invested.set(account, (this.invested.get(account) ?? 0n) + usdc);
  }

  /**
   * An account's part in public pools (the staking pool is not one): the value of the shares it
   * holds, with the operator's shares of the pools it runs, and its result there (that value less
   * the USDC it put in, net of what it took out).
   */
  poolPart(account: number): { equity: bigint; result: bigint; shares: bigint } {
    let equity = 0n;
    let shares = 0n;
    for (const pool of this.pools.values()) {
      if (pool.index === SYSTEM_CONFIG.staking_pool_index || pool.totalShares === 0n) continue;
      const held = (this.holdings.get(pool.index)?.get(account)?.shares ?? 0n) + (pool.operator === account ? pool.operatorShares : 0n);
      if (held === 0n) continue;
      shares += held;
      equity += (held * this.equity(pool.index)) / pool.totalShares;
    }
    return { equity, result: equity - (this.invested.get(account) ?? 0n), shares };
  }

  private holdingOf(pool: number, account: number): Holding | undefined {
    return this.holdings.get(pool)?.get(account);
  }

  private setHolding(pool: number, account: number, h: Holding): void {
    let m = this.holdings.get(pool);
    if (!m) this.holdings.set(pool, (m = new Map()));
    if (h.shares === 0n) m.delete(account);
    else m.set(account, h);
  }

  // ---- control ------------------------------------------------------------------------------------

  /** Sets a pool's equity (its collateral moves so that its cross value is `equity`). */
  setEquity(index: number, equity: bigint): void {
    const acc = this.o.exchange.accounts.get(index);
    if (!acc || !this.pools.has(index)) throw new ExchangeError(21200, 'invalid public pool index');
    acc.collateral += equity - this.venue.accountValue(acc);
    this.notePrice(index);
    this.changed(index);
  }

  /** Replaces a pool's daily share-price history (prices as decimal texts, timestamps unix s). */
  setHistory(index: number, prices: { timestamp: number; share_price: string }[]): void {
    const pool = this.pools.get(index);
    if (!pool) throw new ExchangeError(21200, 'invalid public pool index');
    pool.sharePrices = prices.map((p) => ({ timestamp: p.timestamp, price: p.share_price })).sort((a, b) => a.timestamp - b.timestamp);
    this.changed(index);
  }

  // ---- records ------------------------------------------------------------------------------------

  /** share price as text with 6 decimals (micro-USDC per share, kept to 12 digits) */
  sharePriceText(index: number): string {
    const pool = this.pools.get(index);
    if (!pool) return '0';
    if (pool.totalShares === 0n) return fmt(EMPTY_POOL_SHARE_PRICE, 6);
    return fmt((this.equity(index) * 1_000_000n) / pool.totalShares, 12).replace(/0+$/, '').replace(/\.$/, '');
  }

  /** records today's price (one per UTC day, the day's last) */
  private notePrice(index: number): void {
    const pool = this.pools.get(index);
    if (!pool) return;
    const day = Math.floor(this.o.clock.nowMs() / 86_400_000) * 86_400;
    const price = this.sharePriceText(index);
    const last = pool.sharePrices[pool.sharePrices.length - 1];
    if (last && last.timestamp === day) last.price = price;
    else pool.sharePrices.push({ timestamp: day, price });
  }

  private dailyReturns(pool: PoolState): { timestamp: number; daily_return: string }[] {
    const out: { timestamp: number; daily_return: string }[] = [];
    for (let k = 1; k < pool.sharePrices.length; k++) {
      const a = Number(pool.sharePrices[k - 1].price);
      const b = Number(pool.sharePrices[k].price);
      out.push({ timestamp: pool.sharePrices[k].timestamp, daily_return: a > 0 ? (b / a - 1).toFixed(6) : '0.000000' });
    }
    return out;
  }

  /** annualised return in % over the price history, and the daily returns' Sharpe ratio */
  private figures(pool: PoolState): { apy: string; sharpe: string } {
    const p = pool.sharePrices;
    if (p.length < 2) return { apy: '0.0000', sharpe: '0.0000' };
    const first = Number(p[0].price);
    const last = Number(p[p.length - 1].price);
    const days = Math.max(1, (p[p.length - 1].timestamp - p[0].timestamp) / 86_400);
    const apy = first > 0 ? ((last / first - 1) * 365 * 100) / days : 0;
    const r = this.dailyReturns(pool).map((d) => Number(d.daily_return));
    const mean = r.reduce((s, x) => s + x, 0) / r.length;
    const sd = Math.sqrt(r.reduce((s, x) => s + (x - mean) ** 2, 0) / r.length);
    return { apy: apy.toFixed(4), sharpe: (sd > 0 ? (mean / sd) * Math.sqrt(365) : 0).toFixed(4) };
  }

  /** the account record's `pool_info` (an empty one for accounts that are no pool) */
  poolInfo(index: number): Record<string, unknown> | undefined {
    const pool = this.pools.get(index);
    if (!pool) return undefined;
    const { apy, sharpe } = this.figures(pool);
    return {
      status: pool.status,
      operator_fee: fmt(BigInt(pool.operatorFee), 4),
      min_operator_share_rate: fmt(BigInt(pool.minOperatorShareRate), 2),
      total_shares: pool.totalShares.toString(),
      operator_shares: pool.operatorShares.toString(),
      annual_percentage_yield: apy,
      sharpe_ratio: sharpe,
      daily_returns: this.dailyReturns(pool),
      share_prices: pool.sharePrices.map((p) => ({ timestamp: p.timestamp, share_price: p.price })),
      strategies: [{ collateral: fmt(this.o.exchange.accounts.get(index)?.collateral ?? 0n, 6) }],
    };
  }

  shareRecord(pool: number, h: Holding): Record<string, unknown> {
    // staking holdings are counted in QRV, the others in USDC
    const decimals = pool === SYSTEM_CONFIG.staking_pool_index ? QRV_DECIMALS : 6;
    return {
      public_pool_index: pool,
      shares_amount: h.shares.toString(),
      entry_usdc: fmt(h.entryUsdc, decimals),
      principal_amount: fmt(h.principal, decimals),
      entry_timestamp: h.entryTimestamp,
    };
  }

  /** the account's holdings (the `shares` of its record) */
  sharesOf(account: number): Record<string, unknown>[] {
    const out: Record<string, unknown>[] = [];
    for (const [pool, m] of this.holdings) {
      const h = m.get(account);
      if (h) out.push(this.shareRecord(pool, h));
    }
    return out.sort((a, b) => Number(a.public_pool_index) - Number(b.public_pool_index));
  }

  /** the viewer's holding in a pool, for `account_share` */
  accountShare(pool: number, viewer: number): Record<string, unknown> | undefined {
    const h = this.holdings.get(pool)?.get(viewer);
    return h ? this.shareRecord(pool, h) : undefined;
  }

  /** Publishes the pool's info, its holder's share and both accounts' balances. */
  private changed(pool: number, holder?: number): void {
    const info = this.poolInfo(pool);
    if (info) this.o.publish(`pool_info/${pool}`, 'pool_info', { pool_info: info });
    if (holder !== undefined) {
      const h = this.holdings.get(pool)?.get(holder);
      const share = this.shareRecord(pool, h ?? { shares: 0n, entryUsdc: 0n, principal: 0n, entryTimestamp: 0 });
      this.o.publish(`account_all_positions_fe/${holder}`, 'account_all_positions_fe', { positions: {}, bo_positions: {}, shares: [share] });
    }
    this.venue.flush();
  }
}
