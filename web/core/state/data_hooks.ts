// The data hooks: reference data (markets, assets, tokens, fee tiers, system configuration, layer-1
// information) with the writers that put it into the global store, the wallet's account list, the
// session's account limits and the pool listings. Every hook uses the shared data cache.
import { useEffect, useMemo } from 'react';
import { queryOptions, useQuery } from '@tanstack/react-query';
import { useStore } from 'zustand';
import type { PublicPoolsMetadataRequest, PublicPoolsMetadataResult } from '../rest';
import { core } from '../init/init_common_package';
import { MAX_ACCOUNT_INDEX } from './constants/enumerations';
import { subAccountLimit } from './constants/tiers';
import { useAppState } from './app_state';
import { pageDisplayMultiplier } from './calc/amounts';
import type { AppStore } from './store';
import { mergeTokenLists, normalizeAssetDetails, normalizeOrderBookDetails } from './reference_data';
import { tokenListSnapshot } from './snapshots';
import { apiGroup, successful } from './query_client';
import {
  accountRefreshInterval,
  deriveAccountList,
  isFrozenPool,
  isPoolAccount,
  sessionTierFields,
  type AccountListData,
  type IndexedAccount,
  type ListedAccount,
} from './account_list';

const REFERENCE_REFRESH_MS = 300_000;
const ACCOUNT_STALE_MS = 300_000;
const POOLS_REFRESH_MS = 60_000;

// ---- reference data ------------------------------------------------------------------------

const reference = { refetchInterval: REFERENCE_REFRESH_MS, staleTime: REFERENCE_REFRESH_MS } as const;

export const assetDetailsQuery = queryOptions({
  queryKey: ['assetDetails'],
  queryFn: async () => successful(await apiGroup('orderApi').assetDetails()),
  ...reference,
});

export const feeTiersQuery = queryOptions({
  queryKey: ['feeTiers'],
  queryFn: () => apiGroup('accountApi').feeTiers({ filter: 'all' }),
  ...reference,
});

export const l1InfoQuery = queryOptions({
  queryKey: ['l1Info'],
  queryFn: async () => successful(await apiGroup('infoApi').layer1BasicInfo()),
  ...reference,
});

export const orderBookDetailsQuery = queryOptions({
  queryKey: ['orderBookDetails'],
  queryFn: async () => successful(await apiGroup('orderApi').orderBookDetails()),
  ...reference,
});

export const systemConfigQuery = queryOptions({
  queryKey: ['systemConfig'],
  queryFn: async () => successful(await apiGroup('infoApi').systemConfig()),
  ...reference,
});

export const tokenListQuery = queryOptions({
  queryKey: ['tokenList'],
  queryFn: async () => successful(await apiGroup('tokenlistApi').tokenlist()),
  ...reference,
});

export interface WriterOptions {
  /** The store written (default: the page's). */
  store?: AppStore;
  /** The page's display multiplier, for records without one (default: the URL parameter ui_multiplier, else "1"). */
  displayMultiplier?: string;
}

/** Markets from `orderBookDetails`, their display symbols rerun whenever the token list changes. */
export function useOrderBookDetailsWriter({ store = useAppState, displayMultiplier = pageDisplayMultiplier() }: WriterOptions = {}): void {
  const { data } = useQuery(orderBookDetailsQuery);
  const tokens = useStore(store, (s) => s.tokens);
  useEffect(() => {
    if (!data) return;
    store.setState({ ...normalizeOrderBookDetails(data, tokens, displayMultiplier), orderBookMetasLoaded: true });
  }, [data, tokens, store, displayMultiplier]);
}

/** Assets from `assetDetails`, their display symbols rerun whenever the token list changes. */
export function useAssetDetailsWriter({ store = useAppState, displayMultiplier = pageDisplayMultiplier() }: WriterOptions = {}): void {
  const { data } = useQuery(assetDetailsQuery);
  const tokens = useStore(store, (s) => s.tokens);
  useEffect(() => {
    if (!data) return;
    store.setState({ assetMetas: normalizeAssetDetails(data.asset_details, tokens, displayMultiplier), assetMetasLoaded: true });
  }, [data, tokens, store, displayMultiplier]);
}

/** The exchange's token list, with the built-in tokens it lacks in the main edition; never an empty one. */
export function useTokenListWriter({ store = useAppState }: WriterOptions = {}): void {
  const { data } = useQuery(tokenListQuery);
  useEffect(() => {
    if (!data) return;
    const tokens = mergeTokenLists(data.tokens, tokenListSnapshot.tokens, core.env);
    if (tokens) store.setState({ tokens });
  }, [data, store]);
}

export function useFeeTiersWriter({ store = useAppState }: WriterOptions = {}): void {
  const { data } = useQuery(feeTiersQuery);
  useEffect(() => {
    if (data) store.setState({ feeTiers: data });
  }, [data, store]);
}

export function useSystemConfigWriter({ store = useAppState }: WriterOptions = {}): void {
  const { data } = useQuery(systemConfigQuery);
  useEffect(() => {
    if (data) store.setState({ systemConfig: data });
  }, [data, store]);
}

export function useL1InfoWriter({ store = useAppState }: WriterOptions = {}): void {
  const { data } = useQuery(l1InfoQuery);
  useEffect(() => {
    if (data) store.setState({ l1Info: data });
  }, [data, store]);
}

/** The six reference-data writers; the page mounts them once. */
export function useReferenceDataWriters(options: WriterOptions = {}): void {
  useTokenListWriter(options);
  useOrderBookDetailsWriter(options);
  useAssetDetailsWriter(options);
  useFeeTiersWriter(options);
  useSystemConfigWriter(options);
  useL1InfoWriter(options);
}

// ---- account list --------------------------------------------------------------------------

export const accountQueryKey = (address: string) => ['account', address] as const;

export function accountQuery(address: string) {
  return queryOptions({
    queryKey: accountQueryKey(address),
    queryFn: async (): Promise<AccountListData> =>
      deriveAccountList(successful(await apiGroup('accountApi').account({ by: 'l1_address', value: address })).accounts),
    enabled: address !== '',
    refetchInterval: (query) => accountRefreshInterval(query.state.data, query.state.status === 'error' ? query.state.error : null, Date.now()),
    refetchOnMount: true,
    staleTime: ACCOUNT_STALE_MS,
  });
}

const NO_ACCOUNTS: readonly ListedAccount[] = Object.freeze([]);
const NO_INDEX: Readonly<Record<number, IndexedAccount>> = Object.freeze({});

/** The connected wallet's accounts. */
export function useAccountList(store: AppStore = useAppState) {
  const address = useStore(store, (s) => s.l1Address);
  const query = useQuery(accountQuery(address));
  const data = query.data;
  return {
    query,
    mainAccount: data?.mainAccount,
    subAccounts: data?.subAccounts ?? NO_ACCOUNTS,
    publicPoolAccounts: data?.publicPoolAccounts ?? NO_ACCOUNTS,
    accountsByIndex: data?.accountsByIndex ?? NO_INDEX,
  };
}

/** The record of the store's selected account, once the account list has it. */
export function useSelectedAccount(store: AppStore = useAppState): IndexedAccount | undefined {
  const { accountsByIndex } = useAccountList(store);
  const accountIndex = useStore(store, (s) => s.accountIndex);
  return accountsByIndex[accountIndex];
}

export function useIsSelectedAccountPool(store: AppStore = useAppState): boolean {
  return isPoolAccount(useSelectedAccount(store));
}

export function useIsSelectedPoolFrozen(store: AppStore = useAppState): boolean {
  return isFrozenPool(useSelectedAccount(store));
}

export interface SubAccountAllowance {
  used: number;
  max: number;
  atLimit: boolean;
}

/** Sub-accounts and pools count against the tier's sub-account limit. */
export function subAccountAllowance(subAccounts: number, poolAccounts: number, userTier: string | null, env?: string | null): SubAccountAllowance {
  const used = subAccounts + poolAccounts;
  const max = subAccountLimit(userTier, env);
  return { used, max, atLimit: used >= max };
}

export function useSubAccountAllowance(store: AppStore = useAppState): SubAccountAllowance {
  const { subAccounts, publicPoolAccounts } = useAccountList(store);
  const userTier = useStore(store, (s) => s.userTier);
  return useMemo(
    () => subAccountAllowance(subAccounts.length, publicPoolAccounts.length, userTier, core.env),
    [subAccounts.length, publicPoolAccounts.length, userTier],
  );
}

// ---- account limits ------------------------------------------------------------------------

const LIMITS_REFRESH_MS = 60_000;

export function accountLimitsQuery(accountIndex: number, enabled: boolean) {
  return queryOptions({
    queryKey: ['account_limits', accountIndex],
    queryFn: async () => successful(await apiGroup('accountApi').accountLimits({ account_index: accountIndex })),
    enabled,
    refetchInterval: LIMITS_REFRESH_MS,
    staleTime: LIMITS_REFRESH_MS,
  });
}

export function useAccountLimitsQuery(store: AppStore = useAppState) {
  const accountIndex = useStore(store, (s) => s.accountIndex);
  const exists = useStore(store, (s) => s.accountExistence === 'Exists');
  return useQuery(accountLimitsQuery(accountIndex, exists));
}

/** Writes the session tier, tier name, last tier change and limits in one store change. */
export function useAccountLimitsWriter(store: AppStore = useAppState): void {
  const { data } = useAccountLimitsQuery(store);
  const isPool = useIsSelectedAccountPool(store);
  useEffect(() => {
    if (data) store.setState(sessionTierFields(data, isPool));
  }, [data, isPool, store]);
}

// ---- pools ---------------------------------------------------------------------------------

export type PublicPoolMetadata = PublicPoolsMetadataResult['public_pools'][number];
type PoolListParams = Omit<PublicPoolsMetadataRequest, 'index'>;

/**
 * Every page of `publicPoolsMetadata`, from the highest index down: each page starts at the last
 * pool of the one before, and an empty page ends the listing.
 */
export async function fetchAllPublicPoolsMetadata(params: PoolListParams, signal?: AbortSignal): Promise<PublicPoolMetadata[]> {
  const pools: PublicPoolMetadata[] = [];
  let index = MAX_ACCOUNT_INDEX;
  for (;;) {
    const page = successful(await apiGroup('accountApi').publicPoolsMetadata({ ...params, index }, { signal })).public_pools ?? [];
    if (page.length === 0) return pools;
    pools.push(...page);
    const next = page[page.length - 1].account_index;
    // a page that does not move down would repeat forever
    if (!(next < index)) return pools;
    index = next;
  }
}

export function publicPoolsQuery(accountIndex: number, enabled: boolean) {
  const params = { limit: 100, filter: 'account_index', account_index: accountIndex };
  return queryOptions({
    queryKey: ['publicPools', params],
    queryFn: ({ signal }) => fetchAllPublicPoolsMetadata(params, signal),
    enabled,
    refetchInterval: POOLS_REFRESH_MS,
    refetchOnMount: true,
    retry: 1,
  });
}

export function stakingPoolsQuery(accountIndex: number | undefined, enabled: boolean) {
  const params: PublicPoolsMetadataRequest = {
    index: MAX_ACCOUNT_INDEX,
    limit: 100,
    filter: 'stake',
    ...(accountIndex !== undefined ? { account_index: accountIndex } : {}),
  };
  return queryOptions({
    queryKey: ['stakingPools', params],
    queryFn: async () => successful(await apiGroup('accountApi').publicPoolsMetadata(params)).public_pools ?? [],
    enabled,
    refetchInterval: POOLS_REFRESH_MS,
    staleTime: POOLS_REFRESH_MS,
    retry: 1,
  });
}

/** The staking pools, with the selected account's shares once it exists. */
export function useStakingPools(store: AppStore = useAppState) {
  const existence = useStore(store, (s) => s.accountExistence);
  const accountIndex = useStore(store, (s) => s.accountIndex);
  return useQuery(stakingPoolsQuery(existence === 'Exists' ? accountIndex : undefined, existence !== 'Deciding'));
}

export function accountPoolMetadataQuery(poolIndex: number | null | undefined) {
  return queryOptions({
    queryKey: ['accountPoolMetadata', poolIndex],
    queryFn: async (): Promise<PublicPoolMetadata | null> => {
      const pool = poolIndex as number;
      const answer = successful(await apiGroup('accountApi').publicPoolsMetadata({ index: pool + 1, limit: 1, filter: 'all' }));
      return (answer.public_pools ?? []).find((p) => p.account_index === pool) ?? null;
    },
    enabled: typeof poolIndex === 'number',
    refetchInterval: POOLS_REFRESH_MS,
    staleTime: POOLS_REFRESH_MS,
    retry: 1,
  });
}

/** One pool's metadata (null when the exchange lists no such pool). */
export function useAccountPoolMetadata(poolIndex: number | null | undefined) {
  return useQuery(accountPoolMetadataQuery(poolIndex));
}
