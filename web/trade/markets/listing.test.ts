import { describe, expect, it } from 'vitest';
import {
  chooseDockColumn,
  featuredLists,
  filterRows,
  listingOrder,
  sortDockRows,
  sortMarketRows,
  tabFilters,
  tokenCategoryRow,
  tradePath,
  withRecentMarket,
  type MarketRow,
} from './listing';
import { marketRow } from './testing/market_row';

const row = (marketId: number, symbol: string, extra: Partial<MarketRow> = {}) => marketRow(marketId, symbol, extra);

const ids = (rows: readonly MarketRow[]) => rows.map((r) => r.marketId);

describe('listing order and tabs', () => {
  it('puts the maker token market first, then orders by market id', () => {
    const rows = [row(5, 'SOL'), row(2049, 'QRV/USDC'), row(0, 'ETH'), row(2048, 'ETH/USDC')];
    expect(ids(listingOrder(rows))).toEqual([2049, 0, 5, 2048]);
  });

  it.each([
    ['FEATURED', 'ALL', 'ALL'],
    ['ALL', 'ALL', 'ALL'],
    ['FAVORITES', 'ALL', 'FAVORITES'],
    ['PERPS', 'PERPS', 'ALL'],
    ['SPOT', 'SPOT', 'ALL'],
    ['RWA', 'ALL', 'RWA'],
  ] as const)('tab %s lists (%s, %s)', (tab, marketType, category) => {
    expect(tabFilters(tab)).toEqual({ marketType, category });
  });

  it('lists the token categories with ALL first and without HOT', () => {
    expect(tokenCategoryRow([['MAJOR', 'HOT'], undefined, ['NEW', 'MAJOR'], ['UPCOMING']])).toEqual(['ALL', 'MAJOR', 'NEW', 'UPCOMING']);
  });

  it('shows upcoming markets only under the UPCOMING category and earnings stocks under UPCOMING_EARNINGS', () => {
    const rows = [row(0, 'ETH', { categories: ['MAJOR'] }), row(-3, 'NEWCOIN', { categories: ['UPCOMING'] }), row(7, 'AAPL', { earningsDate: 1 }), row(2048, 'ETH/USDC')];
    const base = { marketType: 'ALL' as const, category: 'ALL' as const, isRwa: () => false };
    expect(ids(filterRows(rows, { ...base, tokenCategory: 'ALL' }))).toEqual([0, 7, 2048]);
    expect(ids(filterRows(rows, { ...base, tokenCategory: 'UPCOMING' }))).toEqual([-3]);
    expect(ids(filterRows(rows, { ...base, tokenCategory: 'UPCOMING_EARNINGS' }))).toEqual([7]);
    expect(ids(filterRows(rows, { ...base, tokenCategory: 'MAJOR' }))).toEqual([0]);
    expect(ids(filterRows(rows, { ...base, marketType: 'SPOT', tokenCategory: 'ALL' }))).toEqual([2048]);
  });
});

describe('table sorting', () => {
  const rows = [
    row(1, 'AAA', { openInterest: 10, volume: 300, createdAt: 100 }),
    row(2, 'BBB', { openInterest: 50, volume: 100, createdAt: 300 }),
    row(3, 'CCC', { openInterest: null, volume: 200, createdAt: 200, isFavorite: true }),
    row(4, 'DDD', { openInterest: 30, volume: null, createdAt: null }),
  ];

  it.each([
    ['perps tab default: open interest descending, favourites first, missing last', { tab: 'PERPS', tokenCategory: 'ALL', userSort: null }, [3, 2, 4, 1]],
    ['all tab default: volume descending', { tab: 'ALL', tokenCategory: 'ALL', userSort: null }, [3, 1, 2, 4]],
    ['spot tab asked for open interest falls back to volume', { tab: 'SPOT', tokenCategory: 'ALL', userSort: { id: 'openInterest', desc: true } }, [3, 1, 2, 4]],
    ['a picked column ascending keeps missing values last', { tab: 'ALL', tokenCategory: 'ALL', userSort: { id: 'openInterest', desc: false } }, [3, 1, 4, 2]],
    ['NEW ignores the picked column: newest first', { tab: 'ALL', tokenCategory: 'NEW', userSort: { id: 'openInterest', desc: false } }, [3, 2, 1, 4]],
  ] as const)('%s', (_name, input, expected) => {
    expect(ids(sortMarketRows(rows, { ...input, userSort: input.userSort ? { ...input.userSort } : null }))).toEqual(expected);
  });

  it('orders a search by rank until a column is picked for it, then by favourites and the column', () => {
    const ranks = new Map<number, number | null>([
      [1, 0],
      [2, 1],
      [3, 2],
      [4, 0],
    ]);
    expect(ids(sortMarketRows(rows, { tab: 'ALL', tokenCategory: 'ALL', ranks, userSort: null }))).toEqual([1, 4, 2, 3]);
    expect(ids(sortMarketRows(rows, { tab: 'ALL', tokenCategory: 'ALL', ranks, userSort: { id: 'openInterest', desc: true } }))).toEqual([3, 2, 4, 1]);
  });
});

describe('dock sorting', () => {
  it('turns the current descending column ascending and starts any other column descending', () => {
    expect(chooseDockColumn({ id: 'volume', desc: true }, 'volume')).toEqual({ id: 'volume', desc: false });
    expect(chooseDockColumn({ id: 'volume', desc: false }, 'volume')).toEqual({ id: 'volume', desc: true });
    expect(chooseDockColumn({ id: 'volume', desc: false }, 'change')).toEqual({ id: 'change', desc: true });
  });

  it('sorts missing values last and uses volume on the spot category for open interest', () => {
    const rows = [row(1, 'A', { change: -0.1, volume: 5, openInterest: 1 }), row(2, 'B', { change: null, volume: 9, openInterest: 7 }), row(3, 'C', { change: 0.2, volume: 1, openInterest: null })];
    expect(ids(sortDockRows(rows, { id: 'change', desc: false }, false))).toEqual([1, 3, 2]);
    expect(ids(sortDockRows(rows, { id: 'openInterest', desc: true }, false))).toEqual([2, 1, 3]);
    expect(ids(sortDockRows(rows, { id: 'openInterest', desc: false }, true))).toEqual([2, 1, 3]);
  });
});

describe('featured lists and recent markets', () => {
  it('joins HOT tokens with the top-volume markets once, by volume, and keeps upcoming markets out', () => {
    const rows = [
      row(0, 'ETH', { volume: 50, categories: ['HOT'] }),
      row(1, 'BTC', { volume: 90 }),
      row(2, 'SOL', { volume: 70, categories: ['NEW'], createdAt: 5 }),
      row(3, 'WIF', { volume: 10, categories: ['NEW', 'HOT'], createdAt: 9 }),
      row(-2, 'SOON', { categories: ['HOT', 'NEW'] }),
    ];
    const lists = featuredLists(rows, [1, 0, 99], [3, -2, 1]);
    expect(ids(lists.hot)).toEqual([1, 0, 3]);
    expect(ids(lists.fresh)).toEqual([3, 2]);
    expect(ids(lists.favorites)).toEqual([3, 1]);
  });

  it('keeps five recent markets, the newest first, without duplicates', () => {
    let recent: string[] = [];
    for (const s of ['A', 'B', 'C', 'D', 'E']) recent = withRecentMarket(recent, s);
    expect(withRecentMarket(recent, 'C')).toEqual(['C', 'E', 'D', 'B', 'A']);
    expect(withRecentMarket(recent, 'F')).toEqual(['F', 'E', 'D', 'C', 'B']);
  });

  it('writes "/" of a symbol as "_" in the route', () => {
    expect(tradePath('NEW/USDC')).toBe('/trade/NEW_USDC');
    expect(tradePath('ETH')).toBe('/trade/ETH');
  });
});
