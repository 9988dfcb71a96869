// The portfolio's data hooks: the PnL query, the period in use (with the moment a short custom
// range turns daily), statistics, fees saved and the team-access rules.
import { useEffect, useMemo, useState } from 'react';
import { queryOptions, useQuery } from '@tanstack/react-query';
import { useAppState } from '../core/state/app_state';
import { usePreference } from '../core/state/preference_hooks';
import { useAccountList, useStakingPools } from '../core/state/data_hooks';
import { useAccountEquity } from '../core/state/equity_hooks';
import { selectTotalVolume } from '../core/state/account_selectors';
import { selectFeeTierConfigs } from '../core/state/fee_selectors';
import { tierRow } from '../core/state/calc/fees';
import { successful } from '../core/state/query_client';
import { isPartnerEdition, isPexaEdition } from '../core/editions/edition';
import type { DateRange, Period } from '../core/state/preferences';
import { pageApiClients } from '../services/rest/page_registry';
import { buildSettings } from '../services/build_settings';
import { hourlySwitchAtMs, queryRange, selectedTimeline, withTimeline, type QueryRange, type SelectionPart, type Timeline } from './model/periods';
import { readPnlSeries, type PnlSeries, type StatType } from './model/records';
import { EMPTY_STATISTICS, statistics, statisticList, type Statistics } from './model/stats';
import { estimatedFeesSaved } from './model/fees';
import { coreHolderPart, isCoreHolder, teamAccessRules } from './model/eligibility';
import { portfolioSettings } from './settings';
import { useReferralVolume } from '../services/referrals/referred_accounts';

export const PNL_REFETCH_MS = 300_000;
export const PNL_STALE_MS = 1_000_000;

export function accountPnlQuery(account: number | null | undefined, range: QueryRange, enabled = true) {
  const params = { by: 'index', value: String(account), resolution: range.resolution, start_timestamp: range.startTimestamp, end_timestamp: range.endTimestamp };
  return queryOptions({
    queryKey: ['accountPnl', account, params],
    queryFn: async (): Promise<PnlSeries> => readPnlSeries(successful(await pageApiClients.accountApi.pnlV2(params))),
    enabled: enabled && typeof account === 'number' && account >= 0,
    refetchInterval: PNL_REFETCH_MS,
    staleTime: PNL_STALE_MS,
    retry: 1,
  });
}

/** The PnL series of an account over a range. */
export function useAccountPnl(account: number | null | undefined, range: QueryRange, enabled = true) {
  return useQuery(accountPnlQuery(account, range, enabled));
}

/**
 * The query range of a timeline. A fixed period moves with the clock (looked at again with each
 * refresh); an hourly custom range is looked at again at start + 864,000 - 1 s, when it turns daily.
 */
export function useQueryRange(timeline: Timeline, custom?: DateRange): QueryRange {
  const [now, setNow] = useState(() => Date.now());
  const startKey = custom?.startTimestamp;
  const endKey = custom?.endTimestamp;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const range = useMemo(() => queryRange(timeline, now, custom), [timeline, now, startKey, endKey]);
  useEffect(() => {
    setNow(Date.now());
  }, [timeline, startKey, endKey]);
  useEffect(() => {
    if (timeline === 'custom') {
      if (range.resolution !== '1h') return;
      const timer = setTimeout(() => setNow(Date.now()), Math.max(0, hourlySwitchAtMs(range.startTimestamp) - Date.now()));
      return () => clearTimeout(timer);
    }
    const timer = setInterval(() => setNow(Date.now()), PNL_REFETCH_MS);
    return () => clearInterval(timer);
  }, [timeline, range.resolution, range.startTimestamp]);
  return range;
}

/** One part of the stored date selection: its timeline and a setter (a period or a custom range). */
export function useDateSelection(part: SelectionPart): { timeline: Timeline; range?: DateRange; select: (next: Period | DateRange) => void } {
  const [selection, setSelection] = usePreference('portfolioDateSelection');
  const { timeline, range } = selectedTimeline(selection, part);
  return { timeline, range, select: (next) => setSelection(withTimeline(selection, part, next)) };
}

export const isPoolAccountType = (type: number | undefined): boolean => type === 2 || type === 3 || type === 4;

/** The selected account: its index, whether it exists and whether it is a pool. */
export function usePortfolioAccount() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const { accountsByIndex } = useAccountList();
  const account = accountsByIndex[accountIndex];
  return {
    accountIndex,
    existence,
    exists: existence === 'Exists',
    geoBlocked: existence === 'GeoBlocked',
    account,
    isPoolAccount: account ? account.isPublicPoolAccount || isPoolAccountType(account.account_type) : false,
    isMainAccount: account?.isMainAccount ?? false,
  };
}

/** The own taker rate of the session's tier. */
export function useOwnTakerRate(): number | null {
  const config = useAppState(selectFeeTierConfigs);
  const tierName = useAppState((s) => s.userTierName);
  const userTier = useAppState((s) => s.userTier);
  return config ? tierRow(config, tierName, userTier).taker : null;
}

export interface StatisticsResult {
  stats: Statistics;
  range: QueryRange;
  series: PnlSeries | undefined;
  isPending: boolean;
  isError: boolean;
}

export function useStatistics(timeline: Timeline, type: StatType, custom?: DateRange): StatisticsResult {
  const { accountIndex, exists } = usePortfolioAccount();
  const range = useQueryRange(timeline, custom);
  const query = useAccountPnl(accountIndex, range, exists);
  const streamVolume = useAppState((s) => selectTotalVolume(s));
  const stats = useMemo(
    () => (query.data ? statistics({ points: query.data.points, summary: query.data.summary, type, timeline, resolution: range.resolution, streamVolume }) : EMPTY_STATISTICS(range.resolution)),
    [query.data, type, timeline, range.resolution, streamVolume],
  );
  return { stats, range, series: query.data, isPending: exists && query.isPending, isError: query.isError };
}

/** The fee comparison is not offered in the partner editions. */
export const feeComparisonHidden = (): boolean => isPartnerEdition();

export function useStatisticList(stats: Statistics, type: StatType) {
  const ownTaker = useOwnTakerRate();
  const feesSaved = useMemo(() => estimatedFeesSaved(stats.volume, ownTaker), [stats.volume, ownTaker]);
  return useMemo(() => statisticList({ stats, type, feesSaved, feeComparisonHidden: feeComparisonHidden() }), [stats, type, feesSaved]);
}

// ---- team access -------------------------------------------------------------------------------

/** The wallet's QRV on L1 (0 without a configured token). */
export function useL1QrvBalance(address: string | null | undefined, enabled: boolean) {
  const token = portfolioSettings.qrvTokenAddress;
  return useQuery({
    queryKey: ['l1QrvBalance', address, token],
    queryFn: async (): Promise<number> => {
      if (!token || !address) return 0;
      const { readL1TokenBalance } = await import('./l1_balance');
      return readL1TokenBalance(buildSettings.l1RpcUrl, token, address as `0x${string}`);
    },
    enabled: enabled && !!address,
    staleTime: 300_000,
    retry: 0,
  });
}

export interface TeamAccess {
  eligible: boolean;
  coreHolder: boolean;
}

/** Whether the main account gets the team-access badge, and in which variant. */
export function useTeamAccess(): TeamAccess {
  const { isMainAccount, exists } = usePortfolioAccount();
  const wallet = useAppState((s) => s.l1Address);
  const userTier = useAppState((s) => s.userTier);
  const userTierLastUpdate = useAppState((s) => s.userTierLastUpdate);
  const accountIndex = useAppState((s) => s.accountIndex);
  const list = useAccountList();
  const main = list.mainAccount;
  const mainRecord = useMemo(() => (main ? { ...main, isMainAccount: true } : undefined), [main]);
  const equity = useAccountEquity(mainRecord);
  const stakingPools = useStakingPools().data;
  const partner = isPartnerEdition();
  const pexa = isPexaEdition();
  const premium = exists && isMainAccount && !partner && userTier === 'premium';
  const week = useQueryRange('1w');
  const weekQuery = useAccountPnl(accountIndex, { ...week, resolution: '1h' }, premium);
  const coreHolderPossible = exists && isMainAccount && !pexa;
  const l1 = useL1QrvBalance(wallet, coreHolderPossible);
  const referralVolume = useReferralVolume(wallet, exists && isMainAccount && !partner);

  return useMemo(() => {
    if (!exists || !isMainAccount) return { eligible: false, coreHolder: false };
    const rules = teamAccessRules({
      partnerEdition: partner,
      stakedQrv: equity.stakingAmount ?? 0,
      totalEquity: equity.totalEquity,
      referralVolume: referralVolume ?? 0,
      createdAt: main?.created_at ?? null,
      wallet,
      allowList: portfolioSettings.teamAccessAllowList,
      userTier,
      userTierLastUpdate,
      lastWeekVolume: weekQuery.data?.summary?.volume ?? null,
      nowMs: Date.now(),
    });
    const parts = main ? [main, ...list.subAccounts].map((a) => coreHolderPart(a, stakingPools ?? [])) : [];
    const coreHolder = isCoreHolder({
      pexaEdition: pexa,
      complete: list.query.isSuccess && !!main,
      subAccountCount: list.subAccounts.length,
      parts,
      l1Balance: l1.data ?? 0,
    });
    return { eligible: rules.length > 0 || coreHolder, coreHolder };
  }, [exists, isMainAccount, partner, pexa, equity, main, wallet, userTier, userTierLastUpdate, weekQuery.data, referralVolume, list.subAccounts, list.query.isSuccess, stakingPools, l1.data]);
}
