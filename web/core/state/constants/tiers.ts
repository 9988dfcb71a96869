// Account tiers: sub-account limits, fee ticks and the built-in per-tier limits that stand in while
// the exchange's fee tiers are unknown.
import { isWendmarkEdition } from '../../editions/edition';

export const TIER_NAMES = [
  'standard',
  'plus',
  'premium',
  'premium_1',
  'premium_2',
  'premium_3',
  'premium_4',
  'premium_5',
  'premium_6',
  'premium_7',
] as const;
export type TierName = (typeof TIER_NAMES)[number];

export function isTierName(value: unknown): value is TierName {
  return typeof value === 'string' && (TIER_NAMES as readonly string[]).includes(value);
}

const SUB_ACCOUNT_LIMITS = { standard: 4, plus: 16, premium: 64 } as const;
const WENDMARK_SUB_ACCOUNT_LIMIT = 8;

/** How many sub-accounts a user tier allows (no tier counts as standard). */
export function subAccountLimit(userTier: string | null | undefined, env?: string | null): number {
  if (isWendmarkEdition(env)) return WENDMARK_SUB_ACCOUNT_LIMIT;
  if (userTier === 'plus') return SUB_ACCOUNT_LIMITS.plus;
  if (userTier === 'premium') return SUB_ACCOUNT_LIMITS.premium;
  return SUB_ACCOUNT_LIMITS.standard;
}

/** Fee ticks are millionths. */
export const FEE_TICKS_PER_UNIT = 1_000_000;

export function feeRateFromTicks(ticks: number): number {
  return ticks / FEE_TICKS_PER_UNIT;
}

export interface TierLimits {
  /** Transactions per minute. */
  rateLimit: number;
  takerLatency: string;
  /** Latency improvement over the base premium tier ("-": none). */
  latencyImprovement: string;
  twapFee: number;
}

const STANDARD_TWAP_FEE = 0.0001;

function limits(rows: ReadonlyArray<readonly [TierName, number, string, string]>): Readonly<Record<TierName, TierLimits>> {
  const table = {} as Record<TierName, TierLimits>;
  for (const [tier, rateLimit, takerLatency, latencyImprovement] of rows) {
    table[tier] = Object.freeze({ rateLimit, takerLatency, latencyImprovement, twapFee: tier === 'standard' ? STANDARD_TWAP_FEE : 0 });
  }
  return Object.freeze(table);
}

export const MAIN_TIER_LIMITS = limits([
  ['standard', 40, '300ms', '-'],
  ['plus', 4000, '300ms', '-'],
  ['premium', 4000, '140ms', '-'],
  ['premium_1', 5000, '140ms', '-'],
  ['premium_2', 6000, '140ms', '-'],
  ['premium_3', 7000, '140ms', '-'],
  ['premium_4', 8000, '140ms', '-'],
  ['premium_5', 12000, '140ms', '-'],
  ['premium_6', 24000, '140ms', '-'],
  ['premium_7', 72000, '140ms', '-'],
]);

export const WENDMARK_TIER_LIMITS = limits([
  ['standard', 40, '300ms', '-'],
  ['plus', 8000, '300ms', '-'],
  ['premium', 4000, '200ms', '-'],
  ['premium_1', 5000, '195ms', '2.5%'],
  ['premium_2', 6000, '190ms', '5%'],
  ['premium_3', 7000, '180ms', '10%'],
  ['premium_4', 8000, '170ms', '15%'],
  ['premium_5', 12000, '160ms', '20%'],
  ['premium_6', 24000, '150ms', '25%'],
  ['premium_7', 48000, '150ms', '25%'],
]);

/** The edition's built-in per-tier limits. */
export function builtInTierLimits(env?: string | null): Readonly<Record<TierName, TierLimits>> {
  return isWendmarkEdition(env) ? WENDMARK_TIER_LIMITS : MAIN_TIER_LIMITS;
}
