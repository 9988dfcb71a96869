// Shaping the up/down candles for the price-to-beat chart: buckets of a step opened and closed at
// the known boundary prices, the area points of an occurrence window, the rolling view before the
// start, the pages of the Candles tab and the current-price line.
import type { UpDownPoint } from '../../core/stream/candles/up_down';
import { boundaryPriceFrom } from '../../core/stream/candles/up_down_events';

/** One candle of `step` seconds; `time` is its start (s). */
export interface Bucket {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
}

export interface AreaPoint {
  /** seconds */
  time: number;
  value: number;
}

export type ChartView =
  | { kind: 'window'; from: number; to: number; step: number }
  | { kind: 'rolling'; seconds: number }
  | { kind: 'history'; from: number; to: number; step: number; visibleBars: number };

export interface PriceLine {
  price: number;
  title: string;
  color?: string;
}

export type LineTone = 'up' | 'down' | 'ink';

export interface CurrentLine {
  price: number;
  title: string;
  tone: LineTone;
}

/** The seconds of the rolling view before an occurrence starts. */
export const ROLLING_SECONDS = 40;
/** Room after the last point of the rolling view. */
export const ROLLING_LEAD_SECONDS = 4;
/** Candles tab: bars of a page, pages at first, the longest bar (s). */
export const CANDLE_PAGE_BARS = 20;
export const CANDLE_FIRST_PAGES = 2;
export const CANDLE_MAX_STEP_SECONDS = 300;
/** Above this many points an extended series only gets its new points. */
export const APPEND_MIN_POINTS = 64;

/**
 * Candles of one second (oldest first) in buckets of `step` seconds counted from s0. Where a
 * boundary price is known (the price to beat at a start, the settlement at an end) the bucket opens
 * at it and closes at the next boundary's price, or at the next bucket's open when the next bucket
 * follows at once; high and low widen to take them in.
 */
export function aggregateBuckets(candles: readonly UpDownPoint[], step: number, s0: number, boundaries: ReadonlyMap<number, number> = new Map()): Bucket[] {
  const out: Bucket[] = [];
  for (const c of candles) {
    const time = s0 + Math.floor((c.timestamp - s0) / step) * step;
    const last = out[out.length - 1];
    if (last && last.time === time) {
      last.high = Math.max(last.high, c.high);
      last.low = Math.min(last.low, c.low);
      last.close = c.close;
    } else {
      out.push({ time, open: c.open, high: c.high, low: c.low, close: c.close });
    }
  }
  if (boundaries.size === 0) return out;
  for (const b of out) {
    const open = boundaries.get(b.time);
    if (open !== undefined) b.open = open;
  }
  for (let i = 0; i < out.length; i++) {
    const b = out[i];
    const end = boundaries.get(b.time + step);
    const next = out[i + 1];
    if (end !== undefined) b.close = end;
    else if (boundaries.has(b.time) && next && next.time === b.time + step) b.close = next.open;
    b.high = Math.max(b.high, b.open, b.close);
    b.low = Math.min(b.low, b.open, b.close);
  }
  return out;
}

/**
 * The area points of an occurrence window [from, to] with price to beat b: (from, b) first when the
 * first bucket starts after `from`; then each bucket's close at its end (at the candle's own time
 * for 1-second steps), skipping points beyond `to` or not after the one before; a bucket starting
 * exactly at `from` also gives (from, open). For 1-second steps a point equal to its predecessor
 * is dropped when the next point differs and so does the one before the predecessor.
 */
export function areaPoints(buckets: readonly Bucket[], from: number, to: number, priceToBeat: number | null, step: number): AreaPoint[] {
  const raw: AreaPoint[] = [];
  const push = (time: number, value: number) => {
    if (time > to) return;
    const prev = raw[raw.length - 1];
    if (prev && time <= prev.time) return;
    raw.push({ time, value });
  };
  if (buckets.length > 0 && buckets[0].time > from && priceToBeat !== null) push(from, priceToBeat);
  for (const b of buckets) {
    if (b.time === from) push(from, b.open);
    push(step === 1 ? b.time : b.time + step, b.close);
  }
  if (step !== 1) return raw;
  const out: AreaPoint[] = [];
  for (let i = 0; i < raw.length; i++) {
    const p = raw[i];
    const prev = raw[i - 1];
    const next = raw[i + 1];
    const beforePrev = raw[i - 2];
    if (prev && next && beforePrev && p.value === prev.value && next.value !== p.value && beforePrev.value !== prev.value) continue;
    out.push(p);
  }
  return out;
}

/** The rolling line before the start: the last `seconds` of 1-second closes. */
export function rollingPoints(candles: readonly UpDownPoint[], seconds = ROLLING_SECONDS): AreaPoint[] {
  const last = candles[candles.length - 1];
  if (!last) return [];
  const from = last.timestamp - seconds;
  return candles.filter((c) => c.timestamp >= from).map((c) => ({ time: c.timestamp, value: c.close }));
}

/** The visible time range of the rolling view: 40 s back from the last point to 4 s past it. */
export function rollingRange(points: readonly AreaPoint[], seconds = ROLLING_SECONDS): { from: number; to: number } | null {
  const last = points[points.length - 1];
  return last ? { from: last.time - seconds, to: last.time + ROLLING_LEAD_SECONDS } : null;
}

export interface PriceTabInput {
  /** ms */
  startAt: number;
  endAt: number;
  now: number;
  /** series step (s) */
  step: number;
  priceToBeat: number | null;
  /** the occurrence's own series */
  series: { candles: readonly UpDownPoint[]; isLoading: boolean };
  /** the store's live 1-second candles of the channel */
  live: readonly UpDownPoint[];
}

export interface PriceTabModel {
  view: ChartView;
  points: AreaPoint[];
  priceLines: PriceLine[];
}

/** The Price tab: a rolling line before the start, then the window with the "Price to beat" line (live candles while the series loads). */
export function priceTabModel(i: PriceTabInput, priceToBeatTitle = 'Price to beat'): PriceTabModel {
  const from = Math.floor(i.startAt / 1000);
  const to = Math.floor(i.endAt / 1000);
  if (i.now < i.startAt) {
    return { view: { kind: 'rolling', seconds: ROLLING_SECONDS }, points: rollingPoints(i.live), priceLines: [] };
  }
  const running = i.now < i.endAt;
  const source = i.series.isLoading && running ? i.live : i.series.candles;
  const inWindow = source.filter((c) => c.timestamp >= from && c.timestamp <= to);
  const boundaries = new Map<number, number>();
  if (i.priceToBeat !== null) boundaries.set(from, i.priceToBeat);
  const buckets = aggregateBuckets(inWindow, i.step, from, boundaries);
  return {
    view: { kind: 'window', from, to, step: i.step },
    points: areaPoints(buckets, from, to, i.priceToBeat, i.step),
    priceLines: i.priceToBeat !== null ? [{ price: i.priceToBeat, title: priceToBeatTitle }] : [],
  };
}

/** The bar of the Candles tab: the occurrence duration, at most 300 s. */
export function candleStepSeconds(durationMs: number): number {
  return Math.min(Math.round(durationMs / 1000), CANDLE_MAX_STEP_SECONDS);
}

/** The time range (s, [from, before)) of page k of the Candles tab, page 0 ending with `anchorEnd`. */
export function candlePageRange(anchorEnd: number, step: number, page: number): { from: number; before: number } {
  const span = CANDLE_PAGE_BARS * step;
  return { from: anchorEnd - (page + 1) * span, before: anchorEnd - page * span };
}

/** Candles of one page from the occurrences' boundary prices: each opens at its price to beat and closes at its settlement. */
export function occurrenceCandles(occurrences: readonly { startSec: number; priceToBeat: number | null; settlement: number | null; high?: number; low?: number }[]): Bucket[] {
  const out: Bucket[] = [];
  for (const o of occurrences) {
    if (o.priceToBeat === null || o.settlement === null) continue;
    const high = Math.max(o.priceToBeat, o.settlement, o.high ?? -Infinity);
    const low = Math.min(o.priceToBeat, o.settlement, o.low ?? Infinity);
    out.push({ time: o.startSec, open: o.priceToBeat, high, low, close: o.settlement });
  }
  return out.sort((a, b) => a.time - b.time);
}

/** Whether reaching the left edge loads another page. */
export function shouldLoadOlderPage(barsToLeft: number, newestLoaded: boolean, oldestEmptyAndComplete: boolean): boolean {
  return barsToLeft < 2 && newestLoaded && !oldestEmptyAndComplete;
}

/** The current line: at the live price, titled with the signed distance from the price to beat ("+$12.50"), or `live_price` without one. */
export function currentLine(live: number | null, priceToBeat: number | null, format: (v: number) => string, livePriceTitle: string): CurrentLine | null {
  if (live === null || !Number.isFinite(live)) return null;
  if (priceToBeat === null || !Number.isFinite(priceToBeat)) return { price: live, title: livePriceTitle, tone: 'ink' };
  const move = live - priceToBeat;
  const sign = move > 0 ? '+' : move < 0 ? '-' : '';
  return { price: live, title: `${sign}$${format(Math.abs(move))}`, tone: move > 0 ? 'up' : move < 0 ? 'down' : 'ink' };
}

/**
 * Whether new data only extends what the chart holds (more than 64 points, the old last point found
 * at the same place): then the points from the old last one on (it may have changed) are applied
 * one by one; else null and the series is set anew.
 */
export function appendedPoints<P extends { time: number }>(old: readonly P[], next: readonly P[]): P[] | null {
  if (old.length <= APPEND_MIN_POINTS || next.length < old.length) return null;
  const at = old.length - 1;
  if (next[at].time !== old[at].time || next[0].time !== old[0].time) return null;
  return next.slice(at);
}

/** The seconds a view spans: up to an hour the time axis shows seconds. */
export function showsSeconds(view: ChartView): boolean {
  if (view.kind === 'rolling') return true;
  return view.to - view.from <= 3600;
}

/** The invisible slots laying the whole window out from the start: one per step. */
export function windowSlots(view: ChartView): number[] {
  if (view.kind === 'rolling') return [];
  const out: number[] = [];
  for (let t = view.from; t <= view.to; t += view.step) out.push(t);
  return out;
}

/**
 * The price to beat of an occurrence: its known one, else, once it has started, the price the live
 * 1-second series shows at its start second (null while neither has it).
 */
export function startPriceOf(known: number | null, live: readonly UpDownPoint[], startAt: number, now: number): number | null {
  if (known !== null) return known;
  if (now < startAt) return null;
  return boundaryPriceFrom(live, Math.floor(startAt / 1000));
}
