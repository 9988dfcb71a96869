// Cumulative depth of the order book around the mid price, for the depth chart.
import type { BookLevel } from '../../../core/state/types';

export interface DepthChartData {
  prices: number[];
  bidsDepth: (number | null)[];
  asksDepth: (number | null)[];
  maxDepth: number;
  /** index of the mid price in `prices`, -1 when it is not inserted */
  midPriceIndex: number;
}

export const EMPTY_DEPTH: DepthChartData = { prices: [], bidsDepth: [], asksDepth: [], maxDepth: 0, midPriceIndex: -1 };

export function depthChartData(bids: readonly BookLevel[], asks: readonly BookLevel[], mid: number | null | undefined): DepthChartData {
  if (mid === null || mid === undefined || !Number.isFinite(mid) || mid <= 0) return EMPTY_DEPTH;
  const keptBids = bids.filter((b) => b.price >= mid * 0.9 && b.size > 0).sort((a, b) => b.price - a.price);
  const keptAsks = asks.filter((a) => a.price <= mid * 1.1 && a.size > 0).sort((a, b) => a.price - b.price);
  if (keptBids.length === 0 && keptAsks.length === 0) return EMPTY_DEPTH;
  const s = Math.max(
    keptAsks.length > 0 ? keptAsks[keptAsks.length - 1].price - mid : -Infinity,
    keptBids.length > 0 ? mid - keptBids[keptBids.length - 1].price : -Infinity,
  );

  // bids: best first, cumulative, down to mid - s
  const bidPoints: [number, number][] = [];
  let bidTotal = 0;
  for (const b of keptBids) {
    if (b.price < mid - s) break;
    bidTotal += b.size;
    bidPoints.push([b.price, bidTotal]);
  }
  if (bidPoints.length > 0 && mid - s < bidPoints[bidPoints.length - 1][0]) bidPoints.push([mid - s, bidTotal]);
  bidPoints.sort((a, b) => a[0] - b[0]);

  const askPoints: [number, number][] = [];
  let askTotal = 0;
  for (const a of keptAsks) {
    if (a.price > mid + s) break;
    askTotal += a.size;
    askPoints.push([a.price, askTotal]);
  }
  if (askPoints.length > 0 && mid + s > askPoints[askPoints.length - 1][0]) askPoints.push([mid + s, askTotal]);

  const prices: number[] = bidPoints.map((p) => p[0]);
  const bidsDepth: (number | null)[] = bidPoints.map((p) => p[1]);
  let midPriceIndex = -1;
  if (bidPoints.length > 0 && askPoints.length > 0) {
    midPriceIndex = prices.length;
    prices.push(mid);
    bidsDepth.push(null);
  }
  const asksDepth: (number | null)[] = prices.map(() => null);
  for (const [price, total] of askPoints) {
    prices.push(price);
    asksDepth.push(total);
  }
  const larger = Math.max(bidTotal, askTotal);
  return { prices, bidsDepth, asksDepth, maxDepth: larger > 1 ? Math.ceil(larger) : larger, midPriceIndex };
}

/** Signed distance of a price from the mid, as a percentage with 2 decimals. */
export function depthRange(price: number, mid: number): string {
  const pct = ((price - mid) / mid) * 100;
  const text = pct.toFixed(2);
  return `${Number(text) > 0 ? '+' : ''}${text}%`;
}
