// What the order tables derive from an exchange order: its label, side text, shown price, size,
// trigger text, margin, attached TP/SL and, for exchange TWAP orders, the sub-order schedule.
import Decimal from 'decimal.js';
import { OrderStatus, OrderTriggerStatus, OrderType } from '../../../core/rest/enumerations';
import type { MarketMeta, PerpsMarketMeta, StoredOrder, StoredPosition } from '../../../core/state';
import { MARGIN_FRACTION_BASE, formatDisplayPrice, isSpotMarket } from '../../../core/state';

/** Label key of each exchange order type; anything else reads "market". */
export const ORDER_TYPE_LABELS: Readonly<Record<string, string>> = {
  [OrderType.Market]: 'market',
  [OrderType.Limit]: 'limit',
  [OrderType.StopLoss]: 'sl_market',
  [OrderType.StopLossLimit]: 'sl_limit',
  [OrderType.TakeProfit]: 'tp_market',
  [OrderType.TakeProfitLimit]: 'tp_limit',
  [OrderType.Twap]: 'twap',
  [OrderType.TwapSub]: 'twap_sub',
  [OrderType.Liquidation]: 'liquidation',
};

export const orderTypeLabel = (type: string): string => ORDER_TYPE_LABELS[type] ?? 'market';

type MarketKind = Pick<MarketMeta, 'market_type'> | null | undefined;

/** "buy"/"sell" on spot markets, "long"/"short" on perps (an ask sells or shorts). */
export function sideTextKey(isAsk: boolean, market: MarketKind): string {
  if (isSpotMarket(market)) return isAsk ? 'sell' : 'buy';
  return isAsk ? 'short' : 'long';
}

const STOP_LOSS_TYPES: ReadonlySet<string> = new Set([OrderType.StopLoss, OrderType.StopLossLimit]);
const TAKE_PROFIT_TYPES: ReadonlySet<string> = new Set([OrderType.TakeProfit, OrderType.TakeProfitLimit]);
const LIMIT_TRIGGER_TYPES: ReadonlySet<string> = new Set([OrderType.StopLossLimit, OrderType.TakeProfitLimit]);
const WORKING_STATUSES: ReadonlySet<string> = new Set([OrderStatus.Open, OrderStatus.Pending, OrderStatus.InProgress]);

export const isStopLossType = (type: string) => STOP_LOSS_TYPES.has(type);
export const isTakeProfitType = (type: string) => TAKE_PROFIT_TYPES.has(type);
export const isTpSlType = (type: string) => STOP_LOSS_TYPES.has(type) || TAKE_PROFIT_TYPES.has(type);

type PricedOrder = Pick<StoredOrder, 'type' | 'price' | 'trigger_price' | 'trigger_status' | 'status' | 'filled_base_amount' | 'filled_quote_amount'>;

/**
 * The price a table shows for an order: none for market, liquidation and TWAP sub-orders; the
 * average fill for a TWAP; the trigger for stop-loss and take-profit; for their limit variants the
 * limit price while the order is not a trigger order or is still working, else the trigger.
 */
export function shownPrice(order: PricedOrder): number | null {
  switch (order.type) {
    case OrderType.Market:
    case OrderType.Liquidation:
    case OrderType.TwapSub:
      return null;
    case OrderType.Twap:
      return averageFillPrice(order);
    case OrderType.StopLoss:
    case OrderType.TakeProfit:
      return order.trigger_price;
    case OrderType.StopLossLimit:
    case OrderType.TakeProfitLimit:
      return order.trigger_status === OrderTriggerStatus.Na || WORKING_STATUSES.has(order.status) ? order.price : order.trigger_price;
    default:
      return order.price;
  }
}

/** Filled quote / filled base, or null before the first fill. */
export function averageFillPrice(order: Pick<StoredOrder, 'filled_base_amount' | 'filled_quote_amount'>): number | null {
  return order.filled_base_amount ? order.filled_quote_amount / order.filled_base_amount : null;
}

/**
 * The size of an order: its initial base amount; when that is 0, the position's size for an order
 * tied to the position, else the parent order's initial amount, else 0.
 */
export function orderSize(
  order: Pick<StoredOrder, 'initial_base_amount' | 'trigger_status'>,
  position: Pick<StoredPosition, 'position'> | null | undefined,
  parent: Pick<StoredOrder, 'initial_base_amount'> | null | undefined,
): number {
  if (order.initial_base_amount !== 0) return order.initial_base_amount;
  if (order.trigger_status === OrderTriggerStatus.MarkPrice && position) return Math.abs(position.position);
  return parent?.initial_base_amount ?? 0;
}

export interface TriggerText {
  key: string;
  values?: Record<string, string>;
}

/** "triggered", the above/below condition with the trigger price, or "-". */
export function triggerConditionText(order: Pick<StoredOrder, 'type' | 'status' | 'is_ask' | 'trigger_price'>, market: MarketMeta | null | undefined): TriggerText {
  if (LIMIT_TRIGGER_TYPES.has(order.type) && order.status === OrderStatus.Open) return { key: 'triggered' };
  const below = STOP_LOSS_TYPES.has(order.type) ? order.is_ask : TAKE_PROFIT_TYPES.has(order.type) ? !order.is_ask : null;
  if (below === null) return { key: '-' };
  return {
    key: below ? 'price_below_trigger_price' : 'price_above_trigger_price',
    values: { triggerPrice: formatDisplayPrice(order.trigger_price, market) },
  };
}

/**
 * Margin a resting perps order holds: remaining base x price x IMF / 10000, with the position's
 * fraction when there is one, else the market's default; null for spot and trigger orders.
 */
export function orderMargin(
  order: Pick<StoredOrder, 'trigger_status' | 'remaining_base_amount' | 'price'>,
  market: MarketMeta | null | undefined,
  position: Pick<StoredPosition, 'initial_margin_fraction'> | null | undefined,
): number | null {
  if (!market || isSpotMarket(market) || order.trigger_status !== OrderTriggerStatus.Na) return null;
  const fraction = position?.initial_margin_fraction || (market as PerpsMarketMeta).default_initial_margin_fraction;
  return (order.remaining_base_amount * order.price * fraction) / MARGIN_FRACTION_BASE;
}

export interface AttachedTpSl {
  tp: StoredOrder | null;
  sl: StoredOrder | null;
}

const NO_ATTACHED: AttachedTpSl = Object.freeze({ tp: null, sl: null });

/** Children of each parent id: the active TP(-limit) and SL(-limit) orders naming it as parent. */
export function attachedTpSlByParent(orders: readonly StoredOrder[]): Map<string, AttachedTpSl> {
  const map = new Map<string, AttachedTpSl>();
  for (const order of orders) {
    const parent = order.parent_order_id;
    if (!parent || parent === '0' || !isTpSlType(order.type)) continue;
    const entry = map.get(parent) ?? { tp: null, sl: null };
    if (isTakeProfitType(order.type)) entry.tp ??= order;
    else entry.sl ??= order;
    map.set(parent, entry);
  }
  return map;
}

export const attachedOf = (map: Map<string, AttachedTpSl>, orderId: string): AttachedTpSl => map.get(orderId) ?? NO_ATTACHED;

// ---- exchange TWAP orders ------------------------------------------------------------------

export const TWAP_SLOT_SECONDS = 30;

export interface TwapSchedule {
  total: number;
  filled: number;
  remaining: number;
  /** ms; null once no sub-order remains */
  nextSubOrderAt: number | null;
}

/**
 * One sub-order every 30 s between creation (s) and expiry (ms), at most one per smallest size
 * unit; filled sub-orders are the filled size over the size per sub-order, floored.
 */
export function twapSchedule(
  order: Pick<StoredOrder, 'order_expiry' | 'created_at' | 'updated_at' | 'initial_base_amount' | 'filled_base_amount'>,
  sizeDecimals: number,
): TwapSchedule {
  const slots = Decimal.max(0, new Decimal(order.order_expiry).div(1000).minus(order.created_at).div(TWAP_SLOT_SECONDS).plus(1).floor());
  const units = new Decimal(order.initial_base_amount).times(new Decimal(10).pow(sizeDecimals)).ceil();
  const total = Decimal.min(slots, Decimal.max(units, 1)).toNumber();
  const filled =
    total === 0 || order.initial_base_amount === 0
      ? 0
      : new Decimal(order.filled_base_amount).times(total).div(order.initial_base_amount).floor().toNumber();
  const remaining = total - filled;
  return { total, filled, remaining, nextSubOrderAt: remaining > 0 ? (order.updated_at + TWAP_SLOT_SECONDS) * 1000 : null };
}
