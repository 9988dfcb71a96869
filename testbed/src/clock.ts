/**
 * The exchange's clock: the machine clock plus an offset that tests can set, running `rate` times as
 * fast as the machine clock from its anchor (the machine time of the last setting). The testbed's
 * timers that measure exchange time (executions, faults, the market generator, deposits,
 * withdrawals, quotes, the assistant, the explorer, the L1 chains' mining) wait through `setTimeout`
 * and `every` here, so they run that much faster too, and follow a change of the rate from its new
 * anchor.
 *
 * Stepped, the exchange time stands still until `step` moves it: a step fires every timer due
 * within it, in the order of their times, and ends once the work they started has run.
 */
export class Clock {
  /** exchange time minus machine time at the anchor */
  offsetMs = 0;
  rate = 1;
  /** machine time of the last setting */
  anchorMs = Date.now();
  /** the exchange time while stepped; null while the clock runs */
  private heldMs: number | null = null;
  /** the step under way: the next one waits for it */
  private stepping: Promise<unknown> = Promise.resolve();

  get stepped(): boolean {
    return this.heldMs !== null;
  }

  nowMs(): number {
    if (this.heldMs !== null) return this.heldMs;
    const t = Date.now();
    return t + this.offsetMs + (t - this.anchorMs) * (this.rate - 1);
  }

  nowSec(): number {
    return Math.floor(this.nowMs() / 1000);
  }

  /**
   * Re-anchors at the machine's present time: the exchange time is the machine time plus `offsetMs`
   * when given, else it carries on from where it is; `rate` when given replaces the rate. Every
   * timer keeps the exchange time it still had to wait and waits it at the new rate. `stepped`
   * true holds the exchange time where it is (or at the new offset) for `step` to move; false lets
   * it run on from there.
   */
  set(setting: { offsetMs?: number; rate?: number; stepped?: boolean }): void {
    const before = this.nowMs();
    const left = new Map([...this.timers].map((t) => [t, t.dueMs - before]));
    const t = Date.now();
    const offset = setting.offsetMs ?? before - t;
    this.anchorMs = t;
    this.offsetMs = offset;
    if (setting.rate !== undefined) this.rate = setting.rate;
    const stepped = setting.stepped ?? this.stepped;
    this.heldMs = stepped ? t + offset : null;
    const now = this.nowMs();
    for (const [timer, ms] of left) {
      timer.dueMs = now + ms;
      this.arm(timer);
    }
  }

  /** The machine clock from its present time at rate 1, running (the state after a reset). */
  reset(): void {
    this.set({ offsetMs: 0, rate: 1, stepped: false });
  }

  /**
   * The anchor as both clocks read it, for clients that run a clock of their own at the same rate
   * (and, stepped, the exchange time that stands).
   */
  info(): { rate: number; anchor_ms: number; anchor_exchange_ms: number; offset_ms: number; stepped: boolean; now_ms: number } {
    return {
      rate: this.rate,
      anchor_ms: this.anchorMs,
      anchor_exchange_ms: this.anchorMs + this.offsetMs,
      offset_ms: this.nowMs() - Date.now(),
      stepped: this.stepped,
      now_ms: this.nowMs(),
    };
  }

  /**
   * Moves a stepped clock on by `ms`, or to `toMs`: each timer due by then fires at its own time,
   * the earliest first (those due together in the order they were set), and so do the timers a fired
   * one sets when they fall due within the step; a repeating timer fires at every point of its grid. Each
   * firing's work (its promise, and what it set going for the next turn of the event loop) has run
   * before the next; the promise resolves with the time reached. Steps run one after the other (`ms`
   * counts from where the step before left the clock).
   */
  step(target: { ms: number } | { toMs: number }): Promise<number> {
    const run = this.stepping.then(() => this.stepTo('ms' in target ? this.nowMs() + target.ms : target.toMs));
    this.stepping = run.catch(() => undefined);
    return run;
  }

  private async stepTo(toMs: number): Promise<number> {
    if (this.heldMs === null) throw new Error('the clock is not stepped');
    if (toMs < this.heldMs) throw new Error('a step cannot go back');
    for (;;) {
      // a reset or a return to the running clock ends the step where it is
      if (this.heldMs === null) return this.nowMs();
      let next: Timer | null = null;
      for (const t of this.timers) if (t.dueMs <= toMs && (!next || t.dueMs < next.dueMs || (t.dueMs === next.dueMs && t.seq < next.seq))) next = t;
      if (!next) break;
      this.heldMs = Math.max(this.heldMs, next.dueMs);
      if (next.everyMs === null) this.timers.delete(next);
      else next.dueMs += next.everyMs;
      await settle(next.fn());
    }
    this.heldMs = Math.max(this.heldMs, toMs);
    await settle(undefined);
    return this.nowMs();
  }

  private timers = new Set<Timer>();

  /**
   * Runs `f` once `ms` of exchange time have passed (following later changes of the rate). A step of
   * the stepped clock waits for the promise `f` answers, if any.
   */
  setTimeout(f: () => unknown, ms: number): ClockTimer {
    return this.add(new Timer(this.nowMs() + Math.max(0, ms), null, f));
  }

  /** Runs `f` every `ms` of exchange time (following later changes of the rate). */
  every(ms: number, f: () => unknown): ClockTimer {
    const step = Math.max(1, ms);
    return this.add(new Timer(this.nowMs() + step, step, f));
  }

  clearTimeout(timer: ClockTimer | null | undefined): void {
    if (!(timer instanceof Timer)) return;
    if (timer.handle) clearTimeout(timer.handle);
    timer.handle = null;
    this.timers.delete(timer);
  }

  private add(timer: Timer): Timer {
    timer.seq = ++this.seq;
    this.timers.add(timer);
    this.arm(timer);
    return timer;
  }

  private seq = 0;

  /** Arms the machine timer of what is left to wait, at the present rate (none while stepped). */
  private arm(timer: Timer): void {
    if (timer.handle) clearTimeout(timer.handle);
    timer.handle = null;
    if (this.stepped) return;
    timer.handle = setTimeout(() => this.fire(timer), Math.max(0, timer.dueMs - this.nowMs()) / this.rate);
    if (timer.unrefed) timer.handle.unref();
  }

  private fire(timer: Timer): void {
    const now = this.nowMs();
    // the machine timer counts whole milliseconds: wait on when more than one is left
    if (timer.dueMs - now >= this.rate) return this.arm(timer);
    if (timer.everyMs === null) {
      timer.handle = null;
      this.timers.delete(timer);
    } else {
      // the next step on the same grid; steps a busy machine missed are not made up
      timer.dueMs += timer.everyMs * Math.max(1, Math.ceil((now - timer.dueMs) / timer.everyMs));
      this.arm(timer);
    }
    timer.fn();
  }

  /** Resolves once `ms` of exchange time have passed. */
  sleep(ms: number): Promise<void> {
    return new Promise((resolve) => this.setTimeout(resolve, ms));
  }
}

/** A timer of the exchange clock. */
export interface ClockTimer {
  /** exchange time it fires at */
  readonly dueMs: number;
  /** does not keep the process alive */
  unref(): ClockTimer;
}

/**
 * Waits for a fired timer's work: its promise (a failure is reported and the step goes on), then
 * two turns of the event loop for what it set going (a published frame, a settled promise chain).
 */
async function settle(result: unknown): Promise<void> {
  if (result instanceof Promise) {
    try {
      await result;
    } catch (e) {
      console.error(`testbed clock: a timer failed: ${(e as Error).message}`);
    }
  }
  await new Promise((r) => setImmediate(r));
  await new Promise((r) => setImmediate(r));
}

class Timer implements ClockTimer {
  handle: ReturnType<typeof setTimeout> | null = null;
  unrefed = false;
  seq = 0;
  constructor(
    public dueMs: number,
    readonly everyMs: number | null,
    readonly fn: () => unknown,
  ) {}
  unref(): ClockTimer {
    this.unrefed = true;
    this.handle?.unref();
    return this;
  }
}
