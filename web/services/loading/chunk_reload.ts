// Recovery from a page module that no longer exists on the server (a new build was deployed while
// the page was open). The first failed module load asks for one page reload; failures during the
// reload window are swallowed; a tab reloads at most once per RELOAD_INTERVAL_MS. A lazy load whose
// failure was swallowed but whose reload never happened fails after the window with an error that
// carries the report context built here.

export const CHUNK_RELOAD_STORAGE_KEY = 'chunkErrorReloadAt';
export const RELOAD_INTERVAL_MS = 600_000;
export const RELOAD_WINDOW_MS = 10_000;
/** The window once a `beforeunload` that was not cancelled has been seen. */
export const RELOAD_WINDOW_UNLOADING_MS = 60_000;
export const MAX_SWALLOWED = 5;
export const REASON_LIMIT = 300;
export const NEVER_LANDED_MESSAGE = 'Reload for a failed chunk never landed';

type SessionStore = Pick<Storage, 'getItem' | 'setItem'>;

export interface ChunkReloadEnvironment {
  now(): number;
  /** sessionStorage, or null where it cannot be used. */
  storage(): SessionStore | null;
  reload(): void;
  /** The deployed build's commit hash ("/version.json", no-store); rejects on failure. */
  fetchDeployedCommit(): Promise<string>;
  onBeforeUnload(listener: (event: Event) => void): void;
  visibility(): string | undefined;
  online(): boolean | undefined;
  /** When the page started (ms since the epoch). */
  pageStartedAt: number;
  sleep(ms: number): Promise<void>;
}

/** A failure's text: "Name: message" for errors, the value's text otherwise; no query or fragment; at most 300 characters. */
export function failureText(failure: unknown): string {
  let text: string;
  if (failure instanceof Error) text = `${failure.name}: ${failure.message}`;
  else {
    try {
      text = String(failure);
    } catch {
      text = Object.prototype.toString.call(failure);
    }
  }
  return text.replace(/[?#]\S*/g, '').slice(0, REASON_LIMIT);
}

/** A stored reload time, or 0 when absent, unreadable, not finite or in the future. */
export function storedReloadAt(text: string | null, now: number): number {
  if (text === null) return 0;
  const value = Number(text);
  if (text.trim() === '' || !Number.isFinite(value) || value > now) return 0;
  return value;
}

const HEX7 = /^[0-9a-f]{7,}$/i;

/** "unknown" unless both are hex of >= 7 characters; else whether neither 9-character prefix starts the other. */
export function staleTag(release: string | undefined, deployed: string): 'true' | 'false' | 'unknown' {
  if (!release || !HEX7.test(release) || !HEX7.test(deployed)) return 'unknown';
  const a = release.slice(0, 9).toLowerCase();
  const b = deployed.slice(0, 9).toLowerCase();
  return a.startsWith(b) || b.startsWith(a) ? 'false' : 'true';
}

export type BeforeUnloadSeen = 'prompted' | 'passed' | 'not_fired';

export interface ChunkReloadReport {
  context: Record<string, unknown>;
  tags: Record<string, string>;
}

/** The error of a lazy load whose reload never happened; it carries its report context. */
export class ChunkReloadNeverLandedError extends Error {
  constructor(readonly report: ChunkReloadReport) {
    super(NEVER_LANDED_MESSAGE);
    this.name = 'ChunkReloadNeverLandedError';
  }
}

function wasPrompted(event: Event): boolean {
  if (event.defaultPrevented) return true;
  const value = (event as Event & { returnValue?: unknown }).returnValue;
  return typeof value === 'string' && value !== '';
}

export class ChunkReloadGuard {
  requestedAt = 0;
  reason = '';
  swallowed: string[] = [];
  beforeUnload: Event | null = null;
  deployedVersion = 'pending';
  private listening = false;

  constructor(private readonly env: ChunkReloadEnvironment) {}

  /** The end of the reload window (0 without a reload request). */
  windowEnd(): number {
    if (this.requestedAt === 0) return 0;
    const unloading = this.beforeUnload !== null && !wasPrompted(this.beforeUnload);
    return this.requestedAt + (unloading ? RELOAD_WINDOW_UNLOADING_MS : RELOAD_WINDOW_MS);
  }

  /** The listener of the failed-preload event. */
  handle(event: Event & { payload?: unknown }): void {
    const t = this.env.now();
    const text = failureText(event.payload);
    if (this.requestedAt !== 0 && t < this.windowEnd()) {
      if (this.swallowed.length < MAX_SWALLOWED) this.swallowed.push(text);
      event.preventDefault();
      return;
    }
    const storage = this.safeStorage();
    let stored: string | null;
    try {
      stored = storage?.getItem(CHUNK_RELOAD_STORAGE_KEY) ?? null;
    } catch {
      stored = null;
    }
    if (t - storedReloadAt(stored, t) < RELOAD_INTERVAL_MS) return;
    try {
      storage?.setItem(CHUNK_RELOAD_STORAGE_KEY, String(t));
    } catch {
      // without the record a later failure may reload again; nothing else is lost
    }
    this.requestedAt = t;
    this.reason = text;
    this.swallowed = [];
    this.beforeUnload = null;
    this.deployedVersion = 'pending';
    event.preventDefault();
    if (!this.listening) {
      this.listening = true;
      this.env.onBeforeUnload((e) => {
        this.beforeUnload = e;
      });
    }
    this.env.fetchDeployedCommit().then(
      (commit) => {
        this.deployedVersion = commit;
      },
      () => {
        this.deployedVersion = 'unavailable';
      },
    );
    this.env.reload();
  }

  /** Resolves once the reload window has passed (re-checked: a `beforeunload` extends it). */
  async waitForWindowEnd(): Promise<void> {
    for (;;) {
      const left = this.windowEnd() - this.env.now();
      if (left <= 0) return;
      await this.env.sleep(left);
    }
  }

  beforeUnloadSeen(): BeforeUnloadSeen {
    if (this.beforeUnload === null) return 'not_fired';
    return wasPrompted(this.beforeUnload) ? 'prompted' : 'passed';
  }

  /** The report context of a failure seen now (the stale tag is added when the report is sent). */
  report(): ChunkReloadReport {
    const now = this.env.now();
    const visibility = this.env.visibility() ?? 'unknown';
    const onlineFlag = this.env.online();
    const online = onlineFlag === undefined ? 'unknown' : String(onlineFlag);
    const beforeunload = this.beforeUnloadSeen();
    return {
      tags: {
        'chunk_reload.beforeunload': beforeunload,
        'chunk_reload.visibility': visibility,
        'chunk_reload.online': online,
        'chunk_reload.deployed_version': this.deployedVersion.slice(0, 9),
      },
      context: {
        reason: this.reason,
        swallowed_errors: [...this.swallowed],
        reload_requested: this.requestedAt !== 0,
        since_reload_ms: this.requestedAt === 0 ? null : now - this.requestedAt,
        document_age_ms: Math.round(now - this.env.pageStartedAt),
        beforeunload,
        visibility,
        online,
        deployed_version: this.deployedVersion,
      },
    };
  }

  neverLandedError(): ChunkReloadNeverLandedError {
    return new ChunkReloadNeverLandedError(this.report());
  }

  private safeStorage(): SessionStore | null {
    try {
      return this.env.storage();
    } catch {
      return null;
    }
  }
}

/** Context and tags for the error report of a never-landed reload; null for other failures. */
export function staleBuildReport(exception: unknown, release: string | undefined): ChunkReloadReport | null {
  if (!(exception instanceof ChunkReloadNeverLandedError)) return null;
  const deployed = String(exception.report.context.deployed_version ?? '');
  return {
    context: exception.report.context,
    tags: { ...exception.report.tags, 'chunk_reload.stale': staleTag(release, deployed) },
  };
}

function browserEnvironment(): ChunkReloadEnvironment {
  return {
    now: () => Date.now(),
    storage: () => globalThis.sessionStorage ?? null,
    reload: () => window.location.reload(),
    fetchDeployedCommit: async () => {
      const response = await fetch('/version.json', { cache: 'no-store' });
      if (!response.ok) throw new Error(`status ${response.status}`);
      const body = (await response.json()) as { commitHash?: unknown };
      if (typeof body.commitHash !== 'string') throw new Error('no commit hash');
      return body.commitHash;
    },
    onBeforeUnload: (listener) => window.addEventListener('beforeunload', listener),
    visibility: () => (typeof document !== 'undefined' ? document.visibilityState : undefined),
    online: () => (typeof navigator !== 'undefined' && typeof navigator.onLine === 'boolean' ? navigator.onLine : undefined),
    pageStartedAt: typeof performance !== 'undefined' ? performance.timeOrigin : Date.now(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}

let pageGuard: ChunkReloadGuard | null = null;

/** The guard of this page load. */
export function chunkReloadGuard(): ChunkReloadGuard {
  pageGuard ??= new ChunkReloadGuard(browserEnvironment());
  return pageGuard;
}

/** Registers the failed-preload listener (once, at start-up). */
export function registerStaleBuildRecovery(target: Pick<Window, 'addEventListener'> = window): void {
  const guard = chunkReloadGuard();
  target.addEventListener('vite:preloadError', (event) => guard.handle(event as Event & { payload?: unknown }));
}
