import { describe, expect, it } from 'vitest';
import { bestPrices, depthChartData, filterTradesBySize, groupOrderBook, midPrice, spread, spreadPercentage, trimmedPriceDecimals } from './order_book';

const lv = (...pairs: [number, number][]) => pairs.map(([price, size]) => ({ price, size }));

describe('best prices, mid and spread', () => {
  it.each([
    ['both sides', { asks: lv([101, 1]), bids: lv([99, 1]) }, 100, 2, (2 / 101) * 100],
    ['only asks', { asks: lv([101, 1], [102, 1]), bids: [] }, 101, 0, 0],
    ['only bids', { asks: [], bids: lv([99, 1]) }, 99, 0, 0],
    ['empty', { asks: [], bids: [] }, 0, 0, 0],
    ['crossed', { asks: lv([99, 1]), bids: lv([100, 1]) }, 99.5, 0, 0],
  ])('%s', (_name, book, mid, s, pct) => {
    const prices = bestPrices(book);
    expect(midPrice(prices)).toBe(mid);
    expect(spread(prices)).toBe(s);
    expect(spreadPercentage(prices)).toBeCloseTo(pct, 10);
  });
});

describe('grouping the book', () => {
  const market = { price_decimals: 1, display_price_decimals: 1, size_decimals: 2, display_size_decimals: 2, multiplier: '1' };

  it('puts bids 100.7, 100.2, 99.9 at group 10 into 100.0 (two) and 99.0, an ask at 100.7 into 101.0', () => {
    const book = { asks: lv([100.7, 1], [101.4, 2]), bids: lv([100.7, 1], [100.2, 2], [99.9, 4]) };
    const shown = groupOrderBook(book, market, { groupSize: 10 });
    expect(shown.bids.map((l) => [l.price, l.size])).toEqual([
      [100, 3],
      [99, 4],
    ]);
    expect(shown.asks.map((l) => [l.price, l.size])).toEqual([[101, 1], [102, 2]]);
  });

  it('keeps running totals, percentages against the larger side and the user orders of each bucket', () => {
    const book = { asks: lv([10.1, 1], [10.3, 3]), bids: lv([9.9, 2], [9.5, 6]) };
    const orders = [
      { price: 9.8, remaining_base_amount: 0.5, is_ask: false },
      { price: 9.9, remaining_base_amount: 1, is_ask: false },
      { price: 10.3, remaining_base_amount: 2, is_ask: true },
    ];
    const shown = groupOrderBook(book, market, { groupSize: 1 }, orders);
    expect(shown.bids[0]).toMatchObject({ price: 9.9, size: 2, totalBase: 2, userOrderSize: 1, totalPercentageBase: 25, progressBase: 100 });
    expect(shown.bids[1]).toMatchObject({ price: 9.5, size: 6, totalBase: 8, userOrderSize: 0, totalPercentageBase: 100, progressBase: 75 });
    expect(shown.asks[1]).toMatchObject({ price: 10.3, totalBase: 4, userOrderSize: 2, totalPercentageBase: 50 });
    expect(shown.asks[1].userOrderPrice).toBeCloseTo(20.6, 10);
    // a user order in a bucket that has no level (9.8) is not shown as one
    expect(shown.bids).toHaveLength(2);
  });

  it('stops at the level count and outside the price range', () => {
    const book = { asks: lv([10, 1], [10.5, 1], [11.5, 1], [12, 1]), bids: lv([9.9, 1], [9.0, 1], [8.0, 1]) };
    expect(groupOrderBook(book, market, { groupSize: 1, count: 2 }).asks.map((l) => l.price)).toEqual([10, 10.5]);
    const ranged = groupOrderBook(book, market, { groupSize: 1, percentageRange: 0.1 });
    expect(ranged.asks.map((l) => l.price)).toEqual([10, 10.5]);
    expect(ranged.bids.map((l) => l.price)).toEqual([9.9, 9]);
  });

  it('counts the trailing zeros of a group size', () => {
    expect([1, 10, 100, 1000, 25].map(trimmedPriceDecimals)).toEqual([0, 1, 2, 3, 0]);
  });
});

describe('depth chart', () => {
  it('spans both sides over the same half-width around the mid', () => {
    const data = depthChartData({ asks: lv([101, 1], [103, 2], [200, 9]), bids: lv([99, 3], [98, 1]) }, 100);
    // half-width 3 (ask 103); bids from 97 up, asks up to 103; the 200 ask lies beyond 1.1 x mid
    expect(data.prices).toEqual([97, 98, 99, 100, 101, 103, 103]);
    expect(data.bidsDepth).toEqual([4, 4, 3]);
    expect(data.asksDepth).toEqual([undefined, undefined, undefined, undefined, 1, 3, 3]);
    expect(data.midPriceIndex).toBe(3);
    expect(data.maxDepth).toBe(4);
  });

  it('has no mid index with one side and rounds a fractional depth up only above 1', () => {
    const asksOnly = depthChartData({ asks: lv([101, 0.4], [102, 1.2]), bids: [] }, 101);
    expect(asksOnly.midPriceIndex).toBeNull();
    expect(asksOnly.maxDepth).toBe(2);
    expect(depthChartData({ asks: lv([101, 0.4]), bids: [] }, 101).maxDepth).toBe(0.4);
  });
});

describe('trade filter', () => {
  it('keeps trades whose display size integer exceeds the filter', () => {
    const market = { display_size_decimals: 2, multiplier: '1' };
    const trades = [{ size: 0.01 }, { size: 0.05 }, { size: 0.06 }];
    expect(filterTradesBySize(trades, market, 5)).toEqual([{ size: 0.06 }]);
    expect(filterTradesBySize(trades, market, 0)).toHaveLength(3);
  });
});
