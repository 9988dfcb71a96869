// The foreground trigger of the price charts: history is refreshed when the page becomes visible,
// comes back from the back-forward cache, the browser is online again, or the page regains focus
// after at least 15 s away.
export const REFOCUS_REFRESH_MS = 15_000;

export interface ForegroundTargets {
  win: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  doc: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> & { visibilityState?: string };
}

/** Calls `onForeground` on each trigger; answers the function that stops watching. */
export function watchForeground(targets: ForegroundTargets, onForeground: () => void, now: () => number = Date.now): () => void {
  let blurredAt: number | null = null;
  const visibility = () => {
    if (targets.doc.visibilityState === 'visible') onForeground();
  };
  const pageshow = (e: Event) => {
    if ((e as PageTransitionEvent).persisted) onForeground();
  };
  const online = () => onForeground();
  const blur = () => {
    blurredAt = now();
  };
  const focus = () => {
    const since = blurredAt;
    blurredAt = null;
    if (since !== null && now() - since >= REFOCUS_REFRESH_MS) onForeground();
  };
  targets.doc.addEventListener('visibilitychange', visibility);
  targets.win.addEventListener('pageshow', pageshow);
  targets.win.addEventListener('online', online);
  targets.win.addEventListener('blur', blur);
  targets.win.addEventListener('focus', focus);
  return () => {
    targets.doc.removeEventListener('visibilitychange', visibility);
    targets.win.removeEventListener('pageshow', pageshow);
    targets.win.removeEventListener('online', online);
    targets.win.removeEventListener('blur', blur);
    targets.win.removeEventListener('focus', focus);
  };
}

/** The page's own window and document, when there are any. */
export function pageForegroundTargets(): ForegroundTargets | null {
  return typeof window === 'undefined' || typeof document === 'undefined' ? null : { win: window, doc: document };
}
