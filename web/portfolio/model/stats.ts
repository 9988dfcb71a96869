// Performance statistics of a PnL series and the ordered list the statistics panel shows.
import type { ChartResolution, Timeline } from './periods';
import { cumPnlField, pnlField, type PnlPoint, type PnlSummary, type StatType } from './records';

export interface Statistics {
  pnl: number | null;
  returnPercentage: number | null;
  averageDailyReturns: number | null;
  volatility: number | null;
  sharpeRatio: number | null;
  maxDrawdown: number | null;
  volume: number | null;
  resolution: ChartResolution;
}

export const EMPTY_STATISTICS = (resolution: ChartResolution): Statistics => ({
  pnl: null,
  returnPercentage: null,
  averageDailyReturns: null,
  volatility: null,
  sharpeRatio: null,
  maxDrawdown: null,
  volume: null,
  resolution,
});

/**
 * Periods per year of a resolution. The Sharpe ratio scales with the square root of the periods in
 * a year, and a year holds 8,760 hourly returns but 365 daily ones: annualising an hourly series by
 * the square root of 365 would understate its ratio by the square root of 24.
 */
export const periodsPerYear = (resolution: ChartResolution): number => (resolution === '1h' ? 8_760 : 365);

/** Mean and population standard deviation; null for an empty list. */
export function meanAndDeviation(values: readonly number[]): { mean: number; deviation: number } | null {
  if (values.length === 0) return null;
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  const variance = values.reduce((s, v) => s + (v - mean) ** 2, 0) / values.length;
  return { mean, deviation: Math.sqrt(variance) };
}

/** The largest fall from a running peak (which starts at the first value); 0 for fewer than two values. */
export function maxDrawdown(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  let peak = values[0];
  let worst = 0;
  for (const v of values) {
    if (v > peak) peak = v;
    if (peak - v > worst) worst = peak - v;
  }
  return worst;
}

/** Sharpe ratio of a series' mean and deviation, annualised; 0 when the deviation is 0. */
export function sharpeRatio(mean: number, deviation: number, resolution: ChartResolution): number {
  if (deviation === 0) return 0;
  return (mean / deviation) * Math.sqrt(periodsPerYear(resolution));
}

export interface StatisticsInput {
  points: readonly PnlPoint[];
  summary: PnlSummary | null;
  type: StatType;
  timeline: Timeline;
  resolution: ChartResolution;
  /** the account's total volume from the stream (used for all-time) */
  streamVolume: number | null;
}

export function statistics({ points, summary, type, timeline, resolution, streamVolume }: StatisticsInput): Statistics {
  if (!summary) return EMPTY_STATISTICS(resolution);
  const finals = points.filter((p) => p.is_final).map((p) => p[pnlField(type)]);
  const moments = meanAndDeviation(finals);
  return {
    pnl: summary[pnlField(type)],
    returnPercentage: type === 'total' ? summary.total_roi : null,
    volume: timeline === 'all-time' ? streamVolume : summary.volume,
    averageDailyReturns: moments?.mean ?? null,
    volatility: moments?.deviation ?? null,
    sharpeRatio: moments ? sharpeRatio(moments.mean, moments.deviation, resolution) : null,
    maxDrawdown: maxDrawdown(points.map((p) => p[cumPnlField(type)])),
    resolution,
  };
}

export type StatisticId = 'pnl' | 'volume' | 'return_percentage' | 'average_returns' | 'volatility' | 'sharpe_ratio' | 'max_drawdown' | 'estimated_fees';

export type ValueKind = 'money' | 'percent' | 'ratio';

export interface StatisticItem {
  id: StatisticId;
  /** translation key and English fallback */
  title: [string, string];
  value: number | null;
  kind: ValueKind;
  explanation: [string, string] | null;
  tone: 'up' | 'down' | null;
  /** the value opens the fee comparison */
  opensFeeComparison: boolean;
  sharable: boolean;
}

const SHARABLE: ReadonlySet<StatisticId> = new Set(['pnl', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown', 'estimated_fees']);

export interface StatisticListInput {
  stats: Statistics;
  type: StatType;
  feesSaved: number | null;
  /** the editions without the fee comparison */
  feeComparisonHidden: boolean;
}

/** The statistics in their order, with their conditions; a missing value stays null ("-"). */
export function statisticList({ stats, type, feesSaved, feeComparisonHidden }: StatisticListInput): StatisticItem[] {
  const item = (id: StatisticId, title: [string, string], value: number | null, kind: ValueKind, explanation: [string, string] | null = null): StatisticItem => ({
    id,
    title,
    value,
    kind,
    explanation,
    tone: null,
    opensFeeComparison: false,
    sharable: SHARABLE.has(id) && value !== null,
  });
  const hourly = stats.resolution === '1h';
  const items: StatisticItem[] = [];
  const pnl = item('pnl', ['pnl', 'PnL'], stats.pnl, 'money');
  pnl.tone = stats.pnl === null || stats.pnl === 0 ? null : stats.pnl > 0 ? 'up' : 'down';
  items.push(pnl);
  if (type === 'total') items.push(item('volume', ['volume', 'Volume'], stats.volume, 'money'));
  if (type === 'total' && stats.returnPercentage !== null) items.push(item('return_percentage', ['return_percentage', 'Return'], stats.returnPercentage, 'percent'));
  items.push(item('average_returns', hourly ? ['avg_hourly_pnl', 'Avg hourly PnL'] : ['avg_daily_pnl', 'Avg daily PnL'], stats.averageDailyReturns, 'money'));
  items.push(
    item('volatility', ['pnl_volatility', 'PnL volatility'], stats.volatility, 'money', hourly ? ['hourly_volatility_description', 'Standard deviation of hourly PnL'] : ['volatility_description', 'Standard deviation of daily PnL']),
  );
  items.push(item('sharpe_ratio', ['sharpe_ratio_title', 'Sharpe ratio'], stats.sharpeRatio, 'ratio', ['sharpe_ratio_description', 'Annualized risk-adjusted return']));
  items.push(item('max_drawdown', ['maximum_drawdown', 'Max drawdown'], stats.maxDrawdown, 'money', ['max_drawdown_description', 'Largest drawdown from peak to trough']));
  if (type === 'total' || type === 'trade') {
    const fees = item('estimated_fees', ['estimated_fees', 'Estimated Fees Saved'], feesSaved, 'money');
    fees.opensFeeComparison = feesSaved !== null && !feeComparisonHidden;
    items.push(fees);
  }
  return items;
}

export const PERFORMANCE_GROUP: readonly StatisticId[] = ['pnl', 'return_percentage', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown'];
export const ACTIVITY_GROUP: readonly StatisticId[] = ['volume', 'estimated_fees'];

/** The types a statistics or chart selector offers. */
export function statTypes({ isPoolAccount, partnerEdition }: { isPoolAccount: boolean; partnerEdition: boolean }): StatType[] {
  return (['total', 'trade', 'pool', 'staking'] as const).filter((t) => !(t === 'pool' && isPoolAccount) && !(t === 'staking' && partnerEdition));
}
