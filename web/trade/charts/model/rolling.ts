// The contract roll of a rolling futures index as the funding view shows it: whether a roll runs,
// its next roll and countdown, the estimated funding and index change, its steps and dates, and
// the estimated rates appended to the funding chart.
import type { RollingInfoResult } from '../../../core/rest/generated/records.gen';
import { rollInProgress, rollSteps, weightPercent, type RollStep } from './funding';

export type RollingInfo = Omit<RollingInfoResult, 'code' | 'message'>;

/** The query of a symbol's roll: refreshed every 5 minutes, never retried. */
export function rollingInfoQuery(symbol: string, fetch: (symbol: string) => Promise<RollingInfo>) {
  return { queryKey: ['rollingInfo', symbol] as const, queryFn: () => fetch(symbol), staleTime: 300_000, refetchInterval: 300_000, retry: false as const };
}

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

const rollTimes = (info: Pick<RollingInfo, 'roll_times_ms'>): number[] =>
  (Array.isArray(info.roll_times_ms) ? info.roll_times_ms : []).map(Number).filter(Number.isFinite).sort((a, b) => a - b);

/**
 * When the in-progress flag must be looked at again: exactly at the last roll time when that lies
 * within 24 hours, else never (null); a later refresh of the record looks again anyway.
 */
export function rollFlagChangeIn(info: Pick<RollingInfo, 'roll_times_ms'>, now: number): number | null {
  const times = rollTimes(info);
  const last = times[times.length - 1];
  if (last === undefined || last <= now || last - now > DAY) return null;
  return last - now;
}

/** "h:mm:ss", or "mm:ss" under an hour; "-" without a time ahead. */
export function rollCountdown(target: number | null, now: number): string {
  if (target === null || target <= now) return '-';
  const s = Math.ceil((target - now) / 1000);
  const h = Math.floor(s / 3600);
  const mm = String(Math.floor((s % 3600) / 60)).padStart(2, '0');
  const ss = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${mm}:${ss}` : `${mm}:${ss}`;
}

const signed = (n: number, decimals: number) => `${n > 0 ? '+' : n < 0 ? '-' : ''}${Math.abs(n).toFixed(decimals)}`;

const estimates = (info: Pick<RollingInfo, 'estimated_fundings'>): [number, number][] => {
  const raw = info.estimated_fundings;
  if (!raw || typeof raw !== 'object') return [];
  return Object.entries(raw as Record<string, unknown>)
    .map(([k, v]): [number, number] => [Number(k), Number(v)])
    .filter(([t, r]) => Number.isFinite(t) && Number.isFinite(r))
    .sort((a, b) => a[0] - b[0]);
};

/** The estimate for the next full hour, else the earliest one after it; as "+0.0008%". */
export function nextHourEstimate(info: Pick<RollingInfo, 'estimated_fundings'>, now: number): string | null {
  const nextHour = Math.floor(now / HOUR) * HOUR + HOUR;
  const list = estimates(info);
  const hit = list.find(([t]) => t === nextHour) ?? list.find(([t]) => t > nextHour);
  return hit ? `${signed(hit[1], 4)}%` : null;
}

/** Estimated points after the last actual point, in seconds, oldest first. */
export function estimatedPoints(info: Pick<RollingInfo, 'estimated_fundings'> | null | undefined, lastActualSec: number | null): [number, number][] {
  if (!info) return [];
  return estimates(info)
    .map(([ms, r]): [number, number] => [Math.floor(ms / 1000), r])
    .filter(([t]) => lastActualSec === null || t > lastActualSec);
}

const NY_DATE = new Intl.DateTimeFormat('en-US', { timeZone: 'America/New_York', month: 'short', day: 'numeric' });
const NY_TIME = new Intl.DateTimeFormat('en-US', { timeZone: 'America/New_York', hour: 'numeric', minute: '2-digit', hour12: true });

/** A roll date in New York: "Dec 15, 2:30 PM ET". */
export const rollDate = (ms: number): string => `${NY_DATE.format(ms)}, ${NY_TIME.format(ms)} ET`;

/** The roll window: the first and last roll days joined by an en dash ("Dec 13–Dec 17"). */
export function rollWindow(info: Pick<RollingInfo, 'roll_times_ms'>): string {
  const times = rollTimes(info);
  if (times.length === 0) return '-';
  return `${NY_DATE.format(times[0]!)}–${NY_DATE.format(times[times.length - 1]!)}`;
}

export interface RollView {
  inProgress: boolean;
  steps: RollStep[];
  currentStep: number;
  totalSteps: number;
  nextRoll: number | null;
  estimatedRate: string | null;
  indexDelta: string | null;
  currentSymbol: string;
  nextSymbol: string;
  /** the next contract's weight in percent */
  nextWeight: number;
  currentWeight: number;
}

/** Everything the roll section shows at `now`; the index change with the market's price decimals. */
export function rollView(info: RollingInfo, now: number, priceDecimals: number): RollView {
  const times = rollTimes(info);
  const currentWeight = Number(info.current?.weight ?? 0);
  const nextWeight = Number(info.next?.weight ?? 0);
  const { steps, currentStep } = rollSteps(times, Number.isFinite(currentWeight) ? currentWeight : 0, Number.isFinite(nextWeight) ? nextWeight : 0, now);
  const increase = Number(info.estimated_roll_increase);
  return {
    inProgress: rollInProgress(times, now),
    steps,
    currentStep,
    totalSteps: times.length,
    nextRoll: times.find((t) => t > now) ?? null,
    estimatedRate: nextHourEstimate(info, now),
    indexDelta: info.estimated_roll_increase === undefined || info.estimated_roll_increase === null || !Number.isFinite(increase) ? null : signed(increase, priceDecimals),
    currentSymbol: String(info.current?.symbol ?? ''),
    nextSymbol: String(info.next?.symbol ?? ''),
    currentWeight: Number.isFinite(currentWeight) ? weightPercent(currentWeight) : 0,
    nextWeight: Number.isFinite(nextWeight) ? weightPercent(nextWeight) : 0,
  };
}
