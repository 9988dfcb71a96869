// The referred accounts of a wallet (`referralUserReferrals`, cursor-paged): one page of them, and
// the all-time referral volume the portfolio's team-access rule reads.
import { useQuery } from '@tanstack/react-query';
import type { ReferralUserReferralsResult } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { referralTotals } from './model';

export interface UserReferralsArgs {
  address: string;
  /** seconds */
  start: number | null;
  end: number | null;
  isEligible: boolean;
  /** the read-only link's token, sent as auth */
  linkToken: string | null;
  enabled: boolean;
}

/** One page of referred accounts (the first without a cursor). */
export async function fetchReferralsPage({ address, start, end, isEligible, linkToken }: Omit<UserReferralsArgs, 'enabled'>, cursor: string): Promise<ReferralUserReferralsResult> {
  return successful(
    await apiGroup('referralApi').referralUserReferrals({
      l1_address: address,
      ...(start !== null ? { stats_start_timestamp: start * 1000 } : {}),
      ...(end !== null ? { stats_end_timestamp: end * 1000 } : {}),
      ...(cursor ? { cursor } : {}),
      is_eligible: isEligible,
      ...(linkToken ? { authorization: linkToken } : {}),
    }),
  );
}

export const REFERRAL_VOLUME_STALE_MS = 300_000;

/**
 * The all-time volume of the wallet's referred accounts (null until read), for the team-access
 * rule: the first page's totals under a key of its own, so that the referrals page, which does not
 * refetch on mount, never shows a first page read before it was opened.
 */
export function useReferralVolume(address: string | null, enabled: boolean): number | null {
  const query = useQuery({
    queryKey: ['referralVolume', address],
    queryFn: () => fetchReferralsPage({ address: address ?? '', start: null, end: null, isEligible: false, linkToken: null }, ''),
    enabled: enabled && !!address,
    staleTime: REFERRAL_VOLUME_STALE_MS,
  });
  return query.data ? referralTotals(query.data.totals).volume : null;
}
