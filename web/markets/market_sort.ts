// The market tables' order (markets page, risk parameters page, the selector's info box):
// favourites first, then one chosen column; the NEW category newest first; a fresh search by rank.
import type { MarketRow } from '../trade';

export const MARKET_SORT_COLUMNS = [
  'symbol',
  'lastTradePrice',
  'dailyPriceChange',
  'indexPrice',
  'markPrice',
  'dailyQuoteVolume',
  'openInterest',
  'currentFundingRate',
  'earningsDate',
  'marketCap',
  'createdAt',
] as const;
export type MarketSortColumn = (typeof MARKET_SORT_COLUMNS)[number];

export interface MarketSort {
  id: string;
  desc: boolean;
}

type Value = number | string | null | undefined;

const VALUE: Record<MarketSortColumn, (row: MarketRow) => Value> = {
  symbol: (r) => r.symbol,
  lastTradePrice: (r) => r.lastPrice,
  dailyPriceChange: (r) => r.change,
  indexPrice: (r) => r.indexPrice,
  markPrice: (r) => r.markPrice,
  dailyQuoteVolume: (r) => r.volume,
  openInterest: (r) => r.openInterest,
  currentFundingRate: (r) => r.fundingRate,
  earningsDate: (r) => r.earningsDate,
  marketCap: (r) => r.marketCap,
  createdAt: (r) => r.createdAt,
};

/** Columns whose empty values go last in either direction (the rest count empty as the lowest value). */
const EMPTY_LAST: ReadonlySet<string> = new Set(['currentFundingRate', 'openInterest', 'markPrice', 'marketCap', 'earningsDate']);
/** Columns whose equal values are ordered by 24-hour volume. */
const VOLUME_TIES: ReadonlySet<string> = new Set(['currentFundingRate', 'openInterest', 'markPrice']);

const isEmpty = (v: Value) => v === null || v === undefined || v === '' || (typeof v === 'number' && !Number.isFinite(v));
const asNumber = (v: Value): number | null => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : null);

/** Compares two cell values of a column in the given direction. */
export function compareCells(column: string, a: Value, b: Value, desc: boolean): number {
  const emptyA = isEmpty(a);
  const emptyB = isEmpty(b);
  if (emptyA || emptyB) {
    if (emptyA && emptyB) return 0;
    if (EMPTY_LAST.has(column)) return emptyA ? 1 : -1;
    // empty is the lowest value
    const order = emptyA ? -1 : 1;
    return desc ? -order : order;
  }
  const na = asNumber(a);
  const nb = asNumber(b);
  const order = na !== null && nb !== null ? na - nb : String(a).localeCompare(String(b));
  return desc ? -order : order;
}

/** The column a market type sorts by when none is chosen, and the rule that SPOT never sorts by open interest. */
export function appliedSort(marketType: string, chosen: MarketSort | null): MarketSort {
  if (chosen && !(marketType === 'SPOT' && chosen.id === 'openInterest') && chosen.id !== 'favorite') return chosen;
  return marketType === 'PERPS' ? { id: 'openInterest', desc: true } : { id: 'dailyQuoteVolume', desc: true };
}

/** The stored sorting's chosen column (the favourite key is implied). */
export function chosenSort(stored: readonly MarketSort[] | undefined): MarketSort | null {
  return stored?.find((s) => s.id !== 'favorite') ?? null;
}

/** What is stored when the user picks a column: favourites first, then that column (two keys at most). */
export function storedSorting(column: MarketSort): MarketSort[] {
  return [{ id: 'favorite', desc: false }, column];
}

export interface MarketOrderInput {
  marketType: string;
  tokenCategory: string;
  chosen: MarketSort | null;
  /** search ranks while a search is active and the user has not sorted since typing */
  ranks?: ReadonlyMap<number, number>;
  /** extra cell values for columns not on the row (risk page) */
  cellOf?: (row: MarketRow, column: string) => Value;
  emptyLast?: ReadonlySet<string>;
}

/** The rows in table order; the input order breaks the remaining ties. */
export function orderMarketRows<R extends MarketRow>(rows: readonly R[], input: MarketOrderInput): R[] {
  const position = new Map(rows.map((r, i) => [r.marketId, i]));
  const favourites = (a: R, b: R) => Number(b.isFavorite) - Number(a.isFavorite);
  const stable = (a: R, b: R) => (position.get(a.marketId) ?? 0) - (position.get(b.marketId) ?? 0);
  let compare: (a: R, b: R) => number;
  if (input.tokenCategory === 'NEW') {
    compare = (a, b) => favourites(a, b) || compareCells('createdAt', a.createdAt, b.createdAt, true);
  } else if (input.ranks) {
    const rank = (r: R) => input.ranks?.get(r.marketId) ?? Number.MAX_SAFE_INTEGER;
    compare = (a, b) => rank(a) - rank(b) || favourites(a, b);
  } else {
    const sort = appliedSort(input.marketType, input.chosen);
    const value = (r: R) => input.cellOf?.(r, sort.id) ?? (VALUE[sort.id as MarketSortColumn]?.(r) ?? null);
    const emptyLast = input.emptyLast?.has(sort.id);
    compare = (a, b) => {
      const fav = favourites(a, b);
      if (fav) return fav;
      const va = value(a);
      const vb = value(b);
      if (emptyLast && (isEmpty(va) || isEmpty(vb))) return isEmpty(va) === isEmpty(vb) ? 0 : isEmpty(va) ? 1 : -1;
      return compareCells(sort.id, va, vb, sort.desc) || (VOLUME_TIES.has(sort.id) ? compareCells('dailyQuoteVolume', a.volume, b.volume, true) : 0);
    };
  }
  return [...rows].sort((a, b) => compare(a, b) || stable(a, b));
}
