// The store-backed checks of a dropped order line on the built-in chart: the size limits of the
// order's market at the new price, the price protection of a new limit order of the same side, and
// the working parent a take-profit or stop-loss child is checked against. Read at drop time.
import { selectActiveOrdersByMarketId } from '../../core/state/account_selectors';
import { formatQuoteValue, marketSymbols } from '../../core/state/calc/format';
import { selectOrderBookMetas } from '../../core/state/market_selectors';
import type { AppState } from '../../core/state/slices';
import type { StoredOrder } from '../../core/state/types';
import { selectIsPriceFarFromFairPrice, sizeLimitError } from '../order';
import type { DragDeps } from './model/drag_flow';
import type { LineOrder } from './model/trading_lines';

export const toLineOrder = (o: StoredOrder): LineOrder => ({
  order_id: o.order_id,
  order_index: o.order_index,
  type: o.type,
  status: o.status,
  is_ask: o.is_ask,
  price: o.price,
  trigger_price: o.trigger_price,
  initial_base_amount: o.initial_base_amount,
  remaining_base_amount: o.remaining_base_amount,
  trigger_status: o.trigger_status,
  parent_order_id: o.parent_order_id,
});

export type DragStoreChecks = Pick<DragDeps, 'sizeWarning' | 'farFromMark' | 'parent'>;

/** The drop checks of `order` (a line of market `marketId`) against the store `state()` returns. */
export function dragStoreChecks(state: () => AppState, marketId: number, order: LineOrder): DragStoreChecks {
  const activeOrders = () => selectActiveOrdersByMarketId(state(), { marketId });
  return {
    sizeWarning: (size, price) => {
      const market = selectOrderBookMetas(state())[marketId];
      if (!market) return null;
      const stored = activeOrders().find((o) => o.order_id === order.order_id);
      const error = sizeLimitError({ size, price, exchangeType: order.type, immediateOrCancel: stored?.time_in_force === 'immediate-or-cancel', market });
      if (error === null) return null;
      if (error === 'maximum') return { key: 'maximum_order_size_warning', values: { amount: formatQuoteValue(Number(market.order_quote_limit) || 0, market) } };
      return {
        key: 'min_order_size_warning',
        values: { minValue: formatQuoteValue(Number(market.min_quote_amount) || 0, market), minSize: `${market.min_base_amount ?? 0} ${marketSymbols(market).base}` },
      };
    },
    farFromMark: (isAsk, price) => selectIsPriceFarFromFairPrice(state(), { marketId, price, isShort: isAsk }),
    parent: (child) => {
      if (!child.parent_order_id) return undefined;
      const found = activeOrders().find((o) => o.order_id === child.parent_order_id);
      return found && toLineOrder(found);
    },
  };
}
