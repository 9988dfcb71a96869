import { describe, expect, it } from 'vitest';
import { bookView } from './book';
import { BODirection } from './prices';

const book = { asks: [{ price: 0.62, size: 10 }, { price: 0.6, size: 5 }], bids: [{ price: 0.55, size: 20 }, { price: 0.57, size: 5 }] };

describe('the book in cents', () => {
  it('Up: asks highest first, bids best first, cumulative totals, depth against the larger side, the spread', () => {
    const v = bookView(book, BODirection.Long, []);
    expect(v.asks.map((r) => [r.cents, r.total])).toEqual([[62, 15], [60, 5]]);
    expect(v.bids.map((r) => [r.cents, r.total, r.percentage])).toEqual([[57, 5, 20], [55, 25, 100]]);
    expect(v.spread).toBe(3);
  });

  it('Down sees the Up bids as asks at the complement, and own orders on the matching side and cents', () => {
    // a resting Down buy at 40 is an Up ask at 60; an Up buy at 55 is a Down ask at 45
    const own = [{ price: 0.6, is_ask: true }, { price: 0.55, is_ask: false }];
    const v = bookView(book, BODirection.Short, own);
    expect(v.asks.map((r) => [r.cents, r.own])).toEqual([[45, true], [43, false]]);
    expect(v.bids.map((r) => [r.cents, r.own])).toEqual([[40, true], [38, false]]);
    const up = bookView(book, BODirection.Long, own);
    expect(up.asks.find((r) => r.cents === 60)?.own).toBe(true);
    expect(up.bids.find((r) => r.cents === 55)?.own).toBe(true);
  });

  it('one side empty: no spread; emptied levels are left out before the depth is counted', () => {
    expect(bookView({ asks: [], bids: book.bids }, BODirection.Long, []).spread).toBeNull();
    const v = bookView({ asks: [{ price: 0.6, size: 0 }, { price: 0.61, size: 2 }, { price: 0.63, size: 1 }], bids: [] }, BODirection.Long, [], 1);
    expect(v.asks.map((r) => [r.cents, r.total, r.percentage])).toEqual([[61, 2, 100]]);
  });
});
