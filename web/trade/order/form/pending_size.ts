// A size a slider has moved to but not yet written (it writes after a short pause while it moves).
// Freezing an order for its confirmation writes it first, so the size confirmed is the one the
// trader last chose and a late write cannot change the form under an open confirmation. Each form
// keeps its own: a move in the close-position dialog is never written by the order form's freeze,
// and a slider going away drops only its own write.
export type SizeForm = 'order' | 'close';

const pending = new Map<SizeForm, () => void>();

export function setPendingSize(form: SizeForm, write: () => void): void {
  pending.set(form, write);
}

/** Drops the form's pending size if it is still `write` (another slider may have written since). */
export function clearPendingSize(form: SizeForm, write: (() => void) | null): void {
  if (write && pending.get(form) === write) pending.delete(form);
}

/** Writes the form's pending size now, if there is one. */
export function writePendingSize(form: SizeForm): void {
  const write = pending.get(form);
  pending.delete(form);
  write?.();
}
