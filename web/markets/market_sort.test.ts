import { describe, expect, it } from 'vitest';
import type { MarketRow } from '../trade/markets/listing';
import { marketRow } from '../trade/markets/testing/market_row';
import { appliedSort, orderMarketRows } from './market_sort';

const row = (marketId: number, fields: Partial<MarketRow> = {}) => marketRow(marketId, `M${marketId}`, fields);

const ids = (rows: readonly MarketRow[]) => rows.map((r) => r.marketId);

describe('market table order', () => {
  const rows = [
    row(1, { openInterest: null, fundingRate: null, markPrice: null, marketCap: null, change: null, volume: 5 }),
    row(2, { openInterest: 10, fundingRate: 0.01, markPrice: 5, marketCap: 7, change: 0.1, volume: 1 }),
    row(3, { openInterest: 10, fundingRate: 0.01, markPrice: 5, marketCap: 3, change: -0.1, volume: 9 }),
  ];

  it.each([
    // column, desc, order
    ['openInterest', true, [3, 2, 1]],
    ['openInterest', false, [3, 2, 1]],
    ['currentFundingRate', false, [3, 2, 1]],
    ['markPrice', true, [3, 2, 1]],
    ['marketCap', false, [3, 2, 1]],
    ['marketCap', true, [2, 3, 1]],
    // other columns count empty as the lowest value
    ['dailyPriceChange', false, [1, 3, 2]],
    ['dailyPriceChange', true, [2, 3, 1]],
  ])('%s desc=%s: empty last where it must be, ties by volume', (id, desc, order) => {
    expect(ids(orderMarketRows(rows, { marketType: 'ALL', tokenCategory: 'ALL', chosen: { id, desc } }))).toEqual(order);
  });

  it('favourites first; SPOT never by open interest; default per market type', () => {
    const fav = [row(1, { volume: 1, isFavorite: true }), row(2, { volume: 3, openInterest: 1 }), row(3, { volume: 2, openInterest: 9 })];
    expect(ids(orderMarketRows(fav, { marketType: 'PERPS', tokenCategory: 'ALL', chosen: null }))).toEqual([1, 3, 2]);
    expect(ids(orderMarketRows(fav, { marketType: 'SPOT', tokenCategory: 'ALL', chosen: { id: 'openInterest', desc: true } }))).toEqual([1, 2, 3]);
    expect(appliedSort('ALL', null)).toEqual({ id: 'dailyQuoteVolume', desc: true });
  });

  it('NEW: favourites then newest first, whatever is chosen; a fresh search orders by rank', () => {
    const fresh = [row(1, { createdAt: 100 }), row(2, { createdAt: 300 }), row(3, { createdAt: 200, isFavorite: true }), row(4)];
    expect(ids(orderMarketRows(fresh, { marketType: 'ALL', tokenCategory: 'NEW', chosen: { id: 'dailyQuoteVolume', desc: false } }))).toEqual([3, 2, 1, 4]);
    const ranks = new Map([
      [1, 1],
      [2, 0],
      [3, 1],
    ]);
    expect(ids(orderMarketRows(fresh.slice(0, 3), { marketType: 'ALL', tokenCategory: 'ALL', chosen: null, ranks }))).toEqual([2, 3, 1]);
  });
});
