import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addPendingLevels, applyPendingBook, bookFromSnapshot, emptyPendingBook, mergeSide } from './order_book';
import type { BookLevel } from './records';
import { connect, streamHarness, type StreamHarness, type FakeSocket } from './testing/fakes';

const L = (price: number, size: number): BookLevel => ({ price, size });

/** mulberry32: a small seeded generator, so a failing case can be replayed */
function rng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('book merge', () => {
  it('merges sorted changes in one pass: equal prices replaced, zeros dropped or kept as asked', () => {
    const stored = [L(101, 1), L(102, 2), L(103, 3)];
    expect(mergeSide(stored, [L(100, 4), L(102, 0), L(104, 1)], true, true)).toEqual([L(100, 4), L(101, 1), L(103, 3), L(104, 1)]);
    expect(mergeSide(stored, [L(102, 0)], true, false)).toEqual([L(101, 1), L(102, 0), L(103, 3)]);
    const bids = [L(100, 1), L(99, 3)];
    expect(mergeSide(bids, [L(100, 0), L(98.5, 4)], false, true)).toEqual([L(99, 3), L(98.5, 4)]);
  });

  it('keeps the identity of untouched sides and levels', () => {
    const book = { asks: [L(101, 1)], bids: [L(100, 1), L(99, 2)] };
    const pending = emptyPendingBook();
    addPendingLevels(pending.bids, [L(100, 2)]);
    const next = applyPendingBook(book, pending);
    expect(next.asks).toBe(book.asks);
    expect(next.bids[1]).toBe(book.bids[1]);
  });

  it('a snapshot is sorted, one level per price (the later wins), zeros dropped', () => {
    expect(bookFromSnapshot([L(103, 3), L(101, 1), L(102, 0), L(101, 2)], [L(99, 1), L(100, 1)])).toEqual({
      asks: [L(101, 2), L(103, 3)],
      bids: [L(100, 1), L(99, 1)],
    });
  });

  it.each([1, 2, 3, 42, 2026])('seeded random delta streams match a plain price map (seed %i)', (seed) => {
    const next = rng(seed);
    const price = () => 90 + Math.floor(next() * 40) / 2; // a few dozen prices, many collisions
    const size = () => (next() < 0.3 ? 0 : Math.floor(next() * 100) / 10);
    const model = { asks: new Map<number, number>(), bids: new Map<number, number>() };
    let book = { asks: [] as BookLevel[], bids: [] as BookLevel[] };
    for (let window = 0; window < 200; window++) {
      const pending = emptyPendingBook();
      const n = Math.floor(next() * 30);
      for (let i = 0; i < n; i++) {
        const side = next() < 0.5 ? 'asks' : 'bids';
        const level = L(price(), size());
        addPendingLevels(pending[side], [level]);
        model[side].set(level.price, level.size);
      }
      book = applyPendingBook(book, pending);
      for (const side of ['asks', 'bids'] as const) {
        const expected = [...model[side]].filter(([, s]) => s !== 0).sort((a, b) => (side === 'asks' ? a[0] - b[0] : b[0] - a[0]));
        expect(book[side].map((l) => [l.price, l.size])).toEqual(expected);
      }
    }
  });
});

describe('book channel', () => {
  let h: StreamHarness;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    h.store.dispose();
    vi.useRealTimers();
  });

  async function followMarket(): Promise<FakeSocket> {
    h = streamHarness();
    const s = await connect(h);
    h.store.getState().subscribeMarket(0);
    return s;
  }

  const deltas: [string, { asks?: { price: string; size: string }[]; bids?: { price: string; size: string }[] }][] = [
    ['0', { bids: [{ price: '100', size: '0' }] }],
    ['0', { asks: [{ price: '101', size: '5' }] }],
    ['0', { bids: [{ price: '98.5', size: '4' }] }],
    ['0', { bids: [{ price: '97', size: '0' }] }],
    ['0', { asks: [{ price: '101', size: '0.5' }] }],
    ['0', { asks: [{ price: '104', size: '0' }] }],
    ['1', { asks: [{ price: '101', size: '9' }] }],
  ];

  it.each(['json', 'msgpack'] as const)('folds one window of deltas into the snapshot with one store write (%s frames)', async (encoding) => {
    const s = await followMarket();
    const receive = (m: unknown) => (encoding === 'json' ? s.receive(m) : s.receiveBinary(m));
    receive({
      type: 'subscribed/order_book',
      channel: 'order_book@tier2:0',
      order_book: { asks: [{ price: '101', size: '1' }, { price: '102', size: '2' }, { price: '103', size: '3' }], bids: [{ price: '100', size: '1' }, { price: '99', size: '3' }] },
    });
    h.store.getState().subscribeChannel({ type: 'subscribe', channel: 'order_book@tier2/1' });
    const before = h.app.writes;
    for (const [market, d] of deltas) receive({ type: 'update/order_book', channel: `order_book@tier2:${market}`, order_book: { asks: d.asks ?? [], bids: d.bids ?? [] } });
    expect(h.app.writes).toBe(before);
    vi.advanceTimersByTime(500);
    expect(h.app.writes).toBe(before + 1);
    expect(h.app.getState().orderBook).toEqual({ asks: [L(101, 0.5), L(102, 2), L(103, 3)], bids: [L(99, 3), L(98.5, 4)] });
  });

  it('a zero at a price not stored adds nothing; a new snapshot clears pending changes and the stale mark', async () => {
    const s = await followMarket();
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '101', size: '1' }], bids: [] } });
    s.receive({ type: 'update/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '105', size: '0' }], bids: [] } });
    vi.advanceTimersByTime(500);
    expect(h.app.getState().orderBook).toEqual({ asks: [L(101, 1)], bids: [] });
    s.receive({ type: 'update/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '101', size: '7' }], bids: [] } });
    h.app.setState({ orderBookStale: true });
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '102', size: '1' }], bids: [] } });
    vi.advanceTimersByTime(500);
    expect(h.app.getState().orderBook).toEqual({ asks: [L(102, 1)], bids: [] });
    expect(h.app.getState().orderBookStale).toBe(false);
  });

  it('a market change empties the book and trades; the old market\'s late frames change nothing', async () => {
    const s = await followMarket();
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '101', size: '1' }], bids: [] } });
    h.store.getState().subscribeMarket(1);
    expect(h.app.getState()).toMatchObject({ orderBook: null, trades: null, liquidationTrades: null, orderBookStale: false });
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '1', size: '1' }], bids: [] } });
    expect(h.app.getState().orderBook).toBeNull();
  });
});
