// Upcoming earnings days of stock markets (the lists' UPCOMING_EARNINGS category and column).
import { useQuery } from '@tanstack/react-query';
import { apiGroup, successful } from '../../core/state';
import type { MarketRow } from './listing';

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

/** The rows with their next earnings day filled in. */
export function withEarnings<R extends MarketRow>(rows: readonly R[], days: ReadonlyMap<number, number> | undefined): R[] {
  if (!days || days.size === 0) return rows as R[];
  return rows.map((r) => (days.has(r.marketId) ? { ...r, earningsDate: days.get(r.marketId) ?? null } : r));
}
