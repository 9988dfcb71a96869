// Share arithmetic of pools: price, how many shares may be minted or burnt, what a deposit or a
// withdrawal sends, and the scaled integers of the pool transactions. Exact decimals throughout.
import Decimal from 'decimal.js';

export type Num = Decimal.Value;
const D = (v: Num) => new Decimal(v);

/** minimum deposit and withdrawal (USDC) */
export const MIN_POOL_AMOUNT_USDC = 5;
/** the smallest initial deposit of a new pool (USDC) */
export const MIN_INITIAL_DEPOSIT_USDC = 1_000;
export const MAX_OPERATOR_FEE_PERCENT = 30;
export const DEFAULT_OPERATOR_FEE_PERCENT = 10;
export const MIN_OPERATOR_SHARE_PERCENT = 5;
export const MAX_OPERATOR_SHARE_PERCENT = 100;
export const MIN_POOL_NAME_LENGTH = 3;
/** the liquidity pool's allowance per staked QRV (USDC) */
export const QLP_ALLOWANCE_PER_QRV = 10;
/** price of a share in a pool without shares */
export const EMPTY_POOL_SHARE_PRICE = new Decimal('0.000001');

/** equity / total shares; 0.000001 without shares; null while either is unknown */
export function sharePrice(equity: Num | null | undefined, totalShares: Num | null | undefined): Decimal | null {
  if (equity === null || equity === undefined || totalShares === null || totalShares === undefined) return null;
  const total = D(totalShares);
  if (total.isZero()) return EMPTY_POOL_SHARE_PRICE;
  return D(equity).div(total);
}

export interface PoolShareInfo {
  /** minimum operator share in % */
  min_operator_share_rate: Num;
  operator_shares: Num;
  total_shares: Num;
}

export interface MintLimitInput {
  price: Decimal | null;
  info: PoolShareInfo | null | undefined;
  /** USDC the account can put in */
  available: Num | null | undefined;
  isOperator: boolean;
  /** for the liquidity pool: the account's allowance and what it already put in; null for other pools */
  qlp?: { maxAmount: Num | null | undefined; principal: Num } | null;
}

/** The most shares a deposit may mint (an integer, 0 when anything is unknown). */
export function maxMintShares({ price, info, available, isOperator, qlp }: MintLimitInput): Decimal {
  const zero = new Decimal(0);
  if (!price || price.lte(0) || !info || available === null || available === undefined) return zero;
  if (qlp && (qlp.maxAmount === null || qlp.maxAmount === undefined)) return zero;
  const byFunds = D(available).div(price);
  if (isOperator) return Decimal.max(0, byFunds.floor());
  const c = D(info.min_operator_share_rate).div(100);
  const limits = [byFunds];
  if (qlp) limits.push(Decimal.max(0, D(qlp.maxAmount!).minus(qlp.principal)).div(price));
  if (!c.isZero()) limits.push(D(info.operator_shares).div(c).minus(info.total_shares));
  return Decimal.max(0, Decimal.min(...limits).floor());
}

export interface BurnLimitInput {
  held: Num;
  isOperator: boolean;
  /** the pool is active (a frozen pool lets its operator out without the minimum) */
  active: boolean;
  info: PoolShareInfo | null | undefined;
}

/**
 * The most shares a withdrawal may burn: the shares held; for the operator of an active pool only
 * what keeps its minimum share, max(0, floor((operator - c x total) / (1 - c))), and at a 100 %
 * minimum everything only when it owns every share.
 */
export function maxBurnShares({ held, isOperator, active, info }: BurnLimitInput): Decimal {
  const h = Decimal.max(0, D(held));
  if (!isOperator || !active || !info) return h;
  const c = D(info.min_operator_share_rate).div(100);
  const total = D(info.total_shares);
  const operator = D(info.operator_shares);
  if (c.gte(1)) return operator.gte(total) ? h : new Decimal(0);
  const free = Decimal.max(0, operator.minus(c.times(total)).div(D(1).minus(c)).floor());
  return Decimal.min(h, free);
}

/** "Capacity Used": how much of the room the operator's share leaves is taken (0..1); null without a minimum. */
export function capacityUsed(info: PoolShareInfo | null | undefined): Decimal | null {
  if (!info) return null;
  const min = D(info.min_operator_share_rate);
  const total = D(info.total_shares);
  if (min.isZero() || total.isZero()) return null;
  const own = D(info.operator_shares).div(total);
  if (own.isZero()) return new Decimal(1);
  return Decimal.min(1, min.div(100).div(own));
}

/** the operator's share in %, 2 decimals (rounded down) */
export function operatorSharePercent(info: PoolShareInfo): Decimal {
  const total = D(info.total_shares);
  if (total.isZero()) return new Decimal(0);
  return D(info.operator_shares).div(total).times(100).toDecimalPlaces(2, Decimal.ROUND_DOWN);
}

const cents = (v: Num) => D(v).times(100).floor();

/** an amount above a limit, compared in cents */
export function aboveInCents(amount: Num, limit: Num): boolean {
  return cents(amount).gt(cents(limit));
}

export type DepositMessage =
  | { key: 'operator_share_rate_too_low' }
  | { key: 'insufficient_funds' }
  | { key: 'qlp_deposit_limit_remaining'; remaining: Decimal; limit: Decimal }
  | { key: 'qlp_zero_deposit_limit'; limit: Decimal }
  | { key: 'min_deposit_usd' };

export interface DepositCheckInput {
  amount: Num | null;
  /** what the account may deposit (max shares x price) */
  availableToDeposit: Decimal;
  /** the account's available balance */
  balance: Num | null;
  info: PoolShareInfo | null | undefined;
  isOperator: boolean;
  /** for the liquidity pool: allowance and what is already in */
  qlp?: { maxAmount: Num; principal: Num } | null;
}

/** The first message of a deposit's amount, or null when it may go. */
export function depositMessage({ amount, availableToDeposit, balance, info, isOperator, qlp }: DepositCheckInput): DepositMessage | null {
  if (info && !isOperator && D(info.min_operator_share_rate).gt(0) && operatorSharePercent(info).lte(info.min_operator_share_rate)) return { key: 'operator_share_rate_too_low' };
  if (amount === null || amount === '') return null;
  const a = D(amount);
  if (aboveInCents(a, availableToDeposit)) {
    if (qlp && balance !== null) {
      const limit = D(qlp.maxAmount);
      const remaining = Decimal.max(0, limit.minus(qlp.principal));
      if (remaining.isZero()) return { key: 'qlp_zero_deposit_limit', limit };
      if (remaining.lt(balance) && !aboveInCents(a, balance)) return { key: 'qlp_deposit_limit_remaining', remaining, limit };
    }
    return { key: 'insufficient_funds' };
  }
  if (a.lt(MIN_POOL_AMOUNT_USDC)) return { key: 'min_deposit_usd' };
  return null;
}

/** Shares a deposit mints: the maximum after "Max", else min(maximum, floor(amount / price)). */
export function depositShares(amount: Num, price: Decimal, max: Decimal, usedMax: boolean): Decimal {
  if (usedMax) return max;
  return Decimal.min(max, D(amount).div(price).floor());
}

export interface WithdrawPlanInput {
  price: Decimal | null;
  maxShares: Decimal;
  held: Num;
  /** the pool's own available balance; null while unknown */
  poolAvailable: Num | null;
  /** QLP: the holding's entry time (ms) and the cooldown (ms); null elsewhere */
  cooldown?: { entryTimestamp: number; periodMs: number } | null;
  now: number;
}

export interface WithdrawPlan {
  /** available to withdraw: maximum burnable shares x price */
  available: Decimal;
  /** the maximum is below the holding (the operator's minimum binds) */
  limited: boolean;
  /** ms until the cooldown ends; 0 when it has */
  cooldownLeftMs: number;
  /** below 5 USDC: only "withdraw all" */
  withdrawAllOnly: boolean;
  /** what "Max" fills in: min(available, pool available) */
  maxAmount: Decimal;
  /** the pool cannot pay all that is available */
  poolShort: boolean;
}

export function withdrawPlan({ price, maxShares, held, poolAvailable, cooldown, now }: WithdrawPlanInput): WithdrawPlan {
  const available = price ? maxShares.times(price) : new Decimal(0);
  const cooldownLeftMs = cooldown ? Math.max(0, cooldown.entryTimestamp + cooldown.periodMs - now) : 0;
  const poolShort = poolAvailable !== null && D(poolAvailable).lt(available);
  return {
    available,
    limited: maxShares.lt(held),
    cooldownLeftMs,
    withdrawAllOnly: available.lt(MIN_POOL_AMOUNT_USDC),
    maxAmount: poolShort ? Decimal.max(0, D(poolAvailable!)) : available,
    poolShort,
  };
}

export type WithdrawMessage = { key: 'withdraw_modal_min_withdraw_error_symbol' } | { key: 'insufficient_funds' } | { key: 'public_pool_too_much_equity'; amount: Decimal };

export function withdrawMessage(amount: Num | null, plan: WithdrawPlan, poolAvailable: Num | null): WithdrawMessage | null {
  if (amount === null || amount === '') return plan.poolShort ? { key: 'public_pool_too_much_equity', amount: D(poolAvailable!) } : null;
  const a = D(amount);
  if (a.lt(MIN_POOL_AMOUNT_USDC)) return { key: 'withdraw_modal_min_withdraw_error_symbol' };
  if (aboveInCents(a, plan.available)) return { key: 'insufficient_funds' };
  if (plan.poolShort) return { key: 'public_pool_too_much_equity', amount: D(poolAvailable!) };
  return null;
}

/**
 * Shares a withdrawal burns: the maximum when "Max" filled the whole available amount or the amount
 * reaches it; a "Max" held down to the pool's balance burns floor(amount / price) like any amount.
 */
export function withdrawShares(amount: Num, price: Decimal, max: Decimal, plan: WithdrawPlan, usedMax: boolean): Decimal {
  const a = D(amount);
  if ((usedMax && !plan.poolShort) || a.gte(plan.available)) return max;
  return Decimal.min(max, a.div(price).floor());
}

// ---- create and edit ------------------------------------------------------------------------------

/** an operator fee as typed: at most 30 */
export function clampOperatorFee(v: Num): Decimal {
  return Decimal.min(MAX_OPERATOR_FEE_PERCENT, D(v));
}

/** a minimum operator share as typed: at most 100 */
export function clampMinOperatorShare(v: Num): Decimal {
  return Decimal.min(MAX_OPERATOR_SHARE_PERCENT, D(v));
}

const scaled = (v: Num, factor: number): number => D(v).times(factor).toDecimalPlaces(0, Decimal.ROUND_DOWN).toNumber();
/** fee % x 10,000 (14.35 % is 143,500) */
export const operatorFeeField = (percent: Num) => scaled(percent, 10_000);
/** minimum share % x 100 */
export const minOperatorShareField = (percent: Num) => scaled(percent, 100);
/** initial deposit (USDC) x 1,000 */
export const initialTotalSharesField = (usdc: Num) => scaled(usdc, 1_000);

export interface CreateFormInput {
  name: string;
  deposit: string;
  available: Num | null;
  minShare: string;
}

export function createFormValid({ name, deposit, available, minShare }: CreateFormInput): boolean {
  if (name.trim().length < MIN_POOL_NAME_LENGTH) return false;
  const d = safe(deposit);
  if (!d || d.lt(MIN_INITIAL_DEPOSIT_USDC) || available === null || d.gt(available)) return false;
  const share = safe(minShare);
  return !!share && share.gte(MIN_OPERATOR_SHARE_PERCENT);
}

/** a typed decimal, or null */
export function safe(text: string | null | undefined): Decimal | null {
  if (text === null || text === undefined || !/^\s*\d*(\.\d*)?\s*$/.test(text) || text.trim() === '' || text.trim() === '.') return null;
  return new Decimal(text.trim());
}

export interface EditChange {
  /** update transaction fields when fee or share changed, else null */
  update: { operatorFee: number; minOperatorShareRate: number } | null;
  /** metadata when name or description changed, else null */
  metadata: { name: string; description: string } | null;
  error: 'fee_raised' | 'min_share' | 'name' | null;
}

/** What an edit sends; the fee can only go down. */
export function editChange(
  current: { fee: Num; minShare: Num; name: string; description: string },
  next: { fee: string; minShare: string; name: string; description: string },
): EditChange {
  const fee = safe(next.fee);
  const share = safe(next.minShare);
  const name = next.name.trim();
  if (!fee || fee.gt(current.fee)) return { update: null, metadata: null, error: 'fee_raised' };
  if (!share || share.lt(MIN_OPERATOR_SHARE_PERCENT) || share.gt(MAX_OPERATOR_SHARE_PERCENT)) return { update: null, metadata: null, error: 'min_share' };
  if (name.length < MIN_POOL_NAME_LENGTH) return { update: null, metadata: null, error: 'name' };
  const changed = !fee.eq(current.fee) || !share.eq(current.minShare);
  const named = name !== current.name || next.description !== current.description;
  return {
    update: changed ? { operatorFee: operatorFeeField(fee), minOperatorShareRate: minOperatorShareField(share) } : null,
    metadata: named ? { name, description: next.description } : null,
    error: null,
  };
}
