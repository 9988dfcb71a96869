// The order book as the page shows it: best prices, mid and spread, levels grouped into price
// buckets with the user's own order sizes and running totals, and the depth chart.
import Decimal from 'decimal.js';
import { fromInteger, roundTo, fromDisplayPrice, toDisplayPrice, toDisplaySize, toInteger, type DisplayDecimals } from './amounts';

export interface Level {
  price: number;
  size: number;
}

export interface Book {
  asks: readonly Level[];
  bids: readonly Level[];
}

export interface BestPrices {
  bestAskPrice: number;
  bestBidPrice: number;
}

export function bestPrices(book: Book | null | undefined): BestPrices {
  return { bestAskPrice: book?.asks[0]?.price ?? 0, bestBidPrice: book?.bids[0]?.price ?? 0 };
}

/** (ask + bid) / 2 with both sides; the one best price present otherwise; 0 for an empty book. */
export function midPrice({ bestAskPrice, bestBidPrice }: BestPrices): number {
  if (bestAskPrice && bestBidPrice) return (bestAskPrice + bestBidPrice) / 2;
  return bestAskPrice || bestBidPrice || 0;
}

export function spread({ bestAskPrice, bestBidPrice }: BestPrices): number {
  if (!bestAskPrice || !bestBidPrice) return 0;
  return Math.max(0, bestAskPrice - bestBidPrice);
}

export function spreadPercentage(prices: BestPrices): number {
  const s = spread(prices);
  return s === 0 || !prices.bestAskPrice ? 0 : (s / prices.bestAskPrice) * 100;
}

/** Sum of the sizes on one side, rounded to the market's size decimals. */
export function availableLiquidity(levels: readonly Level[], sizeDecimals: number): number {
  let total = new Decimal(0);
  for (const level of levels) total = total.plus(level.size);
  return roundTo(total.toNumber(), sizeDecimals);
}

/** The number of trailing zeros of a group size (10 -> 1, 100 -> 2). */
export function trimmedPriceDecimals(groupSize: number): number {
  let count = 0;
  let g = Math.trunc(groupSize);
  while (g >= 10 && g % 10 === 0) {
    g /= 10;
    count++;
  }
  return count;
}

export interface DisplayLevel {
  price: number;
  size: number;
  quote: number;
  userOrderSize: number;
  userOrderPrice: number;
  totalBase: number;
  totalQuote: number;
  totalPercentageBase: number;
  totalPercentageQuote: number;
  progressBase: number;
  progressQuote: number;
}

export interface DisplayBook {
  asks: DisplayLevel[];
  bids: DisplayLevel[];
}

export interface UserOrder {
  price: number;
  remaining_base_amount: number;
  is_ask: boolean;
}

export interface GroupingOptions {
  /** Group size in display price units of the last display decimal (1, 10, 100 ...). */
  groupSize: number;
  count?: number;
  /** Levels beyond best x (1 +/- range) are left out. */
  percentageRange?: number;
}

type Market = DisplayDecimals & { price_decimals?: number; display_price_decimals?: number };

const DISPLAY_UNITS_MEMO_SIZE = 4096;
const displayUnitsMemo = new WeakMap<object, Map<number, number>>();

/** The integer of a price's display price at the display decimals, remembered per market record. */
function displayUnits(price: number, market: Market): number {
  let memo = displayUnitsMemo.get(market);
  if (!memo) {
    memo = new Map();
    displayUnitsMemo.set(market, memo);
  }
  let u = memo.get(price);
  if (u === undefined) {
    u = toInteger(toDisplayPrice(price, market), market.display_price_decimals ?? 0);
    if (memo.size >= DISPLAY_UNITS_MEMO_SIZE) memo.clear();
    memo.set(price, u);
  }
  return u;
}

function bucketOf(price: number, market: Market, g: number, up: boolean): number {
  const u = displayUnits(price, market);
  const q = up ? Math.ceil(u / g) : Math.floor(u / g);
  return Math.max(g, q * g);
}

interface RawLevel {
  bucket: number;
  priceInteger: number;
  size: number;
  quote: number;
}

function groupSide(levels: readonly Level[], market: Market, options: GroupingOptions, isAsk: boolean): RawLevel[] {
  const g = Math.max(1, Math.trunc(options.groupSize));
  const dpd = market.display_price_decimals ?? 0;
  const pd = market.price_decimals ?? 0;
  const count = options.count ?? Number.POSITIVE_INFINITY;
  const best = levels[0]?.price ?? 0;
  const range = options.percentageRange;
  const out: RawLevel[] = [];
  for (const level of levels) {
    if (range !== undefined) {
      if (isAsk ? level.price > best * (1 + range) : level.price < best * (1 - range)) break;
    }
    const bucket = bucketOf(level.price, market, g, isAsk);
    let current = out[out.length - 1];
    if (!current || current.bucket !== bucket) {
      if (out.length >= count) break;
      const displayPrice = fromInteger(bucket, dpd);
      current = { bucket, priceInteger: toInteger(fromDisplayPrice(displayPrice, market, isAsk), pd), size: 0, quote: 0 };
      out.push(current);
    }
    current.size += level.size;
    current.quote += level.size * level.price;
  }
  return out;
}

/** The grouped book: levels by price bucket (asks rounded up, bids down), the user's orders in the same buckets, running totals. */
export function groupOrderBook(book: Book, market: Market, options: GroupingOptions, userOrders: readonly UserOrder[] = []): DisplayBook {
  const g = Math.max(1, Math.trunc(options.groupSize));
  const pd = market.price_decimals ?? 0;
  const sides = { asks: groupSide(book.asks, market, options, true), bids: groupSide(book.bids, market, options, false) };
  const user = { asks: new Map<number, { size: number; price: number }>(), bids: new Map<number, { size: number; price: number }>() };
  for (const order of userOrders) {
    const map = order.is_ask ? user.asks : user.bids;
    const bucket = bucketOf(order.price, market, g, order.is_ask);
    const entry = map.get(bucket) ?? { size: 0, price: 0 };
    entry.size += order.remaining_base_amount;
    entry.price += order.remaining_base_amount * order.price;
    map.set(bucket, entry);
  }
  const totals = (levels: RawLevel[]) => levels.reduce((t, l) => ({ base: t.base + l.size, quote: t.quote + l.quote }), { base: 0, quote: 0 });
  const askTotal = totals(sides.asks);
  const bidTotal = totals(sides.bids);
  const maxBase = Math.max(askTotal.base, bidTotal.base);
  const maxQuote = Math.max(askTotal.quote, bidTotal.quote);
  const finish = (levels: RawLevel[], mine: Map<number, { size: number; price: number }>): DisplayLevel[] => {
    let totalBase = 0;
    let totalQuote = 0;
    return levels.map((level) => {
      const { size, quote } = level;
      totalBase += size;
      totalQuote += quote;
      const own = mine.get(level.bucket);
      return {
        price: fromInteger(level.priceInteger, pd),
        size,
        quote,
        userOrderSize: own?.size ?? 0,
        userOrderPrice: own?.price ?? 0,
        totalBase,
        totalQuote,
        totalPercentageBase: maxBase > 0 ? (totalBase / maxBase) * 100 : 0,
        totalPercentageQuote: maxQuote > 0 ? (totalQuote / maxQuote) * 100 : 0,
        progressBase: totalBase > 0 ? (size / totalBase) * 100 : 0,
        progressQuote: totalQuote > 0 ? (quote / totalQuote) * 100 : 0,
      };
    });
  };
  return { asks: finish(sides.asks, user.asks), bids: finish(sides.bids, user.bids) };
}

export interface DepthChartData {
  prices: number[];
  asksDepth: (number | undefined)[];
  bidsDepth: number[];
  maxDepth: number;
  midPriceIndex: number | null;
}

/** Cumulative depth around the mid price p, both sides over the same half-width. */
export function depthChartData(book: Book, p: number): DepthChartData {
  const bids = book.bids.filter((l) => l.price >= 0.9 * p);
  const asks = book.asks.filter((l) => l.price <= 1.1 * p);
  const highestAsk = asks.length ? Math.max(...asks.map((l) => l.price)) : p;
  const lowestBid = bids.length ? Math.min(...bids.map((l) => l.price)) : p;
  const w = Math.max(highestAsk - p, p - lowestBid);
  const prices: number[] = [];
  const bidsDepth: number[] = [];
  const asksDepth: (number | undefined)[] = [];
  let bidTotal = 0;
  if (bids.length && p > 0) {
    const points: [number, number][] = [];
    for (const level of bids) {
      if (level.price < p - w) break;
      bidTotal += level.size;
      points.push([level.price, bidTotal]);
    }
    points.push([p - w, bidTotal]);
    points.sort((a, b) => a[0] - b[0]);
    for (const [price, depth] of points) {
      prices.push(price);
      bidsDepth.push(depth);
    }
  }
  let midPriceIndex: number | null = null;
  if (bids.length && asks.length) {
    midPriceIndex = prices.length;
    prices.push(p);
  }
  let askTotal = 0;
  if (asks.length && p > 0) {
    for (let i = 0; i < prices.length; i++) asksDepth.push(undefined);
    for (const level of asks) {
      if (level.price > p + w) break;
      askTotal += level.size;
      prices.push(level.price);
      asksDepth.push(askTotal);
    }
    prices.push(p + w);
    asksDepth.push(askTotal);
  }
  const larger = Math.max(askTotal, bidTotal);
  return { prices, asksDepth, bidsDepth, maxDepth: larger > 1 ? Math.ceil(larger) : larger, midPriceIndex };
}

/** Trades whose display size, as an integer at the display size decimals, exceeds the filter. */
export function filterTradesBySize<T extends { size: number }>(trades: readonly T[], market: DisplayDecimals, filterBy: number): T[] {
  const dsd = market.display_size_decimals ?? 0;
  return trades.filter((trade) => toInteger(toDisplaySize(trade.size, market), dsd) > filterBy);
}
