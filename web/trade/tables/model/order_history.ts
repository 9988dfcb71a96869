// Rows of the order-history table: the stream's newest inactive orders merged with REST pages,
// their status texts and the repeat of an old order into the order form.
import type { IdMap, MarketMeta, StoredOrder, TableFilters } from '../../../core/state';
import { OrderStatus, OrderTimeInForce, OrderType } from '../../../core/rest/enumerations';
import { passesOrderFilters } from './filters';
import { averageFillPrice, orderSize, orderTypeLabel, shownPrice, sideTextKey } from './orders';

export interface StatusText {
  title: string;
  explanation: string | null;
}

const CANCEL_REASONS: Readonly<Record<string, string>> = {
  [OrderStatus.CanceledPostOnly]: 'post_only',
  [OrderStatus.CanceledReduceOnly]: 'reduce_only',
  [OrderStatus.CanceledPositionNotAllowed]: 'position_not_allowed',
  [OrderStatus.CanceledMarginNotAllowed]: 'margin_not_allowed',
  [OrderStatus.CanceledInvalidBalance]: 'invalid_balance',
  [OrderStatus.CanceledTooMuchSlippage]: 'too_much_slippage',
  [OrderStatus.CanceledNotEnoughLiquidity]: 'not_enough_liquidity',
  [OrderStatus.CanceledSelfTrade]: 'self_trade',
  [OrderStatus.CanceledExpired]: 'expired',
  [OrderStatus.CanceledChild]: 'child',
  [OrderStatus.CanceledOco]: 'oco',
  [OrderStatus.CanceledLiquidation]: 'liquidation',
};

const PLAIN_TITLES: Readonly<Record<string, string>> = {
  [OrderStatus.Open]: 'open',
  [OrderStatus.Pending]: 'pending',
  [OrderStatus.InProgress]: 'in_progress',
  [OrderStatus.Filled]: 'filled',
};

/** Title and explanation keys of an order's status. */
export function orderStatusText(order: Pick<StoredOrder, 'status' | 'time_in_force' | 'is_ask'>): StatusText {
  const plain = PLAIN_TITLES[order.status];
  if (plain) return { title: plain, explanation: null };
  if (order.status === OrderStatus.Canceled) return { title: 'canceled', explanation: 'order_status_canceled_description' };
  const reason = CANCEL_REASONS[order.status];
  if (!reason) return { title: 'canceled', explanation: null };
  if (order.status === OrderStatus.CanceledNotEnoughLiquidity && order.time_in_force === OrderTimeInForce.ImmediateOrCancel) {
    return { title: 'canceled', explanation: `order_status_canceled_not_enough_liquidity_ioc_${order.is_ask ? 'ask' : 'bid'}_description` };
  }
  return { title: 'canceled', explanation: `order_status_canceled_${reason}_description` };
}

/**
 * Newest first; equal times by market ascending, then bids before asks; two asks by price
 * descending, two bids by price ascending.
 */
export function compareHistoryOrders(a: StoredOrder, b: StoredOrder): number {
  if (a.updated_at !== b.updated_at) return b.updated_at - a.updated_at;
  if (a.market_index !== b.market_index) return a.market_index - b.market_index;
  if (a.is_ask !== b.is_ask) return a.is_ask ? 1 : -1;
  return a.is_ask ? b.price - a.price : a.price - b.price;
}

/**
 * The live rows that pass the filters first, then the fetched rows whose id is not among them;
 * duplicates by id keep the first.
 */
export function mergeById<T>(live: readonly T[], fetched: readonly T[], idOf: (row: T) => string): T[] {
  const seen = new Set<string>();
  const out: T[] = [];
  for (const row of live) {
    const id = idOf(row);
    if (seen.has(id)) continue;
    seen.add(id);
    out.push(row);
  }
  for (const row of fetched) {
    const id = idOf(row);
    if (seen.has(id)) continue;
    seen.add(id);
    out.push(row);
  }
  return out;
}

export interface OrderHistoryRow {
  id: string;
  market: MarketMeta;
  typeLabel: string;
  isLong: boolean;
  sideText: string;
  size: number;
  quote: number;
  filledBase: number;
  filledQuote: number;
  price: number | null;
  averagePrice: number | null;
  status: StatusText;
  timeInForce: string;
  triggerStatus: string;
  order: StoredOrder;
}

export function orderHistoryRows(
  liveByMarket: IdMap<readonly StoredOrder[]>,
  fetched: readonly StoredOrder[],
  markets: IdMap<MarketMeta>,
  filters: TableFilters,
  activeParents: Readonly<Record<string, StoredOrder>>,
): OrderHistoryRow[] {
  const live: StoredOrder[] = [];
  for (const list of Object.values(liveByMarket)) {
    for (const order of list) if (passesOrderFilters(order, markets[order.market_index], filters, { orderType: false })) live.push(order);
  }
  const merged = mergeById(live, fetched, (o) => o.order_id).sort(compareHistoryOrders);
  const rows: OrderHistoryRow[] = [];
  for (const order of merged) {
    const market = markets[order.market_index];
    if (!market) continue;
    const parent = order.parent_order_id && order.parent_order_id !== '0' ? (activeParents[order.parent_order_id] ?? null) : null;
    const size = orderSize(order, null, parent);
    const price = shownPrice(order);
    rows.push({
      id: order.order_id,
      market,
      typeLabel: orderTypeLabel(order.type),
      isLong: !order.is_ask,
      sideText: sideTextKey(order.is_ask, market),
      size,
      quote: size * (price ?? 0),
      filledBase: order.filled_base_amount,
      filledQuote: order.filled_quote_amount,
      price,
      averagePrice: averageFillPrice(order),
      status: orderStatusText(order),
      timeInForce: order.time_in_force,
      triggerStatus: order.trigger_status,
      order,
    });
  }
  return rows;
}

// ---- repeat --------------------------------------------------------------------------------

const REPEAT_FORM_TYPES: Readonly<Record<string, 'market' | 'limit' | 'conditional' | 'twap'>> = {
  [OrderType.Market]: 'market',
  [OrderType.Limit]: 'limit',
  [OrderType.StopLoss]: 'conditional',
  [OrderType.StopLossLimit]: 'conditional',
  [OrderType.TakeProfit]: 'conditional',
  [OrderType.TakeProfitLimit]: 'conditional',
  [OrderType.Twap]: 'twap',
};

/** The form type an old order is repeated with, or null when its type is not repeated. */
export const repeatFormType = (type: string) => REPEAT_FORM_TYPES[type] ?? null;

/** Whether a row offers repeat (never for TWAP sub-orders). */
export const canRepeat = (order: Pick<StoredOrder, 'type'>) => order.type !== OrderType.TwapSub;

const LIMIT_PRICE_TYPES: ReadonlySet<string> = new Set([OrderType.Limit, OrderType.StopLossLimit, OrderType.TakeProfitLimit]);
const TRIGGER_TYPES: ReadonlySet<string> = new Set([OrderType.StopLoss, OrderType.StopLossLimit, OrderType.TakeProfit, OrderType.TakeProfitLimit]);

export interface RepeatForm {
  formType: 'market' | 'limit' | 'conditional' | 'twap';
  limitPrice: number | null;
  triggerPrice: number | null;
  reduceOnly: boolean;
  runtimeHours: string;
  runtimeMinutes: string;
  isAsk: boolean;
}

/**
 * The form an old order fills: the limit price for the limit variants, the trigger for the four
 * trigger types, and for a TWAP the run time of its sub-orders (30 s apart), at most 24 hours.
 */
export function repeatForm(order: Pick<StoredOrder, 'type' | 'price' | 'trigger_price' | 'reduce_only' | 'is_ask'>, twapSubOrders: number): RepeatForm | null {
  const formType = repeatFormType(order.type);
  if (!formType) return null;
  let runtimeHours = '';
  let runtimeMinutes = '';
  if (formType === 'twap') {
    const seconds = Math.max(twapSubOrders - 1, 0) * 30;
    const hours = Math.min(Math.floor(seconds / 3600), 24);
    runtimeHours = String(hours);
    runtimeMinutes = hours === 24 ? '' : String(Math.floor((seconds - hours * 3600) / 60));
  }
  return {
    formType,
    limitPrice: LIMIT_PRICE_TYPES.has(order.type) ? order.price : null,
    triggerPrice: TRIGGER_TYPES.has(order.type) ? order.trigger_price : null,
    reduceOnly: order.reduce_only,
    runtimeHours,
    runtimeMinutes,
    isAsk: order.is_ask,
  };
}
