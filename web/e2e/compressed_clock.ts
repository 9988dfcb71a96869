// Compressed time for browser runs: the testbed's exchange clock runs RATE times as fast as the
// machine's from one anchor, and the page (through an init script) and the harness worker (before
// the strategy host loads) run their clocks and timers at the same rate from the same anchor, so
// that the page, the worker and the exchange read one time and a run of minutes takes seconds.

export const RATE = 20;

export interface ClockAnchor {
  rate: number;
  /** machine time of the anchor (ms) */
  anchorMs: number;
  /** exchange time at the anchor (ms) */
  anchorExchangeMs: number;
}

/**
 * Installs the compressed clock into a global scope (a page or a worker): Date and Date.now read
 * the exchange time; setTimeout and setInterval wait the machine time that is; performance.now runs
 * at the rate. Self-contained (the anchor first), so that it can be handed to an init script as it stands.
 */
export function installCompressedClock(anchor: ClockAnchor, scope: typeof globalThis = globalThis): void {
  const g = scope as unknown as Record<string, unknown> & typeof globalThis;
  if ((g as unknown as { __compressedClock?: boolean }).__compressedClock) return;
  (g as unknown as { __compressedClock?: boolean }).__compressedClock = true;
  const RealDate = g.Date;
  const machineNow = RealDate.now.bind(RealDate);
  const now = () => Math.floor(anchor.anchorExchangeMs + (machineNow() - anchor.anchorMs) * anchor.rate);
  class CompressedDate extends RealDate {
    constructor(...args: unknown[]) {
      if (args.length === 0) super(now());
      else super(...(args as [string | number]));
    }
    static override now(): number {
      return now();
    }
  }
  g.Date = CompressedDate as unknown as DateConstructor;
  const realSetTimeout = g.setTimeout.bind(g);
  const realSetInterval = g.setInterval.bind(g);
  const scaled = (ms: unknown) => Math.max(0, Number(ms) || 0) / anchor.rate;
  g.setTimeout = ((fn: (...a: unknown[]) => void, ms?: number, ...args: unknown[]) => realSetTimeout(fn, scaled(ms), ...args)) as typeof setTimeout;
  g.setInterval = ((fn: (...a: unknown[]) => void, ms?: number, ...args: unknown[]) => realSetInterval(fn, Math.max(1, scaled(ms)), ...args)) as typeof setInterval;
  const perf = g.performance;
  if (perf) {
    const realPerfNow = perf.now.bind(perf);
    const perfAnchor = realPerfNow();
    perf.now = () => perfAnchor + (realPerfNow() - perfAnchor) * anchor.rate;
  }
}

/** The anchor in a query string (for the harness worker's address). */
export const anchorQuery = (a: ClockAnchor): Record<string, string> => ({ rate: String(a.rate), anchor: String(a.anchorMs), anchorExchange: String(a.anchorExchangeMs) });

export function anchorFromQuery(params: URLSearchParams): ClockAnchor | null {
  const rate = Number(params.get('rate'));
  const anchorMs = Number(params.get('anchor'));
  const anchorExchangeMs = Number(params.get('anchorExchange'));
  return rate > 1 && anchorMs > 0 && anchorExchangeMs > 0 ? { rate, anchorMs, anchorExchangeMs } : null;
}
