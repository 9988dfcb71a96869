// A stepped clock for browser runs: a scope's time (a page's or a worker's) stands still until the
// test moves it, as the testbed's stepped clock holds the exchange's, so that a run of minutes takes
// as long as its work.

/** A clock that stands still until the test steps it (see installSteppedClock). */
export interface SteppedClock {
  now(): number;
  /** Zero-delay timers set and not yet run (they run on the machine's event loop at once). */
  pending(): number;
  /**
   * Moves the clock on to `toMs`: each timer due by then fires at its own time, the earliest first
   * (those due together in the order they were set), and so do those that a fired one sets within
   * the step; an interval fires at every point of its grid. `settle` runs after each firing (the
   * work it started comes to rest before the next) and once more at the end.
   */
  step(toMs: number, settle: () => Promise<void>): Promise<number>;
}

/**
 * Installs a stepped clock into a global scope (a page or a worker) at `startMs`: Date and
 * Date.now read the held time; setTimeout and setInterval with a delay wait for steps that reach
 * their time; a zero delay runs on the machine's event loop at once (it is due now). Handles of
 * either kind clear with clearTimeout or clearInterval.
 */
export function installSteppedClock(startMs: number, scope: typeof globalThis = globalThis): SteppedClock {
  const g = scope as unknown as Record<string, unknown> & typeof globalThis;
  let held = startMs;
  const RealDate = g.Date;
  class SteppedDate extends RealDate {
    constructor(...args: unknown[]) {
      if (args.length === 0) super(held);
      else super(...(args as [string | number]));
    }
    static override now(): number {
      return held;
    }
  }
  g.Date = SteppedDate as unknown as DateConstructor;

  interface Timer {
    id: number;
    due: number;
    every: number | null;
    seq: number;
    fn: (...a: unknown[]) => void;
    args: unknown[];
  }
  const timers = new Map<number, Timer>();
  const zero = new Set<unknown>();
  // far above the ids the machine's timers count from
  let ids = 1_000_000_000;
  let seq = 0;
  const realSetTimeout = g.setTimeout.bind(g);
  const realClearTimeout = g.clearTimeout.bind(g);
  const realClearInterval = g.clearInterval.bind(g);
  const delay = (ms: unknown) => Math.max(0, Math.floor(Number(ms) || 0));
  const add = (fn: unknown, ms: number, every: number | null, args: unknown[]) => {
    if (typeof fn !== 'function') return 0;
    const id = ++ids;
    timers.set(id, { id, due: held + ms, every, seq: ++seq, fn: fn as Timer['fn'], args });
    return id;
  };
  g.setTimeout = ((fn: (...a: unknown[]) => void, ms?: number, ...args: unknown[]) => {
    const d = delay(ms);
    if (d > 0) return add(fn, d, null, args);
    const handle: unknown = realSetTimeout(() => {
      zero.delete(handle);
      fn(...args);
    }, 0);
    zero.add(handle);
    return handle;
  }) as typeof setTimeout;
  g.setInterval = ((fn: (...a: unknown[]) => void, ms?: number, ...args: unknown[]) => add(fn, Math.max(1, delay(ms)), Math.max(1, delay(ms)), args)) as typeof setInterval;
  const clear = (handle: unknown) => {
    if (timers.delete(handle as number)) return;
    zero.delete(handle);
    realClearTimeout(handle as ReturnType<typeof setTimeout>);
    realClearInterval(handle as ReturnType<typeof setInterval>);
  };
  g.clearTimeout = clear as typeof clearTimeout;
  g.clearInterval = clear as typeof clearInterval;

  const earliest = (by: number): Timer | null => {
    let next: Timer | null = null;
    for (const t of timers.values()) if (t.due <= by && (!next || t.due < next.due || (t.due === next.due && t.seq < next.seq))) next = t;
    return next;
  };
  return {
    now: () => held,
    pending: () => zero.size,
    async step(toMs, settle) {
      for (;;) {
        const next = earliest(toMs);
        if (!next) break;
        held = Math.max(held, next.due);
        if (next.every === null) timers.delete(next.id);
        else next.due += next.every;
        try {
          next.fn(...next.args);
        } catch (error) {
          // as an uncaught error of a machine timer: reported, and the step goes on
          (g as unknown as { reportError?: (e: unknown) => void }).reportError?.(error);
        }
        await settle();
      }
      held = Math.max(held, toMs);
      await settle();
      return held;
    },
  };
}
