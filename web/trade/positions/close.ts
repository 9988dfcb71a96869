// Closing and reversing a position: the reverse order's size, the also-cancel switch's list and
// start, and the clean-up that follows a close.
import Decimal from 'decimal.js';
import { floorTo } from '../../core/state/calc/amounts';
import type { StoredOrder } from '../../core/state/types';
import { tr } from '../../ui/i18n';
import { relatedCategoriesText } from '../tables/actions/close_many';

// ---- reverse -----------------------------------------------------------------------------------

export interface ReverseSize {
  /** base size of the market order on the opposite side */
  size: number;
  /** the margin allows less than twice the position */
  limited: boolean;
}

/**
 * Twice the position (rounded at the size decimals), capped by the opposite side's market-order
 * maximum without reduce-only (floored at the size decimals).
 */
export function reverseSize(positionSize: number, oppositeMax: number, sizeDecimals: number): ReverseSize {
  const twice = new Decimal(positionSize).abs().times(2).toDecimalPlaces(sizeDecimals, Decimal.ROUND_HALF_UP).toNumber();
  const max = floorTo(Math.max(0, oppositeMax), sizeDecimals);
  return max < twice ? { size: max, limited: true } : { size: twice, limited: false };
}

// ---- close: what the also-cancel switch covers ----------------------------------------------------

const TP_SL = new Set(['stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit']);

/** A take-profit or stop-loss that closes whatever position exists when it fires (size 0, waiting on mark). */
export function isPositionTiedOrder(o: Pick<StoredOrder, 'type' | 'trigger_status' | 'initial_base_amount'>): boolean {
  return TP_SL.has(o.type) && o.trigger_status === 'mark-price' && Number(o.initial_base_amount) === 0;
}

export interface CancelCandidates {
  orders: StoredOrder[];
  twaps: number;
}

/** The market's active orders the close may cancel: not held by a strategy, not tied to the position. */
export function closeCancelCandidates(orders: readonly StoredOrder[], managedIds: ReadonlySet<string>): CancelCandidates {
  const list = orders.filter((o) => !managedIds.has(o.order_id) && !isPositionTiedOrder(o));
  return { orders: list, twaps: list.filter((o) => o.type === 'twap').length };
}

/** The switch's start: on for a full close, off for a partial one, unless the person chose for this market. */
export function alsoCancelDefault(closeSize: number, positionSize: number, chosen: boolean | undefined): boolean {
  if (chosen !== undefined) return chosen;
  return closeSize > 0 && new Decimal(closeSize).greaterThanOrEqualTo(new Decimal(positionSize).abs());
}

export interface CloseCleanup {
  marketId: number;
  /** position left after the close (never below 0) */
  remainingSize: number;
  /** the order a limit close rests as; null for a market close */
  closeOrderId: string | null;
}

export function closeCleanup(marketId: number, positionSize: number, closeSize: number, closeOrderId: string | null): CloseCleanup {
  const remaining = Decimal.max(0, new Decimal(positionSize).abs().minus(closeSize)).toNumber();
  return { marketId, remainingSize: remaining, closeOrderId };
}

export interface AlsoCancelCounts {
  twaps: number;
  strategies: number;
  orders: number;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The orders the switch names ("1 running TWAP and 3 open orders") and its label; null with nothing to cancel. */
export function alsoCancelText(c: AlsoCancelCounts, t: Translate): { orders: string; label: string } | null {
  const orders = relatedCategoriesText({ twaps: c.twaps, strategyCount: c.strategies, openOrders: c.orders }, t);
  return orders === '' ? null : { orders, label: t('close_positions_also_cancel', { orders }) };
}

const CLOSE_TEXTS: Readonly<Record<string, readonly [string, string?]>> = {
  close_positions_running_twaps: ['{{count}} running TWAP', '{{count}} running TWAPs'],
  close_positions_running_strategies: ['{{count}} running strategy', '{{count}} running strategies'],
  close_positions_open_orders: ['{{count}} open order', '{{count}} open orders'],
  close_positions_order_categories: ['{{twaps}} and {{orders}}'],
  close_positions_order_categories_three: ['{{twaps}}, {{strategies}} and {{orders}}'],
  close_positions_also_cancel: ['Also cancel {{orders}}'],
  close_positions_orders_remain_warning: ['{{orders}} will remain open'],
  close_positions_orders_remain_partial_warning: ['{{orders}} will remain open after this partial close'],
};

/** The close form's texts, with English (singular or plural) while no translation is loaded. */
export function closeText(key: string, values?: Record<string, unknown>): string {
  const forms = CLOSE_TEXTS[key];
  const fallback = forms ? (values?.count !== 1 && forms[1] ? forms[1] : forms[0]) : key;
  return tr(key, fallback, values);
}
