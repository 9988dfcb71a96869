// The launch's toasts and events around the manager's start: the strategy's own toast from pending
// to running, the free-tier limit, exchange errors and other failures as error toasts.
import { newStrategyId, type LaunchDeps } from './strategy_forms';
import { TOAST_MS, type StrategyManager, type StrategyToastSink } from '../manager';
import { newStrategyRecord, type StrategyConfig, type StrategyKind, type StrategyRecord } from '../records';

export interface LaunchServices {
  manager: Pick<StrategyManager, 'start'>;
  toasts: Pick<StrategyToastSink, 'strategy' | 'dismiss'>;
  errorToast(text: string): void;
  exchangeErrorToast(error: unknown): void;
  t(key: string, values?: Record<string, unknown>): string;
  track(event: string, data: Record<string, unknown>): void;
  now(): number;
}

export function launchDeps(s: LaunchServices): LaunchDeps {
  const shown = new Map<string, StrategyRecord>();
  return {
    manager: { start: (kind, config, id) => s.manager.start(kind as StrategyKind, config as StrategyConfig, id) },
    newId: (kind) => newStrategyId(kind),
    showPending: (id, kind, config, durationMs) => {
      const record = newStrategyRecord(id, kind, config as StrategyConfig, s.now());
      shown.set(id, record);
      s.toasts.strategy(record, 'pending', { duration: durationMs });
    },
    showStarted: (id) => {
      const record = shown.get(id);
      shown.delete(id);
      if (record) s.toasts.strategy(record, 'running', { duration: TOAST_MS });
    },
    showLimitError: (maxNumStrategies) => s.errorToast(s.t('strategy_max_running_free_tier', { maxNumStrategies })),
    showTxError: (error) => s.exchangeErrorToast(error),
    showMessage: (message) => s.errorToast(message),
    dismiss: (id) => {
      shown.delete(id);
      s.toasts.dismiss(id);
    },
    track: (event, data) => s.track(event, data),
  };
}

