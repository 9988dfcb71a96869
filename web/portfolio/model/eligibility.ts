// Who the page offers team access (the VIP and core-holder badge) and by which rule.
import Decimal from 'decimal.js';
import type { ListedAccount } from '../../core/state/account_list';
import type { PublicPoolMetadata } from '../../core/state/data_hooks';
import { QRV_ASSET_ID } from '../../core/state/calc/equity';

export const TEAM_ACCESS_STAKED_QRV = 15_000;
export const TEAM_ACCESS_EQUITY = 100_000;
export const TEAM_ACCESS_REFERRAL_VOLUME = 200_000_000;
/** accounts created before 2025-05-01 00:00 UTC */
export const TEAM_ACCESS_CREATED_BEFORE = Date.UTC(2025, 4, 1) / 1000;
export const TEAM_ACCESS_TIER_AGE_S = 604_800;
export const TEAM_ACCESS_WEEK_VOLUME = 1_000_000;

export type TeamAccessRule = 'staked_qrv' | 'total_equity' | 'referral_volume' | 'early_account' | 'allow_list' | 'premium_volume';

export interface TeamAccessInput {
  partnerEdition: boolean;
  stakedQrv: number;
  totalEquity: number | null;
  referralVolume: number;
  /** the main account's creation (unix s) */
  createdAt: number | null;
  wallet: string | null;
  allowList: readonly string[];
  userTier: string | null;
  /** unix s of the last tier change */
  userTierLastUpdate: number | null;
  lastWeekVolume: number | null;
  nowMs: number;
}

/** The rules the account meets (empty in the partner editions). */
export function teamAccessRules(i: TeamAccessInput): TeamAccessRule[] {
  if (i.partnerEdition) return [];
  const met: TeamAccessRule[] = [];
  if (i.stakedQrv >= TEAM_ACCESS_STAKED_QRV) met.push('staked_qrv');
  if (i.totalEquity !== null && i.totalEquity >= TEAM_ACCESS_EQUITY) met.push('total_equity');
  if (i.referralVolume >= TEAM_ACCESS_REFERRAL_VOLUME) met.push('referral_volume');
  if (i.createdAt !== null && i.createdAt > 0 && i.createdAt < TEAM_ACCESS_CREATED_BEFORE) met.push('early_account');
  const wallet = i.wallet?.toLowerCase();
  if (wallet && i.allowList.some((a) => a.toLowerCase() === wallet)) met.push('allow_list');
  if (
    i.userTier === 'premium' &&
    i.userTierLastUpdate !== null &&
    i.nowMs / 1000 - i.userTierLastUpdate >= TEAM_ACCESS_TIER_AGE_S &&
    i.lastWeekVolume !== null &&
    i.lastWeekVolume >= TEAM_ACCESS_WEEK_VOLUME
  )
    met.push('premium_volume');
  return met;
}

export const CORE_HOLDER_QRV = 800_000;
export const CORE_HOLDER_MAX_SUB_ACCOUNTS = 80;
/** the market whose short positions count against held QRV */
export const CORE_HOLDER_HEDGE_MARKET = 120;

export interface CoreHolderPart {
  spotQrv: number;
  stakedQrv: number;
  pendingUnlocks: number;
  /** size of a short position in the hedge market (0 without one) */
  hedgeShort: number;
}

/** The QRV an account holds for the rule: spot balance, staking shares and pending unlocks, less a hedge. */
export function coreHolderPart(account: Pick<ListedAccount, 'assets' | 'shares' | 'pending_unlocks' | 'positions'>, stakingPools: readonly PublicPoolMetadata[]): CoreHolderPart {
  const spotQrv = account.assets.find((a) => a.asset_id === QRV_ASSET_ID)?.balance ?? 0;
  let stakedQrv = 0;
  for (const share of account.shares) {
    const pool = stakingPools.find((p) => p.account_index === share.public_pool_index);
    const total = pool ? Number(pool.total_shares) : 0;
    if (!pool || !(total > 0)) continue;
    stakedQrv += (share.shares_amount / total) * Number(pool.assets?.find((a) => a.asset_id === QRV_ASSET_ID)?.balance ?? 0);
  }
  const pendingUnlocks = (account.pending_unlocks ?? []).reduce((s, u) => s + u.amount, 0);
  const hedge = account.positions.find((p) => p.market_id === CORE_HOLDER_HEDGE_MARKET);
  const hedgeShort = hedge && hedge.sign < 0 ? Math.abs(Number(hedge.position)) : 0;
  return { spotQrv, stakedQrv, pendingUnlocks, hedgeShort };
}

export interface CoreHolderInput {
  /** not offered in the pexa edition */
  pexaEdition: boolean;
  /** the account list has loaded whole */
  complete: boolean;
  subAccountCount: number;
  /** the main account and its sub-accounts */
  parts: readonly CoreHolderPart[];
  /** the wallet's QRV on L1; 0 when unknown */
  l1Balance: number;
}

export function coreHolderAmount(parts: readonly CoreHolderPart[], l1Balance: number): number {
  let sum = new Decimal(l1Balance);
  for (const p of parts) sum = sum.plus(p.spotQrv).plus(p.stakedQrv).plus(p.pendingUnlocks).minus(p.hedgeShort);
  return sum.toNumber();
}

export function isCoreHolder(i: CoreHolderInput): boolean {
  if (i.pexaEdition || !i.complete || i.subAccountCount > CORE_HOLDER_MAX_SUB_ACCOUNTS) return false;
  return new Decimal(coreHolderAmount(i.parts, i.l1Balance)).gte(CORE_HOLDER_QRV);
}
