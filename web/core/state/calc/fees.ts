// The fee schedule: configuration rows from a fee-tier table (with the edition's built-in limits as
// fallbacks), discount and latency texts, and the fee an account pays.
import Decimal from 'decimal.js';
import type { FeeTiersResult } from '../../rest';
import { FEE_TICKS_PER_UNIT, isTierName, subAccountLimit, type TierLimits, type TierName } from '../constants/tiers';
import { roundTo } from './amounts';

export type UserTierRecord = FeeTiersResult['user_tiers'][number];

export interface FeeTierRow {
  key: TierName;
  stakedQrv: number;
  minVolume: number;
  discountPercent: string;
  maker: number;
  taker: number;
  rateLimit: number;
  twap: number;
  takerLatency: string;
  latencyImprovement: string;
  maxSubAccounts: number;
}

export interface FeeTierConfig {
  standard: FeeTierRow;
  plus: FeeTierRow;
  premium: FeeTierRow[];
}

export const NO_TEXT = '-';

/** 1 - value / base as a percentage with up to 2 fraction digits (halves away from zero); "-" when not above 0. */
export function improvementText(value: number, base: number): string {
  if (!(base > 0)) return NO_TEXT;
  const percent = roundTo(new Decimal(1).minus(new Decimal(value).dividedBy(base)).times(100).toNumber(), 2);
  return percent > 0 ? `${percent}%` : NO_TEXT;
}

const familyOf = (name: TierName): 'standard' | 'plus' | 'premium' => (name.startsWith('premium') ? 'premium' : name === 'plus' ? 'plus' : 'standard');

const present = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value);

/** The configuration of a fee-tier table; null without a standard, a plus and a premium tier. */
export function feeTierConfig(
  table: FeeTiersResult | null | undefined,
  limits: Readonly<Record<TierName, TierLimits>>,
  env?: string | null,
): FeeTierConfig | null {
  const tiers = (table?.user_tiers ?? []).filter((t) => isTierName(t.name));
  const standard = tiers.find((t) => t.name === 'standard');
  const plus = tiers.find((t) => t.name === 'plus');
  const premium = tiers
    .filter((t) => t.name.startsWith('premium'))
    .map((t, i) => ({ t, i, weight: Number(t.required_qrv_stakes || 0) + Number(t.required_volume || 0) }))
    .sort((a, b) => a.weight - b.weight || a.i - b.i)
    .map((e) => e.t);
  if (!standard || !plus || premium.length === 0) return null;
  const base = premium[0];
  const baseLatency = present(base.taker_latency_ms) ? base.taker_latency_ms : null;

  const row = (tier: UserTierRecord): FeeTierRow => {
    const key = tier.name as TierName;
    const builtIn = limits[key];
    const family = familyOf(key);
    let latencyImprovement: string;
    if (!present(tier.taker_latency_ms)) latencyImprovement = builtIn.latencyImprovement;
    else if (family !== 'premium' || baseLatency === null) latencyImprovement = NO_TEXT;
    else latencyImprovement = improvementText(tier.taker_latency_ms, baseLatency);
    return {
      key,
      stakedQrv: Number(tier.required_qrv_stakes || 0),
      minVolume: Number(tier.required_volume || 0),
      discountPercent: family === 'premium' ? improvementText(tier.maker_fee_ticks, base.maker_fee_ticks) : NO_TEXT,
      maker: tier.maker_fee_ticks / FEE_TICKS_PER_UNIT,
      taker: tier.taker_fee_ticks / FEE_TICKS_PER_UNIT,
      rateLimit: tier.send_tx_rate_limit ? tier.send_tx_rate_limit : builtIn.rateLimit,
      twap: present(tier.twap_fee_ticks) ? tier.twap_fee_ticks / FEE_TICKS_PER_UNIT : builtIn.twapFee,
      takerLatency: present(tier.taker_latency_ms) ? `${tier.taker_latency_ms}ms` : builtIn.takerLatency,
      latencyImprovement,
      maxSubAccounts: tier.max_sub_accounts ? tier.max_sub_accounts : subAccountLimit(family, env),
    };
  };
  return { standard: row(standard), plus: row(plus), premium: premium.map(row) };
}

export interface FeeTicks {
  takerFeeTick: number;
  makerFeeTick: number;
}

export interface AccountFee {
  maker: number;
  taker: number;
}

/**
 * The session's row: the row of its tier name; a name without a row (or no name) takes its
 * family's row: the base premium row for premium names, plus for plus, else standard.
 */
export function tierRow(config: FeeTierConfig, tierName: string | null | undefined, userTier: string | null | undefined): FeeTierRow {
  if (tierName) {
    if (tierName === 'standard') return config.standard;
    if (tierName === 'plus') return config.plus;
    const exact = config.premium.find((r) => r.key === tierName);
    if (exact) return exact;
    if (tierName.startsWith('premium')) return config.premium[0];
  }
  if (userTier === 'premium') return config.premium[0];
  if (userTier === 'plus') return config.plus;
  return config.standard;
}

/** The live fee ticks win; otherwise the configuration row of the session's tier. */
export function accountFee(ticks: FeeTicks | null, config: FeeTierConfig | null, tierName: string | null | undefined, userTier: string | null | undefined): AccountFee | null {
  if (ticks) return { maker: ticks.makerFeeTick / FEE_TICKS_PER_UNIT, taker: ticks.takerFeeTick / FEE_TICKS_PER_UNIT };
  if (!config) return null;
  const row = tierRow(config, tierName, userTier);
  return { maker: row.maker, taker: row.taker };
}

export interface TierProgress {
  currentIndex: number;
  nextIndex: number;
  currentTier: FeeTierRow;
  nextTier: FeeTierRow;
}

function progressAt(rows: readonly FeeTierRow[], currentIndex: number): TierProgress {
  const nextIndex = Math.min(currentIndex + 1, rows.length - 1);
  return { currentIndex, nextIndex, currentTier: rows[currentIndex], nextTier: rows[nextIndex] };
}

/** The highest premium row whose stake is at most the amount (the first when none), and the next. */
export function tierProgressByStake(rows: readonly FeeTierRow[], amount: number): TierProgress | null {
  if (rows.length === 0) return null;
  let current = 0;
  rows.forEach((row, i) => {
    if (row.stakedQrv <= amount) current = i;
  });
  return progressAt(rows, current);
}

export function tierProgressByName(rows: readonly FeeTierRow[], name: string | null | undefined): TierProgress | null {
  const index = rows.findIndex((row) => row.key === name);
  return index < 0 ? null : progressAt(rows, index);
}
