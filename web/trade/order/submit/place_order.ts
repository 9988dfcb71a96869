// Submission of one form order (alone or grouped with its take-profit and stop-loss children): the
// analytics event, the pending toast, the transaction, and the hand-over of the toast to the live
// order it created.
import { TxError } from '../../../core/errors/errors';
import type { Order, Transaction } from '../../../core/rest';
import type { GroupedOrdersRequest, OrderRequest } from '../../../core/signing/pipeline';
import { Events, type EntryPoint } from '../../../core/analytics/events';
import type { ChildOrderPrices, OrderSetInput } from '../model';
import { orderIdFromEventInfo } from './event_info';

export const ORDER_TOAST_DURATION_MS = 6_000;
export const INTEGRATOR_NOT_APPROVED_CODE = 21149;
export const PLACE_ORDER_MUTATION_KEY = ['placeOrder'] as const;
export const ACCOUNT_QUERY_KEY = ['account'] as const;

/** A take-profit or stop-loss child as the form computed it (prices in exchange units, 0 = none). */
export interface ChildOrderInfo extends ChildOrderPrices {
  /** gain (take-profit) or loss (stop-loss) in quote */
  amount?: number;
  /** gain or loss in percent */
  percentage?: number;
}

export interface PlacementMarket {
  market_id: number;
  symbol: string;
  size_decimals: number;
  price_decimals: number;
  market_type?: string;
}

/** Everything one standard submission reads from the form: the order model's input plus what the
 * toast and the analytics event need. */
export interface PlaceOrderArgs extends Omit<OrderSetInput, 'market' | 'takeProfitInfo' | 'stopLossInfo' | 'now'> {
  market: PlacementMarket;
  takeProfitInfo: ChildOrderInfo | null;
  stopLossInfo: ChildOrderInfo | null;
  estPrice: number;
  entryPoint: EntryPoint;
  slippage: number;
}

/** The orders of one submission, as the order model builds them. */
export type PlacementOrderSet =
  | { kind: 'single'; request: OrderRequest; orders?: readonly OrderRequest[] }
  | { kind: 'grouped'; request: GroupedOrdersRequest; orders?: readonly OrderRequest[] };

/** Whom the order toast follows once the order exists. */
export interface OrderToastTarget {
  accountIndex: number;
  marketId: number;
  /** the exchange's order id, when known */
  orderId: string | null;
  /** the client order index the order was sent with */
  clientOrderIndex: number | null;
}

/** What the toasts show before the order's live record is known. */
export interface OrderToastSummary {
  /** the exchange order type of the main order */
  exchangeOrderType: number;
  marketId: number;
  symbol: string;
  isSpot: boolean;
  isShort: boolean;
  size: number;
  estPrice: number;
  hasTakeProfit: boolean;
  hasStopLoss: boolean;
}

export interface PlacementFeedback {
  pending(toastId: string, summary: OrderToastSummary): void;
  follow(toastId: string, target: OrderToastTarget, summary: OrderToastSummary): void;
  dismiss(toastId: string): void;
  /** the error toast of the error model */
  error(error: unknown): void | Promise<void>;
}

export interface PlacementDeps {
  buildOrderSet(args: PlaceOrderArgs): PlacementOrderSet;
  nextClientOrderIndex(kind?: number): Promise<number>;
  sendCreateOrder(request: OrderRequest): Promise<Transaction>;
  sendCreateGroupedOrders(request: GroupedOrdersRequest): Promise<Transaction>;
  findOrderByClientOrderIndex(q: { accountIndex: number; clientOrderIndex: number }): Promise<Order | null>;
  track(event: string, properties: Record<string, unknown>): void;
  feedback: PlacementFeedback;
  /** clears both children and unlocks the size inputs */
  onSuccess(): void;
  /** refreshes the account queries */
  refreshAccount(): void;
  /** a successful placement, for the sound and the callers' follow-ups */
  onPlaced?(tx: Transaction, target: OrderToastTarget): void;
  newToastId(): string;
}

const nullIfEmpty = (value: number | string | null | undefined) =>
  value === null || value === undefined || value === '' || value === 0 ? null : value;

function childEvent(info: ChildOrderInfo | null, isShort: boolean, kind: 'tp' | 'sl'): Record<string, unknown> | null {
  if (!info || !info.triggerPrice) return null;
  const withLimit = Boolean(info.limitPrice);
  const orderType = kind === 'tp' ? (withLimit ? 'take-profit-limit' : 'take-profit') : withLimit ? 'stop-loss-limit' : 'stop-loss';
  return {
    orderType,
    price: info.triggerPrice,
    ...(kind === 'tp' ? { gainAmount: info.amount ?? 0, gainPercentage: info.percentage ?? 0 } : { lossAmount: info.amount ?? 0, lossPercentage: info.percentage ?? 0 }),
    isAsk: !isShort,
    reduceOnly: true,
  };
}

/** The ORDER_PLACED properties of a standard submission. */
export function orderPlacedProperties(a: PlaceOrderArgs): Record<string, unknown> {
  const hasTakeProfit = Boolean(a.takeProfitInfo?.triggerPrice);
  const hasStopLoss = Boolean(a.stopLossInfo?.triggerPrice);
  return {
    orderType: a.orderType,
    marketId: a.market.market_id,
    marketName: a.market.symbol,
    direction: a.isShort ? 'short' : 'long',
    size: a.baseAmount,
    price: a.estPrice,
    orderValue: a.baseAmount * a.estPrice,
    reduceOnly: a.reduceOnly,
    hasTakeProfit,
    hasStopLoss,
    takeProfitPrice: hasTakeProfit ? a.takeProfitInfo!.triggerPrice : null,
    stopLossPrice: hasStopLoss ? a.stopLossInfo!.triggerPrice : null,
    limitPrice: nullIfEmpty(a.limitPrice),
    triggerPrice: nullIfEmpty(a.triggerPrice),
    timeInForce: a.timeInForce,
    timeInForceValue: a.timeInForceValue,
    timeInForceUnit: a.timeInForceUnit,
    postOnly: a.postOnly,
    runtimeHours: nullIfEmpty(a.runtimeHours),
    runtimeMinutes: nullIfEmpty(a.runtimeMinutes),
    slippage: a.slippage,
    markPrice: a.markPrice,
    tpOrder: childEvent(a.takeProfitInfo, a.isShort, 'tp'),
    slOrder: childEvent(a.stopLossInfo, a.isShort, 'sl'),
    entryPoint: a.entryPoint,
  };
}

/** The request with its (first) client order index drawn here, so the order can be found without event info. */
async function withClientOrderIndex(set: PlacementOrderSet, deps: PlacementDeps): Promise<{ set: PlacementOrderSet; clientOrderIndex: number }> {
  if (set.kind === 'single') {
    const given = set.request.clientOrderIndex;
    const clientOrderIndex = given ?? (await deps.nextClientOrderIndex(set.request.strategyOrderKind));
    return { set: { kind: 'single', request: { ...set.request, clientOrderIndex } }, clientOrderIndex };
  }
  const [first, ...rest] = set.request.orders;
  const clientOrderIndex = first.clientOrderIndex ?? (await deps.nextClientOrderIndex(set.request.strategyOrderKind));
  return { set: { kind: 'grouped', request: { ...set.request, orders: [{ ...first, clientOrderIndex }, ...rest] } }, clientOrderIndex };
}

async function orderIdOf(tx: Transaction, accountIndex: number, clientOrderIndex: number, deps: PlacementDeps): Promise<string | null> {
  const fromEvent = orderIdFromEventInfo(tx.event_info);
  if (fromEvent !== null) return fromEvent;
  try {
    const order = await deps.findOrderByClientOrderIndex({ accountIndex, clientOrderIndex });
    return order ? order.order_id || String(order.order_index) : null;
  } catch {
    // the toast still finds the order by its client order index
    return null;
  }
}

function summaryOf(args: PlaceOrderArgs, set: PlacementOrderSet): OrderToastSummary {
  const main = set.kind === 'single' ? set.request : set.request.orders[0];
  return {
    exchangeOrderType: main.orderType,
    marketId: args.market.market_id,
    symbol: args.market.symbol,
    isSpot: args.market.market_type === 'spot',
    isShort: args.isShort,
    size: args.baseAmount,
    estPrice: args.estPrice,
    hasTakeProfit: Boolean(args.takeProfitInfo?.triggerPrice),
    hasStopLoss: Boolean(args.stopLossInfo?.triggerPrice),
  };
}

/**
 * Places one standard order. Resolves with the confirmed transaction; a failure is shown (never
 * thrown) and resolves with null.
 */
export async function placeStandardOrder(args: PlaceOrderArgs, deps: PlacementDeps): Promise<Transaction | null> {
  deps.track(Events.ORDER_PLACED, orderPlacedProperties(args));
  let toastId: string | null = null;
  try {
    const built = deps.buildOrderSet(args);
    const summary = summaryOf(args, built);
    toastId = deps.newToastId();
    deps.feedback.pending(toastId, summary);
    const { set, clientOrderIndex } = await withClientOrderIndex(built, deps);
    const tx = set.kind === 'single' ? await deps.sendCreateOrder(set.request) : await deps.sendCreateGroupedOrders(set.request);
    deps.onSuccess();
    const orderId = await orderIdOf(tx, args.accountIndex, clientOrderIndex, deps);
    const target: OrderToastTarget = { accountIndex: args.accountIndex, marketId: args.market.market_id, orderId, clientOrderIndex };
    deps.feedback.follow(toastId, target, summary);
    deps.onPlaced?.(tx, target);
    return tx;
  } catch (error) {
    if (toastId !== null) deps.feedback.dismiss(toastId);
    if (error instanceof TxError && error.code === INTEGRATOR_NOT_APPROVED_CODE) deps.refreshAccount();
    await deps.feedback.error(error);
    return null;
  }
}
