// The ladder's figures that are not the grouped book itself: how many rows fit, the skeleton, the
// spread row, the bid/ask ratio, the hover figures, the new-level flash and the group-by choices.
import Decimal from 'decimal.js';
import type { DisplayLevel } from '../../core/state';

export const FALLBACK_ROW_HEIGHT = 18;
export const MOBILE_ROWS_PER_SIDE = 13;
export const SKELETON_LINE_HEIGHT = 21;
export const MOBILE_SKELETON_LINES = 12;

/** Rows per side from the measured area, the probe row's height and the spread row. */
export function rowsPerSide(areaHeight: number, rowHeight: number, spreadRowHeight: number, bothSides: boolean): number {
  const row = rowHeight > 0 && Number.isFinite(rowHeight) ? rowHeight : FALLBACK_ROW_HEIGHT;
  const area = Math.max(0, areaHeight - (bothSides ? spreadRowHeight : 0));
  return Math.max(Math.floor(area / (bothSides ? 2 : 1) / row), 1);
}

export function skeletonLines(height: number, mobile: boolean): number {
  if (mobile) return MOBILE_SKELETON_LINES;
  return Math.max(1, Math.ceil(height / SKELETON_LINE_HEIGHT));
}

/** The spread as a percentage of the best ask with 3 decimals ("0.012%"); 0 for a crossed or one-sided book. */
export function spreadPercentText(bestAsk: number, bestBid: number): string {
  if (!(bestAsk > 0) || !(bestBid > 0) || bestAsk <= bestBid) return '0.000%';
  return `${new Decimal(bestAsk).minus(bestBid).div(bestAsk).times(100).toFixed(3)}%`;
}

export interface Ratio {
  bids: number;
  asks: number;
}

/** Whole percentages of the shown sizes: bids rounded, asks the rest (50/50 when both are 0). */
export function bidAskRatio(bidSize: number, askSize: number): Ratio {
  const total = bidSize + askSize;
  const bids = total > 0 ? Math.round((bidSize / total) * 100) : 50;
  return { bids, asks: 100 - bids };
}

export function sideTotal(rows: readonly DisplayLevel[]): number {
  return rows.length ? rows[rows.length - 1].totalBase : 0;
}

export interface HoverFigures {
  /** "0.1234%" */
  distanceFromMid: string;
  avgPrice: number;
  ordersCount: number;
  ownSize: number;
}

/**
 * The tooltip of a row: its distance from the mid (the best price of its side without a mid), the
 * average price of the cumulative depth and the account's orders in the bucket.
 */
export function hoverFigures(row: DisplayLevel, mid: number, bestOfSide: number, ownOrdersInBucket: number): HoverFigures {
  const reference = mid > 0 ? mid : bestOfSide;
  const distance = reference > 0 ? new Decimal(row.price).minus(reference).abs().div(reference).times(100).toFixed(4) : '0.0000';
  return {
    distanceFromMid: `${distance}%`,
    avgPrice: row.totalBase > 0 ? row.totalQuote / row.totalBase : 0,
    ordersCount: row.userOrderSize > 0 ? Math.max(1, ownOrdersInBucket) : 0,
    ownSize: row.userOrderSize,
  };
}

/**
 * Whether a ladder row would draw the same: its row has the same figures (the grouped book makes a
 * new object for every row on every book change) and every other property is the same value. Rows
 * whose figures did not move are then skipped when the book changes.
 */
export function sameLadderRowProps<P extends { row: DisplayLevel }>(previous: P, next: P): boolean {
  for (const key of Object.keys(next) as (keyof P)[]) {
    if (key === 'row') continue;
    if (!Object.is(previous[key], next[key])) return false;
  }
  if (previous.row === next.row) return true;
  for (const key of Object.keys(next.row) as (keyof DisplayLevel)[]) if (!Object.is(previous.row[key], next.row[key])) return false;
  return Object.keys(previous).length === Object.keys(next).length;
}

/** Prices of a ladder that were not in its previous rendering; nothing on the first rendering. */
export function newLevelPrices(previous: ReadonlySet<number> | null, rows: readonly { price: number }[]): Set<number> {
  const fresh = new Set<number>();
  if (previous === null) return fresh;
  for (const row of rows) if (!previous.has(row.price)) fresh.add(row.price);
  return fresh;
}

export const GROUP_BY_CHOICES = [1, 10, 100, 1000, 10000] as const;
export type GroupBy = (typeof GROUP_BY_CHOICES)[number];

/** A multiplier shown as a price: m / 10^display decimals, without needless zeros. */
export function groupByLabel(multiplier: number, displayPriceDecimals: number): string {
  return new Decimal(multiplier).div(new Decimal(10).pow(displayPriceDecimals)).toFixed();
}

/** The size column's quote value: a whole number, 2 decimals below 1. */
export function quoteCellText(value: number): string {
  const digits = Math.abs(value) < 1 ? 2 : 0;
  return new Intl.NumberFormat('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

/**
 * Orders of the account per bucket edge for one side, counted with the ladder's own bucketing
 * (ask edges round up, bid edges down).
 */
export function ordersPerBucket(prices: readonly number[], rows: readonly { price: number }[], isAsk: boolean): Map<number, number> {
  const counts = new Map<number, number>();
  if (rows.length === 0) return counts;
  for (const price of prices) {
    // the bucket of an order is the first row (from the best) whose edge reaches it
    const row = isAsk ? rows.find((r) => r.price >= price) : rows.find((r) => r.price <= price);
    if (row) counts.set(row.price, (counts.get(row.price) ?? 0) + 1);
  }
  return counts;
}
