// Which trading lines a chart shows, what they read, and the checks and prices of every drag:
// order lines, the position's entry, liquidation and mark-price lines, and the "+ TP"/"+ SL" drafts.
import Decimal from 'decimal.js';
import { OrderStatus, OrderTriggerStatus, OrderType } from '../../../core/rest/enumerations';
import { fromDisplayPrice, toDisplayPrice, type DisplayDecimals } from '../../../core/state/calc/amounts';

export interface LineOrder {
  order_id: string;
  order_index?: number;
  type: string;
  status: string;
  is_ask: boolean;
  price: number;
  trigger_price: number;
  initial_base_amount: number;
  remaining_base_amount: number;
  trigger_status: string;
  parent_order_id?: string;
  market_index?: number;
}

export interface LinePosition {
  /** signed size: positive long, negative short */
  size: number;
  avgEntry: number;
  initialMarginFraction?: number;
}

const LINE_TYPES: ReadonlySet<string> = new Set([OrderType.Limit, OrderType.StopLoss, OrderType.StopLossLimit, OrderType.TakeProfit, OrderType.TakeProfitLimit]);
const LINE_STATUSES: ReadonlySet<string> = new Set([OrderStatus.Pending, OrderStatus.InProgress, OrderStatus.Open]);

export const isStopLoss = (type: string) => type === OrderType.StopLoss || type === OrderType.StopLossLimit;
export const isTakeProfit = (type: string) => type === OrderType.TakeProfit || type === OrderType.TakeProfitLimit;

/** A limit order, or a stop/take-profit limit order that has triggered (status Open). */
export function isLimitLike(o: Pick<LineOrder, 'type' | 'status'>): boolean {
  if (o.type === OrderType.Limit) return true;
  return (o.type === OrderType.StopLossLimit || o.type === OrderType.TakeProfitLimit) && o.status === OrderStatus.Open;
}

export const hasOrderLine = (o: Pick<LineOrder, 'type' | 'status'>): boolean => LINE_TYPES.has(o.type) && LINE_STATUSES.has(o.status);

export interface OrderLineContext {
  position: LinePosition | null;
  parent: LineOrder | undefined;
  isMobile: boolean;
  hidePnl: boolean;
  formatPrice: (p: number) => string;
  formatSize: (s: number) => string;
  t: (key: string) => string;
  /** the order form's TP/SL estimate (signed as a gain) for |size| at `trigger`, or 0 */
  estimatePnl: (input: { size: number; trigger: number; reference: number; isLong: boolean; leverage: number }) => number;
  formatPnl: (pnl: number) => string;
}

/** What both charts draw their trading lines from: the market's orders, position and prices. */
export interface TradingLinesInput {
  marketId: number;
  market: DisplayDecimals;
  orders: readonly LineOrder[];
  parents: ReadonlyMap<string, LineOrder>;
  position: LinePosition | null;
  pnlPrice: number | null;
  liquidationPrice: number | null;
  markPrice: number | null;
  show: { orders: boolean; position: boolean; liquidation: boolean; markPrice: boolean };
  hidePnl: boolean;
  hidePositionSize: boolean;
  ctx: Omit<OrderLineContext, 'position' | 'parent' | 'hidePnl'>;
}

export interface OrderLine {
  key: string;
  orderId: string;
  price: number;
  size: number;
  limitLike: boolean;
  kind: 'limit' | 'sl' | 'tp';
  /** PnL segment text ("PnL -12.00") without the separator, when there is one */
  pnlText: string | null;
  label: string;
  quantityText: string;
  isAsk: boolean;
}

/** The line of an order as a chart draws it: prices in display units, its parent's too. */
export function displayOrderLine(o: LineOrder, input: TradingLinesInput): OrderLine {
  const { market } = input;
  const display: LineOrder = { ...o, price: toDisplayPrice(o.price, market), trigger_price: toDisplayPrice(o.trigger_price, market) };
  const parent = o.parent_order_id ? input.parents.get(o.parent_order_id) : undefined;
  return orderLine(display, { ...input.ctx, position: input.position, parent: parent && { ...parent, price: toDisplayPrice(parent.price, market) }, hidePnl: input.hidePnl });
}

/** The quantity an order line shows: remaining size, else the position's (position-tied) or the parent's. */
export function orderLineSize(o: LineOrder, position: LinePosition | null, parent: LineOrder | undefined): number {
  if (o.remaining_base_amount !== 0) return o.remaining_base_amount;
  if (o.trigger_status === OrderTriggerStatus.MarkPrice) return Math.abs(position?.size ?? 0);
  return parent?.remaining_base_amount ?? 0;
}

export function projectedPnl(o: LineOrder, size: number, ctx: Pick<OrderLineContext, 'position' | 'parent' | 'estimatePnl'>): number | null {
  const sl = isStopLoss(o.type);
  if (!sl && !isTakeProfit(o.type)) return null;
  let reference: number | undefined;
  let isLong: boolean;
  if (o.trigger_status === OrderTriggerStatus.ParentOrder) {
    if (!ctx.parent) return null;
    reference = ctx.parent.price;
    isLong = !ctx.parent.is_ask;
  } else {
    if (!ctx.position || ctx.position.size === 0) return null;
    reference = ctx.position.avgEntry;
    isLong = ctx.position.size > 0;
  }
  if (!reference) return null;
  const imf = ctx.position?.initialMarginFraction;
  const leverage = imf ? 1 / imf : 1;
  const estimate = ctx.estimatePnl({ size: Math.abs(size), trigger: o.trigger_price, reference, isLong, leverage });
  // the estimate carries its own sign: a stop above a long's entry locks in a gain
  if (!estimate) return null;
  return estimate;
}

export function orderLine(o: LineOrder, ctx: OrderLineContext): OrderLine {
  const limitLike = isLimitLike(o);
  const sl = isStopLoss(o.type);
  const size = orderLineSize(o, ctx.position, ctx.parent);
  const price = limitLike ? o.price : o.trigger_price;
  let label: string;
  let pnlText: string | null = null;
  if (limitLike) {
    label = `${ctx.t('limit')} ${ctx.formatPrice(o.price)}`;
  } else {
    const comparator = o.is_ask === sl ? '<' : '>';
    if (!ctx.isMobile) {
      const pnl = projectedPnl(o, size, ctx);
      if (pnl !== null) pnlText = `PnL ${ctx.hidePnl ? '***' : ctx.formatPnl(pnl)}`;
    }
    label = `${ctx.t(sl ? 'sl' : 'tp')} ${ctx.t('price')} ${comparator} ${ctx.formatPrice(o.trigger_price)}`;
  }
  const tpsl = sl || isTakeProfit(o.type);
  return {
    key: `order-${o.order_id}`,
    orderId: o.order_id,
    price,
    size,
    limitLike,
    kind: limitLike ? 'limit' : sl ? 'sl' : 'tp',
    pnlText,
    label,
    quantityText: tpsl && ctx.hidePnl ? '***' : ctx.formatSize(size),
    isAsk: o.is_ask,
  };
}

// ---- drags ---------------------------------------------------------------------------------------

/** The order price of a dropped display price: on the tick, a sell between ticks going up. */
export function draggedOrderPrice(dropped: number, market: DisplayDecimals, isAsk: boolean): number {
  return fromDisplayPrice(dropped, market, isAsk);
}

/** The limit price that keeps the order's percentage distance from its trigger at a new trigger. */
export function draggedStopLimit(order: Pick<LineOrder, 'price' | 'trigger_price' | 'is_ask'>, newTrigger: number, priceDecimals: number): number {
  const { price, trigger_price: trigger } = order;
  const d = price === 0 || trigger === 0 ? new Decimal(0) : new Decimal(price).minus(trigger).abs().dividedBy(trigger).times(100);
  const factor = order.is_ask ? new Decimal(1).minus(d.dividedBy(100)) : new Decimal(1).plus(d.dividedBy(100));
  return new Decimal(newTrigger).times(factor).toDecimalPlaces(priceDecimals).toNumber();
}

export interface Check {
  error?: string;
  warning?: string;
}

/** Checks a dragged stop-loss or take-profit trigger against the parent limit or the mark price. */
export function checkDraggedTrigger(
  order: Pick<LineOrder, 'type' | 'is_ask' | 'trigger_status'>,
  trigger: number,
  reference: { price: number; isParent: boolean },
  liquidationPrice: number | null,
): Check {
  if (order.trigger_status === OrderTriggerStatus.Na) return {};
  const { price: ref, isParent } = reference;
  if (isStopLoss(order.type)) {
    if (order.is_ask && trigger > ref) return { error: isParent ? 'stop_price_below_limit_price' : 'sl_trigger_price_below_mark_price' };
    if (!order.is_ask && trigger < ref) return { error: isParent ? 'stop_price_above_limit_price' : 'sl_trigger_price_above_mark_price' };
    if (liquidationPrice !== null && liquidationPrice > 0) {
      if (order.is_ask && trigger < liquidationPrice) return { warning: 'sl_trigger_price_below_liq_price' };
      if (!order.is_ask && trigger > liquidationPrice) return { warning: 'sl_trigger_price_above_liq_price' };
    }
    return {};
  }
  if (isTakeProfit(order.type)) {
    if (order.is_ask && trigger < ref) return { error: isParent ? 'tp_price_above_limit_price' : 'tp_trigger_price_above_mark_price' };
    if (!order.is_ask && trigger > ref) return { error: isParent ? 'tp_price_below_limit_price' : 'tp_trigger_price_below_mark_price' };
  }
  return {};
}

// ---- "+ TP" / "+ SL" -----------------------------------------------------------------------------

export const HANDLE_PROXIMITY_PX = 22;
export const HANDLE_MIN_DRAG_PX = 10;

/** Validates a TP/SL trigger typed or dragged for a position (text at display decimals). */
export function checkTpSlTrigger(kind: 'tp' | 'sl', text: string, isLong: boolean, markPrice: number, liquidationPrice: number | null, priceDecimals: number): Check {
  if (text.trim() === '') return {};
  const value = Number(text);
  if (!Number.isFinite(value) || value <= 0) return { error: kind === 'sl' ? 'sl_price_above_zero' : 'tp_price_above_zero' };
  const fraction = text.includes('.') ? text.split('.')[1].length : 0;
  if (fraction > priceDecimals) return { error: kind === 'sl' ? 'sl_price_too_high' : 'tp_price_too_high' };
  if (kind === 'sl') {
    if (isLong && value >= markPrice) return { error: 'sl_trigger_price_below_mark_price' };
    if (!isLong && value <= markPrice) return { error: 'sl_trigger_price_above_mark_price' };
    if (liquidationPrice !== null && liquidationPrice > 0) {
      if (isLong && value < liquidationPrice) return { warning: 'sl_price_below_liq_price' };
      if (!isLong && value > liquidationPrice) return { warning: 'sl_price_above_liq_price' };
    }
    return {};
  }
  if (isLong && value <= markPrice) return { error: 'tp_trigger_price_above_mark_price' };
  if (!isLong && value >= markPrice) return { error: 'tp_trigger_price_below_mark_price' };
  return {};
}

export interface TpSlChild {
  type: typeof OrderType.StopLossLimit | typeof OrderType.TakeProfitLimit;
  isAsk: boolean;
  price: number;
  triggerPrice: number;
  baseAmount: 0;
  reduceOnly: true;
}

/** The position-tied child: limit = trigger x (1 -/+ s %) as it closes a long/short. */
export function tpSlChild(kind: 'tp' | 'sl', trigger: number, isLong: boolean, slippagePercent: number, priceDecimals: number): TpSlChild {
  const s = new Decimal(slippagePercent).dividedBy(100);
  const limit = new Decimal(trigger).times(isLong ? new Decimal(1).minus(s) : new Decimal(1).plus(s));
  return {
    type: kind === 'sl' ? OrderType.StopLossLimit : OrderType.TakeProfitLimit,
    isAsk: isLong,
    price: limit.toDecimalPlaces(priceDecimals, isLong ? Decimal.ROUND_FLOOR : Decimal.ROUND_CEIL).toNumber(),
    triggerPrice: trigger,
    baseAmount: 0,
    reduceOnly: true,
  };
}

export type TpSlChange =
  | { action: 'none' }
  | { action: 'create'; child: TpSlChild }
  | { action: 'modify'; orderId: string; child: TpSlChild }
  | { action: 'replace'; cancelOrderId: string; child: TpSlChild }
  | { action: 'cancel'; orderId: string };

/** What to send against the existing position-tied order of the same kind. */
export function planTpSlChange(existing: Pick<LineOrder, 'order_id' | 'type' | 'price' | 'trigger_price'> | undefined, child: TpSlChild): TpSlChange {
  if (child.triggerPrice === 0) return existing ? { action: 'cancel', orderId: existing.order_id } : { action: 'none' };
  if (!existing) return { action: 'create', child };
  if (existing.type === child.type) {
    if (existing.price === child.price && existing.trigger_price === child.triggerPrice) return { action: 'none' };
    return { action: 'modify', orderId: existing.order_id, child };
  }
  return { action: 'replace', cancelOrderId: existing.order_id, child };
}

/** A position-tied TP or SL: trigger status mark-price and initial size 0. */
export function isPositionTied(o: Pick<LineOrder, 'trigger_status' | 'initial_base_amount'>): boolean {
  return o.trigger_status === OrderTriggerStatus.MarkPrice && o.initial_base_amount === 0;
}

/** Which handles to offer: none of a kind whose position-tied order already exists. */
export function offeredHandles(orders: readonly LineOrder[]): { tp: boolean; sl: boolean } {
  const tied = orders.filter(isPositionTied);
  return { tp: !tied.some((o) => isTakeProfit(o.type)), sl: !tied.some((o) => isStopLoss(o.type)) };
}

/** New order indexes from a result's event_info JSON: "i", or "i" inside "to" or "no". */
export function newOrderIndex(eventInfo: string | undefined): number | undefined {
  if (!eventInfo) return undefined;
  try {
    const e = JSON.parse(eventInfo) as { i?: number; to?: { i?: number }; no?: { i?: number } };
    return e.i ?? e.to?.i ?? e.no?.i;
  } catch {
    return undefined;
  }
}

/** PnL = size x (PnL price - entry) for the signed size. */
export function positionPnl(position: LinePosition, pnlPrice: number): number {
  return new Decimal(position.size).times(new Decimal(pnlPrice).minus(position.avgEntry)).toNumber();
}
