// Prices of the two sides of a binary-options book. The book is quoted in Up terms: a Down share
// at p is the Up book at 1 - p.
import Decimal from 'decimal.js';
import { roundTo } from '../../core/state/calc/amounts';
import type { MarketStats } from '../../core/state/types';

/** Long = Up = Yes, Short = Down = No. */
export const BODirection = { Short: 0, Long: 1 } as const;
export type BODirection = (typeof BODirection)[keyof typeof BODirection];

export const opposite = (d: BODirection): BODirection => (d === BODirection.Long ? BODirection.Short : BODirection.Long);

/** The notional presets of the order form (USD) and of the size input (shares). */
export const BO_AMOUNT_PRESETS = [10, 25, 50, 100] as const;
/** What each share of an occurrence ending in a tie pays back. */
export const BO_REFUND_VALUE = 0.5;
/** Where every price to beat comes from. */
export const BO_PRICE_SOURCE = 'Chainlink 60s TWAP';
/** A price this far from the mid (or more) needs a second look. */
export const FAR_FROM_MID = '0.049999999';

/** 1 - p, to cents. */
export function complementPrice(p: number): number {
  return roundTo(1 - p, 2);
}

/** An Up-terms price seen from a direction. */
export function sidePrice(p: number, d: BODirection): number {
  return d === BODirection.Long ? p : complementPrice(p);
}

type Quotes = Pick<MarketStats, 'mid_price' | 'best_bid_price' | 'best_ask_price' | 'last_trade_price'>;

/** The market's mid price; null when not above 0. */
export function boMidPrice(stats: Quotes | null | undefined): number | null {
  const m = stats?.mid_price;
  return typeof m === 'number' && m > 0 ? m : null;
}

/** The mid in a direction's terms: the middle of the two best quotes in whole cents (floored). */
export function sideMidPrice(stats: Quotes | null | undefined, d: BODirection): number | null {
  const bid = stats?.best_bid_price ?? 0;
  const ask = stats?.best_ask_price ?? 0;
  if (bid > 0 && ask > 0) {
    const a = d === BODirection.Long ? bid : complementPrice(ask);
    const b = d === BODirection.Long ? ask : complementPrice(bid);
    return Math.floor((Math.round(100 * a) + Math.round(100 * b)) / 2) / 100;
  }
  const mid = boMidPrice(stats);
  return mid === null ? null : sidePrice(mid, d);
}

export interface PriceLevel {
  price: number;
  size: number;
}

export interface BookSides<L extends PriceLevel = PriceLevel> {
  asks: readonly L[];
  bids: readonly L[];
}

/** The book as a direction sees it: for Short, the Up bids become its asks at the complement. */
export function sideOrderBook<L extends PriceLevel>(book: BookSides<L>, d: BODirection): BookSides<L> {
  if (d === BODirection.Long) return book;
  return {
    asks: book.bids.map((l) => ({ ...l, price: complementPrice(Number(l.price)) })),
    bids: book.asks.map((l) => ({ ...l, price: complementPrice(Number(l.price)) })),
  };
}

/** The price an order of the Up book shows: bids as they are, asks (Down buys, Up sells) at the complement. */
export function displayOrderPrice(order: { price: number; is_ask: boolean }): number {
  return order.is_ask ? complementPrice(order.price) : order.price;
}

/** The best price to buy a direction; null when that side of the book is empty. */
export function bestBuyPrice(stats: Quotes | null | undefined, d: BODirection): number | null {
  if (d === BODirection.Long) {
    const ask = stats?.best_ask_price ?? 0;
    return ask > 0 ? ask : null;
  }
  const bid = stats?.best_bid_price ?? 0;
  return bid > 0 ? complementPrice(bid) : null;
}

/** The best price to sell a direction: the complement of buying the other one. */
export function bestSellPrice(stats: Quotes | null | undefined, d: BODirection): number | null {
  const p = bestBuyPrice(stats, opposite(d));
  return p === null ? null : complementPrice(p);
}

export interface MidCheck {
  bestPrice: number | null;
  midPrice: number | null;
  farFromMid: boolean;
}

/** Whether a price of a direction sits 5 cents or more from the Up-book mid (or there is no mid). */
export function midCheck(stats: Quotes | null | undefined, price: number | null, d: BODirection): MidCheck {
  const bid = stats?.best_bid_price ?? 0;
  const ask = stats?.best_ask_price ?? 0;
  if (!stats || !(bid > 0) || !(ask > 0)) return { bestPrice: price, midPrice: null, farFromMid: true };
  const mid = new Decimal(bid).plus(ask).div(2);
  const midPrice = mid.toNumber();
  if (price === null) return { bestPrice: null, midPrice, farFromMid: true };
  const up = new Decimal(d === BODirection.Long ? price : complementPrice(price));
  return { bestPrice: price, midPrice, farFromMid: up.minus(mid).abs().gte(FAR_FROM_MID) };
}

/** A limit price typed in cents: an integer from 1 to 99 gives the price, anything else null. */
export function centsToPrice(text: string | number): number | null {
  const s = String(text).trim();
  if (!/^\d+$/.test(s)) return null;
  const cents = Number(s);
  if (cents < 1 || cents > 99) return null;
  return cents / 100;
}

/** A price in whole cents (0.35 -> 35). */
export function priceToCents(p: number): number {
  return Math.round(p * 100);
}

/** A price to the market's decimals, kept within [tick, 1 - tick]. */
export function clampBOPrice(p: number, priceDecimals = 2): number {
  const tick = new Decimal(10).pow(-priceDecimals);
  const q = new Decimal(p).toDecimalPlaces(priceDecimals, Decimal.ROUND_HALF_UP);
  return Decimal.min(Decimal.max(q, tick), new Decimal(1).minus(tick)).toNumber();
}

/** The worst price a market buy accepts: the best price plus the tolerance, clamped. */
export function worstBuyPrice(best: number | null, toleranceCents: number, priceDecimals = 2): number | null {
  if (best === null) return null;
  return clampBOPrice(new Decimal(best).plus(new Decimal(toleranceCents).div(100)).toNumber(), priceDecimals);
}
