// The event page's book in cents: levels as the chosen direction sees them, cumulative totals and
// depth fill, and the dots of levels holding the account's own orders.
import { BODirection, complementPrice, priceToCents, sideOrderBook, type BookSides, type PriceLevel } from './prices';

export interface BookRow {
  cents: number;
  price: number;
  shares: number;
  /** shares from the spread out to this level */
  total: number;
  /** total as a percentage of the larger side's total */
  percentage: number;
  own: boolean;
}

export interface BookView {
  /** highest first, the best ask last */
  asks: BookRow[];
  /** best first */
  bids: BookRow[];
  /** cents, null with a side empty */
  spread: number | null;
}

export interface OwnOrder {
  price: number;
  is_ask: boolean;
}

/** Levels shown per side unless a caller asks for another count. */
export const BO_BOOK_DEPTH = 10;

/** The account's orders as the direction sees them: a set of "ask:cents" and "bid:cents". */
export function ownLevels(orders: readonly OwnOrder[], d: BODirection): Set<string> {
  const out = new Set<string>();
  for (const o of orders) {
    // Up-book asks are Down bids at the complement and the other way round
    const isAskHere = d === BODirection.Long ? o.is_ask : !o.is_ask;
    const cents = priceToCents(d === BODirection.Long ? o.price : complementPrice(o.price));
    out.add(`${isAskHere ? 'ask' : 'bid'}:${cents}`);
  }
  return out;
}

/** Per side the first `depth` levels holding shares, each with its running total and depth. */
export function bookView(book: BookSides<PriceLevel> | null, d: BODirection, own: readonly OwnOrder[], depth = BO_BOOK_DEPTH): BookView {
  if (!book) return { asks: [], bids: [], spread: null };
  const sided = sideOrderBook(book, d);
  const mine = ownLevels(own, d);
  const levels = (list: readonly PriceLevel[], order: 1 | -1) =>
    list
      .map((l) => ({ price: Number(l.price), size: Number(l.size) }))
      .filter((l) => l.size > 0)
      .sort((a, b) => order * (a.price - b.price))
      .slice(0, depth);
  const rows = (list: { price: number; size: number }[], side: 'ask' | 'bid') => {
    let total = 0;
    return list.map((l) => {
      total += l.size;
      const cents = priceToCents(l.price);
      return { cents, price: l.price, shares: l.size, total, percentage: 0, own: mine.has(`${side}:${cents}`) };
    });
  };
  const a = rows(levels(sided.asks, 1), 'ask');
  const b = rows(levels(sided.bids, -1), 'bid');
  const max = Math.max(a[a.length - 1]?.total ?? 0, b[b.length - 1]?.total ?? 0);
  for (const r of [...a, ...b]) r.percentage = max > 0 ? (r.total / max) * 100 : 0;
  const spread = a.length > 0 && b.length > 0 ? a[0].cents - b[0].cents : null;
  return { asks: a.reverse(), bids: b, spread };
}
