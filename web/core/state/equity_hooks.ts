// Equity of the wallet's accounts across pools and staking: the pools their shares are in are looked
// up (the staking pools come from the staking-pool list), and the selected account uses its live
// values from the stream.
import { useQueries } from '@tanstack/react-query';
import { useMemo } from 'react';
import { useStore } from 'zustand';
import { AccountType } from '../rest';
import type { ListedAccount } from './account_list';
import { selectPerpsEquity, selectSpotEquity } from './account_selectors';
import { useAppState } from './app_state';
import {
  EMPTY_EQUITY,
  accountEquity,
  boEquity,
  operatorValue,
  poolsToLookUp,
  withLiveValues,
  withOperatorValue,
  type AccountEquity,
  type PoolLookup,
} from './calc/equity';
import { accountPoolMetadataQuery, useAccountList, useSelectedAccount, useStakingPools, type PublicPoolMetadata } from './data_hooks';
import { selectAssetIndexPrices } from './market_selectors';
import { argAccountIndex, createAppSelector } from './selectors';
import type { AppStore } from './store';

/** Value of the selected account's binary-option positions at the live statistics (null while they load). */
export const selectBoEquity = createAppSelector(
  'selectBoEquity',
  [(s, a) => s.accounts[argAccountIndex(s, a)]?.boPositions, (s) => s.boMarketsStats],
  (positions, stats) => (positions ? boEquity(Object.values(positions), stats) : null),
);

const NO_EQUITIES: Readonly<Record<number, AccountEquity>> = Object.freeze({});

/** The staking-pool list, null while it loads (a failed list counts as empty). */
function useStakingPoolList(store: AppStore): readonly PublicPoolMetadata[] | null {
  const query = useStakingPools(store);
  if (query.data) return query.data;
  return query.isError ? [] : null;
}

/** Equity of each given account, by account index; empty while the staking pools or the selected account's live values load. */
export function useAccountsEquity(accounts: readonly ListedAccount[], store: AppStore = useAppState): Readonly<Record<number, AccountEquity>> {
  const stakingPoolIndex = useStore(store, (s) => s.systemConfig.staking_pool_index);
  const selected = useStore(store, (s) => s.accountIndex);
  const prices = useStore(store, selectAssetIndexPrices);
  const boStats = useStore(store, (s) => s.boMarketsStats);
  const livePerps = useStore(store, selectPerpsEquity);
  const liveSpot = useStore(store, selectSpotEquity);
  const liveBo = useStore(store, selectBoEquity);
  const stakingPools = useStakingPoolList(store);

  const ids = useMemo(() => poolsToLookUp(accounts, stakingPoolIndex), [accounts, stakingPoolIndex]);
  const fetched = ids.filter((id) => !stakingPools?.some((p) => p.account_index === id));
  const results = useQueries({ queries: fetched.map((id) => accountPoolMetadataQuery(id)) });
  const lookups: [number, PoolLookup][] = ids.map((id) => {
    const staked = stakingPools?.find((p) => p.account_index === id);
    if (staked) return [id, staked];
    const result = results[fetched.indexOf(id)];
    // a pool that cannot be read yet keeps the total open rather than showing it too low
    if (!result || result.data === undefined) return [id, 'loading'];
    return [id, result.data];
  });
  const lookupKey = JSON.stringify(lookups.map(([id, v]) => [id, v === 'loading' ? 'loading' : v === null ? null : v.total_shares + '/' + v.total_asset_value + '/' + v.total_spot_value]));

  return useMemo(() => {
    if (stakingPools === null) return NO_EQUITIES;
    const pools = new Map(lookups);
    const map: Record<number, AccountEquity> = {};
    for (const account of accounts) {
      let equity = accountEquity(account, { pools, stakingPools, assetPrices: prices, boStats });
      if (account.index === selected) {
        if (livePerps === null || liveSpot === null || liveBo === null) return NO_EQUITIES;
        equity = withLiveValues(equity, { perpsEquity: livePerps, spotEquity: liveSpot, boEquity: liveBo });
      }
      map[account.index] = equity;
    }
    return map;
    // lookups are compared by their content
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [accounts, lookupKey, stakingPools, prices, boStats, selected, livePerps, liveSpot, liveBo]);
}

/**
 * Equity of one account (default: the selected one); a main account adds the operator value of
 * the pools it runs.
 */
export function useAccountEquity(account?: ListedAccount & { isMainAccount?: boolean }, store: AppStore = useAppState): AccountEquity {
  const selected = useSelectedAccount(store);
  const { publicPoolAccounts } = useAccountList(store);
  const prices = useStore(store, selectAssetIndexPrices);
  const target = account ?? selected;
  const list = useMemo(() => (target ? [target] : []), [target]);
  const equities = useAccountsEquity(list, store);
  return useMemo(() => {
    if (!target) return EMPTY_EQUITY;
    const equity = equities[target.index];
    if (!equity) return EMPTY_EQUITY;
    const isMain = target.isMainAccount ?? target.account_type === AccountType.Master;
    return isMain ? withOperatorValue(equity, operatorValue(publicPoolAccounts, prices)) : equity;
  }, [target, equities, publicPoolAccounts, prices]);
}
