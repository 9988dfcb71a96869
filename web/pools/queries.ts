// The pool queries: the protocol pools, every user pool, the account's own pools (the shared
// account hook) and one pool, with their records turned into numbers for the lists.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { useAppState } from '../core/state/app_state';
import { fetchAllPublicPoolsMetadata, useAccountPoolMetadata, type PublicPoolMetadata } from '../core/state/data_hooks';
import { apiGroup, successful } from '../core/state/query_client';
import type { ListedPool } from './model/lists';

export const POOLS_REFETCH_MS = 60_000;
/** the highest account index: listings start below it */
export const POOL_INDEX_START = 281474976710655;

export function protocolPoolsQuery() {
  const params = { index: POOL_INDEX_START, limit: 100, filter: 'protocol' as const };
  return queryOptions({
    queryKey: ['publicPools', params],
    queryFn: async () => successful(await apiGroup('accountApi').publicPoolsMetadata(params)).public_pools ?? [],
    refetchInterval: POOLS_REFETCH_MS,
  });
}

export function userPoolsQuery(accountIndex: number | undefined) {
  const params = { limit: 100, filter: 'user' as const, ...(accountIndex !== undefined ? { account_index: accountIndex } : {}) };
  return queryOptions({
    queryKey: ['publicPoolsAll', params],
    queryFn: ({ signal }) => fetchAllPublicPoolsMetadata(params, signal),
    refetchInterval: POOLS_REFETCH_MS,
    retry: 1,
  });
}

export function useProtocolPools() {
  return useQuery(protocolPoolsQuery());
}

/** every user pool, with the account's holdings once it exists */
export function useUserPools() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery(userPoolsQuery(exists ? accountIndex : undefined));
}

export { useAccountPoolMetadata };

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** A listed record with its decimal texts as numbers. */
export function toListedPool(p: PublicPoolMetadata): ListedPool {
  return {
    account_index: p.account_index,
    account_type: p.account_type,
    name: p.name ?? '',
    l1_address: p.l1_address,
    master_account_index: p.master_account_index,
    status: p.status,
    total_asset_value: num(p.total_asset_value),
    total_spot_value: num(p.total_spot_value),
    total_shares: num(p.total_shares),
    annual_percentage_yield: num(p.annual_percentage_yield),
    sharpe_ratio: num(p.sharpe_ratio),
    operator_fee: num(p.operator_fee),
    created_at: p.created_at,
    account_share: p.account_share ? { shares_amount: num(p.account_share.shares_amount), principal_amount: num(p.account_share.principal_amount) } : null,
  };
}
