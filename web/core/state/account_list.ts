// The wallet's accounts as the `account` query keeps them, when that query refreshes, and the
// session tier taken from the account limits.
import { AccountType, PublicPoolStatus, ResponseError } from '../rest';
import type { Account, AccountAsset, AccountLimits, BoPosition, PendingUnlock, PublicPoolInfo, PublicPoolShare } from '../rest';
import { isTierName } from './constants/tiers';
import type { UserTier } from './types';

type Numeric<T, K extends keyof T> = Omit<T, K> & { [P in K]: number };

export type ListedAsset = Numeric<AccountAsset, 'balance' | 'locked_balance' | 'margin_balance'>;
export type ListedShare = Numeric<PublicPoolShare, 'shares_amount' | 'entry_usdc' | 'principal_amount'>;
export type ListedUnlock = Numeric<PendingUnlock, 'amount'>;
export type ListedBoPosition = Numeric<BoPosition, 'entry_quote' | 'avg_entry_price' | 'size'>;
export type ListedPoolInfo = Omit<
  Numeric<PublicPoolInfo, 'operator_fee' | 'min_operator_share_rate' | 'total_shares' | 'operator_shares' | 'annual_percentage_yield' | 'sharpe_ratio'>,
  'daily_returns' | 'share_prices' | 'strategies'
> & {
  daily_returns: { timestamp: number; daily_return: number }[];
  share_prices: { timestamp: number; share_price: number }[];
  strategies: { collateral: number }[];
};

type AccountNumbers =
  | 'available_balance'
  | 'collateral'
  | 'total_asset_value'
  | 'cross_asset_value'
  | 'cross_initial_margin_requirement'
  | 'cross_maintenance_margin_requirement'
  | 'referral_points_percentage';

/** An account of the wallet with its numeric texts turned into numbers. */
export type ListedAccount = Omit<Numeric<Account, AccountNumbers>, 'assets' | 'shares' | 'pending_unlocks' | 'bo_positions' | 'pool_info'> & {
  assets: ListedAsset[];
  shares: ListedShare[];
  pending_unlocks?: ListedUnlock[];
  bo_positions?: ListedBoPosition[];
  pool_info: ListedPoolInfo;
};

export interface AccountFlags {
  isMainAccount: boolean;
  isSubAccount: boolean;
  isPublicPoolAccount: boolean;
}

export type IndexedAccount = ListedAccount & AccountFlags;

/** The value of the `account` query. */
export interface AccountListData {
  accounts: ListedAccount[];
  mainAccount: ListedAccount | undefined;
  subAccounts: ListedAccount[];
  publicPoolAccounts: ListedAccount[];
  accountsByIndex: Record<number, IndexedAccount>;
}

const num = (value: unknown): number => Number(value);

function listedPoolInfo(info: PublicPoolInfo | undefined): ListedPoolInfo {
  const i = (info ?? {}) as Partial<PublicPoolInfo>;
  return {
    ...(i as PublicPoolInfo),
    operator_fee: num(i.operator_fee),
    min_operator_share_rate: num(i.min_operator_share_rate),
    total_shares: num(i.total_shares),
    operator_shares: num(i.operator_shares),
    annual_percentage_yield: num(i.annual_percentage_yield),
    sharpe_ratio: num(i.sharpe_ratio),
    daily_returns: (i.daily_returns ?? []).map((d) => ({ ...d, daily_return: num(d.daily_return) })),
    share_prices: (i.share_prices ?? []).map((p) => ({ ...p, share_price: num(p.share_price) })),
    strategies: (i.strategies ?? []).map((s) => ({ ...s, collateral: num(s.collateral) })),
  };
}

export function listedAccount(account: Account): ListedAccount {
  return {
    ...account,
    available_balance: num(account.available_balance),
    collateral: num(account.collateral),
    total_asset_value: num(account.total_asset_value),
    cross_asset_value: num(account.cross_asset_value),
    cross_initial_margin_requirement: num(account.cross_initial_margin_requirement),
    cross_maintenance_margin_requirement: num(account.cross_maintenance_margin_requirement),
    referral_points_percentage: num(account.referral_points_percentage),
    assets: (account.assets ?? []).map((a) => ({
      ...a,
      balance: num(a.balance),
      locked_balance: num(a.locked_balance),
      margin_balance: num(a.margin_balance),
    })),
    shares: (account.shares ?? []).map((s) => ({
      ...s,
      shares_amount: num(s.shares_amount),
      entry_usdc: num(s.entry_usdc),
      principal_amount: num(s.principal_amount),
    })),
    pending_unlocks: account.pending_unlocks?.map((u) => ({ ...u, amount: num(u.amount) })),
    bo_positions: account.bo_positions?.map((p) => ({
      ...p,
      entry_quote: num(p.entry_quote),
      avg_entry_price: num(p.avg_entry_price),
      size: num(p.size),
    })),
    pool_info: listedPoolInfo(account.pool_info),
  };
}

const isPoolType = (type: number) => type === AccountType.PublicPool || type === AccountType.InsuranceFund;

export function accountFlags(account: Pick<Account, 'account_type'>): AccountFlags {
  return {
    isMainAccount: account.account_type === AccountType.Master,
    isSubAccount: account.account_type !== AccountType.Master,
    isPublicPoolAccount: isPoolType(account.account_type),
  };
}

export function deriveAccountList(accounts: readonly Account[]): AccountListData {
  const listed = accounts.map(listedAccount);
  const accountsByIndex: Record<number, IndexedAccount> = {};
  for (const account of listed) accountsByIndex[account.index] = { ...account, ...accountFlags(account) };
  return {
    accounts: listed,
    mainAccount: listed.find((a) => a.account_type === AccountType.Master),
    subAccounts: listed.filter((a) => a.account_type === AccountType.Sub),
    publicPoolAccounts: listed.filter((a) => isPoolType(a.account_type)),
    accountsByIndex,
  };
}

export function isPoolAccount(account: Pick<Account, 'account_type'> | undefined | null): boolean {
  return !!account && isPoolType(account.account_type);
}

export function isFrozenPool(account: { pool_info?: { status: number } } | undefined | null): boolean {
  return account?.pool_info?.status === PublicPoolStatus.Frozen;
}

const ERROR_RETRY_MS = 5_000;
const UNLOCK_LEAD_MS = 60_000;

/** A timestamp from the exchange: above 10^12 milliseconds, else seconds. */
export function timestampMs(value: number): number {
  return value > 1e12 ? value : value * 1000;
}

function httpStatus(error: unknown): number | null {
  return error instanceof ResponseError ? error.response.status : null;
}

/**
 * When the `account` query fetches again, evaluated after each fetch: 5 s after a failure other
 * than HTTP 400; with pending unlocks, one minute before the earliest future unlock (5 s at most
 * once it is that close, and every 5 s while all of them have passed); otherwise never.
 */
export function accountRefreshInterval(data: AccountListData | undefined, lastError: unknown, nowMs: number): number | false {
  if (lastError != null && httpStatus(lastError) !== 400) return ERROR_RETRY_MS;
  const unlocks = (data?.accounts ?? []).flatMap((a) => (a.pending_unlocks ?? []).map((u) => timestampMs(u.unlock_timestamp)));
  if (unlocks.length === 0) return false;
  const future = unlocks.filter((t) => t > nowMs);
  if (future.length === 0) return ERROR_RETRY_MS;
  const d = Math.min(...future) - nowMs;
  return d > UNLOCK_LEAD_MS ? d - UNLOCK_LEAD_MS : Math.min(ERROR_RETRY_MS, d);
}

export interface SessionTierFields {
  userTier: UserTier;
  userTierName: string | null;
  userTierLastUpdate: number | null;
  accountLimits: AccountLimits;
}

/** The session's tier from the account limits; a pool account trades as premium whatever they say. */
export function sessionTierFields(limits: AccountLimits, isPool: boolean): SessionTierFields {
  const tier = limits.user_tier;
  const lastUpdate = limits.user_tier_last_update;
  const lastUpdateNumber = lastUpdate === undefined || lastUpdate === null || lastUpdate === '' ? null : Number(lastUpdate);
  return {
    userTier: isPool ? 'premium' : tier === 'premium' || tier === 'plus' ? tier : 'standard',
    userTierName: isPool ? 'premium' : isTierName(limits.user_tier_name) ? limits.user_tier_name : null,
    userTierLastUpdate: lastUpdateNumber !== null && Number.isFinite(lastUpdateNumber) ? lastUpdateNumber : null,
    accountLimits: limits,
  };
}
