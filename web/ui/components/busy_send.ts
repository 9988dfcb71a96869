// The one send of a dialog or form: busy while it runs, then done or its error shown; and the busy
// flag alone, for a call that reports its own outcome.
import { useState } from 'react';

export interface BusyWhile {
  /** True from the call of `during` until its action has settled. */
  busy: boolean;
  /** Runs the action, busy meanwhile; answers or throws as the action does. */
  during: <T>(action: () => Promise<T>) => Promise<T>;
}

export function useBusyWhile(): BusyWhile {
  const [busy, setBusy] = useState(false);
  const during = async <T>(action: () => Promise<T>): Promise<T> => {
    setBusy(true);
    try {
      return await action();
    } finally {
      setBusy(false);
    }
  };
  return { busy, during };
}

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
  const { busy, during } = useBusyWhile();
  const send = (action: () => Promise<unknown>) =>
    during(async () => {
      try {
        await action();
        onDone?.();
        return true;
      } catch (error) {
        void showError(error);
        return false;
      }
    });
  return { busy, send };
}
