// What the staking page and its dialogs read: the staking pool and its QRV share price, the
// account's staking shares and the liquidity-pool principal they back, the spot QRV it may stake,
// the lease options and leases, and the staking transactions.
import { useMemo } from 'react';
import { queryOptions, useQuery } from '@tanstack/react-query';
import Decimal from 'decimal.js';
import { useAppState } from '../../core/state/app_state';
import { useAccountList, useAccountLimitsQuery, useStakingPools } from '../../core/state/data_hooks';
import { selectAvailableBalancesToTransfer, selectShares } from '../../core/state/account_selectors';
import { QRV_ASSET_ID } from '../../core/state/calc/equity';
import { apiGroup, successful } from '../../core/state/query_client';
import type { Transaction } from '../../core/rest';
import { fetchAllLeases, type LeaseWire } from './leases';
import { TxType } from '../../core/signing/pipeline/tx_kinds';
import { maxStakeShares, stakingSharePrice } from './model';

/** account data behind the pending unstakes is read this often */
export const PENDING_REFRESH_MS = 60_000;
export const LEASES_REFRESH_MS = 10_000;
export const ACTIVITY_LIMIT = 50;

const toNum = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v ?? NaN);
  return Number.isFinite(n) ? n : 0;
};

/** QRV's display decimals from the asset list (6 when it is not known yet) */
export function useQrvDecimals(): number {
  return useAppState((s) => s.assetMetas[QRV_ASSET_ID]?.size_decimals ?? 6);
}

export function useStakingView() {
  const poolIndex = useAppState((s) => s.systemConfig.staking_pool_index);
  const liquidityPoolIndex = useAppState((s) => s.systemConfig.liquidity_pool_index);
  const lockupMs = useAppState((s) => s.systemConfig.staking_pool_lockup_period);
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const pools = useStakingPools();
  const { accountsByIndex, mainAccount } = useAccountList();
  const streamShares = useAppState((s) => selectShares(s));
  const available = useAppState((s) => selectAvailableBalancesToTransfer(s));
  const limits = useAccountLimitsQuery().data;

  return useMemo(() => {
    const pool = pools.data?.find((p) => p.account_index === poolIndex) ?? null;
    const qrvBalance = pool?.assets?.find((a) => a.asset_id === QRV_ASSET_ID)?.balance ?? null;
    const price = pool ? stakingSharePrice(qrvBalance, pool.total_shares) : null;
    const record = accountsByIndex[accountIndex];
    const heldOf = (index: number) => {
      const live = streamShares.find((s) => s.public_pool_index === index);
      const listed = record?.shares?.find((s) => s.public_pool_index === index);
      return { shares: toNum(live?.shares_amount ?? listed?.shares_amount), principal: toNum(live?.principal_amount ?? listed?.principal_amount) };
    };
    const heldShares = exists ? heldOf(poolIndex).shares : 0;
    const qlpPrincipal = exists ? heldOf(liquidityPoolIndex).principal : 0;
    const qrvAvailable = exists ? (available?.[QRV_ASSET_ID] ?? null) : null;
    const qrvTotal = record?.assets?.find((a) => a.asset_id === QRV_ASSET_ID)?.balance ?? null;
    const frozen = (pool?.status ?? 0) === 1;
    return {
      poolIndex,
      pool,
      poolsQuery: pools,
      price,
      frozen,
      heldShares,
      stakedQrv: price ? price.times(heldShares) : new Decimal(0),
      qlpPrincipal,
      qrvAvailable,
      qrvTotal,
      maxShares: maxStakeShares(price, qrvAvailable),
      lockupMs,
      pendingUnlocks: exists ? (record?.pending_unlocks ?? []) : [],
      accountIndex,
      exists,
      isMain: !!mainAccount && mainAccount.index === accountIndex,
      isPool: !!record?.isPublicPoolAccount,
      leasedQrv: toNum(limits?.leased_qrv),
      effectiveQrv: toNum(limits?.effective_qrv_stakes),
    };
  }, [pools, poolIndex, liquidityPoolIndex, accountsByIndex, accountIndex, streamShares, exists, available, mainAccount, lockupMs, limits]);
}

export type StakingView = ReturnType<typeof useStakingView>;

// ---- leases ----------------------------------------------------------------------------------

export function leaseOptionsQuery() {
  return queryOptions({
    queryKey: ['leaseOptions'],
    queryFn: async () => successful(await apiGroup('accountApi').leaseOptions()),
  });
}

export const useLeaseOptions = () => useQuery(leaseOptionsQuery());

export function leasesQuery(accountIndex: number, enabled: boolean) {
  return queryOptions({
    queryKey: ['leases', accountIndex],
    queryFn: () =>
      fetchAllLeases(async (cursor) => {
        const r = successful(await apiGroup('accountApi').leases({ account_index: accountIndex, ...(cursor ? { cursor } : {}) }));
        return r as unknown as { leases: LeaseWire[]; next_cursor?: string };
      }),
    enabled,
    refetchInterval: LEASES_REFRESH_MS,
  });
}

export function useLeases() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery(leasesQuery(accountIndex, exists));
}

// ---- activity ----------------------------------------------------------------------------------

export const STAKING_TX_TYPES = [TxType.L2StakeAssets, TxType.L2UnstakeAssets] as const;

export function stakingTxsQuery(accountIndex: number, enabled: boolean) {
  return queryOptions({
    queryKey: ['accountTxs', accountIndex, 'staking'],
    queryFn: async (): Promise<Transaction[]> =>
      successful(await apiGroup('transactionApi').accountTxs({ by: 'account_index', value: accountIndex, limit: ACTIVITY_LIMIT, types: [...STAKING_TX_TYPES] })).txs ?? [],
    enabled,
    refetchInterval: PENDING_REFRESH_MS,
  });
}

export const useStakingTxs = (accountIndex: number, enabled: boolean) => useQuery(stakingTxsQuery(accountIndex, enabled));
