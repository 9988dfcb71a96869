// The line above the built-in chart naming the candle histories that could not be loaded, with a
// retry, fed by the candle service's history hooks.
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { HistoryOwnerHooks } from '../../../core/stream/candles';
import { historyFailure, historyFailureEntries, withHistoryFailure, withoutHistoryFailure, type HistoryFailure } from '../model/history_failures';

export type HistoryFailureHooks = Omit<HistoryOwnerHooks, 'getHistoryOwner'>;

export function useHistoryFailures() {
  const [failures, setFailures] = useState<readonly HistoryFailure[]>([]);
  /** the candle-service hooks of one market and resolution */
  const hooksFor = useCallback((marketId: number, symbol: string, resolution: string): HistoryFailureHooks => {
    const entry = historyFailure(marketId, symbol, resolution);
    return {
      onInitialHistoryError: (_owner, error) => setFailures((list) => withHistoryFailure(list, entry, error)),
      onInitialHistorySuccess: () => setFailures((list) => withoutHistoryFailure(list, entry.key)),
      onHistoryInvalidated: () => setFailures((list) => (list.length === 0 ? list : [])),
    };
  }, []);
  return { failures, hooksFor };
}

export function HistoryFailureLine({ failures, onRetry }: { failures: readonly HistoryFailure[]; onRetry: () => void }) {
  const { t } = useTranslation();
  if (failures.length === 0) return null;
  return (
    <div role="alert" data-testid="chart-history-error" className="flex items-center gap-2 px-2 py-1 text-xs text-down">
      <span>
        {historyFailureEntries(failures)}: {t('zero_state_description_error', { subject: 'candles' })}
      </span>
      <button type="button" data-testid="chart-history-retry" className="font-medium underline" onClick={onRetry}>
        {t('retry')}
      </button>
    </div>
  );
}
