// Running strategies are stopped before the account changes or a key is replaced, so that no
// strategy signs for the new account or with a key being replaced. The strategy engine registers
// its stop-all here when it starts; until then there is nothing to stop.
export const ACCOUNT_SWITCH_REASON = 'Stopped by account switch';

type StopAll = (reason: string) => Promise<void>;

let stopAll: StopAll = async () => {};

export function registerStopAllStrategies(fn: StopAll): () => void {
  stopAll = fn;
  return () => {
    if (stopAll === fn) stopAll = async () => {};
  };
}

/** Stops every running strategy; failures are reported, never raised. */
export async function stopAllStrategies(reason: string, capture: (error: unknown, context?: { tags?: Record<string, string> }) => unknown): Promise<void> {
  try {
    await stopAll(reason);
  } catch (error) {
    capture(error, { tags: { feature: 'strategy-account-switch' } });
  }
}

/** Runs an action once the running strategies have stopped. */
export type StrategyGuard = <T>(action: () => Promise<T>) => Promise<T>;

const noGuard: StrategyGuard = (action) => action();
let guard: StrategyGuard = noGuard;

export function registerStrategyGuard(fn: StrategyGuard): () => void {
  guard = fn;
  return () => {
    if (guard === fn) guard = noGuard;
  };
}

/**
 * A key change (generation, refresh, revocation): running strategies stop first ("Stopped for a
 * signing operation"), so that none signs with a key being replaced; then the action runs. A stop
 * that fails keeps the action from running.
 */
export function guardedAction<T>(action: () => Promise<T>): Promise<T> {
  return guard(action);
}
