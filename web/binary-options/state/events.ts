// Event records of the up/down series and how a screen picks among them: groups per underlying,
// the occurrence at a time, the current event, phases and the seconds left.
import Decimal from 'decimal.js';
import type { EventsResult } from '../../core/rest';
import type { MarketStats } from '../../core/state/types';

export type BOEvent = EventsResult['events'][number];
export type BOMarket = BOEvent['order_books'][number];

export const FEED_DURATION_MS = 300_000;

export const isUpDownEvent = (e: Pick<BOEvent, 'metadata'>) => e.metadata?.type === 'updown' && typeof e.metadata.symbol === 'string' && e.metadata.symbol !== '';
export const eventSymbol = (e: Pick<BOEvent, 'metadata'>) => String(e.metadata?.symbol ?? '').toUpperCase();
export const eventDuration = (e: Pick<BOEvent, 'start_at' | 'end_at'>) => e.end_at - e.start_at;

export interface BOEventGroup {
  symbol: string;
  /** one event per duration, by duration then end */
  events: BOEvent[];
  /** the 5-minute event, else the shortest */
  feed: BOEvent;
}

/** Of two events of one (symbol, duration): open beats closed; of two open the earlier end; of two closed the later end. */
function better(a: BOEvent, b: BOEvent, now: number): BOEvent {
  const aOpen = a.end_at > now;
  const bOpen = b.end_at > now;
  if (aOpen !== bOpen) return aOpen ? a : b;
  if (aOpen) return b.end_at < a.end_at ? b : a;
  return b.end_at > a.end_at ? b : a;
}

/** Up/down events grouped by underlying, one per duration, groups sorted by symbol. */
export function groupEvents(events: readonly BOEvent[], now: number): BOEventGroup[] {
  const bySymbol = new Map<string, Map<number, BOEvent>>();
  for (const e of events) {
    if (!isUpDownEvent(e)) continue;
    const symbol = eventSymbol(e);
    let byDuration = bySymbol.get(symbol);
    if (!byDuration) bySymbol.set(symbol, (byDuration = new Map()));
    const d = eventDuration(e);
    const kept = byDuration.get(d);
    byDuration.set(d, kept ? better(kept, e, now) : e);
  }
  return [...bySymbol.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([symbol, byDuration]) => {
      const list = [...byDuration.values()].sort((a, b) => eventDuration(a) - eventDuration(b) || a.end_at - b.end_at);
      return { symbol, events: list, feed: list.find((e) => eventDuration(e) === FEED_DURATION_MS) ?? list[0] };
    });
}

/** The start of the series occurrence that contains t. */
export function occurrenceStartAt(seriesStart: number, duration: number, t: number): number {
  return seriesStart + Math.floor((t - seriesStart) / duration) * duration;
}

/** The first start after t, 0 when none. */
export function nextStartAfter(events: readonly Pick<BOEvent, 'start_at'>[], t: number): number {
  let next = 0;
  for (const e of events) if (e.start_at > t && (next === 0 || e.start_at < next)) next = e.start_at;
  return next;
}

/** The running event ending first; else, of those started by t (or all), the longest. */
export function currentEvent<E extends Pick<BOEvent, 'start_at' | 'end_at'>>(events: readonly E[], t: number): E | null {
  let running: E | null = null;
  for (const e of events) if (e.start_at <= t && t < e.end_at && (!running || e.end_at < running.end_at)) running = e;
  if (running) return running;
  const started = events.filter((e) => e.start_at <= t);
  let longest: E | null = null;
  for (const e of started.length > 0 ? started : events) if (!longest || eventDuration(e) > eventDuration(longest)) longest = e;
  return longest;
}

export type BOPhase = 'upcoming' | 'active' | 'past';

/** When trading starts: the first book's start, else the event's. */
export function tradingStartAt(e: Pick<BOEvent, 'start_at'> & { order_books?: readonly Pick<BOMarket, 'start_timestamp'>[] }): number {
  const first = e.order_books?.[0]?.start_timestamp;
  return typeof first === 'number' && first > 0 ? first : e.start_at;
}

export function eventPhase(e: Parameters<typeof tradingStartAt>[0] & Pick<BOEvent, 'end_at'>, t: number): BOPhase {
  if (t < tradingStartAt(e)) return 'upcoming';
  return t < e.end_at ? 'active' : 'past';
}

/** The next instant the phase changes after t, or null once past. */
export function nextPhaseChange(e: Parameters<typeof eventPhase>[0], t: number): number | null {
  const start = tradingStartAt(e);
  if (t < start) return start;
  if (t < e.end_at) return e.end_at;
  return null;
}

export function secondsRemaining(endAt: number, now: number): number {
  return Math.max(0, Math.ceil((endAt - now) / 1000));
}

const num = (v: unknown): number | undefined => {
  if (v === null || v === undefined || v === '') return undefined;
  const x = Number(v);
  return Number.isFinite(x) ? x : undefined;
};
const PRICE_FIELDS = ['mid_price', 'best_ask_price', 'best_bid_price', 'last_trade_price', 'daily_price_low', 'daily_price_high', 'open_interest'] as const;
const VOLUME_FIELDS = ['daily_base_token_volume', 'daily_quote_token_volume', 'lifetime_quote_token_volume', 'lifetime_base_token_volume'] as const;

/** A book's stats record as the store keeps it: prices as numbers, volumes to cents, the daily change as a fraction. */
export function storedStats(stats: BOMarket['stats']): MarketStats {
  const out: MarketStats = { ...(stats as unknown as MarketStats), market_id: Number(stats.market_id) };
  for (const k of PRICE_FIELDS) out[k] = num(stats[k]);
  for (const k of VOLUME_FIELDS) {
    const v = num(stats[k]);
    out[k] = v === undefined ? undefined : new Decimal(v).toDecimalPlaces(2, Decimal.ROUND_HALF_UP).toNumber();
  }
  const change = num(stats.daily_price_change);
  out.daily_price_change = change === undefined ? undefined : new Decimal(change).div(100).toDecimalPlaces(4).toNumber();
  return out;
}

/** The stats of fetched events for the markets that have none in the store yet; null when nothing is new. */
export function newEventStats(events: readonly BOEvent[], known: Readonly<Record<number, MarketStats>>): Record<number, MarketStats> | null {
  let added: Record<number, MarketStats> | null = null;
  for (const e of events) {
    for (const book of e.order_books ?? []) {
      if (!book.stats || known[book.market_id] || added?.[book.market_id]) continue;
      (added ??= {})[book.market_id] = storedStats({ ...book.stats, market_id: book.market_id });
    }
  }
  return added;
}

/** Start and settlement prices per boundary second from a page of events (metadata values only). */
export function boundaryPrices(events: readonly BOEvent[]): Map<number, number> {
  const out = new Map<number, number>();
  for (const e of events) {
    const start = num(e.metadata?.start_price);
    const end = num(e.metadata?.settlement_price);
    if (start !== undefined) out.set(Math.trunc(e.start_at / 1000), start);
    if (end !== undefined) out.set(Math.trunc(e.end_at / 1000), end);
  }
  return out;
}
