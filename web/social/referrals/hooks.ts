// The referral program's data hooks: the account's code (created once when the account has none),
// the custom code update, weekly statistics, referred accounts (cursor-paged), payout transfers and
// the wallet's L1 metadata.
import { useEffect } from 'react';
import { useInfiniteQuery, useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { apiErrorStatus, type L1MetadataResult, type ReferralGetResult, type ReferralStatsResult, type TransferHistoryResult } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { referralInfoKey, referralInfoQuery } from '../../portfolio';
import { PAYOUT_PAGES, readPayouts, type Payout } from './model';
import { userReferralsQuery, type UserReferralsArgs } from './referred_query';

export const STATS_REFRESH_MS = 300_000;
export const PAYOUTS_STALE_MS = 60_000;

/** The selected account as the referral program sees it. */
export function useReferralAccount() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const l1Address = useAppState((s) => s.l1Address);
  const { mainAccount, accountsByIndex } = useAccountList();
  const account = accountsByIndex[accountIndex];
  const exists = existence === 'Exists';
  return {
    accountIndex,
    existence,
    exists,
    l1Address,
    isMainAccount: account ? account.isMainAccount : null,
    mainAccountIndex: mainAccount?.index ?? null,
  };
}

/** Account indexes a code was already created for in this page (one creation per index). */
const createdFor = new Set<number>();

export async function createReferralCode(client: QueryClient, accountIndex: number): Promise<ReferralGetResult> {
  const created = successful(await apiGroup('referralApi').referralCreate({ account_index: accountIndex }));
  client.setQueryData(referralInfoKey(accountIndex), created);
  Analytics.track(Events.INVITE_CODE_CREATED, {});
  return created;
}

/** The main account's code; when the exchange answers 400 (no code yet) one code is created. */
export function useReferralInfo() {
  const { accountIndex, exists, isMainAccount } = useReferralAccount();
  const enabled = exists && isMainAccount === true && Number.isInteger(accountIndex) && accountIndex >= 0;
  const client = useQueryClient();
  const query = useQuery(referralInfoQuery(accountIndex, enabled));
  const create = useMutation({ mutationFn: (index: number) => createReferralCode(client, index), retry: 2 });
  const missing = enabled && query.isError && apiErrorStatus(query.error) === 400;
  useEffect(() => {
    if (!missing || createdFor.has(accountIndex)) return;
    createdFor.add(accountIndex);
    create.mutate(accountIndex);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [missing, accountIndex]);
  return { query, enabled, code: enabled ? (query.data?.referral_code?.trim() || null) : null, codeUpdated: query.data?.code_updated ?? false };
}

/** Sets the custom code; the cached record takes it at once. */
export function useReferralCodeUpdate(accountIndex: number) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (code: string) => successful(await apiGroup('referralApi').referralUpdate({ account_index: accountIndex, new_referral_code: code })),
    onSuccess: (_r, code) => {
      const key = referralInfoKey(accountIndex);
      client.setQueryData<ReferralGetResult>(key, (old) => ({ ...(old ?? { code: 200 }), referral_code: code, code_updated: true }) as ReferralGetResult);
      void client.invalidateQueries({ queryKey: key });
    },
  });
}

export function useReferralStats(address: string, isEligible: boolean, enabled: boolean) {
  return useQuery({
    queryKey: ['referralStats', address, isEligible],
    queryFn: async (): Promise<ReferralStatsResult> => successful(await apiGroup('referralApi').referralStats({ l1_address: address, is_eligible: isEligible })),
    enabled: enabled && address !== '',
    staleTime: STATS_REFRESH_MS,
    refetchInterval: STATS_REFRESH_MS,
  });
}

export function useUserReferrals(args: UserReferralsArgs) {
  return useInfiniteQuery(userReferralsQuery(args));
}

/** Payout transfers of the program, newest first; at most 20 pages are read. */
export async function readPayoutTransfers(accountIndex: number, fetchPage: (cursor: string | undefined) => Promise<TransferHistoryResult>): Promise<Payout[]> {
  const all: TransferHistoryResult['transfers'] = [];
  let cursor: string | undefined;
  for (let page = 0; page < PAYOUT_PAGES; page++) {
    const result = successful(await fetchPage(cursor));
    all.push(...(result.transfers ?? []));
    if (!result.cursor || result.cursor === cursor) break;
    cursor = result.cursor;
  }
  return readPayouts(all.map((t) => ({ id: t.id, timestamp: Number(t.timestamp), asset_id: Number(t.asset_id), amount: t.amount })));
}

export function useReferralPayouts(accountIndex: number, enabled: boolean) {
  return useQuery({
    queryKey: ['referralPayoutTransfers', accountIndex],
    queryFn: () =>
      readPayoutTransfers(accountIndex, (cursor) => apiGroup('transactionApi').transferHistory({ account_index: accountIndex, type: ['ReferralProgramPayout'], ...(cursor ? { cursor } : {}) })),
    enabled,
    staleTime: PAYOUTS_STALE_MS,
    retry: 1,
  });
}

export function useL1Metadata(address: string, enabled: boolean) {
  return useQuery({
    queryKey: ['l1_metadata', { l1_address: address }],
    queryFn: (): Promise<L1MetadataResult> => apiGroup('accountApi').l1Metadata({ l1_address: address }),
    enabled: enabled && address !== '',
  });
}
