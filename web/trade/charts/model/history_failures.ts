// The chart's list of candle histories that kept failing after the candle service's retries, one
// entry per market and resolution, shown above the chart with a retry.
import { CandleHistoryCancelledError } from '../../../core/stream/candles';
import { resolutionLabel } from './chart_ticker';

export interface HistoryFailure {
  key: string;
  /** the symbol followed by the resolution label in parentheses */
  label: string;
}

export const historyFailure = (marketId: number, symbol: string, resolution: string): HistoryFailure => ({
  key: `${marketId}/${resolution}`,
  label: `${symbol} (${resolutionLabel(resolution)})`,
});

/** A cancelled or aborted request is no failure to show. */
export function isShownHistoryError(error: unknown): boolean {
  if (error instanceof CandleHistoryCancelledError) return false;
  return !(error instanceof Error && error.name === 'AbortError');
}

/** The list with `failure` listed once (a repeat keeps its place). */
export function withHistoryFailure(list: readonly HistoryFailure[], failure: HistoryFailure, error: unknown): readonly HistoryFailure[] {
  if (!isShownHistoryError(error) || list.some((f) => f.key === failure.key)) return list;
  return [...list, failure];
}

export function withoutHistoryFailure(list: readonly HistoryFailure[], key: string): readonly HistoryFailure[] {
  return list.some((f) => f.key === key) ? list.filter((f) => f.key !== key) : list;
}

export const historyFailureEntries = (list: readonly HistoryFailure[]): string => list.map((f) => f.label).join(', ');
