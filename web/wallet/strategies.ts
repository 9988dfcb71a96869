// Running strategies are stopped before the account changes or a key is replaced, so that no
// strategy signs for the new account or with a key being replaced. The strategy engine registers
// its stop-all here when it starts; until then there is nothing to stop.
export const ACCOUNT_SWITCH_REASON = 'Stopped by account switch';
export const SIGNING_OPERATION_REASON = 'Stopped for a signing operation';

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
