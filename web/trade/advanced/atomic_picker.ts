// The rows of the atomic market picker: the tab's markets (All, Favorites, Perps, Spot, RWA), the
// search on the symbol with its ranking, the reduce-only filter, and the market / price sort that a
// typed search overrides until a column is chosen for that text.
import { marketSearch } from '../markets/search';

export const PICKER_TABS = ['ALL', 'FAVORITES', 'PERPS', 'SPOT', 'RWA'] as const;
export type PickerTab = (typeof PICKER_TABS)[number];

export interface PickerMarket {
  marketId: number;
  symbol: string;
  isSpot: boolean;
  isFavorite: boolean;
  isRwa: boolean;
  /** spot mid price or perpetual mark price; null without statistics */
  price: number | null;
  /** 24 h change as a fraction */
  change: number | null;
}

export interface PickerSort {
  column: 'market' | 'price';
  desc: boolean;
  /** the search text the column was chosen for; a different typed text sorts by search rank */
  query: string;
}

export const DEFAULT_PICKER_SORT: PickerSort = { column: 'market', desc: false, query: '' };

/** Clicking a column: the active one flips its direction, another starts ascending; either holds for the typed text. */
export function choosePickerColumn(sort: PickerSort, column: PickerSort['column'], query: string): PickerSort {
  const active = sort.column === column && (query.trim() === '' || sort.query === query);
  return { column, desc: active ? !sort.desc : false, query };
}

/** Whether the search ranking decides the order (a text is typed and no column was chosen for it). */
export function isRankedBySearch(sort: PickerSort, query: string): boolean {
  return query.trim() !== '' && sort.query !== query;
}

function inTab(m: PickerMarket, tab: PickerTab): boolean {
  switch (tab) {
    case 'FAVORITES':
      return m.isFavorite;
    case 'PERPS':
      return !m.isSpot;
    case 'SPOT':
      return m.isSpot;
    case 'RWA':
      return m.isRwa;
    default:
      return true;
  }
}

const text = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function atomicPickerRows(
  markets: readonly PickerMarket[],
  o: { tab: PickerTab; query: string; sort: PickerSort; reduceOnly: boolean; reducible(marketId: number): boolean },
): PickerMarket[] {
  const kept = markets.filter((m) => m.price !== null && inTab(m, o.tab) && (!o.reduceOnly || o.reducible(m.marketId)));
  const found = o.query.trim() ? marketSearch(kept, o.query, (m) => ({ symbol: m.symbol, tokenName: '', description: '' })).map((r) => r.entry) : kept;
  if (isRankedBySearch(o.sort, o.query)) return found;
  const sign = o.sort.desc ? -1 : 1;
  return [...found].sort((a, b) => sign * (o.sort.column === 'market' ? text(a.symbol, b.symbol) : (a.price ?? 0) - (b.price ?? 0)) || a.marketId - b.marketId);
}
