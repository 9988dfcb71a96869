// The searchable, filterable, sortable market list shared by the markets page and the risk
// parameters page: type pills, token-category pills, search, the kit table and the empty states.
import { useTable, type ColumnDef } from '@tanstack/react-table';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Analytics, Events } from '../services/analytics';
import { selectRwaCoins, useAppState, type PreferenceKey, type SortingEntry } from '../core/state';
import { Button } from '../ui/components/Button';
import { PillTabs } from '../ui/components/PillTabs';
import { toastSuccess } from '../ui/components/toasts';
import { SearchField } from '../ui/fields/fields';
import { tr } from '../ui/i18n';
import { kitTableFeatures } from '../ui/table/column_meta';
import { VirtualizedTable } from '../ui/table/VirtualizedTable';
import type { MarketRow } from '../trade';
import { marketSearch, normaliseQuery } from '../trade';
import { chosenSort, storedSorting, type MarketOrderInput } from './market_sort';
import type { MarketTableRow } from './market_table';
import { inTokenCategory, pillEntries, tokenCategories } from './token_categories';

export type PageMarketType = 'ALL' | 'FAVORITES' | 'PERPS' | 'SPOT' | 'RWA';

const TYPE_LABELS: Record<PageMarketType, [string, string]> = {
  ALL: ['all', 'All'],
  FAVORITES: ['favorite', 'Favorites'],
  PERPS: ['perps', 'Perps'],
  SPOT: ['spot', 'Spot'],
  RWA: ['rwa', 'RWA'],
};

export function typeFilters(type: PageMarketType): { marketType: 'ALL' | 'PERPS' | 'SPOT'; category: 'ALL' | 'FAVORITES' | 'RWA' } {
  if (type === 'PERPS' || type === 'SPOT') return { marketType: type, category: 'ALL' };
  if (type === 'FAVORITES' || type === 'RWA') return { marketType: 'ALL', category: type };
  return { marketType: 'ALL', category: 'ALL' };
}

export const SEARCH_TRACK_DELAY_MS = 500;

export interface MarketFilterState {
  type: PageMarketType;
  token: string;
  query: string;
  /** the user sorted since the query was typed */
  sortedSinceQuery: boolean;
}

/** Filters (or searches) the rows; returns them with the search ranks. */
export function filterForList(rows: readonly MarketRow[], state: MarketFilterState, isRwa: (r: MarketRow) => boolean, earnings: ReadonlySet<number>): { rows: MarketRow[]; ranks?: Map<number, number> } {
  if (state.query.trim() !== '') {
    const found = marketSearch(rows, state.query, (r) => ({ symbol: r.symbol, tokenName: r.tokenName, description: r.description }));
    // the search's order, with a symbol that is exactly the query ahead of its rank
    const exact = normaliseQuery(state.query);
    const ranks = new Map(found.map((f, i) => [f.entry.marketId, (normaliseQuery(f.entry.symbol) === exact ? -1 : (f.rank ?? 100)) * 100_000 + i]));
    return { rows: found.map((f) => f.entry), ranks };
  }
  const { marketType, category } = typeFilters(state.type);
  return {
    rows: rows.filter((r) => {
      if (marketType === 'PERPS' && r.isSpot) return false;
      if (marketType === 'SPOT' && !r.isSpot) return false;
      if (category === 'FAVORITES' && !r.isFavorite) return false;
      if (category === 'RWA' && !isRwa(r)) return false;
      return inTokenCategory(r, state.token, earnings);
    }),
  };
}

export function useIsRwa(): (row: MarketRow) => boolean {
  const rwa = useAppState(selectRwaCoins);
  return useMemo(() => (row: MarketRow) => rwa.has(row.baseSymbol) || rwa.has(row.backendSymbol), [rwa]);
}

/** Type pills, token pills (the wheel scrolls them sideways) and the search box. */
export function MarketFilters({
  state,
  setState,
  types,
  rows,
  earnings,
  isRwa,
  searchable = true,
}: {
  state: MarketFilterState;
  setState: (next: MarketFilterState) => void;
  types: readonly PageMarketType[];
  rows: readonly MarketRow[];
  earnings: ReadonlySet<number>;
  isRwa: (r: MarketRow) => boolean;
  /** without it there is no search box */
  searchable?: boolean;
}) {
  const { marketType, category } = typeFilters(state.type);
  const entries = useMemo(() => tokenCategories(rows, { marketType, category, isRwa, earnings }), [rows, marketType, category, isRwa, earnings]);
  const pills = pillEntries(entries);
  const pillRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = pillRef.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (e.deltaY === 0) return;
      el.scrollLeft += e.deltaY;
      e.preventDefault();
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);
  // a search is tracked half a second after the last keystroke
  useEffect(() => {
    const query = state.query.trim();
    if (query === '') return;
    const timer = setTimeout(() => Analytics.track(Events.MARKET_SEARCH_USED, { query }), SEARCH_TRACK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state.query]);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <PillTabs
          items={types.map((t) => ({ id: t, label: tr(TYPE_LABELS[t][0], TYPE_LABELS[t][1]), dataTestId: `market-type-${t}` }))}
          value={state.type}
          onChange={(type) => setState({ ...state, type, token: 'ALL' })}
        />
        {searchable && (
          <SearchField
            value={state.query}
            onChange={(query) => setState({ ...state, query, sortedSinceQuery: false })}
            placeholder={tr('search_markets', 'Search markets')}
            size="sm"
            className="w-full sm:w-64"
          />
        )}
      </div>
      {state.type !== 'FAVORITES' && (
        <div ref={pillRef} className="flex gap-1 overflow-x-auto whitespace-nowrap" data-testid="token-category-pills">
          {[{ key: 'ALL', titleKey: 'all' }, ...pills].map((e) => (
            <button
              key={e.key}
              type="button"
              data-testid={`token-category-${e.key}`}
              aria-pressed={state.token === e.key}
              onClick={() => setState({ ...state, token: e.key })}
              className={`rounded-full px-2.5 py-1 text-xs ${state.token === e.key ? 'bg-fill text-ink' : 'text-muted hover:text-ink'}`}
            >
              {e.key === 'ALL' ? tr('all', 'All') : tr(e.titleKey, e.key.charAt(0) + e.key.slice(1).toLowerCase().replace(/_/g, ' '))}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

const requestedNames = new Set<string>();

/** The empty list: favourites' own text, else the request-a-market prompt for the searched name. */
export function EmptyMarkets({ state, onReset }: { state: MarketFilterState; onReset: () => void }) {
  const [, rerender] = useState(0);
  if (state.type === 'FAVORITES' && state.query.trim() === '') {
    return (
      <div data-testid="empty-favorite-markets" className="p-6 text-center text-sm text-muted">
        {tr('empty_favorite_markets', 'You have no favorite markets yet.')}
      </div>
    );
  }
  const name = state.query.trim().toUpperCase();
  if (name === '') {
    return (
      <div data-testid="no-markets-found" className="flex flex-col items-center gap-2 p-6 text-sm text-muted">
        {tr('no_markets_found', 'No markets found')}
        <Button variant="neutral" size="sm" text={tr('reset_filters', 'Reset filters')} onClick={onReset} />
      </div>
    );
  }
  const requested = requestedNames.has(name);
  return (
    <div data-testid="market-not-listed" className="flex flex-col items-center gap-3 p-6 text-center text-sm text-muted">
      <span>{tr('market_not_listed_yet', "Oops, looks like we haven't listed {{marketName}} yet.", { marketName: name })}</span>
      {Analytics.sends && (
        <Button
          size="sm"
          dataTestId="request-market"
          disabled={requested}
          text={requested ? tr('requested_market', 'Requested') : tr('request_market', 'Request market')}
          onClick={() => {
            if (requestedNames.has(name)) return;
            requestedNames.add(name);
            Analytics.track(Events.REQUEST_MARKET_BUTTON_CLICKED, { marketName: name });
            toastSuccess({ title: tr('toasts_success', 'Request submitted successfully') });
            rerender((n) => n + 1);
          }}
        />
      )}
    </div>
  );
}

/** The sorting stored under a preference, the order it gives and a handler for header clicks. */
export function useMarketSorting(key: PreferenceKey & ('tableSortingMarketsPage' | 'tableSortingMarketRisk'), state: MarketFilterState, setState: (s: MarketFilterState) => void) {
  const stored = useAppState((s) => s.preferences[key]) as SortingEntry[];
  const chosen = chosenSort(stored);
  const onSortingChange = (updater: unknown) => {
    const current = chosen ? [chosen] : [];
    const next = (typeof updater === 'function' ? (updater as (s: SortingEntry[]) => SortingEntry[])(current) : updater) as SortingEntry[];
    const pick = next.filter((s) => s.id !== 'favorite').at(-1);
    if (!pick) return;
    useAppState.getState().setPreference(key, storedSorting(pick));
    Analytics.track(Events.MARKET_SORT_CHANGED, { sort_by: pick.id, direction: pick.desc ? 'desc' : 'asc' });
    if (state.query.trim() !== '') setState({ ...state, sortedSinceQuery: true });
  };
  return { chosen, onSortingChange };
}

export function orderInput(state: MarketFilterState, chosen: MarketOrderInput['chosen'], ranks: Map<number, number> | undefined): MarketOrderInput {
  const { marketType } = typeFilters(state.type);
  return { marketType, tokenCategory: state.query.trim() ? 'ALL' : state.token, chosen, ranks: ranks && !state.sortedSinceQuery ? ranks : undefined };
}

/** The kit table over already ordered rows. */
export function MarketTable({
  rows,
  columns,
  hidden,
  sorting,
  onSortingChange,
  testId,
  sortable,
  empty,
}: {
  rows: MarketTableRow[];
  columns: ColumnDef<typeof kitTableFeatures, MarketTableRow, any>[];
  hidden: Record<string, boolean>;
  sorting: SortingEntry[];
  onSortingChange: (updater: unknown) => void;
  testId: string;
  sortable: boolean;
  empty: ReactNode;
}) {
  const visibility = useMemo(() => Object.fromEntries(Object.entries(hidden).map(([k, v]) => [k, !v])), [hidden]);
  const table = useTable({
    features: kitTableFeatures,
    columns,
    data: rows,
    getRowId: (r) => String(r.marketId),
    state: { sorting, columnVisibility: visibility },
    onSortingChange: onSortingChange as never,
    manualSorting: true,
    enableSorting: sortable,
    enableSortingRemoval: false,
  });
  if (rows.length === 0) return <>{empty}</>;
  const height = Math.min(rows.length, 14) * 44 + 36;
  return <VirtualizedTable table={table} variant="markets" zebra height={height} dataTestId={testId} rowHeight={44} />;
}
