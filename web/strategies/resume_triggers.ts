// When the page resumes interrupted strategies: once the account is ready, and again whenever the
// page becomes visible or gets the focus.
export interface ResumeTriggerDeps {
  window: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  document: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
  isReady: () => boolean;
  resume: () => Promise<unknown>;
}

/** Listens for visibility and focus; answers the function that stops listening. */
export function attachResumeTriggers(deps: ResumeTriggerDeps): () => void {
  const run = () => {
    if (!deps.isReady()) return;
    void deps.resume().catch(() => undefined);
  };
  const onVisibility = () => {
    if (deps.document.visibilityState === 'visible') run();
  };
  deps.document.addEventListener('visibilitychange', onVisibility);
  deps.window.addEventListener('focus', run);
  return () => {
    deps.document.removeEventListener('visibilitychange', onVisibility);
    deps.window.removeEventListener('focus', run);
  };
}
