// What the trade page's Up or Down footer shows of a perpetual's group: its running occurrences,
// whether the list lacks one for a duration (then it is read again), and the next boundary.
import { eventDuration, eventSymbol, isUpDownEvent, type BOEvent } from '../state';

export const FOOTER_REFETCH_MS = 5_000;

/** The events of one underlying. */
export const groupOf = (events: readonly BOEvent[], symbol: string) => events.filter((e) => isUpDownEvent(e) && eventSymbol(e) === symbol.toUpperCase());

/** The running occurrence of each duration, by duration. */
export function runningByDuration(events: readonly BOEvent[], now: number): BOEvent[] {
  const by = new Map<number, BOEvent>();
  for (const e of events) if (e.start_at <= now && now < e.end_at) by.set(eventDuration(e), e);
  return [...by.entries()].sort(([a], [b]) => a - b).map(([, e]) => e);
}

/** Whether some duration of the group has no running occurrence listed (one ended, its successor not yet listed). */
export function lacksRunning(events: readonly BOEvent[], now: number): boolean {
  const durations = new Set(events.map(eventDuration));
  const running = new Set(runningByDuration(events, now).map(eventDuration));
  for (const d of durations) if (!running.has(d)) return true;
  return false;
}

/** The list's refetch cadence for the footer: every 5 s while a duration lacks a running occurrence, else none. */
export function footerRefetchInterval(events: readonly BOEvent[] | undefined, symbol: string, now: number): number | false {
  if (!events) return false;
  const group = groupOf(events, symbol);
  return group.length > 0 && lacksRunning(group, now) ? FOOTER_REFETCH_MS : false;
}

/** The next start or end after now among the events; null when none. */
export function nextBoundary(events: readonly BOEvent[], now: number): number | null {
  let next: number | null = null;
  for (const e of events) {
    const t = e.start_at > now ? e.start_at : e.end_at > now ? e.end_at : null;
    if (t !== null && (next === null || t < next)) next = t;
  }
  return next;
}

/** The selected duration's occurrence: the stored one when running, else the first running one. */
export function selectedOccurrence(running: readonly BOEvent[], durationMs: number | null | undefined): BOEvent | null {
  return running.find((e) => eventDuration(e) === durationMs) ?? running[0] ?? null;
}

/** Implied probabilities of Up and Down from the Up mid: round(mid x 100) and 100 minus it. */
export function impliedPercents(mid: number | null): { up: number; down: number } | null {
  if (mid === null || !Number.isFinite(mid)) return null;
  const up = Math.round(mid * 100);
  return { up, down: 100 - up };
}
