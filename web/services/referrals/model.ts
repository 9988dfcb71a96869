// The referral program's figures that more than the referrals page reads: the statistics' wire
// shape, the 6-decimal reading of its texts, the totals of a wallet's referred accounts (the
// portfolio's team access reads their volume) and whether a transfer's sender is a program payer
// (the account's transfer history and the explorer's account log mark those).
import Decimal from 'decimal.js';

export interface TradeStatsWire {
  volume?: string;
  web_volume?: string;
  mobile_browser_volume?: string;
  mobile_app_volume?: string;
  free_maker_volume?: string;
  free_taker_volume?: string;
  non_free_maker_volume?: string;
  non_free_taker_volume?: string;
  maker_fees_paid?: string;
  taker_fees_paid?: string;
}

export interface ReferralTotalsWire extends TradeStatsWire {
  total_referrals?: number;
  total_premium_referrals?: number;
  live_points?: number | null;
  weekly_points?: number | null;
}

export interface ReferralTotals {
  volume: number;
  feesPaid: number;
  totalReferrals: number;
  totalPremiumReferrals: number;
  livePoints: number;
  weeklyPoints: number;
}

/** A decimal text as a number with 6 decimals; anything unreadable is 0. */
export function read6(text: string | number | null | undefined): number {
  if (text === null || text === undefined || text === '') return 0;
  try {
    const d = new Decimal(text);
    return d.isFinite() ? d.toDecimalPlaces(6, Decimal.ROUND_HALF_UP).toNumber() : 0;
  } catch {
    return 0;
  }
}

const num = (text: string | undefined): number => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};

export function feesOf(stats: TradeStatsWire | null | undefined): number {
  return stats ? num(stats.maker_fees_paid) + num(stats.taker_fees_paid) : 0;
}
export const volumeOf = (stats: TradeStatsWire | null | undefined): number => read6(stats?.volume);

export function referralTotals(t: ReferralTotalsWire | null | undefined): ReferralTotals {
  return {
    volume: volumeOf(t),
    feesPaid: feesOf(t),
    totalReferrals: t?.total_referrals ?? 0,
    totalPremiumReferrals: t?.total_premium_referrals ?? 0,
    livePoints: t?.live_points ?? 0,
    weeklyPoints: t?.weekly_points ?? 0,
  };
}

/** Whether an account index or L1 address is one of the program's payers. */
export function isReferralPayer(payers: { accounts: readonly number[]; addresses: readonly string[] }, who: number | string | null | undefined): boolean {
  if (typeof who === 'number') return payers.accounts.includes(who);
  if (typeof who !== 'string' || who === '') return false;
  if (/^\d+$/.test(who)) return payers.accounts.includes(Number(who));
  const lower = who.toLowerCase();
  return payers.addresses.some((a) => a.toLowerCase() === lower);
}
