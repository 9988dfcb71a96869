// The order panel's launch of client strategies, wired to the page's strategy manager, toasts and
// analytics: `useLaunchStrategy` starts one, `useStrategyLaunchGate` is the launch button's
// strategy part (loading until resumed, Remember Me, the running limit).
import { useMutation } from '@tanstack/react-query';
import { useStore } from 'zustand';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { showToastFromError } from '../../services/errors/error_toasts';
import { toastError } from '../../ui/components/toasts';
import { t } from '../../content';
import { launchStrategy, type LaunchDeps } from './strategy_forms';
import type { StrategyConfig, StrategyKind } from '../records';
import { selectRunningCount } from '../store';
import { strategyManager } from '../page_strategies';
import { useStrategyStore } from '../page_store';
import { pageStrategyToasts } from '../strategy_toast';
import { strategyLaunchGate, type LaunchGate } from './launch';
import { launchDeps } from './launch_deps';

export const pageLaunchDeps = (): LaunchDeps =>
  launchDeps({
    manager: strategyManager(),
    toasts: pageStrategyToasts,
    errorToast: (text) => void toastError({ id: `error:${text}`, title: text }),
    exchangeErrorToast: (error) => void showToastFromError(error),
    t,
    track: (event, data) => Analytics.track(event, data),
    now: () => Date.now(),
  });

export interface LaunchRequest {
  kind: StrategyKind;
  config: StrategyConfig;
}

export interface Launched {
  id: string;
  config: StrategyConfig;
}

/** Starts a strategy; answers {id, config}, or null when it failed (the toast said why). */
export function useLaunchStrategy() {
  return useMutation<Launched | null, Error, LaunchRequest>({
    mutationKey: ['launchStrategy'],
    mutationFn: ({ kind, config }: LaunchRequest) => launchStrategy(kind, config, pageLaunchDeps()),
  });
}

/** The launch button's strategy part for the selected account. */
export function useStrategyLaunchGate(): LaunchGate {
  const resumeStatus = useStore(strategyManager().tabState, (s) => s.resumeStatus);
  const accountIndex = useAppState((s) => s.accountIndex);
  const shouldRememberMe = useAppState((s) => s.preferences.shouldRememberMe);
  const userTier = useAppState((s) => s.userTierName ?? s.userTier ?? null);
  const runningCount = useStrategyStore((s) => selectRunningCount(s, accountIndex));
  return strategyLaunchGate({ resumeStatus, shouldRememberMe, userTier, runningCount });
}
