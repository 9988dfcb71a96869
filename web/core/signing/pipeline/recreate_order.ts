// Extending an order's expiry: the exchange cannot change an expiry, so the order is cancelled,
// read back once the cancel has landed (to size the new order by what is left of it), and placed
// again with the new expiry.
import Decimal from 'decimal.js';
import { TxTimeoutError } from '../../errors/errors';
import type { Order } from '../../rest';
import type { StoreApi } from 'zustand/vanilla';
import type { AppState } from '../../state/slices';
import { waitForState } from '../../state/wait_for_state';
import { sendOrderBatch, type BatchResult } from './batch';
import { findOrderByClientOrderIndex } from './operations';
import { TxStatus } from './tx_kinds';

export const READ_BACK_WAIT_MS = 10_000;
export const CANNOT_BE_EXTENDED = 'This order cannot be extended';
export const NOT_READ_BACK = 'The cancelled order could not be read back to size the new one';

/** An order as the store keeps it (amounts as numbers) or as the exchange answers it (as texts). */
export type OrderLike = Pick<
  Order,
  | 'order_id'
  | 'client_order_index'
  | 'market_index'
  | 'market_kind'
  | 'is_ask'
  | 'type'
  | 'time_in_force'
  | 'reduce_only'
  | 'order_expiry'
  | 'status'
  | 'parent_order_id'
  | 'to_trigger_order_id_0'
  | 'to_trigger_order_id_1'
  | 'to_cancel_order_id_0'
> & {
  initial_base_amount: number | string;
  filled_base_amount: number | string;
  price: number | string;
  trigger_price: number | string;
  parent_order_index?: number;
};

export interface MarketDecimals {
  price_decimals: number;
  size_decimals: number;
}

const ORDER_TYPES: Readonly<Record<string, number>> = {
  limit: 0,
  'stop-loss': 2,
  'stop-loss-limit': 3,
  'take-profit': 4,
  'take-profit-limit': 5,
};
const TIMES_IN_FORCE: Readonly<Record<string, number>> = { 'immediate-or-cancel': 0, 'good-till-time': 1, 'post-only': 2 };
const LIVE_STATUSES: ReadonlySet<string> = new Set(['open', 'pending', 'in-progress']);

const isSet = (id: string | number | null | undefined) => id !== undefined && id !== null && id !== '' && String(id) !== '0';

export type RecreateEligibility = 'eligible' | 'unsupported' | 'linked';

/**
 * Whether an order can be cancelled and placed again: resting limit and trigger orders with an
 * expiry, not linked to other orders (a parent, an order it cancels, or children it triggers).
 */
export function recreateEligibility(order: OrderLike): RecreateEligibility {
  if (order.market_kind === 'bo' || !order.order_expiry) return 'unsupported';
  if (!(order.type in ORDER_TYPES) || !(order.time_in_force in TIMES_IN_FORCE)) return 'unsupported';
  if (order.status !== 'open' && order.status !== 'pending') return 'unsupported';
  if (
    isSet(order.parent_order_index) ||
    isSet(order.parent_order_id) ||
    isSet(order.to_cancel_order_id_0) ||
    isSet(order.to_trigger_order_id_0) ||
    isSet(order.to_trigger_order_id_1)
  ) {
    return 'linked';
  }
  return 'eligible';
}

/** An exchange amount (decimal) as the integer the order carries. */
function wireInteger(value: number | string, decimals: number): number {
  return new Decimal(value).times(new Decimal(10).pow(decimals)).toDecimalPlaces(0, Decimal.ROUND_DOWN).toNumber();
}

function findInStore(state: AppState, accountIndex: number, order: OrderLike): OrderLike | undefined {
  const entry = state.accounts[accountIndex];
  const sameId = (o: OrderLike) => o.order_id === order.order_id;
  return entry?.activeOrders?.[order.market_index]?.find(sameId) ?? entry?.inactiveOrders?.[order.market_index]?.find(sameId);
}

/** The cancelled order once it is no longer live: from the store, else (after 10 s) from the exchange. */
async function readBackCancelled(store: StoreApi<AppState>, accountIndex: number, order: OrderLike): Promise<OrderLike | null> {
  const fromStore = await waitForState(
    store,
    (state) => {
      const seen = findInStore(state, accountIndex, order);
      return seen && !LIVE_STATUSES.has(seen.status) ? seen : null;
    },
    READ_BACK_WAIT_MS,
  );
  if (fromStore) return fromStore;
  if (!order.client_order_index) return null;
  try {
    const answer = await findOrderByClientOrderIndex({ accountIndex, clientOrderIndex: order.client_order_index });
    return answer && answer.order_id === order.order_id && !LIVE_STATUSES.has(answer.status) ? answer : null;
  } catch {
    return null;
  }
}

export interface RecreateOutcome {
  cancel: BatchResult;
  /** null when nothing was left to place again */
  create: BatchResult | null;
}

function asError(e: unknown): Error {
  return e instanceof Error ? e : new Error(String(e));
}

export async function recreateOrderWithExpiry({
  accountIndex,
  market,
  order,
  orderExpiry,
  store,
}: {
  accountIndex: number;
  market: MarketDecimals;
  order: OrderLike;
  orderExpiry: number;
  /** The global store that follows the account's orders (the page's, or the strategy worker's own). */
  store: StoreApi<AppState>;
}): Promise<RecreateOutcome> {
  if (recreateEligibility(order) !== 'eligible') {
    const failure = new Error(CANNOT_BE_EXTENDED);
    return { cancel: failure, create: failure };
  }

  let cancel: BatchResult;
  try {
    [cancel] = await sendOrderBatch(accountIndex, [{ type: 'cancel', params: { marketId: order.market_index, orderId: order.order_id } }]);
  } catch (e) {
    cancel = asError(e);
  }
  if (!(cancel instanceof Error) && cancel.status === TxStatus.Pending) cancel = new TxTimeoutError(cancel.hash);
  if (cancel instanceof Error) return { cancel, create: cancel };

  const cancelled = await readBackCancelled(store, accountIndex, order);
  if (!cancelled) return { cancel, create: new Error(NOT_READ_BACK) };

  const initial = wireInteger(cancelled.initial_base_amount, market.size_decimals);
  const remaining = initial - wireInteger(cancelled.filled_base_amount, market.size_decimals);
  if (initial > 0 && remaining <= 0) return { cancel, create: null };

  let create: BatchResult;
  try {
    [create] = await sendOrderBatch(accountIndex, [
      {
        type: 'create',
        params: {
          orderBookIndex: cancelled.market_index,
          baseAmount: Math.max(remaining, 0),
          price: wireInteger(cancelled.price, market.price_decimals),
          isAsk: cancelled.is_ask ? 1 : 0,
          orderType: ORDER_TYPES[cancelled.type],
          timeInForce: TIMES_IN_FORCE[cancelled.time_in_force],
          reduceOnly: cancelled.reduce_only ? 1 : 0,
          triggerPrice: wireInteger(cancelled.trigger_price, market.price_decimals),
          orderExpiry,
        },
      },
    ]);
  } catch (e) {
    create = asError(e);
  }
  return { cancel, create };
}
