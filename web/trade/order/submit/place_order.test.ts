import { describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import type { GroupedOrdersRequest, OrderRequest } from '../../../core/signing/pipeline';
import { placeStandardOrder, type PlaceOrderArgs, type PlacementDeps, type PlacementOrderSet } from './place_order';

const main: OrderRequest = { accountIndex: 7, orderBookIndex: 0, baseAmount: 100, price: 300_000, isAsk: 0, orderType: 0, timeInForce: 1, reduceOnly: 0, triggerPrice: 0, orderExpiry: 1 };
const child = { ...main, baseAmount: 0, isAsk: 1, reduceOnly: 1, orderType: 4, triggerPrice: 310_000 };

const args: PlaceOrderArgs = {
  accountIndex: 7,
  market: { market_id: 0, symbol: 'ETH', size_decimals: 4, price_decimals: 2 },
  orderType: 'limit',
  isShort: false,
  baseAmount: 0.01,
  reduceOnly: false,
  takeProfitInfo: null,
  stopLossInfo: null,
  limitPrice: 3000,
  triggerPrice: 0,
  timeInForce: 'gtd',
  timeInForceValue: '28',
  timeInForceUnit: 'd',
  postOnly: false,
  runtimeHours: '',
  runtimeMinutes: '30',
  marketOrderPrice: 3001,
  twapOrderPrice: 0,
  markPrice: 3000,
  maxSLTPSlippage: 3,
  estPrice: 3000,
  entryPoint: 'Order Panel',
  slippage: 0,
};

const tx = (eventInfo: string) => ({ hash: '0xh', event_info: eventInfo, status: 2 }) as Transaction;

function harness(set: PlacementOrderSet, outcome: Transaction | Error) {
  const calls: string[] = [];
  const send = async (request: unknown) => {
    calls.push('send');
    sent.push(request);
    if (outcome instanceof Error) throw outcome;
    return outcome;
  };
  const sent: unknown[] = [];
  const deps: PlacementDeps = {
    buildOrderSet: () => set,
    nextClientOrderIndex: vi.fn(async () => 5_000_000_000_001),
    sendCreateOrder: (r: OrderRequest) => send(r),
    sendCreateGroupedOrders: (r: GroupedOrdersRequest) => send(r),
    findOrderByClientOrderIndex: vi.fn(async ({ clientOrderIndex }) => ({ order_id: `found-${clientOrderIndex}`, order_index: 1 }) as never),
    track: vi.fn((event: string) => void calls.push(`track ${event}`)),
    feedback: {
      pending: vi.fn(() => void calls.push('pending')),
      follow: vi.fn(() => void calls.push('follow')),
      dismiss: vi.fn(() => void calls.push('dismiss')),
      error: vi.fn(() => void calls.push('error')),
    },
    onSuccess: vi.fn(() => void calls.push('cleared')),
    refreshAccount: vi.fn(),
    newToastId: () => 'order-1',
  };
  return { deps, calls, sent };
}

describe('placeStandardOrder', () => {
  it('records the event and opens the pending toast before sending, then follows the order of the event info', async () => {
    const h = harness({ kind: 'single', request: main }, tx('{"m":0,"to":{"i":281474976710656123,"a":7}}'));
    await placeStandardOrder(args, h.deps);
    expect(h.calls).toEqual(['track Order Placed', 'pending', 'send', 'cleared', 'follow']);
    expect(h.deps.feedback.follow).toHaveBeenCalledWith('order-1', { accountIndex: 7, marketId: 0, orderId: '281474976710656123', clientOrderIndex: 5_000_000_000_001 }, expect.objectContaining({ exchangeOrderType: 0, symbol: 'ETH' }));
    expect(h.deps.findOrderByClientOrderIndex).not.toHaveBeenCalled();
  });

  it('hands the drawn client order index to the pipeline and finds the order by it when the event info has no index', async () => {
    const h = harness({ kind: 'single', request: main }, tx('{}'));
    await placeStandardOrder(args, h.deps);
    expect((h.sent[0] as OrderRequest).clientOrderIndex).toBe(5_000_000_000_001);
    expect(h.deps.findOrderByClientOrderIndex).toHaveBeenCalledWith({ accountIndex: 7, clientOrderIndex: 5_000_000_000_001 });
    expect(h.deps.feedback.follow).toHaveBeenCalledWith('order-1', expect.objectContaining({ orderId: 'found-5000000000001' }), expect.anything());
  });

  it("takes a grouped order's id from the first entry and gives the main order the drawn index", async () => {
    const grouped: GroupedOrdersRequest = { accountIndex: 7, groupingType: 3, orders: [main, child, { ...child, orderType: 2 }] };
    const h = harness({ kind: 'grouped', request: grouped }, tx('{"m":0,"to":{"i":"7,8,9","a":7}}'));
    await placeStandardOrder({ ...args, takeProfitInfo: { triggerPrice: 3100, limitPrice: 0, amount: 1, percentage: 3.3 } }, h.deps);
    const request = h.sent[0] as GroupedOrdersRequest;
    expect(request.orders.map((o) => o.clientOrderIndex)).toEqual([5_000_000_000_001, undefined, undefined]);
    expect(h.deps.feedback.follow).toHaveBeenCalledWith('order-1', expect.objectContaining({ orderId: '7' }), expect.objectContaining({ hasTakeProfit: true }));
    expect(h.deps.track).toHaveBeenCalledWith('Order Placed', expect.objectContaining({
      hasTakeProfit: true,
      takeProfitPrice: 3100,
      tpOrder: { orderType: 'take-profit', price: 3100, gainAmount: 1, gainPercentage: 3.3, isAsk: true, reduceOnly: true },
      slOrder: null,
      triggerPrice: null,
      runtimeHours: null,
    }));
  });

  it.each<[string, Error, boolean]>([
    ['a rejection', new TxError('not enough margin', 21739), false],
    ['an unapproved integrator also refreshes the account', new TxError('integrator is not approved', 21149), true],
    ['a time-out', new TxTimeoutError('0xh'), false],
  ])('%s: dismisses the pending toast and shows the error, inputs untouched', async (_name, error, refreshes) => {
    const h = harness({ kind: 'single', request: main }, error);
    expect(await placeStandardOrder(args, h.deps)).toBeNull();
    expect(h.calls).toEqual(['track Order Placed', 'pending', 'send', 'dismiss', 'error']);
    expect(h.deps.feedback.error).toHaveBeenCalledWith(error);
    expect(h.deps.refreshAccount).toHaveBeenCalledTimes(refreshes ? 1 : 0);
  });

  it('a refusal before signing shows its error without a pending toast', async () => {
    const h = harness({ kind: 'single', request: main }, tx('{}'));
    h.deps.buildOrderSet = () => {
      throw new Error('no order book liquidity to price the market order');
    };
    await placeStandardOrder(args, h.deps);
    expect(h.calls).toEqual(['track Order Placed', 'error']);
  });
});
