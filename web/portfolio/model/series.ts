// The chart series of a PnL answer and the axis rules of the portfolio and pool charts.
import { DAY_S, HOUR_S, type ChartResolution, type Timeline } from './periods';
import { cumPnlField, equityField, pnlField, type PnlPoint, type StatType } from './records';

export const CHART_TABS = ['balance', 'cumulative_pnl', 'pnl', 'return_percentage', 'equity_breakdown'] as const;
export type ChartTab = (typeof CHART_TABS)[number];

export const isBarTab = (tab: ChartTab): boolean => tab === 'pnl' || tab === 'return_percentage';

/** The running last record is drawn at the end of its interval. */
export function withPendingPoint(points: readonly PnlPoint[], resolution: ChartResolution): PnlPoint[] {
  const out = points.slice();
  const last = out[out.length - 1];
  if (last && !last.is_final) out[out.length - 1] = { ...last, timestamp: last.interval_start_timestamp + (resolution === '1h' ? HOUR_S : DAY_S) };
  return out;
}

const ZERO: Omit<PnlPoint, 'timestamp' | 'interval_start_timestamp'> = {
  is_final: true,
  volume: 0,
  trade_equity: 0,
  trade_pnl: 0,
  trade_cum_pnl: 0,
  pool_equity: 0,
  pool_pnl: 0,
  pool_cum_pnl: 0,
  staking_equity: 0,
  staking_pnl: 0,
  staking_cum_pnl: 0,
  total_equity: 0,
  total_pnl: 0,
  total_cum_pnl: 0,
  total_roi: 0,
};

/** A zero record before the first one when that starts more than a day after `start` (or without a start). */
export function withLeadingZero(points: readonly PnlPoint[], start?: number): PnlPoint[] {
  const first = points[0];
  if (!first) return [];
  if (start !== undefined && first.interval_start_timestamp - start <= DAY_S) return points.slice();
  const at = first.interval_start_timestamp;
  return [{ ...ZERO, timestamp: at, interval_start_timestamp: at }, ...points];
}

export interface ChartSeries {
  name: 'value' | 'trade' | 'pool' | 'staking';
  /** [milliseconds, value] */
  data: [number, number][];
  /** the last point is the running interval */
  pendingLast: boolean;
}

export interface SeriesOptions {
  tab: ChartTab;
  type: StatType;
  resolution: ChartResolution;
  /** the requested start (unix s) */
  start?: number;
  isPoolAccount: boolean;
  partnerEdition: boolean;
}

/** The series of a chart tab; empty when fewer than two records exist. */
export function chartSeries(points: readonly PnlPoint[], o: SeriesOptions): ChartSeries[] {
  if (points.length < 2) return [];
  const pendingLast = !points[points.length - 1].is_final;
  const prepared = withPendingPoint(points, o.resolution);
  const line = (name: ChartSeries['name'], list: readonly PnlPoint[], value: (p: PnlPoint) => number): ChartSeries => ({
    name,
    data: list.map((p) => [p.timestamp * 1000, value(p)]),
    pendingLast,
  });
  switch (o.tab) {
    case 'balance':
      return [line('value', withLeadingZero(prepared, o.start), (p) => p[equityField(o.type)])];
    case 'cumulative_pnl':
      return [line('value', withLeadingZero(prepared), (p) => p[cumPnlField(o.type)])];
    case 'pnl':
      return [line('value', prepared, (p) => p[pnlField(o.type)])];
    case 'return_percentage':
      return [line('value', prepared, (p) => p.total_roi)];
    case 'equity_breakdown': {
      const list = withLeadingZero(prepared, o.start);
      const out = [line('trade', list, (p) => p.trade_equity)];
      if (!o.isPoolAccount) out.push(line('pool', list, (p) => p.pool_equity));
      if (!o.partnerEdition) out.push(line('staking', list, (p) => p.staking_equity));
      return out;
    }
  }
}

// ---- axis --------------------------------------------------------------------------------------

export const VALUE_STEPS = [0.000001, 0.00001, 0.0001, 0.001, 0.01, 0.1, 1, 100, 1_000, 100_000, 1_000_000] as const;
export const MONEY_MIN_INTERVAL = 0.01;
export const RATIO_MIN_INTERVAL = 0.000001;
/** the return chart's cap: 1,000 % */
export const RETURN_CAP = 10;

/** The step nearest to (max - min) / 4 among the allowed steps, at least the minimum interval. */
export function valueStep(min: number, max: number, minInterval: number): number {
  const target = (max - min) / 4;
  let best: number = VALUE_STEPS[0];
  for (const s of VALUE_STEPS) if (Math.abs(s - target) < Math.abs(best - target)) best = s;
  return Math.max(best, minInterval);
}

const roundOut = (v: number, step: number, dir: 'floor' | 'ceil') => {
  const r = Math[dir](Number((v / step).toFixed(9))) * step;
  return Number(r.toFixed(8));
};

export interface AxisRange {
  min: number;
  max: number;
  step: number;
  /** the precision the labels need: the largest power of ten (at most the step) dividing the split lines */
  labelStep: number;
  clamped: boolean;
}

/** The largest power of ten, at most `step`, of which min and every quarter of the range are multiples. */
export function labelStep(min: number, max: number, step: number): number {
  const quarter = (max - min) / 4;
  const multiple = (v: number, p: number) => Math.abs(v / p - Math.round(v / p)) < 1e-6;
  for (let e = Math.floor(Math.log10(step) + 1e-9); e >= -8; e--) {
    const p = 10 ** e;
    if (multiple(min, p) && multiple(quarter, p)) return p;
  }
  return 1e-8;
}

/**
 * Four split lines: min and max rounded outward to the step. With a cap (bar charts), data beyond
 * ±cap clamp the axis to [max(min, -cap) (at most 0), min(max, cap) (at least 0)].
 */
export function axisRange(values: readonly number[], minInterval: number, cap?: number): AxisRange {
  let lo = values.length ? Math.min(...values) : 0;
  let hi = values.length ? Math.max(...values) : 0;
  let clamped = false;
  if (cap !== undefined && (hi > cap || lo < -cap)) {
    lo = Math.min(Math.max(lo, -cap), 0);
    hi = Math.max(Math.min(hi, cap), 0);
    clamped = true;
  }
  if (lo === hi) {
    lo -= minInterval * 2;
    hi += minInterval * 2;
  }
  const step = valueStep(lo, hi, minInterval);
  const min = roundOut(lo, step, 'floor');
  const max = roundOut(hi, step, 'ceil');
  return { min, max, step, labelStep: labelStep(min, max, step), clamped };
}

const decimalsOf = (step: number): number => {
  if (step >= 1) return 0;
  return Math.min(8, Math.max(0, Math.ceil(-Math.log10(step) - 1e-9)));
};

/** Axis label of money: K/M/B when the step leaves at most 2 decimals there, else the plain number. */
export function moneyLabel(value: number, step: number): string {
  if (value === 0) return '0';
  const abs = Math.abs(value);
  for (const [unit, suffix] of [
    [1_000_000_000, 'B'],
    [1_000_000, 'M'],
    [1_000, 'K'],
  ] as const) {
    if (abs >= unit) {
      const decimals = decimalsOf(step / unit);
      if (decimals <= 2) return `${Number((value / unit).toFixed(decimals))}${suffix}`;
    }
  }
  return value.toFixed(decimalsOf(step));
}

/** Axis label of a return fraction as percent, with the decimals the value and step need. */
export function returnLabel(value: number, step: number): string {
  if (value === 0) return '0%';
  const percent = value * 100;
  const decimals = Math.min(8, Math.max(decimalsOf(step * 100), 0));
  return `${Number(percent.toFixed(decimals))}%`;
}

export type TimeLabelMode = 'time' | 'day-time' | 'month-day';

/** Hours and minutes for the 1d period; day and time below six days of data; else month and day. */
export function timeLabelMode(timeline: Timeline, spanMs: number): TimeLabelMode {
  if (timeline === '1d') return 'time';
  return spanMs < 518_400_000 ? 'day-time' : 'month-day';
}

const pad = (n: number) => String(n).padStart(2, '0');
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** An x-axis label in UTC. */
export function timeLabel(ms: number, mode: TimeLabelMode): string {
  const d = new Date(ms);
  const time = `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}`;
  const day = `${MONTHS[d.getUTCMonth()]} ${d.getUTCDate()}`;
  return mode === 'time' ? time : mode === 'day-time' ? `${day} ${time}` : day;
}

/** The smallest zoom window, percent of the range. */
export const MIN_ZOOM_SPAN_PERCENT = 10;
