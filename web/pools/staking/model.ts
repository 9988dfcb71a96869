// Staking arithmetic: the QRV share price, what a stake or an unstake sends, the liquidity-pool
// backing that must stay staked, pending unlocks, the fee of a fee-credit lease in base units, the
// lease list's remaining time and the reward cards' eligibility. Exact decimals throughout.
import Decimal from 'decimal.js';
import { aboveInCents, maxMintShares, type Num } from '../model/shares';

const D = (v: Num) => new Decimal(v);

/** minimum stake and unstake (QRV) */
export const MIN_STAKE_QRV = 2;
/** a liquidity-pool deposit keeps 1 QRV staked per 10 USDC of principal */
export const QLP_USDC_PER_STAKED_QRV = 10;
/** minimum lease fee (QRV) */
export const MIN_LEASE_FEE_QRV = 1;
/** the lease rate is yearly over 360 days, in hundredths of a percent: 360 x 100 x 100 */
const LEASE_RATE_DIVISOR = 3_600_000n;
export const DAY_MS = 86_400_000;
/** the latency reward: 500,000 effective QRV, leases counted when they end at least 90 days ahead */
export const LATENCY_MIN_QRV = 500_000;
export const LATENCY_LEASE_MIN_DAYS = 90;
/** a lease's remaining bar is highlighted at or below 30 % */
export const LEASE_REMAINING_LOW = 0.3;

/** QRV per share: the staking pool's QRV / its shares; null while either is unknown or there are no shares */
export function stakingSharePrice(qrvBalance: Num | null | undefined, totalShares: Num | null | undefined): Decimal | null {
  if (qrvBalance === null || qrvBalance === undefined || totalShares === null || totalShares === undefined) return null;
  const total = D(totalShares);
  return total.isZero() ? null : D(qrvBalance).div(total);
}

// ---- stake -----------------------------------------------------------------------------------------

/**
 * The most shares a stake may mint: the pools' mint rule over the spot QRV available at the QRV
 * share price (the USDC available and the liquidity-pool limit are no part of it).
 */
export function maxStakeShares(price: Decimal | null, qrvAvailable: Num | null | undefined): Decimal {
  return maxMintShares({ price, info: { min_operator_share_rate: 0, operator_shares: 0, total_shares: 0 }, available: qrvAvailable, isOperator: false, qlp: null });
}

/** shares a stake sends: min(maximum, amount / price rounded half up) */
export function stakeShares(amount: Num, price: Decimal, max: Decimal): Decimal {
  return Decimal.min(max, D(amount).div(price).toDecimalPlaces(0, Decimal.ROUND_HALF_UP));
}

export type StakeMessage = { key: 'insufficient_funds' } | { key: 'min_stake' };

export function stakeMessage(amount: Num | null, available: Num | null | undefined): StakeMessage | null {
  if (amount === null || amount === '') return null;
  const a = D(amount);
  if (available !== null && available !== undefined && aboveInCents(a, available)) return { key: 'insufficient_funds' };
  if (!a.isZero() && a.lt(MIN_STAKE_QRV)) return { key: 'min_stake' };
  return null;
}

// ---- unstake ---------------------------------------------------------------------------------------

export interface UnstakePlan {
  /** held shares x price, 2 decimals */
  heldValue: Decimal;
  /** QRV that must stay staked for the liquidity-pool principal, 2 decimals */
  backing: Decimal;
  /** shares that stay: ceil(backing / price) */
  lockedShares: Decimal;
  /** shares that may go: held - locked, at least 0 */
  freeShares: Decimal;
  /** max(0, held value - backing) */
  available: Decimal;
  /** below 2 QRV available: only "unstake all" (of the free shares) */
  unstakeAllOnly: boolean;
}

export function unstakePlan({ heldShares, price, qlpPrincipal }: { heldShares: Num; price: Decimal; qlpPrincipal: Num }): UnstakePlan {
  const held = Decimal.max(0, D(heldShares));
  const heldValue = held.times(price).toDecimalPlaces(2, Decimal.ROUND_DOWN);
  const backing = Decimal.max(0, D(qlpPrincipal)).div(QLP_USDC_PER_STAKED_QRV).toDecimalPlaces(2, Decimal.ROUND_UP);
  const lockedShares = Decimal.min(held, backing.div(price).ceil());
  const available = Decimal.max(0, heldValue.minus(backing));
  return { heldValue, backing, lockedShares, freeShares: held.minus(lockedShares), available, unstakeAllOnly: available.lt(MIN_STAKE_QRV) };
}

export type UnstakeMessage = { key: 'insufficient_funds' } | { key: 'min_unstake_amount' };

export function unstakeMessage(amount: Num | null, plan: UnstakePlan): UnstakeMessage | null {
  if (plan.unstakeAllOnly || amount === null || amount === '') return null;
  const a = D(amount);
  if (aboveInCents(a, plan.available)) return { key: 'insufficient_funds' };
  if (!a.isZero() && a.lt(MIN_STAKE_QRV)) return { key: 'min_unstake_amount' };
  return null;
}

/**
 * Shares an unstake burns: the free shares for "unstake all", for "Max" or an amount reaching the
 * available value, else min(round(amount / price), free shares). Shares that back a liquidity-pool
 * deposit never go.
 */
export function unstakeShares(amount: Num | null, price: Decimal, plan: UnstakePlan, usedMax: boolean): Decimal {
  if (plan.unstakeAllOnly || usedMax || amount === null || amount === '' || D(amount).gte(plan.available)) return plan.freeShares;
  return Decimal.min(plan.freeShares, D(amount).div(price).toDecimalPlaces(0, Decimal.ROUND_HALF_UP));
}

// ---- activity --------------------------------------------------------------------------------------

/**
 * The QRV a stake or unstake transaction moved: its share amount at the pool's QRV per share; null
 * when the price is unknown or the transaction names no share amount.
 */
export function stakingTxQrv(info: string, price: Decimal | null): Decimal | null {
  if (!price) return null;
  let shares: unknown;
  try {
    shares = (JSON.parse(info) as { ShareAmount?: unknown } | null)?.ShareAmount;
  } catch {
    return null;
  }
  if ((typeof shares !== 'number' && typeof shares !== 'string') || shares === '') return null;
  try {
    const d = D(shares);
    return d.isFinite() ? d.times(price) : null;
  } catch {
    return null;
  }
}

// ---- pending unlocks -------------------------------------------------------------------------------

/** days left (rounded up) and the progress of the lockup in % (0..100) */
export function unlockProgress(unlockTimestamp: number, now: number, lockupMs: number): { daysLeft: number; progress: number } {
  const remaining = Math.max(0, unlockTimestamp - now);
  const progress = lockupMs > 0 ? 100 - (remaining / lockupMs) * 100 : 100;
  return { daysLeft: Math.ceil(remaining / DAY_MS), progress: Math.min(100, Math.max(0, progress)) };
}

// ---- leases ----------------------------------------------------------------------------------------

/** an amount as integer base units: floor(amount x 10^decimals); null when it is no number */
export function toBaseUnits(amount: Num, decimals: number): bigint | null {
  try {
    const d = D(amount);
    if (!d.isFinite() || d.isNeg()) return null;
    return BigInt(d.times(D(10).pow(decimals)).floor().toFixed(0));
  } catch {
    return null;
  }
}

/** fee in base units = floor(amount units x round(annual rate % x 100) x days / 3,600,000) */
export function leaseFee(amount: Num, annualRatePercent: Num, durationDays: number, decimals: number): bigint | null {
  const units = toBaseUnits(amount, decimals);
  if (units === null) return null;
  const rate = BigInt(D(annualRatePercent).times(100).toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toFixed(0));
  return (units * rate * BigInt(durationDays)) / LEASE_RATE_DIVISOR;
}

export type LeaseMessage = { key: 'lease_minimum_fee' } | { key: 'insufficient_balance' };

/** the fee is at least 1 QRV once an amount is typed, and no more than the spot QRV available (base units) */
export function leaseMessage(amount: Num | null, fee: bigint | null, available: bigint | null, decimals: number): LeaseMessage | null {
  if (amount === null || amount === '' || fee === null || D(amount).isZero()) return null;
  if (fee < BigInt(MIN_LEASE_FEE_QRV) * 10n ** BigInt(decimals)) return { key: 'lease_minimum_fee' };
  if (available !== null && fee > available) return { key: 'insufficient_balance' };
  return null;
}

export interface LeaseRecord {
  id: number;
  lease_amount: string;
  fee_amount: string;
  start: number;
  end: number;
  status: 'waiting_fee' | 'leased' | 'expired' | 'canceled';
}

export type LeaseRemaining = { over: true } | { over: false; fraction: number; low: boolean; unit: 'days' | 'hours' | 'minutes'; count: number };

/** what is left of a lease: a fraction of its length (low at or below 30 %) and whole days, else hours, else at least a minute */
export function leaseRemaining(lease: Pick<LeaseRecord, 'start' | 'end' | 'status'>, now: number): LeaseRemaining {
  const left = lease.end - now;
  if (left <= 0 || lease.status === 'expired' || lease.status === 'canceled') return { over: true };
  const total = Math.max(1, lease.end - lease.start);
  const fraction = Math.min(1, left / total);
  const days = Math.floor(left / DAY_MS);
  const hours = Math.floor(left / 3_600_000);
  const [unit, count] = days >= 1 ? (['days', days] as const) : hours >= 1 ? (['hours', hours] as const) : (['minutes', Math.max(1, Math.floor(left / 60_000))] as const);
  return { over: false, fraction, low: fraction <= LEASE_REMAINING_LOW, unit, count };
}

// ---- rewards ---------------------------------------------------------------------------------------

/**
 * The latency reward: staked QRV alone, or with the QRV of active leases that end at least 90 days
 * from now, reaches 500,000.
 */
export function latencyQualifiedQrv(stakedQrv: Num, leases: readonly Pick<LeaseRecord, 'lease_amount' | 'end' | 'status'>[], now: number, decimals: number): Decimal {
  const horizon = now + LATENCY_LEASE_MIN_DAYS * DAY_MS;
  const scale = D(10).pow(decimals);
  const leased = leases.filter((l) => l.status === 'leased' && l.end >= horizon).reduce((s, l) => s.plus(D(l.lease_amount).div(scale)), new Decimal(0));
  return D(stakedQrv).plus(leased);
}

export type RewardCard = 'borrowing' | 'qlp' | 'discount' | 'latency';

export interface RewardMeasures {
  /** staked + leased QRV */
  totalEffectiveQrv: Num;
  /** the value of the account's staking shares */
  stakedQrvByAccount: Num;
  /** staked QRV with the long leases (see latencyQualifiedQrv) */
  latencyQualifiedQrv: Num;
}

const REWARD_MINIMUMS: readonly { card: RewardCard; minimum: number; measure: keyof RewardMeasures }[] = [
  { card: 'borrowing', minimum: 0, measure: 'totalEffectiveQrv' },
  { card: 'qlp', minimum: 1, measure: 'stakedQrvByAccount' },
  { card: 'discount', minimum: 1_000, measure: 'totalEffectiveQrv' },
  { card: 'latency', minimum: LATENCY_MIN_QRV, measure: 'latencyQualifiedQrv' },
];

/** each reward card with its minimum and whether the account reaches it */
export function rewardCards(m: RewardMeasures): { card: RewardCard; minimum: number; eligible: boolean }[] {
  return REWARD_MINIMUMS.map((r) => ({ card: r.card, minimum: r.minimum, eligible: D(m[r.measure]).gte(r.minimum) }));
}

/** QRV still missing for the next premium tier after a lease: its stake - (effective QRV + amount), at least 0 */
export function qrvNeededForNextTier(nextTierStake: Num, effectiveQrv: Num, amount: Num | null): Decimal {
  const after = D(effectiveQrv).plus(amount === null || amount === '' ? 0 : D(amount));
  return Decimal.max(0, D(nextTierStake).minus(after));
}
