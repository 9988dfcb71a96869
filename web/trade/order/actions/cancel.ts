// Cancelling orders: one order with its toasts, or a list in batches (or one cancel-all when that
// removes exactly the listed orders and nothing else).
import { isInvalidOrderIndexError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import { ALL_MARKETS } from '../../../core/signing/signer_facade';
import { Events } from '../../../core/analytics/events';

export const CANCEL_ORDER_MUTATION_KEY = ['cancelOrder'] as const;
export const CANCEL_ORDERS_MUTATION_KEY = ['cancelOrders'] as const;
/** a standard-tier session cancels at most this many orders in one list action */
export const STANDARD_TIER_BULK_LIMIT = 40;
/** cancel requests per batch */
export const CANCEL_BATCH_SIZE = 50;

/** What a cancel reads of an order. */
export interface CancellableOrder {
  order_id: string;
  order_index?: number;
  market_index: number;
  is_ask: boolean;
  type: string;
}

/** The ids a strategy holds; their orders are never cancelled by hand. */
export type ManagedOrderIds = ReadonlySet<string>;

// ---- one order ----------------------------------------------------------------------------------

export interface CancelToasts {
  loading(id: string): void;
  success(id: string): void;
  /** the order no longer exists */
  alreadyGone(id: string): void;
  /** the error model's toast in place of the loading one */
  error(error: unknown, id: string): void | Promise<void>;
  /** refused: a strategy holds the order */
  managedByStrategy(id: string): void;
}

export interface CancelOrderDeps {
  accountIndex: number;
  sendCancelOrder(request: { accountIndex: number; marketId: number; orderId: string }): Promise<Transaction>;
  track(event: string, properties: Record<string, unknown>): void;
  report(error: unknown, tags: Record<string, string>): void;
  toasts: CancelToasts;
  managedOrderIds(): ManagedOrderIds;
  /** a successful cancel (the sound in fun mode) */
  onCancelled?(): void;
}

export type CancelOutcome = 'cancelled' | 'gone' | 'failed' | 'refused';

export const sideOf = (order: Pick<CancellableOrder, 'is_ask'>) => (order.is_ask ? 'short' : 'long');

/** Cancels one order; never throws. */
export async function cancelOrder(order: CancellableOrder, deps: CancelOrderDeps): Promise<CancelOutcome> {
  const toastId = `cancel-order-${order.order_id}`;
  if (deps.managedOrderIds().has(order.order_id)) {
    deps.toasts.managedByStrategy(toastId);
    return 'refused';
  }
  deps.track(Events.ORDER_CANCELLED, { marketId: order.market_index, side: sideOf(order), type: order.type });
  deps.toasts.loading(toastId);
  try {
    await deps.sendCancelOrder({ accountIndex: deps.accountIndex, marketId: order.market_index, orderId: order.order_id });
    deps.toasts.success(toastId);
    deps.onCancelled?.();
    return 'cancelled';
  } catch (error) {
    if (isInvalidOrderIndexError(error)) {
      deps.toasts.alreadyGone(toastId);
      return 'gone';
    }
    deps.report(error, { source: 'order.cancel' });
    await deps.toasts.error(error, toastId);
    return 'failed';
  }
}

// ---- a list -------------------------------------------------------------------------------------

export interface CancelAllScopeInputs {
  /** the orders to remove */
  items: readonly Pick<CancellableOrder, 'order_id' | 'market_index'>[];
  /** the account's active orders by market */
  activeOrders: Readonly<Record<number, readonly Pick<CancellableOrder, 'order_id'>[]>>;
  managedOrderIds: ManagedOrderIds;
  /** the account has active binary-option orders (a cancel-all of every market removes them too) */
  hasBinaryOptionOrders: boolean;
}

function sameIds(items: readonly { order_id: string }[], orders: readonly { order_id: string }[]): boolean {
  const wanted = new Set(items.map((o) => o.order_id));
  if (wanted.size !== items.length) return false;
  const all = new Set(orders.map((o) => o.order_id));
  return all.size === wanted.size && [...all].every((id) => wanted.has(id));
}

/**
 * The market a cancel-all may name so that it removes exactly the items: one market whose active
 * orders are all listed, or every market (255) when the items are all the account's orders and
 * none is a binary-option order. Null when a cancel-all would remove anything else (an unlisted or
 * strategy-held order) or the items are empty.
 */
export function cancelAllScope(i: CancelAllScopeInputs): number | null {
  if (i.items.length === 0) return null;
  const allActive = Object.values(i.activeOrders).flat();
  const markets = new Set(i.items.map((o) => o.market_index));
  if (markets.size === 1) {
    const [market] = markets;
    if (market === ALL_MARKETS) return null;
    const active = i.activeOrders[market] ?? [];
    if (active.some((o) => i.managedOrderIds.has(o.order_id))) return null;
    return sameIds(i.items, active) ? market : null;
  }
  if (i.hasBinaryOptionOrders) return null;
  if (allActive.some((o) => i.managedOrderIds.has(o.order_id))) return null;
  return sameIds(i.items, allActive) ? ALL_MARKETS : null;
}

export interface CancelOrdersArgs<T> {
  accountIndex: number;
  items: readonly T[];
  /** asks for one cancel-all; honoured only when it removes exactly the items */
  cancelAllParams?: { marketId: number } | null;
  getOrder(item: T): CancellableOrder;
  onCancel?(items: readonly T[]): void;
}

export interface CancelOrdersResult<T> {
  failedItems: T[];
  deferredItems: T[];
  allInvalidOrderIndex: boolean;
}

export interface CancelOrdersDeps {
  isStandardTier(): boolean;
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
  sendCancelAllOrders(request: { accountIndex: number; timeInForce: number; time: number; marketId: number }): Promise<Transaction>;
  activeOrders(accountIndex: number): Readonly<Record<number, readonly CancellableOrder[]>>;
  hasBinaryOptionOrders(accountIndex: number): boolean;
  managedOrderIds(): ManagedOrderIds;
}

/**
 * Cancels a list. The toasts belong to the caller. Strategy-held orders are left out and returned
 * as failed.
 */
export async function cancelOrders<T>(args: CancelOrdersArgs<T>, deps: CancelOrdersDeps): Promise<CancelOrdersResult<T>> {
  const managed = deps.managedOrderIds();
  const orders = args.items.map((item) => args.getOrder(item));
  if (args.cancelAllParams) {
    const scope = cancelAllScope({
      items: orders,
      activeOrders: deps.activeOrders(args.accountIndex),
      managedOrderIds: managed,
      hasBinaryOptionOrders: deps.hasBinaryOptionOrders(args.accountIndex),
    });
    if (scope !== null) {
      args.onCancel?.(args.items);
      await deps.sendCancelAllOrders({ accountIndex: args.accountIndex, timeInForce: 0, time: 0, marketId: scope });
      return { failedItems: [], deferredItems: [], allInvalidOrderIndex: false };
    }
  }

  const refused: T[] = [];
  const allowed: T[] = [];
  args.items.forEach((item, i) => (managed.has(orders[i].order_id) ? refused : allowed).push(item));
  const limit = deps.isStandardTier() ? STANDARD_TIER_BULK_LIMIT : allowed.length;
  const taken = allowed.slice(0, limit);
  const deferredItems = allowed.slice(limit);
  if (args.cancelAllParams) args.onCancel?.(taken);

  const failedItems: T[] = [...refused];
  let invalidCount = 0;
  for (let start = 0; start < taken.length; start += CANCEL_BATCH_SIZE) {
    const chunk = taken.slice(start, start + CANCEL_BATCH_SIZE);
    const requests: BatchRequest[] = chunk.map((item) => {
      const order = args.getOrder(item);
      return { type: 'cancel', params: { marketId: order.market_index, orderId: order.order_id } };
    });
    let results: BatchResult[];
    try {
      results = await deps.sendOrderBatch(args.accountIndex, requests);
    } catch {
      failedItems.push(...taken.slice(start));
      break;
    }
    chunk.forEach((item, i) => {
      const result = results[i];
      if (isInvalidOrderIndexError(result)) invalidCount++;
      else if (result instanceof Error || result === undefined) failedItems.push(item);
    });
  }
  return { failedItems, deferredItems, allInvalidOrderIndex: taken.length > 0 && invalidCount === taken.length };
}
