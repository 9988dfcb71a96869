// REST reads of the markets pages: funding rates and open-interest limits.
import { useQuery } from '@tanstack/react-query';
import { apiGroup, successful } from '../core/state';
import type { FundingRecord } from './funding';

export function useFundingRates() {
  return useQuery({
    queryKey: ['fundingRates'],
    queryFn: async () => (successful(await apiGroup('fundingApi').fundingRates({})).funding_rates ?? []) as FundingRecord[],
  });
}

/** Market id -> open-interest limit, from the order book details (the store keeps no limit). */
export function useOpenInterestLimits() {
  return useQuery({
    queryKey: ['orderBookDetails', 'openInterestLimits'],
    queryFn: async () => {
      const answer = successful(await apiGroup('orderApi').orderBookDetails({ filter: 'perp' }));
      const limits: Record<number, string> = {};
      for (const d of answer.order_book_details ?? []) limits[d.market_id] = String(d.open_interest_limit ?? '');
      return limits;
    },
    staleTime: 60_000,
  });
}
