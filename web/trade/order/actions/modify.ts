// Modifying a resting order: the checks of the limit and trigger forms, the request they send, and
// the modify itself with its promise toast.
import Decimal from 'decimal.js';
import { isInvalidOrderIndexError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import { toInteger } from '../../../core/state/calc/amounts';
import { Events } from '../../../core/analytics/events';
import { isLimitFarThroughTrigger } from '../form/checks';

export const MODIFY_ORDER_MUTATION_KEY = ['modifyOrder'] as const;
export const MODIFY_SOURCE_ORDER_TABLE = 'order_table';

/** A check's text: a translation key and its values. */
export interface CheckText {
  key: string;
  values?: Record<string, unknown>;
}

/** What the checks read of the resting order (amounts and prices in exchange units). */
export interface ModifiedOrder {
  order_id: string;
  market_index: number;
  type: string;
  is_ask: boolean;
  reduce_only: boolean;
  initial_base_amount: number;
  remaining_base_amount: number;
  price: number;
  trigger_price: number;
  trigger_status: string;
  status?: string;
}

// ---- funds ---------------------------------------------------------------------------------------

export interface ModifyFunds {
  isSpot: boolean;
  /** spot account in Unified trading mode */
  isUnified: boolean;
  /** perpetual: the market's initial margin fraction (x 10^-4) */
  initialMarginFraction: number;
  /** available margin for limit orders of the order's side; null while unknown */
  availableMargin: number | null;
  /** spot: transferable balance of the asset the order pays with (base for a sell, quote for a buy) */
  transferableBalance: number | null;
}

/**
 * The funds a modified limit order needs beyond what it holds now. With filled = initial - remaining,
 * the new remaining is new size - filled; extra = new price x new remaining - old price x old remaining.
 */
export function extraNotional(order: Pick<ModifiedOrder, 'initial_base_amount' | 'remaining_base_amount' | 'price'>, newSize: number, newPrice: number) {
  const filled = new Decimal(order.initial_base_amount).minus(order.remaining_base_amount);
  const newRemaining = new Decimal(newSize).minus(filled);
  const extra = new Decimal(newPrice).times(newRemaining).minus(new Decimal(order.price).times(order.remaining_base_amount));
  return { newRemaining, extra };
}

/** The funds check of a limit modify: null when it passes. */
export function modifyFundsCheck(order: ModifiedOrder, newSize: number, newPrice: number, f: ModifyFunds): CheckText | null {
  const { newRemaining, extra } = extraNotional(order, newSize, newPrice);
  if (!f.isSpot) {
    if (f.availableMargin === null) return null;
    return extra.times(f.initialMarginFraction).div(10_000).greaterThan(f.availableMargin) ? { key: 'not_enough_margin' } : null;
  }
  if (f.isUnified && !order.is_ask) {
    if (f.availableMargin === null) return null;
    return extra.greaterThan(f.availableMargin) ? { key: 'not_enough_margin' } : null;
  }
  if (f.transferableBalance === null) return null;
  const needed = order.is_ask ? newRemaining.minus(order.remaining_base_amount) : extra;
  return needed.greaterThan(f.transferableBalance) ? { key: 'insufficient_balance' } : null;
}

/** Reduce-only too large: the new size exceeds both the position and the order's initial size. */
export function reduceOnlyTooLarge(order: Pick<ModifiedOrder, 'reduce_only' | 'initial_base_amount'>, newSize: number, positionSize: number): boolean {
  return order.reduce_only && newSize > Math.abs(positionSize) && newSize > order.initial_base_amount;
}

// ---- the limit form --------------------------------------------------------------------------------

export interface LimitModifyInputs {
  order: ModifiedOrder;
  newSize: number;
  newPrice: number;
  /** the size limit of the market for the order's own type and time in force, or null */
  sizeError: CheckText | null;
  positionSize: number;
  /** the new price is far from the fair price for the order's side */
  farFromFairPrice: boolean;
  funds: ModifyFunds;
}

/** The first failing check of the limit form (its text replaces the button label), or null. */
export function limitModifyCheck(i: LimitModifyInputs): CheckText | null {
  if (i.sizeError) return i.sizeError;
  if (reduceOnlyTooLarge(i.order, i.newSize, i.positionSize)) return { key: 'reduce_only_too_large' };
  if (!(i.newPrice > 0)) return { key: 'enter_limit_price' };
  if (i.farFromFairPrice) return { key: 'modify_order_far_from_mark_price_warning' };
  return modifyFundsCheck(i.order, i.newSize, i.newPrice, i.funds);
}

// ---- the trigger form ------------------------------------------------------------------------------

const LIMIT_VARIANTS: ReadonlySet<string> = new Set(['stop-loss-limit', 'take-profit-limit']);
const OPEN_PARENT_STATUSES: ReadonlySet<string> = new Set(['open', 'pending', 'in-progress']);

export const isLimitVariant = (type: string) => LIMIT_VARIANTS.has(type);
export const isStopLoss = (type: string) => type.startsWith('stop-loss');
/** The order has triggered: its trigger field is gone and it is sent with trigger 0. */
export const hasTriggered = (order: Pick<ModifiedOrder, 'trigger_status'>) => order.trigger_status === 'na';
/** Tied to the position: the exchange sizes it (size 0). */
export const isPositionTied = (order: Pick<ModifiedOrder, 'initial_base_amount'>) => order.initial_base_amount === 0;

/** The trigger moved by the slippage limit against the order (up for a buy, down for a sell). */
export function slippedTrigger(trigger: number, maxSLTPSlippage: number, isAsk: boolean): number {
  const factor = new Decimal(1).plus(new Decimal(maxSLTPSlippage).div(100).times(isAsk ? -1 : 1));
  return new Decimal(trigger).times(factor).toNumber();
}

export interface TriggerReference {
  kind: 'limit' | 'mark';
  price: number;
}

/** The parent's limit price while the parent is still open, pending or in progress, else the mark price. */
export function triggerReference(parent: { status: string; price: number } | null, markPrice: number | null): TriggerReference | null {
  if (parent && OPEN_PARENT_STATUSES.has(parent.status)) return { kind: 'limit', price: parent.price };
  return markPrice !== null && markPrice > 0 ? { kind: 'mark', price: markPrice } : null;
}

/**
 * The trigger against its reference. The trigger order closes the other side: a selling stop-loss
 * protects a buy, so its trigger lies below the reference; a selling take-profit above. Equal passes.
 */
export function triggerSideCheck(type: string, isAsk: boolean, trigger: number, ref: TriggerReference): CheckText | null {
  const parentBuys = isAsk;
  const sl = isStopLoss(type);
  const mustBeBelow = sl === parentBuys;
  if (mustBeBelow ? trigger <= ref.price : trigger >= ref.price) return null;
  if (ref.kind === 'limit') {
    if (sl) return { key: parentBuys ? 'stop_price_below_limit_price' : 'stop_price_above_limit_price' };
    return { key: parentBuys ? 'tp_price_above_limit_price' : 'tp_price_below_limit_price' };
  }
  if (sl) return { key: parentBuys ? 'sl_trigger_price_below_mark_price' : 'sl_trigger_price_above_mark_price' };
  return { key: parentBuys ? 'tp_trigger_price_above_mark_price' : 'tp_trigger_price_below_mark_price' };
}

export interface TriggerModifyInputs {
  order: ModifiedOrder;
  newSize: number;
  /** limit variants */
  newPrice: number;
  newTrigger: number;
  sizeError: CheckText | null;
  positionSize: number;
  parent: { status: string; price: number } | null;
  markPrice: number | null;
  liquidationPrice: number | null;
}

export interface TriggerModifyResult {
  /** the first failing check, or null */
  error: CheckText | null;
  /** a warning that does not block (a stop-loss beyond the liquidation price) */
  warning: CheckText | null;
}

export function triggerModifyCheck(i: TriggerModifyInputs): TriggerModifyResult {
  const { order } = i;
  const triggered = hasTriggered(order);
  const limitVariant = isLimitVariant(order.type);
  let warning: CheckText | null = null;
  if (isStopLoss(order.type) && !triggered && i.liquidationPrice !== null && i.liquidationPrice > 0 && i.newTrigger > 0) {
    if (order.is_ask && i.newTrigger < i.liquidationPrice) warning = { key: 'sl_trigger_price_below_liq_price' };
    if (!order.is_ask && i.newTrigger > i.liquidationPrice) warning = { key: 'sl_trigger_price_above_liq_price' };
  }
  const fail = (error: CheckText): TriggerModifyResult => ({ error, warning });
  if (!isPositionTied(order) && !(i.newSize > 0)) return fail({ key: 'order_size_zero_warning' });
  if (i.sizeError) return fail(i.sizeError);
  if (reduceOnlyTooLarge(order, i.newSize, i.positionSize)) return fail({ key: 'reduce_only_too_large' });
  if (limitVariant && !(i.newPrice > 0)) return fail({ key: 'enter_limit_price' });
  if (!triggered) {
    if (!(i.newTrigger > 0)) return fail({ key: 'enter_stop_price' });
    const ref = triggerReference(i.parent, i.markPrice);
    const side = ref ? triggerSideCheck(order.type, order.is_ask, i.newTrigger, ref) : null;
    if (side) return fail(side);
    if (limitVariant && isLimitFarThroughTrigger(i.newPrice, i.newTrigger, !order.is_ask)) {
      return fail({ key: 'api_errors.sl_tp_order_price_is_too_far_from_the_trigger_price' });
    }
  }
  return { error: null, warning };
}

// ---- requests ------------------------------------------------------------------------------------

export interface ModifyRequest {
  accountIndex: number;
  marketId: number;
  orderId: string;
  /** wire integers */
  baseAmount: number;
  price: number;
  triggerPrice: number;
  source?: string;
}

interface WireMarket {
  size_decimals: number;
  price_decimals: number;
}

/** The limit form's request: the new size and price, no trigger. */
export function limitModifyRequest(accountIndex: number, order: ModifiedOrder, market: WireMarket, newSize: number, newPrice: number): ModifyRequest {
  return {
    accountIndex,
    marketId: order.market_index,
    orderId: order.order_id,
    baseAmount: toInteger(newSize, market.size_decimals),
    price: toInteger(newPrice, market.price_decimals),
    triggerPrice: 0,
    source: MODIFY_SOURCE_ORDER_TABLE,
  };
}

/**
 * The trigger form's request: the limit price (limit variants) or the trigger moved by the slippage
 * limit against the order; trigger 0 once the order has triggered.
 */
export function triggerModifyRequest(
  accountIndex: number,
  order: ModifiedOrder,
  market: WireMarket,
  input: { newSize: number; newPrice: number; newTrigger: number; maxSLTPSlippage: number },
): ModifyRequest {
  const triggered = hasTriggered(order);
  const trigger = triggered ? order.trigger_price : input.newTrigger;
  const price = isLimitVariant(order.type) ? input.newPrice : slippedTrigger(trigger, input.maxSLTPSlippage, order.is_ask);
  return {
    accountIndex,
    marketId: order.market_index,
    orderId: order.order_id,
    baseAmount: toInteger(input.newSize, market.size_decimals),
    price: toInteger(price, market.price_decimals),
    triggerPrice: triggered ? 0 : toInteger(input.newTrigger, market.price_decimals),
    source: MODIFY_SOURCE_ORDER_TABLE,
  };
}

// ---- the mutation --------------------------------------------------------------------------------

export interface ModifyToasts {
  loading(id: string): void;
  success(id: string): void;
  alreadyGone(id: string): void;
  error(error: unknown, id: string): void | Promise<void>;
  managedByStrategy(id: string): void;
}

export interface ModifyOrderDeps {
  sendModifyOrder(request: Omit<ModifyRequest, 'source'>): Promise<Transaction>;
  track(event: string, properties: Record<string, unknown>): void;
  /** the order among the account's active orders, for the analytics event */
  findActiveOrder(marketId: number, orderId: string): { is_ask: boolean; type: string } | null;
  managedOrderIds(): ReadonlySet<string>;
  toasts: ModifyToasts;
}

/** Sends a modify; never throws. Resolves true when the exchange took it. */
export async function modifyOrder(request: ModifyRequest, deps: ModifyOrderDeps): Promise<boolean> {
  const toastId = `modify-order-${request.orderId}`;
  if (deps.managedOrderIds().has(request.orderId)) {
    deps.toasts.managedByStrategy(toastId);
    return false;
  }
  const order = deps.findActiveOrder(request.marketId, request.orderId);
  if (order) {
    deps.track(Events.ORDER_MODIFIED, {
      marketId: request.marketId,
      side: order.is_ask ? 'short' : 'long',
      type: order.type,
      ...(request.source ? { source: request.source } : {}),
    });
  }
  deps.toasts.loading(toastId);
  const { source: _source, ...fields } = request;
  try {
    await deps.sendModifyOrder(fields);
    deps.toasts.success(toastId);
    return true;
  } catch (error) {
    if (isInvalidOrderIndexError(error)) deps.toasts.alreadyGone(toastId);
    else await deps.toasts.error(error, toastId);
    return false;
  }
}
