// The account's referral code, read with `referralGet` under [`referralInfo`, account index]: asked
// only for an existing main account; an HTTP 400 answer means the account has no code yet and is
// not retried, other failures are retried up to three times.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiErrorStatus, type ReferralGetResult } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { usePortfolioAccount } from '../hooks';

export const referralInfoKey = (accountIndex: number) => ['referralInfo', accountIndex] as const;

/** Retry rule of the referral record: never after a 400 (no code), else up to 3 times. */
export function retryReferralInfo(failureCount: number, error: unknown): boolean {
  return apiErrorStatus(error) !== 400 && failureCount < 3;
}

export function referralInfoQuery(accountIndex: number, enabled: boolean) {
  return queryOptions({
    queryKey: referralInfoKey(accountIndex),
    queryFn: async (): Promise<ReferralGetResult> => successful(await apiGroup('referralApi').referralGet({ account_index: accountIndex })),
    enabled,
    retry: retryReferralInfo,
  });
}

/** The code from a referral record; null when absent or blank. */
export function referralCodeOf(record: Pick<ReferralGetResult, 'referral_code'> | undefined | null): string | null {
  const code = record?.referral_code?.trim() ?? '';
  return code === '' ? null : code;
}

/** The current account's referral code, or null (no account, a sub-account, no code yet, loading). */
export function useReferralCode(): string | null {
  const { accountIndex, exists, isMainAccount } = usePortfolioAccount();
  const enabled = exists && isMainAccount && Number.isInteger(accountIndex) && accountIndex >= 0;
  const query = useQuery(referralInfoQuery(accountIndex, enabled));
  return enabled ? referralCodeOf(query.data) : null;
}
