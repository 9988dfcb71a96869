// Cross-margin risk: when the alert shows and what it says, which cross position holds the most
// margin, and the run that raises every market to its maximum leverage one transaction at a time.
import Decimal from 'decimal.js';
import { CROSS, MARGIN_FRACTION_BASE } from '../../core/state/calc/margin';

export const RISK_ON_ABOVE = 100;
export const RISK_OFF_BELOW = 98;

export type CrossRiskLevel = 'critical' | 'near-limit' | null;

/** On above 100 %, off below 98 %, unchanged in between (and while the usage is unknown). */
export function nextCrossRisk(shown: boolean, usagePercent: number | null | undefined): boolean {
  if (usagePercent === null || usagePercent === undefined || Number.isNaN(usagePercent)) return shown;
  if (usagePercent > RISK_ON_ABOVE) return true;
  if (usagePercent < RISK_OFF_BELOW) return false;
  return shown;
}

export function crossRiskLevel(shown: boolean, usagePercent: number | null | undefined): CrossRiskLevel {
  if (!shown) return null;
  return usagePercent !== null && usagePercent !== undefined && usagePercent > RISK_ON_ABOVE ? 'critical' : 'near-limit';
}

export interface MarginPosition {
  market_id: number;
  position: number;
  margin_mode: number;
  initial_margin_fraction: number;
}

/** The cross position with the largest margin (size x mark x fraction / 10000); null without one. */
export function largestCrossMarginPosition(positions: Iterable<MarginPosition>, marks: Readonly<Record<number, number>>): { marketId: number; margin: number } | null {
  let best: { marketId: number; margin: Decimal } | null = null;
  for (const p of positions) {
    const mark = marks[p.market_id];
    if (p.position === 0 || p.margin_mode !== CROSS || mark === undefined) continue;
    const margin = new Decimal(p.position).abs().times(mark).times(p.initial_margin_fraction).dividedBy(MARGIN_FRACTION_BASE);
    if (!best || margin.greaterThan(best.margin)) best = { marketId: p.market_id, margin };
  }
  return best ? { marketId: best.marketId, margin: best.margin.toNumber() } : null;
}

// ---- max leverage for all ------------------------------------------------------------------------

export const MAX_LEVERAGE_GAP_MS = 1_100;

export type MaxLeverageStatus = 'queued' | 'pending' | 'confirmed' | 'failed';

export interface MaxLeverageItem {
  marketId: number;
  initialMarginFraction: number;
  marginMode: number;
}

export interface MaxLeverageRunDeps {
  send(item: MaxLeverageItem): Promise<unknown>;
  now(): number;
  sleep(ms: number): Promise<void>;
  onStatus(marketId: number, status: MaxLeverageStatus): void;
  /** the failure (shown as the error toast) */
  onError(error: unknown): void;
}

/**
 * Sends one update per market in list order, each started at least 1,100 ms after the previous one
 * (also across a retry). A failure stops the run; `run` again continues with the unconfirmed ones.
 */
export function createMaxLeverageRun(items: readonly MaxLeverageItem[], deps: MaxLeverageRunDeps) {
  const status = new Map<number, MaxLeverageStatus>(items.map((i) => [i.marketId, 'queued']));
  let lastStart: number | null = null;
  let running = false;
  const set = (id: number, s: MaxLeverageStatus) => {
    status.set(id, s);
    deps.onStatus(id, s);
  };
  return {
    status: (marketId: number) => status.get(marketId) ?? 'queued',
    isRunning: () => running,
    confirmedCount: () => [...status.values()].filter((s) => s === 'confirmed').length,
    /** resolves true when every market is confirmed */
    async run(): Promise<boolean> {
      if (running) return false;
      running = true;
      try {
        for (const item of items) {
          if (status.get(item.marketId) === 'confirmed') continue;
          if (status.get(item.marketId) === 'failed') set(item.marketId, 'queued');
        }
        for (const item of items) {
          if (status.get(item.marketId) === 'confirmed') continue;
          if (lastStart !== null) {
            const wait = lastStart + MAX_LEVERAGE_GAP_MS - deps.now();
            if (wait > 0) await deps.sleep(wait);
          }
          lastStart = deps.now();
          set(item.marketId, 'pending');
          try {
            await deps.send(item);
            set(item.marketId, 'confirmed');
          } catch (error) {
            set(item.marketId, 'failed');
            deps.onError(error);
            return false;
          }
        }
        return true;
      } finally {
        running = false;
      }
    },
  };
}
