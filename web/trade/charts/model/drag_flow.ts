// What a dropped order line does: the checks of a dragged limit or trigger order, in order, and the
// modification they lead to. The order operations come from the order actions behind a narrow
// interface; every failed check puts the line back.
import type { DisplayDecimals } from '../../../core/state/calc/amounts';
import { checkDraggedTrigger, draggedOrderPrice, draggedStopLimit, isLimitLike, type LineOrder } from './trading_lines';

export interface ModifyRequest {
  marketId: number;
  orderId: string;
  baseAmount: number;
  price: number;
  triggerPrice: number;
  source: 'tradingview' | 'kline';
}

export interface ToastText {
  key: string;
  values?: Record<string, unknown>;
}

export interface DragDeps {
  market: DisplayDecimals & { market_id: number };
  canAct: () => boolean;
  /** a cancel (widget) or a modification (built-in chart) is pending */
  busy: () => boolean;
  isStrategyManaged: (orderId: string) => boolean;
  /** the maximum or minimum size warning (key and values) when the size breaks the market's limits at that price */
  sizeWarning: (baseAmount: number, price: number) => ToastText | null;
  /** true when a new limit order of that side at that price is too far from the mark price */
  farFromMark: (isAsk: boolean, price: number) => boolean;
  markPrice: () => number | null;
  liquidationPrice: () => number | null;
  parent: (order: LineOrder) => LineOrder | undefined;
  modify: (request: ModifyRequest) => Promise<void>;
  toastError: (key: string, values?: Record<string, unknown>) => void;
  toastWarning: (key: string) => void;
  source: ModifyRequest['source'];
}

export type DragOutcome = { result: 'reverted'; reason: string } | { result: 'modified'; price: number; triggerPrice: number };

/** `dropped` is a display price; `order` carries exchange prices. */
export async function dropOrderLine(order: LineOrder, dropped: number, d: DragDeps): Promise<DragOutcome> {
  const revert = (reason: string): DragOutcome => ({ result: 'reverted', reason });
  if (!d.canAct() || d.busy()) return revert('busy');
  if (d.isStrategyManaged(order.order_id)) {
    d.toastError('order_managed_by_strategy');
    return revert('strategy');
  }
  const size = order.initial_base_amount;
  const marketId = d.market.market_id;
  if (isLimitLike(order)) {
    const price = draggedOrderPrice(dropped, d.market, order.is_ask);
    const warning = d.sizeWarning(size, price);
    if (warning) {
      d.toastError(warning.key, warning.values);
      return revert('size');
    }
    if (d.farFromMark(order.is_ask, price)) {
      d.toastError('modify_order_far_from_mark_price_warning');
      return revert('mark');
    }
    try {
      await d.modify({ marketId, orderId: order.order_id, baseAmount: size, price, triggerPrice: 0, source: d.source });
    } catch {
      return revert('failed');
    }
    return { result: 'modified', price, triggerPrice: 0 };
  }
  const mark = d.markPrice();
  if (mark === null) return revert('no-mark');
  const trigger = draggedOrderPrice(dropped, d.market, order.is_ask);
  if (trigger <= 0) return revert('zero');
  const limit = draggedStopLimit(order, trigger, d.market.price_decimals ?? 0);
  const warning = d.sizeWarning(size, limit);
  if (warning) {
    d.toastError(warning.key, warning.values);
    return revert('size');
  }
  const parent = d.parent(order);
  const parentWorking = parent && parent.type === 'limit' && ['open', 'pending', 'in-progress'].includes(parent.status);
  const check = checkDraggedTrigger(order, trigger, parentWorking ? { price: parent.price, isParent: true } : { price: mark, isParent: false }, d.liquidationPrice());
  if (check.error) {
    d.toastError(check.error);
    return revert('trigger');
  }
  if (check.warning) d.toastWarning(check.warning);
  try {
    await d.modify({ marketId, orderId: order.order_id, baseAmount: size, price: limit, triggerPrice: trigger, source: d.source });
  } catch {
    return revert('failed');
  }
  return { result: 'modified', price: limit, triggerPrice: trigger };
}
