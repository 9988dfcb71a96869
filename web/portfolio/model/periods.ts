// The portfolio's periods: the range and resolution a statistics or chart query asks for, the
// moment a short custom range stops being hourly, and the stored date selection. All calendar
// arithmetic is in UTC; times in unix seconds unless a name says milliseconds.
import { ALL_TIME_START_MS, chartStart, chartResolution, clampCustomStart, type ChartResolution } from '../../core/state/constants/periods';
import type { DateRange, Period, PortfolioDateSelection } from '../../core/state/preferences';

export type Timeline = Period | 'custom';
export type { ChartResolution };

export const DAY_S = 86_400;
export const HOUR_S = 3_600;
const HOURLY_WINDOW_S = 864_000;
const HOURLY_SPAN_S = 604_800;

export interface QueryRange {
  startTimestamp: number;
  endTimestamp: number;
  resolution: ChartResolution;
}

/** 23:59:59.999 UTC of the day of `nowMs`, in milliseconds. */
export function endOfUtcDayMs(nowMs: number): number {
  const d = new Date(nowMs);
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() + 1) - 1;
}

/** The end of the current UTC day in whole seconds (23:59:59). */
export const endOfUtcDay = (nowMs: number): number => Math.floor(endOfUtcDayMs(nowMs) / 1000);

/** A custom range's start, clamped into [all-time start, end]. */
export function clampCustomRange(range: DateRange): DateRange {
  const start = Math.floor(clampCustomStart(range.startTimestamp * 1000) / 1000);
  return { startTimestamp: Math.min(start, range.endTimestamp), endTimestamp: range.endTimestamp };
}

/** The moment an hourly custom range is looked at again: its start + 10 days - 1 s (ms). */
export const hourlySwitchAtMs = (startTimestamp: number): number => (startTimestamp + HOURLY_WINDOW_S - 1) * 1000;

/**
 * Hourly while the range starts within the last ten days and spans at most a week; from
 * start + 864,000 - 1 s on it is daily.
 */
export function customResolution(range: DateRange, nowMs: number): ChartResolution {
  const { startTimestamp, endTimestamp } = clampCustomRange(range);
  const recent = nowMs < hourlySwitchAtMs(startTimestamp);
  return recent && endTimestamp - startTimestamp <= HOURLY_SPAN_S ? '1h' : '1d';
}

/** The PnL query's range for a period (or a custom range) at `nowMs`. */
export function queryRange(timeline: Timeline, nowMs: number, custom?: DateRange): QueryRange {
  if (timeline === 'custom') {
    const range = custom ?? defaultCustomRange(new Date(nowMs));
    const clamped = clampCustomRange(range);
    return { ...clamped, resolution: customResolution(clamped, nowMs) };
  }
  return { startTimestamp: Math.floor(chartStart(timeline, nowMs) / 1000), endTimestamp: endOfUtcDay(nowMs), resolution: chartResolution(timeline) };
}

/** Yesterday 00:00 to today 23:59:59, the local calendar dates taken as UTC dates. */
export function defaultCustomRange(now: Date): DateRange {
  const [y, m, d] = [now.getFullYear(), now.getMonth(), now.getDate()];
  return { startTimestamp: Date.UTC(y, m, d - 1) / 1000, endTimestamp: Date.UTC(y, m, d, 23, 59, 59) / 1000 };
}

export type SelectionPart = 'charts' | 'stats';

/** The stored selection's timeline of one part: a stored custom range makes it custom. */
export function selectedTimeline(selection: PortfolioDateSelection, part: SelectionPart): { timeline: Timeline; range?: DateRange } {
  const range = part === 'charts' ? selection.chartsCustomRange : selection.statsCustomRange;
  if (range) return { timeline: 'custom', range };
  return { timeline: part === 'charts' ? selection.chartsTimeline : selection.statsTimeline };
}

/** A fixed period clears the part's custom range; a custom range replaces it. */
export function withTimeline(selection: PortfolioDateSelection, part: SelectionPart, timeline: Period | DateRange): PortfolioDateSelection {
  const next = { ...selection };
  const rangeKey = part === 'charts' ? 'chartsCustomRange' : 'statsCustomRange';
  if (typeof timeline === 'string') {
    delete next[rangeKey];
    next[part === 'charts' ? 'chartsTimeline' : 'statsTimeline'] = timeline;
  } else {
    next[rangeKey] = clampCustomRange(timeline);
  }
  return next;
}

export { ALL_TIME_START_MS };
