// Rows of the open-orders and TWAP tables. Rows are cached per order id: a row whose inputs are
// all the same objects as last time comes back as the same object, so unchanged rows keep their
// identity while prices tick.
import type { IdMap, MarketMeta, StoredOrder, StoredPosition, TableFilters } from '../../../core/state';
import { isSpotMarket } from '../../../core/state';
import { OrderType } from '../../../core/rest/enumerations';
import { passesOrderFilters } from './filters';
import {
  attachedOf,
  attachedTpSlByParent,
  orderMargin,
  orderSize,
  orderTypeLabel,
  shownPrice,
  sideTextKey,
  triggerConditionText,
  twapSchedule,
  type AttachedTpSl,
  type TriggerText,
  type TwapSchedule,
} from './orders';

export interface OpenOrderRow {
  id: string;
  typeLabel: string;
  isLong: boolean;
  sideText: string;
  margin: number | null;
  baseAmount: number;
  quoteAmount: number;
  filled: number;
  price: number | null;
  /** null on spot markets */
  markPrice: number | null;
  triggerConditions: TriggerText;
  /** ms, or null without an expiry */
  expiry: number | null;
  order: StoredOrder;
  parentOrder: StoredOrder | null;
  tp: StoredOrder | null;
  sl: StoredOrder | null;
  position: StoredPosition | null;
  market: MarketMeta;
  isCurrentMarket: boolean;
}

export interface TwapRow {
  id: string;
  isLong: boolean;
  sideText: string;
  baseAmount: number;
  quoteAmount: number;
  filled: number;
  price: number | null;
  expiry: number | null;
  nextSubOrder: number | null;
  orderCount: { total: number; filled: number };
  order: StoredOrder;
  market: MarketMeta;
  isCurrentMarket: boolean;
}

export interface OpenOrderInputs {
  orders: IdMap<readonly StoredOrder[]>;
  markets: IdMap<MarketMeta>;
  positions: IdMap<StoredPosition>;
  /** perps mark prices by market id */
  markPrices: IdMap<number>;
  /** spot: base asset index prices by market id */
  spotIndexPrices: IdMap<number>;
  filters: TableFilters;
  currentMarketId: number;
}

const expiryOf = (order: StoredOrder) => (order.order_expiry > 0 ? order.order_expiry : null);

/** The price a row values its size at: the shown price, else the spot index or the perps mark price. */
function referencePrice(price: number | null, market: MarketMeta, markPrices: IdMap<number>, spotIndexPrices: IdMap<number>): number {
  if (price !== null) return price;
  return (isSpotMarket(market) ? spotIndexPrices[market.market_id] : markPrices[market.market_id]) ?? 0;
}

export function buildOpenOrderRow(
  order: StoredOrder,
  market: MarketMeta,
  position: StoredPosition | null,
  parent: StoredOrder | null,
  attached: AttachedTpSl,
  markPrice: number | undefined,
  spotIndexPrice: number | undefined,
  isCurrentMarket: boolean,
): OpenOrderRow {
  const spot = isSpotMarket(market);
  const price = shownPrice(order);
  const baseAmount = orderSize(order, position, parent);
  const reference = price ?? (spot ? spotIndexPrice : markPrice) ?? 0;
  return {
    id: order.order_id,
    typeLabel: orderTypeLabel(order.type),
    isLong: !order.is_ask,
    sideText: sideTextKey(order.is_ask, market),
    margin: orderMargin(order, market, position),
    baseAmount,
    quoteAmount: baseAmount * reference,
    filled: order.filled_base_amount,
    price,
    markPrice: spot ? null : (markPrice ?? null),
    triggerConditions: triggerConditionText(order, market),
    expiry: expiryOf(order),
    order,
    parentOrder: parent,
    tp: attached.tp,
    sl: attached.sl,
    position,
    market,
    isCurrentMarket,
  };
}

interface CachedRow {
  inputs: readonly unknown[];
  row: OpenOrderRow;
}

/** Builds the open-order rows, reusing the row of an order whose inputs did not change. */
export class OpenOrderRowCache {
  private cache = new Map<string, CachedRow>();
  built = 0;
  reused = 0;

  rows(input: OpenOrderInputs): OpenOrderRow[] {
    const all: StoredOrder[] = [];
    for (const list of Object.values(input.orders)) for (const o of list) all.push(o);
    const byId = new Map(all.map((o) => [o.order_id, o]));
    const attachedMap = attachedTpSlByParent(all);
    const next = new Map<string, CachedRow>();
    const rows: OpenOrderRow[] = [];
    for (const order of all) {
      const market = input.markets[order.market_index];
      if (!market || !passesOrderFilters(order, market, input.filters)) continue;
      const position = input.positions[order.market_index] ?? null;
      const parent = order.parent_order_id && order.parent_order_id !== '0' ? (byId.get(order.parent_order_id) ?? null) : null;
      const attached = attachedOf(attachedMap, order.order_id);
      const spot = isSpotMarket(market);
      const mark = spot ? undefined : input.markPrices[order.market_index];
      const index = spot ? input.spotIndexPrices[order.market_index] : undefined;
      const current = order.market_index === input.currentMarketId;
      const inputs = [order, market, position, parent, attached.tp, attached.sl, mark, index, current];
      const cached = this.cache.get(order.order_id);
      let row: OpenOrderRow;
      if (cached && cached.inputs.every((v, i) => v === inputs[i])) {
        row = cached.row;
        this.reused++;
      } else {
        row = buildOpenOrderRow(order, market, position, parent, attached, mark, index, current);
        this.built++;
      }
      next.set(order.order_id, { inputs, row });
      rows.push(row);
    }
    this.cache = next;
    return rows;
  }
}

/** Rows of the TWAP table: the account's exchange TWAP orders that pass the filters. */
export function twapRows(input: OpenOrderInputs): TwapRow[] {
  const rows: TwapRow[] = [];
  for (const list of Object.values(input.orders)) {
    for (const order of list) {
      if (order.type !== OrderType.Twap) continue;
      const market = input.markets[order.market_index];
      if (!market || !passesOrderFilters(order, market, input.filters, { orderType: false })) continue;
      const schedule: TwapSchedule = twapSchedule(order, market.size_decimals);
      const price = shownPrice(order);
      rows.push({
        id: order.order_id,
        isLong: !order.is_ask,
        sideText: sideTextKey(order.is_ask, market),
        baseAmount: order.initial_base_amount,
        quoteAmount: order.initial_base_amount * referencePrice(price, market, input.markPrices, input.spotIndexPrices),
        filled: order.filled_base_amount,
        price,
        expiry: expiryOf(order),
        nextSubOrder: schedule.nextSubOrderAt,
        orderCount: { total: schedule.total, filled: schedule.filled },
        order,
        market,
        isCurrentMarket: order.market_index === input.currentMarketId,
      });
    }
  }
  return rows;
}

/** Whether any row has an attached TP or SL (the TP/SL column shows only then). */
export const anyAttachedTpSl = (rows: readonly OpenOrderRow[]) => rows.some((r) => r.tp !== null || r.sl !== null);
