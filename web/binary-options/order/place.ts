// Placing a binary-options order: one create order in the Up book. A Short order (buying Down or
// selling Up) is an ask at the complement of its price; the price is clamped to [tick, 1 - tick].
import { Events, type EntryPoint } from '../../core/analytics/events';
import type { Transaction } from '../../core/rest';
import type { OrderRequest } from '../../core/signing/pipeline';
import { BODirection, clampBOPrice, complementPrice, opposite } from '../state';
import { ExchangeOrderType, ExchangeTimeInForce, TWENTY_EIGHT_DAYS_MS, sizeWireInteger, wireInteger } from '../../trade';
import { orderIdFromEventInfo } from '../../trade';

export interface BOPlacementMarket {
  market_id: number;
  symbol: string;
  size_decimals: number;
  price_decimals: number;
}

export interface BOPlaceArgs {
  accountIndex: number;
  market: BOPlacementMarket;
  /** the direction chosen in the form (Up or Down) */
  direction: BODirection;
  side: 'buy' | 'sell';
  orderType: 'market' | 'limit';
  size: number;
  /** limit orders: the price in the order direction's terms */
  limitPrice: number | null;
  /** market orders: the worst execution price in the order direction's terms */
  marketPrice: number | null;
  timeInForce: 'gtt' | 'ioc' | 'post_only';
  entryPoint: EntryPoint;
}

/** Buying a direction, or selling the other one. */
export const orderDirectionOf = (direction: BODirection, side: 'buy' | 'sell'): BODirection => (side === 'buy' ? direction : opposite(direction));

/** The create order of a placement; null when it has no price or size. */
export function buildBOOrder(a: BOPlaceArgs, now: number): Omit<OrderRequest, 'clientOrderIndex'> | null {
  const price = a.orderType === 'market' ? a.marketPrice : a.limitPrice;
  if (price === null || !(price > 0) || !(a.size > 0)) return null;
  const short = orderDirectionOf(a.direction, a.side) === BODirection.Short;
  const upPrice = clampBOPrice(short ? complementPrice(price) : price, a.market.price_decimals);
  const immediate = a.orderType === 'market' || a.timeInForce === 'ioc';
  return {
    accountIndex: a.accountIndex,
    orderBookIndex: a.market.market_id,
    baseAmount: sizeWireInteger(a.size, a.market.size_decimals),
    price: wireInteger(upPrice, a.market.price_decimals),
    isAsk: short ? 1 : 0,
    orderType: a.orderType === 'market' ? ExchangeOrderType.Market : ExchangeOrderType.Limit,
    timeInForce: immediate ? ExchangeTimeInForce.ImmediateOrCancel : a.timeInForce === 'post_only' ? ExchangeTimeInForce.PostOnly : ExchangeTimeInForce.GoodTillTime,
    reduceOnly: 0,
    triggerPrice: 0,
    orderExpiry: immediate ? 0 : now + TWENTY_EIGHT_DAYS_MS,
  };
}

/** The ORDER_PLACED properties of a placement. */
export function boOrderPlacedProperties(a: BOPlaceArgs): Record<string, unknown> {
  const price = a.orderType === 'market' ? a.marketPrice : a.limitPrice;
  return {
    marketType: 'binary_options',
    marketId: a.market.market_id,
    direction: (a.direction === BODirection.Short) !== (a.side === 'sell') ? 'short' : 'long',
    side: a.side,
    orderType: a.orderType,
    size: a.size,
    price: price !== null && a.side === 'sell' ? complementPrice(price) : price,
    entryPoint: a.entryPoint,
  };
}

export interface BOToastContent {
  orderType: 'market' | 'limit';
  marketId: number;
  symbol: string;
  direction: BODirection;
  side: 'buy' | 'sell';
  size: number;
  /** in the chosen direction's terms */
  price: number | null;
}

export interface BOPlacementDeps {
  sendCreateOrder(request: OrderRequest): Promise<Transaction>;
  track(event: string, properties: Record<string, unknown>): void;
  pending(toastId: string, content: BOToastContent): void;
  placed(toastId: string, content: BOToastContent, orderId: string | null): void;
  dismiss(toastId: string): void;
  error(error: unknown): void | Promise<void>;
  newToastId(): string;
  now(): number;
}

/** A placer that sends one order at a time: a second call while one is in flight sends nothing. */
export function createBOPlacer(deps: BOPlacementDeps) {
  let inFlight = false;
  return {
    get inFlight() {
      return inFlight;
    },
    async place(a: BOPlaceArgs): Promise<Transaction | null> {
      if (inFlight) return null;
      const request = buildBOOrder(a, deps.now());
      if (!request) return null;
      inFlight = true;
      const content: BOToastContent = {
        orderType: a.orderType,
        marketId: a.market.market_id,
        symbol: a.market.symbol,
        direction: a.direction,
        side: a.side,
        size: a.size,
        price: (() => {
          const p = a.orderType === 'market' ? a.marketPrice : a.limitPrice;
          return p !== null && a.side === 'sell' ? complementPrice(p) : p;
        })(),
      };
      deps.track(Events.ORDER_PLACED, boOrderPlacedProperties(a));
      const toastId = deps.newToastId();
      deps.pending(toastId, content);
      try {
        const tx = await deps.sendCreateOrder(request);
        deps.placed(toastId, content, orderIdFromEventInfo(tx.event_info));
        return tx;
      } catch (error) {
        deps.dismiss(toastId);
        await deps.error(error);
        return null;
      } finally {
        inFlight = false;
      }
    },
  };
}
