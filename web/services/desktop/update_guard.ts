// What the desktop updater asks before it applies an update, installed by whoever may need to hold
// it back (the strategy engine's close guard).

/**
 * Asked before an update is applied: false keeps the page running, which postpones the update like
 * a snooze.
 */
export type ApplyGuard = () => Promise<boolean>;
let applyGuard: ApplyGuard | null = null;
export function setUpdateApplyGuard(guard: ApplyGuard | null): void {
  applyGuard = guard;
}

/** The guard installed now, or null. */
export function updateApplyGuard(): ApplyGuard | null {
  return applyGuard;
}
