// Cancelling a finished strategy's left-over orders: chunks of 40 (standard sessions) or 50, one
// batch each, under one toast.
import { isInvalidOrderIndexError } from '../../../core/errors/errors';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import type { Order } from '../../../core/rest';
import { strategyCancelChunks, strategyCancelMessage } from './extend';
import type { ActionMessage } from './messages';
import { Events } from '../../../core/analytics/events';

export interface StrategyCancelDeps {
  isStandardTier: boolean;
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
  track(event: string, properties: Record<string, unknown>): void;
  progress(): void;
  done(message: ActionMessage): void;
}

export async function cancelStrategyOrders(
  args: { accountIndex: number; marketId: number; isAsk: boolean; orders: readonly Pick<Order, 'order_id' | 'market_index'>[] },
  deps: StrategyCancelDeps,
): Promise<BatchResult[]> {
  deps.track(Events.ORDER_CANCELLED, { marketId: args.marketId, side: args.isAsk ? 'sell' : 'buy', type: 'strategy_cleanup', count: args.orders.length });
  deps.progress();
  const results: BatchResult[] = [];
  for (const chunk of strategyCancelChunks(args.orders, deps.isStandardTier)) {
    const requests: BatchRequest[] = chunk.map((o) => ({ type: 'cancel', params: { marketId: o.market_index, orderId: o.order_id } }));
    try {
      results.push(...(await deps.sendOrderBatch(args.accountIndex, requests)));
    } catch (error) {
      const failure = error instanceof Error ? error : new Error(String(error));
      results.push(...chunk.map(() => failure));
    }
  }
  deps.done(strategyCancelMessage(results, isInvalidOrderIndexError));
  return results;
}
