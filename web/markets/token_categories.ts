// The token-category pills of the market lists, built from the listed markets' token categories.
import type { MarketRow } from '../trade';

export interface TokenCategoryEntry {
  key: string;
  titleKey: string;
  coins: string[];
}

export const TOKEN_CATEGORY_ORDER = [
  'ALL',
  'PERPS',
  'SPOT',
  'NEW',
  'UPCOMING',
  'MAJOR',
  'PRE_LAUNCH',
  'DEFI',
  'STOCK',
  'ETF',
  'FX',
  'COMMODITIES',
  'KRW',
  'PRE_IPO',
  'COMPUTE',
  'UPCOMING_EARNINGS',
  'LAYER_1',
  'LAYER_2',
  'MEMES',
  'AI',
  'HOT',
];

export interface TokenCategoryInput {
  marketType: 'ALL' | 'PERPS' | 'SPOT';
  category: 'ALL' | 'FAVORITES' | 'RWA';
  isRwa: (row: MarketRow) => boolean;
  /** market ids with an upcoming earnings day */
  earnings: ReadonlySet<number>;
}

const ofType = (row: MarketRow, type: TokenCategoryInput['marketType']) => type === 'ALL' || (type === 'SPOT' ? row.isSpot : !row.isSpot);

/**
 * Entries in the fixed order (unknown keys after them, alphabetically); HOT is never offered and
 * empty entries are dropped, except under FAVORITES which only has ALL.
 */
export function tokenCategories(rows: readonly MarketRow[], input: TokenCategoryInput): TokenCategoryEntry[] {
  const typed = rows.filter((r) => ofType(r, input.marketType));
  if (input.category === 'FAVORITES') return [{ key: 'ALL', titleKey: 'all', coins: typed.filter((r) => r.isFavorite).map((r) => r.backendSymbol) }];
  const scoped = input.category === 'RWA' ? typed.filter(input.isRwa) : typed;
  const listed = scoped.filter((r) => !r.isUpcoming);
  const map = new Map<string, TokenCategoryEntry>();
  map.set('ALL', { key: 'ALL', titleKey: 'all', coins: listed.map((r) => r.backendSymbol) });
  if (input.category === 'RWA' && input.marketType === 'ALL') {
    map.set('SPOT', { key: 'SPOT', titleKey: 'spot', coins: listed.filter((r) => r.isSpot).map((r) => r.backendSymbol) });
    map.set('PERPS', { key: 'PERPS', titleKey: 'perps', coins: listed.filter((r) => !r.isSpot).map((r) => r.backendSymbol) });
  }
  for (const row of listed) {
    for (const key of row.categories) {
      if (key === 'HOT' || key === 'UPCOMING') continue;
      const entry = map.get(key) ?? { key, titleKey: key.toLowerCase(), coins: [] };
      entry.coins.push(row.backendSymbol);
      map.set(key, entry);
    }
  }
  map.set('UPCOMING_EARNINGS', { key: 'UPCOMING_EARNINGS', titleKey: 'upcoming_earnings', coins: listed.filter((r) => input.earnings.has(r.marketId)).map((r) => r.backendSymbol) });
  map.set('UPCOMING', { key: 'UPCOMING', titleKey: 'upcoming', coins: scoped.filter((r) => r.isUpcoming).map((r) => r.backendSymbol) });
  const known = (key: string) => TOKEN_CATEGORY_ORDER.indexOf(key);
  const ordered = [...map.values()]
    .filter((e) => e.coins.length > 0 && e.key !== 'UPCOMING_EARNINGS' && e.key !== 'UPCOMING')
    .sort((a, b) => {
      const ka = known(a.key);
      const kb = known(b.key);
      if (ka >= 0 && kb >= 0) return ka - kb;
      if (ka >= 0) return -1;
      if (kb >= 0) return 1;
      return a.key.localeCompare(b.key);
    });
  // upcoming earnings and upcoming symbols go after the last of NEW, PERPS or SPOT
  let at = 0;
  ordered.forEach((e, i) => {
    if (['ALL', 'NEW', 'PERPS', 'SPOT'].includes(e.key)) at = i + 1;
  });
  const inserted = [map.get('UPCOMING_EARNINGS'), map.get('UPCOMING')].filter((e): e is TokenCategoryEntry => !!e && e.coins.length > 0);
  ordered.splice(at, 0, ...inserted);
  return ordered;
}

/** The pills: "All" and every entry but ALL and UPCOMING_EARNINGS. */
export const pillEntries = (entries: readonly TokenCategoryEntry[]) => entries.filter((e) => e.key !== 'ALL' && e.key !== 'UPCOMING_EARNINGS');

/** Whether a row belongs to a token category entry. */
export function inTokenCategory(row: MarketRow, key: string, earnings: ReadonlySet<number>): boolean {
  if (key === 'ALL') return !row.isUpcoming;
  if (key === 'UPCOMING') return row.isUpcoming;
  if (row.isUpcoming) return false;
  if (key === 'UPCOMING_EARNINGS') return earnings.has(row.marketId);
  if (key === 'PERPS') return !row.isSpot;
  if (key === 'SPOT') return row.isSpot;
  return row.categories.includes(key);
}
