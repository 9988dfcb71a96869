// Everything the pool page and its dialogs read about one pool and the viewer: metadata, live pool
// information, equity and share price, the viewer's holding, whether it runs the pool, and the
// amounts it may put in or take out.
import { useEffect, useMemo } from 'react';
import Decimal from 'decimal.js';
import { useAppState } from '../core/state/app_state';
import { useAccountList, useAccountLimitsQuery, useAccountPoolMetadata } from '../core/state/data_hooks';
import {
  selectAvailableBalancesToTransfer,
  selectAvailablePublicPoolBalance,
  selectClassicAvailablePerpsUSDCToTransfer,
  selectCrossTotalAccountValue,
  selectPublicPoolInfo,
  selectShares,
  TRADING_MODE_UNIFIED,
} from '../core/state/account_selectors';
import { USDC_ASSET_ID } from '../core/state/calc/equity';
import { useWebSocketState } from '../core/stream/page_store';
import { maxBurnShares, maxMintShares, sharePrice, type PoolShareInfo } from './model/shares';
import { POOL_STATUS_FROZEN } from './model/lists';

export interface PoolInfoView extends PoolShareInfo {
  status: number;
  operator_fee: number;
  daily_returns: { timestamp: number; daily_return: string | number }[];
  share_prices: { timestamp: number; share_price: string | number }[];
}

export interface Holding {
  shares: number;
  principal: number;
  entryUsdc: number;
  entryTimestamp: number;
}

/** Subscribes the pool's channels while mounted (and again after a reconnect). */
export function usePoolSubscription(poolIndex: number | null): void {
  const ws = useWebSocketState((s) => s.ws);
  useEffect(() => {
    if (poolIndex === null || !ws) return;
    useWebSocketState.getState().subscribePublicPool(poolIndex);
    return () => useWebSocketState.getState().unsubscribePublicPool(poolIndex);
  }, [poolIndex, ws]);
}

const toNum = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? NaN));

/**
 * USDC the current account can put into a pool: in unified trading mode the USDC asset's available
 * balance, else the perps available balance; null while the account does not exist.
 */
export function useUsdcAvailable(): number | null {
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const unified = useAppState((s) => s.accountTradingMode === TRADING_MODE_UNIFIED);
  const perpsAvailable = useAppState((s) => selectClassicAvailablePerpsUSDCToTransfer(s));
  const spotAvailable = useAppState((s) => selectAvailableBalancesToTransfer(s));
  if (!exists) return null;
  return unified ? (spotAvailable?.[USDC_ASSET_ID] ?? null) : perpsAvailable;
}

export function usePoolView(poolIndex: number) {
  const metadataQuery = useAccountPoolMetadata(poolIndex);
  const metadata = metadataQuery.data ?? null;
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const systemConfig = useAppState((s) => s.systemConfig);
  const { mainAccount, accountsByIndex } = useAccountList();
  const streamInfo = useAppState((s) => selectPublicPoolInfo(s, { accountIndex: poolIndex }));
  const streamEquity = useAppState((s) => selectCrossTotalAccountValue(s, { accountIndex: poolIndex }));
  const poolAvailable = useAppState((s) => selectAvailablePublicPoolBalance(s, { accountIndex: poolIndex }));
  const streamShares = useAppState((s) => selectShares(s));
  const available = useUsdcAvailable();
  const limits = useAccountLimitsQuery().data;

  return useMemo(() => {
    const ownRecord = accountsByIndex[poolIndex];
    const rawInfo = (streamInfo ?? ownRecord?.pool_info ?? null) as Record<string, unknown> | null;
    const info: PoolInfoView | null = rawInfo
      ? {
          status: toNum(rawInfo.status),
          operator_fee: toNum(rawInfo.operator_fee),
          min_operator_share_rate: toNum(rawInfo.min_operator_share_rate),
          operator_shares: toNum(rawInfo.operator_shares),
          total_shares: toNum(rawInfo.total_shares),
          daily_returns: (rawInfo.daily_returns as PoolInfoView['daily_returns']) ?? [],
          share_prices: (rawInfo.share_prices as PoolInfoView['share_prices']) ?? [],
        }
      : null;
    const totalShares = info?.total_shares ?? (metadata ? toNum(metadata.total_shares) : null);
    const equity = streamEquity ?? (metadata ? toNum(metadata.total_asset_value) + toNum(metadata.total_spot_value) : null);
    const price = sharePrice(equity, totalShares);
    const isQlp = poolIndex === systemConfig.liquidity_pool_index;
    const isOperator =
      exists && !!mainAccount && accountIndex === mainAccount.index && !!metadata && metadata.account_type === 2 && metadata.master_account_index === mainAccount.index;
    const frozen = (info?.status ?? metadata?.status) === POOL_STATUS_FROZEN;

    // the viewer's holding: the stream's shares, the account record's as a fallback (it carries the entry time)
    const recordShare = accountsByIndex[accountIndex]?.shares?.find((s) => s.public_pool_index === poolIndex);
    const liveShare = streamShares.find((s) => s.public_pool_index === poolIndex);
    let holding: Holding | null = null;
    if (isOperator) holding = { shares: toNum(info?.operator_shares ?? 0), principal: 0, entryUsdc: 0, entryTimestamp: 0 };
    else if (liveShare || recordShare) {
      holding = {
        shares: toNum(liveShare?.shares_amount ?? recordShare?.shares_amount),
        principal: toNum(liveShare?.principal_amount ?? recordShare?.principal_amount),
        entryUsdc: toNum(recordShare?.entry_usdc ?? 0),
        entryTimestamp: Math.max(toNum(liveShare?.entry_timestamp ?? 0) || 0, toNum(recordShare?.entry_timestamp ?? 0) || 0),
      };
    }

    const maxQlpAmount = limits ? toNum(limits.max_qlp_amount) : null;
    const qlp = isQlp ? { maxAmount: maxQlpAmount, principal: holding?.principal ?? 0 } : null;
    const maxMint = maxMintShares({ price, info, available, isOperator, qlp });
    const maxBurn = maxBurnShares({ held: holding?.shares ?? 0, isOperator, active: !frozen, info });
    return {
      poolIndex,
      metadata,
      metadataQuery,
      info,
      equity,
      price,
      totalShares,
      isQlp,
      isOperator,
      frozen,
      holding,
      available,
      poolAvailable,
      maxQlpAmount,
      canCreate: limits?.can_create_public_pool ?? false,
      maxMint,
      maxBurn,
      availableToDeposit: price ? maxMint.times(price) : new Decimal(0),
      cooldownMs: systemConfig.liquidity_pool_cooldown_period,
      ownRecord,
      mainAccount,
      accountIndex,
      exists,
    };
  }, [accountsByIndex, poolIndex, streamInfo, metadata, metadataQuery, streamEquity, systemConfig, exists, mainAccount, accountIndex, streamShares, available, limits, poolAvailable]);
}

export type PoolView = ReturnType<typeof usePoolView>;
