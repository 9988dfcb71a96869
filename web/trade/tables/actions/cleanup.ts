// Clean-up after closing positions: wait until each closed market's position has come down to
// what was meant to remain, then stop the strategies and cancel the orders of those markets. The
// bulk close and the single close form both call it.
import { CLOSED_EPSILON } from './close_many';
import { bulkCancelMessage, type ActionMessage } from './messages';

export const CLOSE_WAIT_MS = 5_000;
export const POSITION_CLOSED_REASON = 'Position closed';

export interface ClosedMarket {
  marketId: number;
  /** the size meant to remain (0 for a full close) */
  remainingSize: number;
  /** the closing order, when known */
  closeOrderId?: string | null;
}

export interface CleanupOrder {
  order_id: string;
  market_index: number;
}

export interface CleanupStrategy {
  id: string;
  marketId: number;
}

export interface CleanupDeps<O extends CleanupOrder> {
  /** the absolute position size of a market now (0 without a position) */
  positionSize(marketId: number): number;
  accountIndex(): number;
  /** calls back on every store change; answers the unsubscribe */
  subscribe(onChange: () => void): () => void;
  stopStrategy(id: string, reason: string): void;
  cancelOrders(orders: readonly O[]): Promise<{ failed: number; deferred: number; allInvalid: boolean }>;
  notify(message: ActionMessage): void;
  report(error: unknown): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export type CleanupResult = { state: 'account_changed' } | { state: 'done'; closed: number[]; kept: number[] };

const reached = (size: number, target: ClosedMarket) => Math.abs(size) <= Math.abs(target.remainingSize) + CLOSED_EPSILON;

/** Resolves with the markets that reached their size, once all did, 5,000 ms passed, or the account changed (null). */
function waitForSizes<O extends CleanupOrder>(markets: readonly ClosedMarket[], deps: CleanupDeps<O>): Promise<number[] | null> {
  const account = deps.accountIndex();
  const done = () => markets.filter((m) => reached(deps.positionSize(m.marketId), m)).map((m) => m.marketId);
  return new Promise((resolve) => {
    let finished = false;
    let unsubscribe: () => void = () => undefined;
    let timer: unknown = null;
    const finish = (value: number[] | null) => {
      if (finished) return;
      finished = true;
      unsubscribe();
      if (timer !== null) deps.clearTimeout(timer);
      resolve(value);
    };
    const check = () => {
      if (deps.accountIndex() !== account) return finish(null);
      const closed = done();
      if (closed.length === markets.length) finish(closed);
    };
    unsubscribe = deps.subscribe(check);
    timer = deps.setTimeout(() => finish(deps.accountIndex() === account ? done() : null), CLOSE_WAIT_MS);
    check();
  });
}

/**
 * Waits for the closed markets, warns about those still open ("close_positions_orders_kept"),
 * stops the given strategies of closed markets ("Position closed") and cancels the given orders of
 * closed markets with the bulk cancel. Never throws: errors are reported and shown.
 */
export async function cleanUpAfterClosing<O extends CleanupOrder>(
  args: { markets: readonly ClosedMarket[]; orders: readonly O[]; strategies: readonly CleanupStrategy[] },
  deps: CleanupDeps<O>,
): Promise<CleanupResult> {
  try {
    const closedIds = args.markets.length === 0 ? [] : await waitForSizes(args.markets, deps);
    if (closedIds === null) return { state: 'account_changed' };
    const closed = new Set(closedIds);
    const kept = args.markets.filter((m) => !closed.has(m.marketId)).map((m) => m.marketId);
    if (kept.length > 0) deps.notify({ tone: 'warning', key: 'close_positions_orders_kept', values: { count: kept.length } });
    for (const s of args.strategies) if (closed.has(s.marketId)) deps.stopStrategy(s.id, POSITION_CLOSED_REASON);
    const orders = args.orders.filter((o) => closed.has(o.market_index));
    if (orders.length > 0) {
      const result = await deps.cancelOrders(orders);
      // after a close only failures, deferrals or success are reported
      deps.notify(bulkCancelMessage({ total: orders.length, failed: result.failed, deferred: result.deferred, allInvalid: false }));
    }
    return { state: 'done', closed: closedIds, kept };
  } catch (error) {
    deps.report(error);
    deps.notify({ tone: 'error', key: 'close_all_positions_toasts_error', detail: error instanceof Error ? error.message : undefined });
    return { state: 'done', closed: [], kept: args.markets.map((m) => m.marketId) };
  }
}
