// The memory watcher: every 60 s, once the page has been open five minutes, the used heap (MB,
// rounded) is compared with 1,500 and 2,048; each threshold is reported once, and the watcher stops
// after both. Only where the browser reports heap usage.
export const MEMORY_CHECK_MS = 60_000;
export const MEMORY_QUIET_MS = 5 * 60_000;
export const MEMORY_THRESHOLDS = [
  { mb: 1_500, message: 'High Memory Usage' },
  { mb: 2_048, message: 'Highest Memory Usage' },
] as const;

export interface MemoryWatcherDeps {
  /** used heap in bytes, or null where the browser does not tell */
  usedHeapBytes: () => number | null;
  /** ms since the page opened */
  elapsedMs: () => number;
  report: (message: string, tags: { memoryUsage: number; memoryThreshold: string; memoryElapsedMinutes: string }) => void;
}

/** Starts the watcher; answers its stop. */
export function startMemoryWatcher(deps: MemoryWatcherDeps): () => void {
  if (deps.usedHeapBytes() === null) return () => {};
  const reported = new Set<number>();
  const timer = setInterval(() => {
    const elapsed = deps.elapsedMs();
    if (elapsed < MEMORY_QUIET_MS) return;
    const bytes = deps.usedHeapBytes();
    if (bytes === null) return;
    const mb = Math.round(bytes / (1024 * 1024));
    for (const t of MEMORY_THRESHOLDS) {
      if (mb < t.mb || reported.has(t.mb)) continue;
      reported.add(t.mb);
      deps.report(t.message, { memoryUsage: mb, memoryThreshold: `${t.mb}MB`, memoryElapsedMinutes: (elapsed / 60_000).toFixed(1) });
    }
    if (reported.size === MEMORY_THRESHOLDS.length) clearInterval(timer);
  }, MEMORY_CHECK_MS);
  return () => clearInterval(timer);
}

/** The page's heap reading (Chromium's `performance.memory`). */
export function pageHeapBytes(): number | null {
  const memory = (globalThis.performance as { memory?: { usedJSHeapSize?: number } } | undefined)?.memory;
  return typeof memory?.usedJSHeapSize === 'number' ? memory.usedJSHeapSize : null;
}
