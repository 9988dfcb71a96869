// Funding figures: history points, the rate axis' "pretty" bounds and the cumulative axis that
// shares its zero, and the steps of a contract roll.
import Decimal from 'decimal.js';

export interface FundingRecord {
  timestamp: number;
  rate: number | string;
  direction?: string;
}

/** [time s, rate %] with short-paid rates negated, oldest first. */
export function fundingPoints(records: readonly FundingRecord[]): [number, number][] {
  return records
    .map((r): [number, number] => {
      const rate = Number(r.rate);
      return [r.timestamp, r.direction === 'short' ? -rate : rate];
    })
    .filter((p) => Number.isFinite(p[1]))
    .sort((a, b) => a[0] - b[0]);
}

const PRETTY_STEPS = [0.000001, 0.00001, 0.0001, 0.001, 0.01, 0.1, 1, 100, 1_000, 100_000, 1_000_000];

/** Axis bounds on a step near a quarter of the range; both 0 -> ±0.0001. */
export function prettyBounds(min: number, max: number): [number, number] {
  if (min === 0 && max === 0) return [-0.0001, 0.0001];
  const target = (max - min) / 4;
  let step = PRETTY_STEPS[0];
  for (const s of PRETTY_STEPS) if (Math.abs(s - target) < Math.abs(step - target)) step = s;
  const st = new Decimal(step);
  const lo = new Decimal(min).dividedBy(st).floor().times(st).toDecimalPlaces(6).toNumber();
  const hi = new Decimal(max).dividedBy(st).ceil().times(st).toDecimalPlaces(6).toNumber();
  return [lo, hi];
}

/** Right-axis bounds whose zero sits level with the left axis' zero. */
export function alignedCumulativeBounds(left: [number, number], cumulative: [number, number]): [number, number] {
  const [min, max] = left;
  const [a, b] = cumulative;
  const h = max === min ? 0.5 : (0 - min) / (max - min);
  if (h <= 0) return [0, Math.max(b, 0.0001)];
  if (h >= 1) return [Math.min(a, -0.0001), 0];
  const r = Math.max(b / (1 - h), -a / h, 0.0002);
  const round4 = (x: number) => new Decimal(x).toDecimalPlaces(4).toNumber();
  return [round4(-h * r), round4((1 - h) * r)];
}

/** Running sum of the rates. */
export function cumulativeRates(points: readonly [number, number][]): [number, number][] {
  let sum = 0;
  return points.map(([t, r]) => [t, (sum += r)]);
}

export interface RollStep {
  index: number;
  state: 'completed' | 'in-progress' | 'pending';
  time: number;
  beforeNext: number;
  afterNext: number;
  beforeCurrent: number;
  afterCurrent: number;
}

/** Weights of 1 or less are fractions, larger ones percentages; rounded. */
export const weightPercent = (w: number): number => Math.round(w <= 1 ? w * 100 : w);

export function rollSteps(rollTimesMs: readonly number[], currentWeight: number, nextWeight: number, now: number): { steps: RollStep[]; currentStep: number } {
  const total = rollTimesMs.length;
  const times = [...rollTimesMs].sort((a, b) => a - b);
  const completed = times.filter((t) => t <= now).length;
  const w = weightPercent(currentWeight) + weightPercent(nextWeight);
  const clamp = (x: number) => Math.min(w, Math.max(0, x));
  const steps = times.map((time, r): RollStep => {
    const beforeNext = clamp(Math.round((w / total) * r));
    const afterNext = clamp(Math.round((w / total) * (r + 1)));
    return {
      index: r,
      state: r < completed ? 'completed' : r === completed ? 'in-progress' : 'pending',
      time,
      beforeNext,
      afterNext,
      beforeCurrent: w - beforeNext,
      afterCurrent: w - afterNext,
    };
  });
  return { steps, currentStep: Math.min(completed + 1, total) };
}

/** A roll is in progress while its last roll time is still ahead. */
export function rollInProgress(rollTimesMs: readonly number[], now: number): boolean {
  return rollTimesMs.length > 0 && Math.max(...rollTimesMs) > now;
}
