import { afterEach, describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../core/errors/errors';
import type { Transaction } from '../../core/rest';
import { mergeRetriedLegs, placeAtomicOrder, startCloseCountdown, type AtomicPlacementArgs } from './atomic_flow';

const ACCOUNT = 7;
const orders = [
  { marketId: 0, isAsk: 0 as const, baseAmount: 100, quoteAmount: 320, midPrice: 3200, worstExecutionPriceBase: 323_200 },
  { marketId: 1, isAsk: 0 as const, baseAmount: 5, quoteAmount: 300, midPrice: 60_000, worstExecutionPriceBase: 6_060_000 },
  { marketId: 2, isAsk: 1 as const, baseAmount: 1000, quoteAmount: 380, midPrice: 380, worstExecutionPriceBase: 0 },
];
const args: AtomicPlacementArgs = {
  accountIndex: ACCOUNT,
  orders,
  isRetry: false,
  reduceOnly: false,
  isTwap: false,
  runtimeSeconds: 0,
  slippage: 1,
  isSpot: () => false,
  symbolOf: (id) => ['ETH', 'BTC', 'SOL'][id],
};
const tx = (eventInfo: string) => ({ event_info: eventInfo }) as Transaction;

function deps(results: () => Promise<(Transaction | Error)[]>) {
  return {
    sendOrderBatch: vi.fn(results),
    showBatchResultToasts: vi.fn(),
    showBatchError: vi.fn(),
    report: vi.fn(),
    track: vi.fn(),
    saveBasket: vi.fn(async () => Promise.reject(new Error('save failed'))),
    now: () => 1_000,
  };
}

afterEach(() => vi.useRealTimers());

describe('atomic placement', () => {
  it('one batch of one market IOC create per leg; placed ids from mo.i for the account, else to.i; failures named by market', async () => {
    const d = deps(async () => [tx(`{"m":0,"mo":{"a":${ACCOUNT},"i":11}}`), tx('{"m":1,"mo":{"a":9,"i":3},"to":{"a":7,"i":12}}'), new TxError('not enough margin', 21601)]);
    const placed = await placeAtomicOrder(args, d);
    expect(d.sendOrderBatch).toHaveBeenCalledTimes(1);
    const [account, requests] = d.sendOrderBatch.mock.calls[0] as unknown as [number, { type: string; params: Record<string, number> }[]];
    expect(account).toBe(ACCOUNT);
    expect(requests.map((r) => [r.type, r.params.orderBookIndex, r.params.orderType, r.params.timeInForce, r.params.price])).toEqual([
      ['create', 0, 1, 0, 323_200],
      ['create', 1, 1, 0, 6_060_000],
      ['create', 2, 1, 0, 1],
    ]);
    expect(placed).toEqual([
      { marketId: 0, orderId: '11', baseAmount: 100 },
      { marketId: 1, orderId: '12', baseAmount: 5 },
      { marketId: 2, orderId: 'unknown', baseAmount: 1000 },
    ]);
    const [groups, labelOf] = d.showBatchResultToasts.mock.calls[0] as unknown as [{ failed: { index: number }[] }, (i: number) => string];
    expect(groups.failed.map((f) => labelOf(f.index))).toEqual(['SOL']);
    expect(d.saveBasket).toHaveBeenCalled();
    expect(d.track).toHaveBeenCalledWith('Order Placed', expect.objectContaining({ orderType: 'atomic', totalAtomicOrders: 3, totalOrderValue: 1000, isRetry: false }));
  });

  it('a retry saves nothing; a batch failing as a whole is reported and shown, a time-out as a warning', async () => {
    const timeout = new TxTimeoutError('0xabc');
    const d = deps(async () => Promise.reject(timeout));
    expect(await placeAtomicOrder({ ...args, isRetry: true }, d)).toBeNull();
    expect(d.saveBasket).not.toHaveBeenCalled();
    expect(d.report).toHaveBeenCalledWith(timeout, { source: 'order.atomic' });
    expect(d.showBatchError).toHaveBeenCalledWith(timeout, true);
  });

  it('retried legs replace the entries of their markets', () => {
    const current = [
      { marketId: 0, orderId: '11', baseAmount: 100 },
      { marketId: 2, orderId: 'unknown', baseAmount: 1000 },
    ];
    expect(mergeRetriedLegs(current, [{ marketId: 2, orderId: '20', baseAmount: 600 }])).toEqual([current[0], { marketId: 2, orderId: '20', baseAmount: 600 }]);
  });

  it('the status panel counts down from 5 once a second and closes at 0', () => {
    vi.useFakeTimers();
    const ticks: number[] = [];
    const close = vi.fn();
    startCloseCountdown((s) => ticks.push(s), close);
    vi.advanceTimersByTime(4_999);
    expect(close).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(close).toHaveBeenCalledTimes(1);
    expect(ticks).toEqual([5, 4, 3, 2, 1]);
  });
});
