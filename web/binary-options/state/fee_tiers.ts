// The binary-options fee tiers: staking discounts, per-volume-tier discounts and the taker and
// maker fees of a share at a chosen price.
import Decimal from 'decimal.js';

type Num = string | number | null | undefined;

export interface BOVolumeTier {
  name: string;
  required_volume: Num;
  fee_rate: Num;
}

export interface BOStakingTier {
  name: string;
  required_qrv_stakes: Num;
  fee_rate: Num;
}

const dec = (v: Num): Decimal | null => {
  if (v === null || v === undefined || v === '') return null;
  try {
    const d = new Decimal(v);
    return d.isFinite() ? d : null;
  } catch {
    return null;
  }
};

/** A rate's discount in percent (1 - rate), at most 2 decimals; null for an unreadable rate. */
export function discountPercent(rate: Num): number | null {
  const r = dec(rate);
  return r === null ? null : new Decimal(1).minus(r).times(100).toDecimalPlaces(2, Decimal.ROUND_HALF_UP).toNumber();
}

export interface StakingOption {
  name: string;
  rate: number;
  discount: number | null;
  requiredStake: string;
}

export function stakingOptions(tiers: readonly BOStakingTier[]): StakingOption[] {
  return tiers.map((t) => ({ name: t.name, rate: dec(t.fee_rate)?.toNumber() ?? 1, discount: discountPercent(t.fee_rate), requiredStake: String(t.required_qrv_stakes ?? '0') }));
}

export interface FeeTierRow {
  tier: number;
  name: string;
  /** "≤" and the next tier's requirement for tier 0, ">" and the tier's own otherwise */
  volumeSign: '≤' | '>';
  volume: string;
  /** percent, null when the tier gives no discount */
  discount: number | null;
  /** fractions of the share's notional (0.0056 = 0.56 %) */
  taker: number;
  maker: number;
  isAccountTier: boolean;
}

export interface FeeTierInputs {
  tiers: readonly BOVolumeTier[];
  stakingRate: Num;
  /** the market's fees in percent (2 = 2 %) */
  marketTakerFeePercent: Num;
  marketMakerFeePercent: Num;
  /** 1 to 99 */
  priceCents: number;
  accountTierName?: string | null;
}

/** One row per volume tier: discount 1 - tier rate x staking rate; fee = market fee x tier rate x staking rate x (1 - price). */
export function feeTierRows(i: FeeTierInputs): FeeTierRow[] {
  const staking = dec(i.stakingRate) ?? new Decimal(1);
  const complement = new Decimal(100).minus(Math.min(99, Math.max(1, Math.round(i.priceCents)))).div(100);
  const taker = (dec(i.marketTakerFeePercent) ?? new Decimal(0)).div(100);
  const maker = (dec(i.marketMakerFeePercent) ?? new Decimal(0)).div(100);
  return i.tiers.map((t, k) => {
    const rate = (dec(t.fee_rate) ?? new Decimal(1)).times(staking);
    const discount = new Decimal(1).minus(rate);
    const next = i.tiers[k + 1];
    return {
      tier: k,
      name: t.name,
      volumeSign: k === 0 ? '≤' : '>',
      volume: String((k === 0 ? (next?.required_volume ?? t.required_volume) : t.required_volume) ?? '0'),
      discount: discount.gt(0) ? discount.times(100).toDecimalPlaces(2, Decimal.ROUND_HALF_UP).toNumber() : null,
      taker: taker.times(rate).times(complement).toNumber(),
      maker: maker.times(rate).times(complement).toNumber(),
      isAccountTier: !!i.accountTierName && i.accountTierName === t.name,
    };
  });
}

/** A fee fraction as a percentage text with up to 4 decimals ("0.56%"). */
export function feePercentText(fraction: number): string {
  return `${new Decimal(fraction).times(100).toDecimalPlaces(4, Decimal.ROUND_HALF_UP).toString()}%`;
}

export interface BOFeeSchedule {
  volumeTiers: readonly BOVolumeTier[];
  /** the no-stake tier (rate 1) first, then the exchange's staking tiers */
  stakingTiers: readonly BOStakingTier[];
  volumeTierIndex: number;
  stakingTierIndex: number;
}

export const BO_BASE_STAKING_TIER: BOStakingTier = { name: 'none', required_qrv_stakes: '0', fee_rate: '1' };

/**
 * The account's place in the fee schedule: its volume tier by name (0 when unknown), and the
 * staking tier whose rate is nearest to its fee multiplier divided by that volume tier's rate
 * (the first on ties; 0 when the volume tier's rate is 0).
 */
export function boFeeSchedule(
  feeTiers: { bo_tiers?: readonly BOVolumeTier[]; staking_tiers?: readonly BOStakingTier[] } | null | undefined,
  limits: { bo_user_tier_name?: string | null; bo_fee_rate?: Num } | null | undefined,
): BOFeeSchedule {
  const volumeTiers = feeTiers?.bo_tiers ?? [];
  const stakingTiers = [BO_BASE_STAKING_TIER, ...(feeTiers?.staking_tiers ?? [])];
  const named = limits?.bo_user_tier_name ? volumeTiers.findIndex((t) => t.name === limits.bo_user_tier_name) : -1;
  const volumeTierIndex = Math.max(0, named);
  const tierRate = dec(volumeTiers[volumeTierIndex]?.fee_rate);
  const accountRate = dec(limits?.bo_fee_rate) ?? new Decimal(1);
  let stakingTierIndex = 0;
  if (tierRate && !tierRate.isZero()) {
    const wanted = accountRate.div(tierRate);
    let best: Decimal | null = null;
    stakingTiers.forEach((t, k) => {
      const gap = (dec(t.fee_rate) ?? new Decimal(1)).minus(wanted).abs();
      if (best === null || gap.lt(best)) {
        best = gap;
        stakingTierIndex = k;
      }
    });
  }
  return { volumeTiers, stakingTiers, volumeTierIndex, stakingTierIndex };
}
