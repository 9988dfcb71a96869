// Which markets the lists show and in what order: the listing order, the selector's tabs and
// categories, the table's sort rules, the dock's sort row, the featured lists and recent markets.
import type { MarketCap } from './market_caps';
import type { MarketMeta } from '../../core/state';

/** One market as the selector, the dock and the featured lists show it. */
export interface MarketRow {
  marketId: number;
  /** display symbol ("ETH", "ETH/USDC") */
  symbol: string;
  /** the exchange's symbol */
  backendSymbol: string;
  /** the token's symbol of the base */
  baseSymbol: string;
  tokenName: string;
  description: string;
  isSpot: boolean;
  isUpcoming: boolean;
  isFavorite: boolean;
  lastPrice: number | null;
  /** a fraction */
  change: number | null;
  volume: number | null;
  openInterest: number | null;
  markPrice: number | null;
  indexPrice: number | null;
  fundingRate: number | null;
  marketCap: number | null;
  /** where the market cap comes from, its currency and (exchange token) the fully diluted value */
  marketCapDetail?: MarketCap;
  createdAt: number | null;
  earningsDate: number | null;
  maxLeverage: number | null;
  categories: readonly string[];
  logo: string | null;
  /** the market record, for display decimals */
  meta?: MarketMeta;
}

export const MAKER_TOKEN_MARKET_SYMBOLS: readonly string[] = ['QRV/USDC', 'QRV_USDC'];

/** The maker token's market first, then by market id. */
export function listingOrder<R extends Pick<MarketRow, 'marketId' | 'backendSymbol' | 'symbol'>>(rows: readonly R[]): R[] {
  const maker = (r: R) => MAKER_TOKEN_MARKET_SYMBOLS.includes(r.backendSymbol) || MAKER_TOKEN_MARKET_SYMBOLS.includes(r.symbol);
  return [...rows].sort((a, b) => Number(maker(b)) - Number(maker(a)) || a.marketId - b.marketId);
}

// ---- tabs and categories -------------------------------------------------------------------

export const SELECTOR_TABS = ['FEATURED', 'ALL', 'FAVORITES', 'PERPS', 'SPOT', 'RWA'] as const;
export type SelectorTab = (typeof SELECTOR_TABS)[number];
export type MarketType = 'ALL' | 'PERPS' | 'SPOT';
export type MarketCategory = 'ALL' | 'FAVORITES' | 'RWA';

/** The market type and category a tab stands for. */
export function tabFilters(tab: SelectorTab): { marketType: MarketType; category: MarketCategory } {
  switch (tab) {
    case 'FAVORITES':
      return { marketType: 'ALL', category: 'FAVORITES' };
    case 'PERPS':
      return { marketType: 'PERPS', category: 'ALL' };
    case 'SPOT':
      return { marketType: 'SPOT', category: 'ALL' };
    case 'RWA':
      return { marketType: 'ALL', category: 'RWA' };
    default:
      return { marketType: 'ALL', category: 'ALL' };
  }
}

/** The token categories row: ALL first, HOT never, the rest in the order they first appear. */
export function tokenCategoryRow(tokenCategories: readonly (readonly string[] | undefined)[]): string[] {
  const row = ['ALL'];
  for (const list of tokenCategories) for (const c of list ?? []) if (c !== 'HOT' && !row.includes(c)) row.push(c);
  return row;
}

/** UPCOMING_EARNINGS after ALL and NEW when a listed market has an earnings day. */
export function withEarningsCategory(row: readonly string[], rows: readonly Pick<MarketRow, 'earningsDate' | 'isUpcoming'>[]): string[] {
  const out = row.filter((c) => c !== 'UPCOMING_EARNINGS');
  if (!rows.some((r) => r.earningsDate !== null && !r.isUpcoming)) return out;
  const at = Math.max(out.indexOf('ALL'), out.indexOf('NEW')) + 1;
  out.splice(at, 0, 'UPCOMING_EARNINGS');
  return out;
}

export interface ListFilter {
  marketType: MarketType;
  category: MarketCategory;
  /** 'ALL' or a token category */
  tokenCategory: string;
  isRwa: (row: MarketRow) => boolean;
}

/** The rows a tab and token category list (search typed: call with the ALL tab and no token category). */
export function filterRows(rows: readonly MarketRow[], filter: ListFilter): MarketRow[] {
  return rows.filter((row) => {
    if (filter.marketType === 'PERPS' && row.isSpot) return false;
    if (filter.marketType === 'SPOT' && !row.isSpot) return false;
    if (filter.category === 'FAVORITES' && !row.isFavorite) return false;
    if (filter.category === 'RWA' && !filter.isRwa(row)) return false;
    const token = filter.tokenCategory;
    if (token === 'UPCOMING') return row.isUpcoming;
    if (row.isUpcoming) return false;
    if (token === 'UPCOMING_EARNINGS') return row.earningsDate !== null;
    if (token !== 'ALL' && !row.categories.includes(token)) return false;
    return true;
  });
}

// ---- the table's sorting -------------------------------------------------------------------

export const SORT_COLUMNS = ['price', 'change', 'dailyQuoteVolume', 'openInterest', 'fundingRate', 'marketCap', 'earningsDate'] as const;
export type SortColumn = (typeof SORT_COLUMNS)[number];
export interface ColumnSort {
  id: SortColumn;
  desc: boolean;
}

const SORT_VALUE: Record<SortColumn, (row: MarketRow) => number | null> = {
  price: (r) => r.lastPrice,
  change: (r) => r.change,
  dailyQuoteVolume: (r) => r.volume,
  openInterest: (r) => r.openInterest,
  fundingRate: (r) => r.fundingRate,
  marketCap: (r) => r.marketCap,
  earningsDate: (r) => r.earningsDate,
};

const usable = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);

/** Compares two values of a column; missing values always sort last, whatever the direction. */
export function compareValues(a: number | null | undefined, b: number | null | undefined, desc: boolean): number {
  const hasA = usable(a);
  const hasB = usable(b);
  if (!hasA || !hasB) return hasA === hasB ? 0 : hasA ? -1 : 1;
  return desc ? b - a : a - b;
}

export interface TableSortInput {
  tab: SelectorTab;
  tokenCategory: string;
  /** the rank of each row for the typed query (absent: no query) */
  ranks?: ReadonlyMap<number, number | null>;
  /** the column the user picked (for the current query, when one is typed) */
  userSort: ColumnSort | null;
}

/** The sort the table really applies without a query: the user's, else the tab's default. */
export function effectiveSort(tab: SelectorTab, userSort: ColumnSort | null): ColumnSort {
  const spotTab = tab === 'SPOT';
  if (userSort && !(spotTab && userSort.id === 'openInterest')) return userSort;
  return tab === 'PERPS' ? { id: 'openInterest', desc: true } : { id: 'dailyQuoteVolume', desc: true };
}

/** Whether the column headers sort (not on the NEW category). */
export function isSortingEnabled(tokenCategory: string): boolean {
  return tokenCategory !== 'NEW';
}

/** The rows in table order. The input order breaks every tie. */
export function sortMarketRows(rows: readonly MarketRow[], input: TableSortInput): MarketRow[] {
  const order = new Map(rows.map((r, i) => [r.marketId, i]));
  const stable = (a: MarketRow, b: MarketRow) => (order.get(a.marketId) ?? 0) - (order.get(b.marketId) ?? 0);
  const favourites = (a: MarketRow, b: MarketRow) => Number(b.isFavorite) - Number(a.isFavorite);
  let compare: (a: MarketRow, b: MarketRow) => number;
  if (!isSortingEnabled(input.tokenCategory)) {
    compare = (a, b) => favourites(a, b) || compareValues(a.createdAt, b.createdAt, true);
  } else if (input.ranks && !input.userSort) {
    const rank = (r: MarketRow) => input.ranks?.get(r.marketId) ?? null;
    compare = (a, b) => compareValues(rank(a), rank(b), false) || favourites(a, b);
  } else {
    const sort = effectiveSort(input.tab, input.userSort);
    const value = SORT_VALUE[sort.id];
    compare = (a, b) => favourites(a, b) || compareValues(value(a), value(b), sort.desc);
  }
  return [...rows].sort((a, b) => compare(a, b) || stable(a, b));
}

// ---- the dock's sort row -------------------------------------------------------------------

export const DOCK_SORT_COLUMNS = ['price', 'change', 'volume', 'openInterest'] as const;
export type DockSortColumn = (typeof DOCK_SORT_COLUMNS)[number];
export interface DockSort {
  id: DockSortColumn;
  desc: boolean;
}
export const DEFAULT_DOCK_SORT: DockSort = { id: 'volume', desc: true };

/** Choosing a column: the current one while descending turns ascending, any other starts descending. */
export function chooseDockColumn(current: DockSort, column: DockSortColumn): DockSort {
  if (column === current.id) return { id: column, desc: !current.desc };
  return { id: column, desc: true };
}

const DOCK_VALUE: Record<DockSortColumn, (row: MarketRow) => number | null> = {
  price: (r) => r.lastPrice,
  change: (r) => r.change,
  volume: (r) => r.volume,
  openInterest: (r) => r.openInterest,
};

/** The dock's rows in order; on the spot category open interest is not offered and volume descending applies. */
export function sortDockRows(rows: readonly MarketRow[], sort: DockSort, spotCategory: boolean): MarketRow[] {
  const applied = spotCategory && sort.id === 'openInterest' ? DEFAULT_DOCK_SORT : sort;
  const value = DOCK_VALUE[applied.id];
  return rows
    .map((row, i) => ({ row, i }))
    .sort((a, b) => compareValues(value(a.row), value(b.row), applied.desc) || a.i - b.i)
    .map(({ row }) => row);
}

// ---- featured lists, recent markets, routes ------------------------------------------------

export interface FeaturedLists {
  hot: MarketRow[];
  fresh: MarketRow[];
  favorites: MarketRow[];
}

/**
 * Hot: token category HOT with the highlights' top-volume markets, no duplicates, by 24 h volume
 * descending; NEW: token category NEW, newest first; Favorites: in stored order. Listed markets only.
 */
export function featuredLists(listed: readonly MarketRow[], topVolumeIds: readonly number[], favoriteIds: readonly number[]): FeaturedLists {
  const byId = new Map(listed.filter((r) => !r.isUpcoming).map((r) => [r.marketId, r]));
  const hotIds = new Set<number>();
  for (const row of byId.values()) if (row.categories.includes('HOT')) hotIds.add(row.marketId);
  for (const id of topVolumeIds) if (byId.has(id)) hotIds.add(id);
  const pick = (ids: Iterable<number>) => [...ids].map((id) => byId.get(id)).filter((r): r is MarketRow => !!r);
  return {
    hot: pick(hotIds).sort((a, b) => compareValues(a.volume, b.volume, true)),
    fresh: [...byId.values()].filter((r) => r.categories.includes('NEW')).sort((a, b) => compareValues(a.createdAt, b.createdAt, true)),
    favorites: pick(favoriteIds),
  };
}

/** The "Hot" banner's chips: listed HOT markets by 24 h volume descending. */
export function hotBannerRows(listed: readonly MarketRow[]): MarketRow[] {
  return listed.filter((r) => !r.isUpcoming && r.categories.includes('HOT')).sort((a, b) => compareValues(a.volume, b.volume, true));
}

export const RECENT_MARKETS_LIMIT = 5;

/** The symbol first, no duplicates, at most five. */
export function withRecentMarket(recent: readonly string[], symbol: string): string[] {
  return [symbol, ...recent.filter((s) => s !== symbol)].slice(0, RECENT_MARKETS_LIMIT);
}

/** The trade page's path of a market symbol ("/" written "_"). */
export function tradePath(symbol: string): string {
  return `/trade/${symbol.replace(/\//g, '_')}`;
}
