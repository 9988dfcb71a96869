// Hooks the account tables share: channel state, throttled values, the column choice, the stored
// sorting and a ticking clock.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { SortingState } from '@tanstack/react-table';
import { MAX_SUBSCRIBE_SENDS, channelKey, useWebSocketState } from '../../core/stream';
import { apiGroup, successful, usePreference, type PreferenceKey, type SortingEntry } from '../../core/state';
import { useSafeSorting } from '../../ui/table/use_safe_sorting';
import { layoutPreferencesStore, useLayoutPreferencesState } from '../../services/layout/layout_preferences';
import { combinedVisibility, listableColumns, visibilityOf, withRebuiltTable, type ListableColumnDef, type TableColumnChoices } from './model/columns';

import { priceCapsFromOracle, type PriceCap } from './model/positions';

export type ChannelState = 'ok' | 'loading' | 'failed';

const NO_CAPS: Readonly<Record<string, PriceCap>> = {};

/** Symbol -> the oracle's price cap, asked while the table shows positions and refreshed every minute. */
export function usePositionPriceCaps(enabled: boolean): Readonly<Record<string, PriceCap>> {
  const { data } = useQuery({
    enabled,
    queryKey: ['priceOracleInfo', 'positionPriceCaps'],
    queryFn: async () => priceCapsFromOracle(successful(await apiGroup('infoApi').priceOracleInfo({})).markets ?? []),
    staleTime: 60_000,
    refetchInterval: 60_000,
    retry: false,
  });
  return data ?? NO_CAPS;
}

/** The state of an account channel: failed once its retry timer runs after the last allowed send; loading while (re)subscribing. */
export function channelStateOf(entry: { retries: number; timeout: unknown } | undefined): ChannelState {
  if (!entry) return 'loading';
  if (entry.timeout !== null && entry.retries >= MAX_SUBSCRIBE_SENDS) return 'failed';
  return entry.timeout !== null ? 'loading' : 'ok';
}

/** Without an account there is nothing to subscribe: its tables are empty, not loading. */
export function useAccountChannelState(kind: string, accountIndex: number): ChannelState {
  const key = channelKey(`${kind}/${accountIndex}`);
  return useWebSocketState((s) => (accountIndex > 0 ? channelStateOf(s.channels[key]) : 'ok'));
}

/** The value, changing at most once per interval (the last change always shows). */
export function useThrottled<T>(value: T, intervalMs: number): T {
  const [shown, setShown] = useState(value);
  const last = useRef(0);
  useEffect(() => {
    const wait = last.current + intervalMs - Date.now();
    if (wait <= 0) {
      last.current = Date.now();
      setShown(value);
      return;
    }
    const timer = setTimeout(() => {
      last.current = Date.now();
      setShown(value);
    }, wait);
    return () => clearTimeout(timer);
  }, [value, intervalMs]);
  return shown;
}

/** The current time, refreshed every interval. */
export function useNow(intervalMs = 1000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

const NO_CHOICES: TableColumnChoices = Object.freeze({});

/**
 * The user's column choice of a table: the stored entry is rebuilt whenever the column list
 * changes (no write when nothing changed), and the visibility handed to the table adds the
 * table's own rules on top.
 */
export function useTableColumns(tableId: string, columns: readonly ListableColumnDef[], computed: Record<string, boolean>, ignoreUser = false) {
  const listed = useMemo(() => listableColumns(columns), [columns]);
  const listedKey = listed.map((c) => `${c.id}:${c.label}`).join('|');
  useEffect(() => {
    const state = layoutPreferencesStore.getState();
    const all = state.layoutPreferences.visibleTableColumns;
    const next = withRebuiltTable(all, tableId, listed);
    if (next !== all) state.setLayoutPreference('visibleTableColumns', next as typeof all);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tableId, listedKey]);
  const entry = useLayoutPreferencesState((s) => s.layoutPreferences.visibleTableColumns[tableId]) ?? NO_CHOICES;
  const computedKey = JSON.stringify(computed);
  const visibility = useMemo(
    () => combinedVisibility(visibilityOf(entry), computed, ignoreUser),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [entry, computedKey, ignoreUser],
  );
  return { visibility, entry };
}

type SortingKey = Extract<PreferenceKey, `tableSorting${string}`>;

/** Sorting kept in a preference; a stored sorting naming a missing column is ignored. */
export function useStoredSorting(key: SortingKey, columns: readonly { id?: string }[]) {
  const [stored, setStored] = usePreference(key);
  return useSafeSorting({
    sorting: stored as SortingState,
    setSorting: (next) => setStored(next as SortingEntry[]),
    columns,
  });
}
