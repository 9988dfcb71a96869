// The client order index slot of the strategy worker, kept in the strategy database: a replaced
// worker (or a second one on the same profile) reads it before its first draw and so never draws an
// index an earlier worker already used. The slot is written together with the unconfirmed entry of
// the order it named.
import { CLIENT_ORDER_INDEX_SLOT_KEY } from '../../core/signing/pipeline/client_order_index';
import type { StrategyStore } from '../store';

/** A stored slot "seconds:counter"; absent or damaged is null. */
const validSlot = (text: unknown): string | null => (typeof text === 'string' && /^\d+(:\d+)?$/.test(text) ? text : null);

/** The worker's storage accessors: they serve the index slot only. */
export function indexSlotStorage(store: StrategyStore): { getItem(key: string): string | null; setItem(key: string, value: string): void } {
  return {
    getItem: (key) => (key === CLIENT_ORDER_INDEX_SLOT_KEY ? validSlot(store.getState().clientOrderIndexSlot) : null),
    setItem: (key, value) => {
      if (key === CLIENT_ORDER_INDEX_SLOT_KEY) store.setClientOrderIndexSlot(value);
    },
  };
}
