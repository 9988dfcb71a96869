// Running strategies are stopped before the account changes or a key is replaced, so that no
// strategy signs for the new account or with a key being replaced. The strategy engine provides its
// stop-all and its guard among the page's parts; until its session runs there is nothing to stop.
import { appPart } from '../services/app_parts';

export const ACCOUNT_SWITCH_REASON = 'Stopped by account switch';

/** Stops every running strategy; failures are reported, never raised. */
export async function stopAllStrategies(reason: string, capture: (error: unknown, context?: { tags?: Record<string, string> }) => unknown): Promise<void> {
  try {
    await appPart('stopAllStrategies')?.(reason);
  } catch (error) {
    capture(error, { tags: { feature: 'strategy-account-switch' } });
  }
}

/**
 * A key change (generation, refresh, revocation): running strategies stop first ("Stopped for a
 * signing operation"), so that none signs with a key being replaced; then the action runs. A stop
 * that fails keeps the action from running.
 */
export function guardedAction<T>(action: () => Promise<T>): Promise<T> {
  const guard = appPart('guardStrategies');
  return guard ? guard(action) : action();
}
