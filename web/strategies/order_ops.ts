// The order operations that page and worker share for a strategy's orders once it ends: cancel until
// done, the exchange's maker/taker split of an order, and the settlement of unconfirmed orders.
import type { Order } from '../core/rest';

export interface CancelInput {
  accountIndex: number;
  marketId: number;
  orderId: string;
  clientOrderIndex: number;
}

export interface MarketSizing {
  sizeDecimals: number;
}

export interface MakerTakerSplit {
  makerBaseAmount: number;
  takerBaseAmount: number;
}

export interface Settlement {
  /** Drops the unconfirmed entry and adds the order's maker/taker split. */
  creditOrderTradeVolumes(id: string, order: Order): Promise<void>;
  report(error: unknown, id: string, orderId?: string): void;
}

export interface StrategyOrderOps {
  cancelOrderUntilDone(input: CancelInput): Promise<Order>;
  fetchMakerTakerSplit(args: { accountIndex: number; order: Order; market: MarketSizing }): Promise<MakerTakerSplit>;
  settleUnconfirmedOrders(id: string, accountIndex: number, settlement: Settlement): Promise<void>;
}

const LIVE_STATUSES: ReadonlySet<string> = new Set(['open', 'pending', 'in-progress']);

/** Whether the exchange may still fill the order. */
export const isLiveOrder = (order: Pick<Order, 'status'>): boolean => LIVE_STATUSES.has(order.status as string);

export function cancelInputOf(accountIndex: number, order: Order): CancelInput {
  return { accountIndex, marketId: order.market_index, orderId: order.order_id, clientOrderIndex: Number(order.client_order_index) };
}
