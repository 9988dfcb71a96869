import { useState } from 'react';
import { showToastFromError } from '../app/errors/error_toasts';

/**
 * A pool dialog's one send: busy while it runs (the dialog cannot be closed meanwhile), closes the
 * dialog when it succeeds, and shows the exchange's error as a toast when it fails.
 */
export function useDialogSend(onClose: () => void): { busy: boolean; send: (action: () => Promise<unknown>) => Promise<void> } {
  const [busy, setBusy] = useState(false);
  const send = async (action: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await action();
      onClose();
    } catch (e) {
      void showToastFromError(e);
    } finally {
      setBusy(false);
    }
  };
  return { busy, send };
}
