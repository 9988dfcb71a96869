// The pool lists: which user pools show, their rows and the priority-then-column sort.
import Decimal from 'decimal.js';

export const POOL_STATUS_ACTIVE = 0;
export const POOL_STATUS_FROZEN = 1;
export const APR_MIN_TVL = 1_000;
export const MIN_SHOWN_TVL = 0.01;

/** The part of a listed pool the lists read (numbers already converted from text). */
export interface ListedPool {
  account_index: number;
  account_type: number;
  name: string;
  l1_address: string;
  master_account_index: number;
  status: number;
  total_asset_value: number;
  total_spot_value: number;
  total_shares: number;
  annual_percentage_yield: number;
  sharpe_ratio: number;
  operator_fee: number;
  created_at: number;
  account_share?: { shares_amount: number; principal_amount: number } | null;
}

export const poolTvl = (p: Pick<ListedPool, 'total_asset_value' | 'total_spot_value'>) => new Decimal(p.total_asset_value).plus(p.total_spot_value).toNumber();

export interface Viewer {
  /** pools run by the viewer's wallet (the main account's own pools) */
  ownPools: ReadonlySet<number>;
  /** operator shares of the own pools, counted as the viewer's holding (main account only) */
  operatorShares?: ReadonlyMap<number, number>;
}

export const principalOf = (p: ListedPool) => p.account_share?.principal_amount ?? 0;

/** active pools with TVL >= 0.01 and shares, plus pools the viewer put money in, plus its own */
export function shownUserPools(pools: readonly ListedPool[], viewer: Viewer): ListedPool[] {
  return pools
    .filter((p) => (p.status === POOL_STATUS_ACTIVE && poolTvl(p) >= MIN_SHOWN_TVL && p.total_shares > 0) || principalOf(p) > 0 || viewer.ownPools.has(p.account_index))
    .sort((a, b) => principalOf(b) - principalOf(a) || poolTvl(b) - poolTvl(a));
}

/** the viewer's equity in a pool: its shares / total shares x TVL */
export function viewerEquity(p: ListedPool, viewer: Viewer): number | null {
  const shares = (p.account_share?.shares_amount ?? 0) + (viewer.operatorShares?.get(p.account_index) ?? 0);
  if (p.total_shares <= 0) return shares > 0 ? null : 0;
  return new Decimal(shares).div(p.total_shares).times(poolTvl(p)).toNumber();
}

/** APR shows from 1,000 TVL and while the remote maintenance text is empty */
export function aprShown(tvl: number, maintenanceBody: string | null | undefined): boolean {
  return tvl >= APR_MIN_TVL && !(maintenanceBody && maintenanceBody.trim() !== '');
}

/** age in whole days */
export function ageDays(createdAtSec: number, nowMs: number): number {
  return Math.max(0, Math.floor((nowMs - createdAtSec * 1000) / 86_400_000));
}

export type PoolSortColumn = 'name' | 'operator' | 'operator_fee' | 'apr' | 'sharpe_ratio' | 'tvl' | 'age' | 'deposits' | 'equity';
export interface PoolSorting {
  id: PoolSortColumn;
  desc: boolean;
}
export const DEFAULT_POOL_SORTING: PoolSorting = { id: 'tvl', desc: true };

export interface PoolRow {
  pool: ListedPool;
  name: string;
  operator: string;
  tvl: number;
  apr: number | null;
  age: number;
  deposits: number;
  equity: number | null;
  own: boolean;
}

const priority = (r: PoolRow) => (r.deposits > 0 ? 0 : r.own ? 1 : 2);

function cell(r: PoolRow, id: PoolSortColumn): string | number | null {
  switch (id) {
    case 'name':
      return r.name;
    case 'operator':
      return r.operator;
    case 'operator_fee':
      return r.pool.operator_fee;
    case 'apr':
      return r.apr;
    case 'sharpe_ratio':
      return r.pool.sharpe_ratio;
    case 'tvl':
      return r.tvl;
    case 'age':
      return r.age;
    case 'deposits':
      return r.deposits;
    case 'equity':
      return r.equity;
  }
}

/** Priority first (pools with the viewer's money, then its own, then the rest), then the column; missing values last. */
export function sortPoolRows(rows: readonly PoolRow[], sorting: PoolSorting): PoolRow[] {
  const dir = sorting.desc ? -1 : 1;
  return [...rows].sort((a, b) => {
    const p = priority(a) - priority(b);
    if (p !== 0) return p;
    const x = cell(a, sorting.id);
    const y = cell(b, sorting.id);
    const missing = (v: unknown) => v === null || v === undefined || (typeof v === 'number' && Number.isNaN(v));
    if (missing(x) || missing(y)) return missing(x) === missing(y) ? 0 : missing(x) ? 1 : -1;
    if (typeof x === 'string' || typeof y === 'string') return dir * String(x).toLowerCase().localeCompare(String(y).toLowerCase());
    return dir * ((x as number) - (y as number));
  });
}

/** name or operator address, case-insensitive */
export function matchesSearch(r: PoolRow, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (q === '') return true;
  return r.name.toLowerCase().includes(q) || r.pool.l1_address.toLowerCase().includes(q);
}
