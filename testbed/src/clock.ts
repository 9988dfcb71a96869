/**
 * The exchange's clock: the machine clock plus an offset that tests can set, running `rate` times as
 * fast as the machine clock from its anchor (the machine time of the last setting). The testbed's
 * timers that measure exchange time (executions, faults, the market generator, deposits,
 * withdrawals, quotes, the assistant, the explorer) wait through `setTimeout` and `every` here, so
 * they run that much faster too, and follow a change of the rate from its new anchor.
 */
export class Clock {
  /** exchange time minus machine time at the anchor */
  offsetMs = 0;
  rate = 1;
  /** machine time of the last setting */
  anchorMs = Date.now();

  nowMs(): number {
    const t = Date.now();
    return t + this.offsetMs + (t - this.anchorMs) * (this.rate - 1);
  }

  nowSec(): number {
    return Math.floor(this.nowMs() / 1000);
  }

  /**
   * Re-anchors at the machine's present time: the exchange time is the machine time plus `offsetMs`
   * when given, else it carries on from where it is; `rate` when given replaces the rate. Every
   * timer keeps the exchange time it still had to wait and waits it at the new rate.
   */
  set(setting: { offsetMs?: number; rate?: number }): void {
    const before = this.nowMs();
    const left = new Map([...this.timers].map((t) => [t, t.dueMs - before]));
    const t = Date.now();
    const offset = setting.offsetMs ?? before - t;
    this.anchorMs = t;
    this.offsetMs = offset;
    if (setting.rate !== undefined) this.rate = setting.rate;
    const now = this.nowMs();
    for (const [timer, ms] of left) {
      timer.dueMs = now + ms;
      this.arm(timer);
    }
  }

  /** The machine clock from its present time at rate 1 (the state after a reset). */
  reset(): void {
    this.set({ offsetMs: 0, rate: 1 });
  }

  /** The anchor as both clocks read it, for clients that run a clock of their own at the same rate. */
  info(): { rate: number; anchor_ms: number; anchor_exchange_ms: number; offset_ms: number } {
    return { rate: this.rate, anchor_ms: this.anchorMs, anchor_exchange_ms: this.anchorMs + this.offsetMs, offset_ms: this.nowMs() - Date.now() };
  }

  private timers = new Set<Timer>();

  /** Runs `f` once `ms` of exchange time have passed (following later changes of the rate). */
  setTimeout(f: () => void, ms: number): ClockTimer {
    return this.add(new Timer(this.nowMs() + Math.max(0, ms), null, f));
  }

  /** Runs `f` every `ms` of exchange time (following later changes of the rate). */
  every(ms: number, f: () => void): ClockTimer {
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
    this.timers.add(timer);
    this.arm(timer);
    return timer;
  }

  /** Arms the machine timer of what is left to wait, at the present rate. */
  private arm(timer: Timer): void {
    if (timer.handle) clearTimeout(timer.handle);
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

class Timer implements ClockTimer {
  handle: ReturnType<typeof setTimeout> | null = null;
  unrefed = false;
  constructor(
    public dueMs: number,
    readonly everyMs: number | null,
    readonly fn: () => void,
  ) {}
  unref(): ClockTimer {
    this.unrefed = true;
    this.handle?.unref();
    return this;
  }
}
