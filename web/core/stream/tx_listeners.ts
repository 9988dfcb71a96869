// Functions told about every transaction of the account transaction channel (the transaction
// pipeline waits for its confirmations here).
import type { StreamTransaction } from './records';

export type TxListener = (tx: StreamTransaction) => void;

const listeners = new Set<TxListener>();

export function addTxListener(listener: TxListener): void {
  listeners.add(listener);
}

export function removeTxListener(listener: TxListener): void {
  listeners.delete(listener);
}

/** Calls every listener with every transaction, in order; a failing listener does not stop the others. */
export function notifyTxListeners(txs: readonly StreamTransaction[], onError: (error: unknown) => void): void {
  for (const tx of txs) {
    for (const listener of [...listeners]) {
      try {
        listener(tx);
      } catch (e) {
        onError(e);
      }
    }
  }
}
