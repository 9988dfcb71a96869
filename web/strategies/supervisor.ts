// Keeps the strategy worker alive: queues messages until it has initialised, replaces it when it
// fails to start, fails to load, never initialises, or stops answering pings, backing off between
// attempts. Messages of a replaced worker are ignored.
import type { PageToWorker, WorkerToPage } from './protocol';

export const INIT_TIMEOUT_MS = 150_000;
export const RESPAWN_BASE_MS = 1_000;
export const RESPAWN_MAX_MS = 30_000;
export const PING_INTERVAL_MS = 5_000;
export const PONG_TIMEOUT_MS = 15_000;

export interface WorkerLike {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent | Event) => void) | null;
}

export interface SupervisorClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realClock: SupervisorClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface StrategyWorkerSupervisorDeps {
  createWorker: () => WorkerLike;
  onMessage: (message: WorkerToPage) => void;
  onInitFailure: (error: string, attempt: number) => void;
  /** An initialised worker stopped answering and was replaced: its engines must be started again. */
  onReplacedSilentWorker?: () => void;
  clock?: SupervisorClock;
}

export const respawnDelay = (failures: number) => Math.min(RESPAWN_BASE_MS * 2 ** failures, RESPAWN_MAX_MS);

export class StrategyWorkerSupervisor {
  private worker: WorkerLike | null = null;
  private generation = 0;
  private failures = 0;
  private initialised = false;
  private terminated = false;
  private queue: PageToWorker[] = [];
  private initTimer: unknown = null;
  private pingTimer: unknown = null;
  private respawnTimer: unknown = null;
  private lastPong = 0;
  private readonly clock: SupervisorClock;

  constructor(private readonly deps: StrategyWorkerSupervisorDeps) {
    this.clock = deps.clock ?? realClock;
    this.spawn();
  }

  isInitialised(): boolean {
    return this.initialised;
  }

  postMessage(message: PageToWorker): void {
    if (this.terminated) return;
    if (this.initialised && this.worker) {
      this.worker.postMessage(message);
      return;
    }
    if (message.kind === 'stop') {
      const queuedNewStart = this.queue.some((m) => m.kind === 'start' && m.id === message.id && !m.resume);
      if (queuedNewStart) {
        this.queue = this.queue.filter((m) => !(m.kind === 'start' && m.id === message.id));
        return;
      }
    }
    this.queue.push(message);
  }

  terminate(): void {
    this.terminated = true;
    this.clearTimers();
    this.clock.clearTimeout(this.respawnTimer);
    this.respawnTimer = null;
    this.generation += 1;
    this.worker?.terminate();
    this.worker = null;
    this.initialised = false;
    this.queue = [];
  }

  private clearTimers(): void {
    this.clock.clearTimeout(this.initTimer);
    this.clock.clearTimeout(this.pingTimer);
    this.initTimer = null;
    this.pingTimer = null;
  }

  private spawn(): void {
    if (this.terminated) return;
    const generation = ++this.generation;
    this.initialised = false;
    let worker: WorkerLike;
    try {
      worker = this.deps.createWorker();
    } catch (error) {
      this.respawn(`Strategy worker failed to load: ${error instanceof Error && error.message ? error.message : 'unknown error'}`);
      return;
    }
    this.worker = worker;
    worker.onmessage = (event) => {
      if (generation !== this.generation) return;
      this.receive(event.data as WorkerToPage);
    };
    worker.onerror = (event) => {
      if (generation !== this.generation || this.initialised) return;
      const message = (event as ErrorEvent).message;
      this.respawn(`Strategy worker failed to load: ${message || 'unknown error'}`);
    };
    this.initTimer = this.clock.setTimeout(() => {
      if (generation !== this.generation) return;
      this.respawn(`Strategy worker did not initialise within ${INIT_TIMEOUT_MS / 1000}s`);
    }, INIT_TIMEOUT_MS);
  }

  private receive(message: WorkerToPage): void {
    switch (message.kind) {
      case 'initialised': {
        this.clearTimers();
        this.failures = 0;
        this.initialised = true;
        this.lastPong = this.clock.now();
        const queued = this.queue;
        this.queue = [];
        for (const m of queued) this.worker?.postMessage(m);
        this.schedulePing();
        return;
      }
      case 'initFailed':
        this.respawn(`Strategy worker init failed: ${message.error}`);
        return;
      case 'pong':
        this.lastPong = this.clock.now();
        return;
      default:
        this.deps.onMessage(message);
    }
  }

  private schedulePing(): void {
    const generation = this.generation;
    this.pingTimer = this.clock.setTimeout(() => {
      if (generation !== this.generation || !this.initialised) return;
      if (this.clock.now() - this.lastPong >= PONG_TIMEOUT_MS) {
        this.respawn('Strategy worker stopped answering', true);
        return;
      }
      this.worker?.postMessage({ kind: 'ping' } satisfies PageToWorker);
      this.schedulePing();
    }, PING_INTERVAL_MS);
  }

  private respawn(reason: string, silent = false): void {
    if (this.terminated) return;
    this.clearTimers();
    this.generation += 1;
    this.worker?.terminate();
    this.worker = null;
    this.initialised = false;
    const delay = respawnDelay(this.failures);
    this.respawnTimer = this.clock.setTimeout(() => {
      this.respawnTimer = null;
      if (this.terminated) return;
      this.failures += 1;
      this.deps.onInitFailure(reason, this.failures);
      this.spawn();
      if (silent) this.deps.onReplacedSilentWorker?.();
    }, delay);
  }
}
