// Placing an atomic basket: save the basket beside the placement (failures not shown), record the
// placement, send every leg in one batch, read each placed order id back, and report failed and
// timed-out legs by market. The status panel's countdown lives here too.
import { groupTxResults, type BatchRequest, type BatchResult } from '../../core/signing/pipeline';
import { isTxTimeoutError } from '../../core/errors/errors';
import type { Transaction } from '../../core/rest';
import { ATOMIC_CLOSE_COUNTDOWN_S, atomicCreateRequests, atomicPlacedEvent, placedLegOf, type AtomicLegOrder, type PlacedLeg } from './atomic';
import { Events } from '../../core/analytics/events';

export const ATOMIC_FAILED_KEY = 'atomic_order_failed';

export interface AtomicPlacementArgs {
  accountIndex: number;
  orders: readonly AtomicLegOrder[];
  isRetry: boolean;
  reduceOnly: boolean;
  isTwap: boolean;
  runtimeSeconds: number;
  slippage: number;
  isSpot(marketId: number): boolean;
  symbolOf(marketId: number): string;
}

export interface AtomicPlacementDeps {
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
  /** failed and timed-out legs, grouped by their text; each names its markets */
  showBatchResultToasts(groups: { failed: readonly { index: number; error: unknown }[]; timedOut: readonly { index: number; error: unknown }[] }, labelOf: (index: number) => string): Promise<void> | void;
  /** a batch that failed as a whole: a warning for a time-out, else an error */
  showBatchError(error: unknown, isTimeout: boolean): void;
  report(error: unknown, tags: Record<string, string>): void;
  track(event: string, data: Record<string, unknown>): void;
  /** saves the basket (first placements only); its failure is not shown */
  saveBasket?: () => Promise<unknown>;
  now(): number;
}

/** Places the legs; resolves with the placed legs for the status panel, or null when the batch failed as a whole. */
export async function placeAtomicOrder(a: AtomicPlacementArgs, deps: AtomicPlacementDeps): Promise<PlacedLeg[] | null> {
  if (!a.isRetry && deps.saveBasket) void deps.saveBasket().catch(() => undefined);
  deps.track(Events.ORDER_PLACED, atomicPlacedEvent(a.orders, { isTwap: a.isTwap, reduceOnly: a.reduceOnly, slippage: a.slippage, isRetry: a.isRetry }));
  const requests: BatchRequest[] = atomicCreateRequests(a.orders, { accountIndex: a.accountIndex, reduceOnly: a.reduceOnly, isTwap: a.isTwap, runtimeSeconds: a.runtimeSeconds, now: deps.now(), isSpot: a.isSpot }).map(
    ({ accountIndex: _account, ...params }) => ({ type: 'create', params }),
  );
  let results: BatchResult[];
  try {
    results = await deps.sendOrderBatch(a.accountIndex, requests);
  } catch (error) {
    deps.report(error, { source: 'order.atomic' });
    deps.showBatchError(error, isTxTimeoutError(error));
    return null;
  }
  const grouped = groupTxResults<Transaction>(results);
  if (grouped.failed.length > 0 || grouped.timedOut.length > 0) {
    await deps.showBatchResultToasts({ failed: grouped.failed, timedOut: grouped.timedOut }, (index) => (a.orders[index] ? a.symbolOf(a.orders[index].marketId) : ''));
  }
  return results.map((result, index) => {
    const leg = a.orders[index];
    if (result instanceof Error) return { marketId: leg.marketId, orderId: 'unknown', baseAmount: leg.baseAmount };
    return placedLegOf(result.event_info, a.accountIndex, leg);
  });
}

/** Retry results replace the panel's entries of the same markets. */
export function mergeRetriedLegs(current: readonly PlacedLeg[], retried: readonly PlacedLeg[]): PlacedLeg[] {
  const byMarket = new Map(retried.map((l) => [l.marketId, l]));
  return current.map((l) => byMarket.get(l.marketId) ?? l);
}

/**
 * The status panel's auto close: once every leg is filled it counts down from 5 once a second and
 * closes at 0. Answers a stop function; `onTick` gets the seconds left.
 */
export function startCloseCountdown(onTick: (secondsLeft: number) => void, onClose: () => void): () => void {
  let left = ATOMIC_CLOSE_COUNTDOWN_S;
  onTick(left);
  const timer = setInterval(() => {
    left -= 1;
    if (left <= 0) {
      clearInterval(timer);
      onClose();
      return;
    }
    onTick(left);
  }, 1000);
  return () => clearInterval(timer);
}
