// A size the slider has moved to but not yet written (it writes after a short pause while it
// moves). Freezing an order for its confirmation writes it first, so the size confirmed is the one
// the trader last chose and a late write cannot change the form under an open confirmation.
let pending: (() => void) | null = null;

export function setPendingSize(write: (() => void) | null): void {
  pending = write;
}

/** Writes the slider's pending size now, if there is one. */
export function writePendingSize(): void {
  const write = pending;
  pending = null;
  write?.();
}
