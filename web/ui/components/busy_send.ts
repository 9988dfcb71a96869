// The one send of a dialog or form: busy while it runs, then done or its error shown.
import { useState } from 'react';

export interface BusySend {
  /** True from the call of `send` until its action has settled. */
  busy: boolean;
  /**
   * Runs the action; when it resolves, `onDone` follows; when it throws, the error goes to
   * `showError` instead of the caller. Answers whether the action succeeded.
   */
  send: (action: () => Promise<unknown>) => Promise<boolean>;
}

/** `showError` displays a failure (the page's error toast); `onDone` runs after each success (a dialog's close). */
export function useBusySend(showError: (error: unknown) => unknown, onDone?: () => void): BusySend {
  const [busy, setBusy] = useState(false);
  const send = async (action: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await action();
      onDone?.();
      return true;
    } catch (error) {
      void showError(error);
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { busy, send };
}
