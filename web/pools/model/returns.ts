// Returns of a pool from its daily share prices: month closes, monthly returns, the last month,
// the last quarter, all time, and the NAV series.
import Decimal from 'decimal.js';

export interface SharePricePoint {
  timestamp: number;
  share_price: Decimal.Value;
}

/** a timestamp from the exchange: above 10^12 milliseconds, else seconds */
export const toMs = (t: number) => (t > 1e12 ? t : t * 1000);

const monthKey = (ms: number) => {
  const d = new Date(ms);
  return d.getUTCFullYear() * 12 + d.getUTCMonth();
};

export interface MonthReturn {
  /** year x 12 + month (0-based) */
  month: number;
  year: number;
  /** 0-based UTC month */
  monthIndex: number;
  close: Decimal;
  /** close / previous close - 1 (the first month against the first price) */
  return: Decimal;
}

function sorted(points: readonly SharePricePoint[]): { ms: number; price: Decimal }[] {
  return points.map((p) => ({ ms: toMs(p.timestamp), price: new Decimal(p.share_price) })).sort((a, b) => a.ms - b.ms);
}

export function monthlyReturns(points: readonly SharePricePoint[]): MonthReturn[] {
  const list = sorted(points);
  if (list.length === 0) return [];
  const closes = new Map<number, Decimal>();
  for (const p of list) closes.set(monthKey(p.ms), p.price);
  let previous = list[0].price;
  const out: MonthReturn[] = [];
  for (const [month, close] of [...closes.entries()].sort((a, b) => a[0] - b[0])) {
    out.push({ month, year: Math.floor(month / 12), monthIndex: month % 12, close, return: previous.isZero() ? new Decimal(0) : close.div(previous).minus(1) });
    previous = close;
  }
  return out;
}

export interface ReturnCards {
  lastMonth: Decimal | null;
  lastQuarter: Decimal | null;
  allTime: Decimal | null;
}

/** The cards as of `nowMs`: only completed months and quarters count. */
export function returnCards(points: readonly SharePricePoint[], nowMs: number): ReturnCards {
  const list = sorted(points);
  if (list.length === 0) return { lastMonth: null, lastQuarter: null, allTime: null };
  const months = monthlyReturns(points);
  const current = monthKey(nowMs);
  const closeOf = (m: number) => months.find((x) => x.month === m)?.close;
  const lastMonth = months.find((m) => m.month === current - 1)?.return ?? null;
  // the last completed quarter ends with the month before the current quarter's first month
  const quarterEnd = current - (current % 3) - 1;
  const end = closeOf(quarterEnd);
  const before = quarterEnd - 3 < months[0].month ? list[0].price : closeOf(quarterEnd - 3);
  const lastQuarter = end && before && !before.isZero() ? end.div(before).minus(1) : null;
  const first = list[0].price;
  const allTime = first.isZero() ? null : list[list.length - 1].price.div(first).minus(1);
  return { lastMonth, lastQuarter, allTime };
}

/** NAV points: share price x 1,000 */
export function navSeries(points: readonly SharePricePoint[]): { ms: number; nav: number }[] {
  return sorted(points).map((p) => ({ ms: p.ms, nav: p.price.times(1000).toNumber() }));
}
