// The referred accounts of a wallet (`referralUserReferrals`, cursor-paged), page by page for the
// referrals page.
import { infiniteQueryOptions } from '@tanstack/react-query';
import { fetchReferralsPage, type UserReferralsArgs } from '../../services/referrals/referred_accounts';
import { nextReferralsCursor } from './model';

export type { UserReferralsArgs };

export function userReferralsQuery(args: UserReferralsArgs) {
  const { address, start, end, isEligible, linkToken, enabled } = args;
  return infiniteQueryOptions({
    queryKey: ['userReferrals', address, start, end, isEligible, linkToken !== null],
    queryFn: ({ pageParam }) => fetchReferralsPage(args, pageParam),
    initialPageParam: '' as string,
    getNextPageParam: (last) => nextReferralsCursor(last.cursor),
    enabled: enabled && address !== '',
  });
}
