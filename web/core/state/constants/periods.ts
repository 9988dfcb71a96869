// Periods of the portfolio and pool charts: where a period starts, where its chart starts and at
// which resolution it is drawn. All calendar arithmetic is in UTC.

import type { Period } from '../preferences';

export type ChartResolution = '1h' | '1d';

/** 16 January 2025 00:00 UTC: the start of "all-time", and the earliest start of a custom range. */
export const ALL_TIME_START_MS = Date.UTC(2025, 0, 16);

const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;
const CUSTOM_HOURLY_RECENT_S = 864_000;
const CUSTOM_HOURLY_SPAN_S = 604_800;

/** The same UTC day and time `months` months earlier; a day the month lacks becomes its last day. */
export function subtractUtcMonths(ms: number, months: number): number {
  const d = new Date(ms);
  const year = d.getUTCFullYear();
  const month = d.getUTCMonth() - months;
  const lastDay = new Date(Date.UTC(year, month + 1, 0)).getUTCDate();
  return Date.UTC(year, month, Math.min(d.getUTCDate(), lastDay), d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds());
}

export function periodStart(period: Period, nowMs: number): number {
  switch (period) {
    case '1d':
      return nowMs - DAY_MS;
    case '1w':
      return nowMs - 7 * DAY_MS;
    case '1m':
      return subtractUtcMonths(nowMs, 1);
    case '3m':
      return subtractUtcMonths(nowMs, 3);
    case '6m':
      return subtractUtcMonths(nowMs, 6);
    case 'ytd':
      return Date.UTC(new Date(nowMs).getUTCFullYear(), 0, 1);
    case 'all-time':
      return ALL_TIME_START_MS;
  }
}

/** The first point of the period's chart: hourly periods start on the hour, the others at 00:00 UTC. */
export function chartStart(period: Period, nowMs: number): number {
  const start = periodStart(period, nowMs);
  const unit = chartResolution(period) === '1h' ? HOUR_MS : DAY_MS;
  return Math.floor(start / unit) * unit;
}

export function chartResolution(period: Period): ChartResolution {
  return period === '1d' || period === '1w' ? '1h' : '1d';
}

/** A custom start never lies before the all-time start. */
export function clampCustomStart(startMs: number): number {
  return Math.max(startMs, ALL_TIME_START_MS);
}

/** Hourly when the range starts within the last ten days and spans at most a week, else daily. */
export function customRangeResolution(startMs: number, endMs: number, nowMs: number): ChartResolution {
  const start = clampCustomStart(startMs);
  const recent = (nowMs - start) / 1000 <= CUSTOM_HOURLY_RECENT_S;
  const short = (endMs - start) / 1000 <= CUSTOM_HOURLY_SPAN_S;
  return recent && short ? '1h' : '1d';
}

export function periodTitleKey(period: Period): string {
  return `pnl_balance_chart_timeline_${period.replace('-', '_')}_title`;
}

export const PNL_BREAKDOWN_KINDS = ['total', 'trade', 'pool', 'staking'] as const;
export type PnlBreakdownKind = (typeof PNL_BREAKDOWN_KINDS)[number];

/** An unknown kind reads as "total". */
export function pnlBreakdownKind(value: string | null | undefined): PnlBreakdownKind {
  return (PNL_BREAKDOWN_KINDS as readonly string[]).includes(value ?? '') ? (value as PnlBreakdownKind) : 'total';
}

export function pnlBreakdownTitleKey(kind: PnlBreakdownKind): string {
  return kind === 'pool' ? 'public_pools' : kind;
}
