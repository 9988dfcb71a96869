// The monthly PnL calendar: its days, its 42-cell grid, the month's summary and the pool variant.
import Decimal from 'decimal.js';
import { DAY_S, endOfUtcDay } from './periods';
import { pnlField, type PnlPoint, type StatType } from './records';

export interface Month {
  year: number;
  /** 0-based */
  month: number;
}

/** The calendar pages back to January 2025 and no further. */
export const FIRST_MONTH: Month = { year: 2025, month: 0 };
/** Its query never starts before 1 January 2025. */
export const CALENDAR_QUERY_FLOOR = Date.UTC(2025, 0, 1) / 1000;
export const CALENDAR_CELLS = 42;

export const monthOf = (nowMs: number): Month => {
  const d = new Date(nowMs);
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() };
};
const index = (m: Month) => m.year * 12 + m.month;
export const addMonths = (m: Month, n: number): Month => {
  const i = index(m) + n;
  return { year: Math.floor(i / 12), month: ((i % 12) + 12) % 12 };
};
export const canGoPrevious = (shown: Month): boolean => index(shown) > index(FIRST_MONTH);
export const canGoNext = (shown: Month, nowMs: number): boolean => index(shown) < index(monthOf(nowMs));

/** The last day of the previous month, then each day of the month, as UTC midnights in unix seconds. */
export function calendarDays(m: Month): number[] {
  const count = new Date(Date.UTC(m.year, m.month + 1, 0)).getUTCDate();
  const days = [Date.UTC(m.year, m.month, 0) / 1000];
  for (let d = 1; d <= count; d++) days.push(Date.UTC(m.year, m.month, d) / 1000);
  return days;
}

/** The calendar's daily query: from the first of its days (not before 2025-01-01) to today's end. */
export function calendarQuery(m: Month, nowMs: number): { startTimestamp: number; endTimestamp: number; resolution: '1d' } {
  return { startTimestamp: Math.max(calendarDays(m)[0], CALENDAR_QUERY_FLOOR), endTimestamp: endOfUtcDay(nowMs), resolution: '1d' };
}

export interface DayValue {
  pnl: number;
  volume: number;
}

/** The records of the month's days (and the extra day before), keyed by their UTC midnight. */
export function dayValues(points: readonly PnlPoint[], m: Month, type: StatType): Map<number, DayValue> {
  const days = new Set(calendarDays(m));
  const out = new Map<number, DayValue>();
  for (const p of points) if (days.has(p.interval_start_timestamp)) out.set(p.interval_start_timestamp, { pnl: p[pnlField(type)], volume: p.volume });
  return out;
}

export type CalendarCell = { kind: 'blank' } | { kind: 'day'; day: number; timestamp: number };

/** 7 columns from Sunday: blanks before day 1 (its UTC weekday), the days, blanks up to 42 cells. */
export function calendarCells(m: Month): CalendarCell[] {
  const cells: CalendarCell[] = [];
  const lead = new Date(Date.UTC(m.year, m.month, 1)).getUTCDay();
  for (let i = 0; i < lead; i++) cells.push({ kind: 'blank' });
  calendarDays(m)
    .slice(1)
    .forEach((timestamp, i) => cells.push({ kind: 'day', day: i + 1, timestamp }));
  while (cells.length < CALENDAR_CELLS) cells.push({ kind: 'blank' });
  return cells;
}

export interface MonthSummary {
  greenDays: number;
  redDays: number;
  gains: number;
  losses: number;
  net: number;
}

/** Over the month's own days (not the extra day before): days up and down, gains, losses, net. */
export function monthSummary(values: ReadonlyMap<number, DayValue>, m: Month): MonthSummary {
  let gains = new Decimal(0);
  let losses = new Decimal(0);
  let greenDays = 0;
  let redDays = 0;
  for (const day of calendarDays(m).slice(1)) {
    const pnl = values.get(day)?.pnl ?? 0;
    if (pnl > 0) {
      greenDays++;
      gains = gains.plus(pnl);
    } else if (pnl < 0) {
      redDays++;
      losses = losses.plus(pnl);
    }
  }
  return { greenDays, redDays, gains: gains.toNumber(), losses: losses.toNumber(), net: gains.minus(losses.abs()).toNumber() };
}

/** A pool's daily returns keyed by their UTC day (unix seconds of midnight). */
export function poolDailyReturns(dailyReturns: readonly { timestamp: number; daily_return: number }[]): Map<number, number> {
  const out = new Map<number, number>();
  for (const r of dailyReturns) {
    const sec = r.timestamp > 1e12 ? Math.floor(r.timestamp / 1000) : r.timestamp;
    out.set(sec - (((sec % DAY_S) + DAY_S) % DAY_S), r.daily_return);
  }
  return out;
}

/** A daily return as percent with at most 4 fraction digits. */
export const poolReturnText = (fraction: number): string => `${Number((fraction * 100).toFixed(4))}%`;
/** The tooltip's form: 2 significant digits. */
export const poolReturnTooltip = (fraction: number): string => `${Number((fraction * 100).toPrecision(2))}%`;
