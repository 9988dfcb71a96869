/**
 * The exchange's clock: the machine clock plus an offset that tests can set, running `rate` times as
 * fast as the machine clock from its anchor (the machine time of the last setting). The testbed's
 * timers that measure exchange time wait through `setTimeout` here, so they run that much faster too.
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
   * when given, else it carries on from where it is; `rate` when given replaces the rate.
   */
  set(setting: { offsetMs?: number; rate?: number }): void {
    const t = Date.now();
    const offset = setting.offsetMs ?? this.nowMs() - t;
    this.anchorMs = t;
    this.offsetMs = offset;
    if (setting.rate !== undefined) this.rate = setting.rate;
  }

  /** The machine clock from its present time at rate 1 (the state after a reset). */
  reset(): void {
    this.set({ offsetMs: 0, rate: 1 });
  }

  /** The anchor as both clocks read it, for clients that run a clock of their own at the same rate. */
  info(): { rate: number; anchor_ms: number; anchor_exchange_ms: number; offset_ms: number } {
    return { rate: this.rate, anchor_ms: this.anchorMs, anchor_exchange_ms: this.anchorMs + this.offsetMs, offset_ms: this.nowMs() - Date.now() };
  }

  /** Runs `f` once `ms` of exchange time have passed (at the present rate). */
  setTimeout(f: () => void, ms: number): ReturnType<typeof setTimeout> {
    return setTimeout(f, Math.max(0, ms) / this.rate);
  }

  /** Resolves once `ms` of exchange time have passed. */
  sleep(ms: number): Promise<void> {
    return new Promise((resolve) => this.setTimeout(resolve, ms));
  }
}
