// The events list as the trade-page footer reads it: no polling, except every 5 s while a
// duration of the group lacks a running occurrence (read again at once when that starts), and a
// redraw at each occurrence boundary.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { boEventsQuery, storeEventStats, type BOEvent } from '../state';
import { useAppState } from '../../core/state/app_state';
import { footerRefetchInterval, groupOf, lacksRunning, nextBoundary } from './footer_model';

export function useFooterEvents(symbol: string, now: () => number = Date.now): { group: BOEvent[]; now: number; isError: boolean } {
  const base = boEventsQuery(false);
  const query = useQuery({ ...base, refetchInterval: (q) => footerRefetchInterval(q.state.data, symbol, now()) });
  const group = query.data ? groupOf(query.data, symbol) : [];
  useEffect(() => {
    if (query.data) storeEventStats(useAppState, query.data);
  }, [query.data]);
  const [tick, setTick] = useState(now);
  const missing = group.length > 0 && lacksRunning(group, tick);
  const { refetch } = query;
  useEffect(() => {
    if (missing) void refetch();
  }, [missing, refetch]);
  const boundary = nextBoundary(group, tick);
  useEffect(() => {
    if (boundary === null) return;
    const id = setTimeout(() => setTick(now()), Math.max(0, boundary - now()) + 1);
    return () => clearTimeout(id);
  }, [boundary, now]);
  return { group, now: tick, isError: query.isError };
}
