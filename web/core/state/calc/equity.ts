// Equity of an account across perps, spot, binary options, public pools, staking and tokens waiting
// to be unstaked; and the operator value of the pools a main account runs.
import type { ListedAccount, ListedBoPosition } from '../account_list';
import type { PublicPoolMetadata } from '../data_hooks';
import type { IdMap, MarketStats } from '../types';
import { roundTo } from './amounts';

/** USDC, the exchange token QRV, and the asset no balance or equity ever values. */
export const USDC_ASSET_ID = 3;
export const QRV_ASSET_ID = 2;
export const UNVALUED_ASSET_ID = 42;

export interface AccountEquity {
  perpsEquity: number | null;
  spotEquity: number | null;
  boEquity: number | null;
  poolEquity: number | null;
  stakingAmount: number | null;
  stakingEquity: number | null;
  pendingUnstakedAmount: number | null;
  pendingUnstakedEquity: number | null;
  totalEquity: number | null;
  isPending: boolean;
}

export const EMPTY_EQUITY: AccountEquity = Object.freeze({
  perpsEquity: null,
  spotEquity: null,
  boEquity: null,
  poolEquity: null,
  stakingAmount: null,
  stakingEquity: null,
  pendingUnstakedAmount: null,
  pendingUnstakedEquity: null,
  totalEquity: null,
  isPending: true,
});

// ---- binary options --------------------------------------------------------------------------

const complement = (p: number) => roundTo(1 - p, 2);
const OUTCOME_NONE = 0;
const OUTCOME_NO = 1;
const OUTCOME_YES = 2;

/** What one share of a binary-option position is worth at the market's statistics. */
export function boShareValue(position: Pick<ListedBoPosition, 'sign' | 'avg_entry_price'>, stats: MarketStats | undefined): number {
  const long = position.sign > 0;
  if (!stats || stats.status === 'waiting-for-settlement') return position.avg_entry_price;
  const outcome = typeof stats.outcome === 'number' ? stats.outcome : OUTCOME_NONE;
  if (outcome === OUTCOME_YES || outcome === OUTCOME_NO) return (outcome === OUTCOME_YES) === long ? 1 : 0;
  if (stats.status === 'in-settlement' || stats.status === 'settled') return 0.5;
  const side = (p: number) => (long ? p : complement(p));
  if (stats.mid_price && stats.mid_price > 0) return side(stats.mid_price);
  if (stats.last_trade_price && stats.last_trade_price > 0) return side(stats.last_trade_price);
  return position.avg_entry_price;
}

/** Value of binary-option positions at the statistics (0 for none). */
export function boEquity(positions: Iterable<Pick<ListedBoPosition, 'market_id' | 'sign' | 'avg_entry_price' | 'size'>>, stats: IdMap<MarketStats>): number {
  let total = 0;
  for (const p of positions) total += boShareValue(p, stats[p.market_id]) * p.size;
  return total;
}

// ---- spot ----------------------------------------------------------------------------------

export interface HeldAsset {
  asset_id: number;
  balance: number;
  margin_balance: number;
}

/** Spot holdings at index prices; null when an asset held (balance, plus margin for non-USDC) has no price. */
export function strictSpotEquity(assets: Iterable<HeldAsset>, prices: IdMap<number>): number | null {
  let total = 0;
  for (const a of assets) {
    if (a.asset_id === UNVALUED_ASSET_ID) continue;
    const held = a.balance + (a.asset_id === USDC_ASSET_ID ? 0 : a.margin_balance);
    if (held === 0) continue;
    const price = prices[a.asset_id];
    if (price === undefined) return null;
    total += held * price;
  }
  return total;
}

// ---- pools ---------------------------------------------------------------------------------

/** A looked-up pool: still loading, not found, or its record. */
export type PoolLookup = 'loading' | null | PublicPoolMetadata;

const num = (v: string | number | undefined | null) => (v === undefined || v === null || v === '' ? 0 : Number(v));

export interface EquityInputs {
  /** Pools looked up by index (every pool of the shares but the staking pool). */
  pools: ReadonlyMap<number, PoolLookup>;
  /** The staking pools; null while the list loads. */
  stakingPools: readonly PublicPoolMetadata[] | null;
  assetPrices: IdMap<number>;
  boStats: IdMap<MarketStats>;
}

/** The equity record of one account from its listed record. */
export function accountEquity(account: ListedAccount, inputs: EquityInputs): AccountEquity {
  const boPositions = account.bo_positions ?? [];
  const perpsEquity = account.total_asset_value - boPositions.reduce((s, p) => s + p.entry_quote, 0);
  const bo = boEquity(boPositions, inputs.boStats);
  const spotEquity = strictSpotEquity(account.assets, inputs.assetPrices);

  let poolEquity: number | null = 0;
  let poolLoading = false;
  for (const share of account.shares) {
    if (!inputs.pools.has(share.public_pool_index)) continue;
    const pool = inputs.pools.get(share.public_pool_index);
    if (pool === 'loading') {
      poolLoading = true;
      poolEquity = null;
      continue;
    }
    const total = pool ? num(pool.total_shares) : 0;
    if (!pool || total === 0 || poolEquity === null) continue;
    poolEquity += (share.shares_amount / total) * (num(pool.total_asset_value) + num(pool.total_spot_value));
  }

  let stakingAmount: number | null = null;
  let stakingEquity: number | null = null;
  if (inputs.stakingPools) {
    stakingAmount = 0;
    stakingEquity = 0;
    for (const share of account.shares) {
      const pool = inputs.stakingPools.find((p) => p.account_index === share.public_pool_index);
      const total = pool ? num(pool.total_shares) : 0;
      if (!pool || total === 0) continue;
      const part = share.shares_amount / total;
      stakingAmount += part * num(pool.assets?.find((a) => a.asset_id === QRV_ASSET_ID)?.balance);
      stakingEquity += part * num(pool.total_spot_value);
    }
  }

  const pendingUnstakedAmount = (account.pending_unlocks ?? []).reduce((s, u) => s + u.amount, 0);
  const qrvPrice = inputs.assetPrices[QRV_ASSET_ID];
  const pendingUnstakedEquity = pendingUnstakedAmount === 0 ? 0 : qrvPrice === undefined ? null : pendingUnstakedAmount * qrvPrice;

  return withTotal({
    perpsEquity,
    spotEquity,
    boEquity: bo,
    poolEquity,
    stakingAmount,
    stakingEquity,
    pendingUnstakedAmount,
    pendingUnstakedEquity,
    totalEquity: null,
    isPending: poolLoading,
  });
}

/** The total (null unless every part is known) and the pending flag of a record. */
export function withTotal(e: AccountEquity): AccountEquity {
  const parts = [e.perpsEquity, e.spotEquity, e.boEquity, e.poolEquity, e.stakingEquity, e.pendingUnstakedEquity];
  const known = parts.every((v) => v !== null);
  return {
    ...e,
    totalEquity: known ? parts.reduce((s: number, v) => s + (v as number), 0) : null,
    isPending: e.isPending || e.spotEquity === null || e.pendingUnstakedEquity === null,
  };
}

/** Live values of the selected account replace what the account list says of it. */
export function withLiveValues(e: AccountEquity, live: { perpsEquity: number; spotEquity: number; boEquity: number }): AccountEquity {
  return withTotal({ ...e, ...live });
}

/**
 * Operator value of the pools a main account runs: operator shares / total shares x (asset value
 * + spot equity of the pool's assets); null when a pool holds an asset without a price.
 */
export function operatorValue(poolAccounts: readonly ListedAccount[], prices: IdMap<number>): number | null {
  let total = 0;
  for (const pool of poolAccounts) {
    const info = pool.pool_info;
    if (!info?.operator_shares || !info.total_shares) continue;
    const spot = strictSpotEquity(pool.assets, prices);
    if (spot === null) return null;
    total += (info.operator_shares / info.total_shares) * (pool.total_asset_value + spot);
  }
  return total;
}

/** Adds the operator value to a main account's pool and total equity. */
export function withOperatorValue(e: AccountEquity, value: number | null): AccountEquity {
  if (value === null) return { ...e, poolEquity: null, totalEquity: null, isPending: true };
  return {
    ...e,
    poolEquity: e.poolEquity === null ? null : e.poolEquity + value,
    totalEquity: e.totalEquity === null ? null : e.totalEquity + value,
  };
}

/** The pools to look up for a list of accounts: every pool they hold shares of, except the staking pool. */
export function poolsToLookUp(accounts: readonly Pick<ListedAccount, 'shares'>[], stakingPoolIndex: number): number[] {
  const ids = new Set<number>();
  for (const a of accounts) for (const s of a.shares) if (s.public_pool_index !== stakingPoolIndex) ids.add(s.public_pool_index);
  return [...ids].sort((a, b) => a - b);
}
