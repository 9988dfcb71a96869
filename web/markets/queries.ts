// REST reads of the markets pages: upcoming earnings, funding rates and open-interest limits.
import { useQuery } from '@tanstack/react-query';
import { apiGroup, successful } from '../core/state';
import type { FundingRecord } from './funding';

export const UPCOMING_EARNINGS_STALE_MS = 1_800_000;

/** Market id -> next earnings day (ms, UTC midnight); days before today dropped. */
export function nextEarnings(list: readonly { market_id: number; date: string }[], nowMs: number): Map<number, number> {
  const today = Math.floor(nowMs / 86_400_000) * 86_400_000;
  const out = new Map<number, number>();
  for (const entry of list) {
    const day = Date.parse(`${entry.date.slice(0, 10)}T00:00:00Z`);
    if (!Number.isFinite(day) || day < today) continue;
    const known = out.get(entry.market_id);
    if (known === undefined || day < known) out.set(entry.market_id, day);
  }
  return out;
}

export function useUpcomingEarnings() {
  return useQuery({
    queryKey: ['upcomingEarnings'],
    queryFn: async () => nextEarnings(successful(await apiGroup('earningsApi').upcomingEarnings({})).upcoming_earnings ?? [], Date.now()),
    staleTime: UPCOMING_EARNINGS_STALE_MS,
    retry: false,
  });
}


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
