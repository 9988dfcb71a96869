// The page's strategy session, mounted once inside the start gate: reads the records, shows them to
// the account tables, resumes interrupted strategies when the account is ready (and again when the
// page is visible or focused), stops them when the account's key no longer matches, and stops them
// before an account switch or a key change.
import { useEffect } from 'react';
import { useAppState } from '../core/state/app_state';
import type { AppState } from '../core/state/slices';
import { useStrategyPort, type StrategyRecord as TableRecord } from '../services/strategies/strategy_port';
import { ACCOUNT_SWITCH_REASON } from '../wallet';
import type { StrategyManager } from './manager';
import { isKeyLockedByPasskey, strategyManager } from './page_strategies';
import { pageStrategyStore } from './page_store';
import { attachResumeTriggers } from './resume_triggers';

/** The account exists and its markets, market statistics and active orders are loaded. */
export function isReadyToResume(s: AppState): boolean {
  if (s.accountExistence !== 'Exists' || !s.orderBookMetasLoaded) return false;
  if (Object.keys(s.perpsMarketsStats).length === 0 && Object.keys(s.spotMarketsStats).length === 0) return false;
  return s.accounts[s.accountIndex]?.activeOrders !== undefined;
}

/** The manager of the mounted session; null before it mounts and after it unmounts. */
let session: StrategyManager | null = null;

/** Stops every running strategy of the session: for an account switch as such, else with the reason given. */
export async function stopAllRunningStrategies(reason: string): Promise<void> {
  if (!session) return;
  if (reason === ACCOUNT_SWITCH_REASON) await session.stopForAccountSwitch();
  else await session.stopRunningStrategies(reason);
}

/** Runs a key change once the session's running strategies have stopped (at once without a session). */
export function guardStrategyAction<T>(action: () => Promise<T>): Promise<T> {
  return session ? session.guardedAction(action) : action();
}

export function StrategySession() {
  const ready = useAppState(isReadyToResume);
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);

  useEffect(() => {
    const store = pageStrategyStore();
    const manager = strategyManager();
    const publish = () =>
      useStrategyPort.setState({
        strategies: Object.values(store.getState().strategies) as unknown as TableRecord[],
        resumeStatus: manager.tabState.getState().resumeStatus,
        manager: { stop: (id, reason) => void manager.stop(id, reason), remove: (id) => void manager.remove(id) },
      });
    publish();
    const stopStore = store.subscribe(publish);
    const stopTabState = manager.tabState.subscribe(publish);
    session = manager;
    const detach = attachResumeTriggers({
      window,
      document,
      isReady: () => isReadyToResume(useAppState.getState()),
      resume: () => manager.resumeInterruptedStrategies(),
    });
    void store.rehydrate();
    return () => {
      stopStore();
      stopTabState();
      if (session === manager) session = null;
      detach();
    };
  }, []);

  useEffect(() => {
    if (ready) void strategyManager().resumeInterruptedStrategies();
  }, [ready]);

  useEffect(() => {
    if (existence === 'KeysDontMatch' && accountIndex !== 0) void strategyManager().onKeysDontMatch(isKeyLockedByPasskey(accountIndex));
  }, [existence, accountIndex]);

  return null;
}
StrategySession.displayName = 'StrategySession';
