// Order book merging. Pending changes are kept by price (a later change of a price replaces the
// earlier one, zeros kept so that they can delete a stored level) and folded into the stored book
// in one pass at the flush: asks ascending, bids descending.
import type { BookLevel, OrderBookState } from './records';

export interface PendingBook {
  asks: Map<number, number>;
  bids: Map<number, number>;
}

export const emptyPendingBook = (): PendingBook => ({ asks: new Map(), bids: new Map() });

export function isPendingBookEmpty(p: PendingBook): boolean {
  return p.asks.size === 0 && p.bids.size === 0;
}

export function addPendingLevels(side: Map<number, number>, levels: readonly BookLevel[] | undefined): void {
  if (!levels) return;
  for (const l of levels) {
    side.delete(l.price); // re-inserting keeps the map in arrival order, which the sort does not need
    side.set(l.price, l.size);
  }
}

function sortedChanges(side: Map<number, number>, ascending: boolean): BookLevel[] {
  const out: BookLevel[] = [];
  for (const [price, size] of side) out.push({ price, size });
  out.sort(ascending ? (a, b) => a.price - b.price : (a, b) => b.price - a.price);
  return out;
}

/**
 * Merges sorted changes into a sorted side in one pass. At equal prices the change wins; a level of
 * size 0 is left out when `dropZeros`. Unchanged stored levels keep their identity.
 */
export function mergeSide(stored: readonly BookLevel[], changes: readonly BookLevel[], ascending: boolean, dropZeros: boolean): BookLevel[] {
  const out: BookLevel[] = [];
  let i = 0;
  let j = 0;
  const before = ascending ? (a: number, b: number) => a < b : (a: number, b: number) => a > b;
  while (i < stored.length || j < changes.length) {
    let next: BookLevel;
    if (j >= changes.length) next = stored[i++];
    else if (i >= stored.length) next = changes[j++];
    else {
      const s = stored[i];
      const c = changes[j];
      if (s.price === c.price) {
        next = c;
        i++;
        j++;
      } else if (before(s.price, c.price)) {
        next = s;
        i++;
      } else {
        next = c;
        j++;
      }
    }
    if (dropZeros && next.size === 0) continue;
    out.push(next);
  }
  return out;
}

/** The book made of a snapshot: sorted, one level per price (the later wins), zeros dropped. */
export function bookFromSnapshot(asks: readonly BookLevel[], bids: readonly BookLevel[]): OrderBookState {
  const p = emptyPendingBook();
  addPendingLevels(p.asks, asks);
  addPendingLevels(p.bids, bids);
  return applyPendingBook({ asks: [], bids: [] }, p);
}

/** The stored book with the pending changes folded in; a zero deletes its price. */
export function applyPendingBook(book: OrderBookState, pending: PendingBook): OrderBookState {
  return {
    asks: pending.asks.size === 0 ? book.asks : mergeSide(book.asks, sortedChanges(pending.asks, true), true, true),
    bids: pending.bids.size === 0 ? book.bids : mergeSide(book.bids, sortedChanges(pending.bids, false), false, true),
  };
}
