import { afterEach, describe, expect, it, vi } from 'vitest';
import { configureErrorServices, resetErrorServices } from '../../../core/errors/error_services';
import { TxError, TxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import { showBatchResultToasts } from '../../../services/errors/error_toasts';
import { placeScaleOrders, scaleLevelRequests, type ScalePlacementArgs, type ScalePlacementDeps } from './batch';

afterEach(() => resetErrorServices());

const levels = [
  { size: 0.1, price: 2900 },
  { size: 0.2, price: 2950 },
  { size: 0.3, price: 3000 },
  { size: 0.4, price: 3050 },
  { size: 0.5, price: 3100 },
];

const args: ScalePlacementArgs = {
  accountIndex: 7,
  market: { market_id: 0, symbol: 'ETH', size_decimals: 4, price_decimals: 2 },
  isShort: false,
  reduceOnly: false,
  levels,
  startPrice: 2900,
  exchangeTimeInForce: 1,
  orderExpiry: 1_000,
  triggerPrice: 0,
  timeInForce: 'gtd',
  timeInForceValue: '28',
  timeInForceUnit: 'd',
  postOnly: false,
  runtimeHours: '',
  runtimeMinutes: '',
  slippage: 0,
  markPrice: 3000,
  entryPoint: 'Order Panel',
};

const ok = { hash: 'h', status: 2 } as Transaction;

function harness(answer: BatchResult[] | Error) {
  const toasts = { error: vi.fn(), warning: vi.fn() };
  configureErrorServices({ toast: toasts, t: (key) => key });
  const deps: ScalePlacementDeps = {
    sendOrderBatch: vi.fn(async (_account: number, _requests: readonly BatchRequest[]) => {
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    showBatchResultToasts: (groups, labelOf) => showBatchResultToasts(groups, labelOf),
    showError: vi.fn(),
    track: vi.fn(),
    newToastId: () => 'scale-1',
    showScaleToast: vi.fn(),
    dismiss: vi.fn(),
    onSettled: vi.fn(),
    label: (l) => `${l.size} @ ${l.price}`,
  };
  return { deps, toasts };
}

describe('scale placement', () => {
  it('builds one limit create per level at wire integers', () => {
    const requests = scaleLevelRequests({ ...args, isShort: true, reduceOnly: true, triggerPrice: 12.5 });
    expect(requests).toHaveLength(5);
    expect(requests[2]).toEqual({
      type: 'create',
      params: { orderBookIndex: 0, baseAmount: 3000, price: 300000, isAsk: 1, orderType: 0, timeInForce: 1, reduceOnly: 1, triggerPrice: 1250, orderExpiry: 1_000 },
    });
  });

  it('with 2 of 5 levels failed: one error toast naming both, a success with the sum of the other 3', async () => {
    const failure = new TxError('not enough margin', 21739);
    const h = harness([ok, failure, ok, failure, ok]);
    const grouped = await placeScaleOrders(args, h.deps);
    expect(grouped?.succeeded.map((s) => s.index)).toEqual([0, 2, 4]);
    expect(h.toasts.error).toHaveBeenCalledTimes(1);
    expect(h.toasts.error.mock.calls[0][1]).toEqual({ description: '0.2 @ 2950, 0.4 @ 3050' });
    expect(h.deps.showScaleToast).toHaveBeenLastCalledWith('scale-1', expect.objectContaining({
      status: 'open',
      totalSize: 0.9,
      start: levels[0],
      end: levels[4],
    }));
    expect(h.deps.onSettled).toHaveBeenCalledTimes(1);
    expect(h.deps.track).toHaveBeenCalledWith('Order Placed', expect.objectContaining({ orderType: 'scale', totalSize: 1.5, totalScaleOrders: 5 }));
  });

  it('names the levels nearest to and farthest from the start price, in either order', async () => {
    const h = harness([ok, ok, ok, ok, ok]);
    await placeScaleOrders({ ...args, levels: [...levels].reverse(), startPrice: 3100 }, h.deps);
    expect(h.deps.showScaleToast).toHaveBeenLastCalledWith('scale-1', expect.objectContaining({ start: levels[4], end: levels[0], totalSize: 1.5 }));
  });

  it('time-outs are warnings; with no level placed the pending toast goes', async () => {
    const h = harness([new TxTimeoutError('a'), new TxTimeoutError('b'), new TxError('x', 21739), new TxError('x', 21739), new TxError('x', 21739)]);
    await placeScaleOrders(args, h.deps);
    expect(h.toasts.warning).toHaveBeenCalledTimes(1);
    expect(h.toasts.warning.mock.calls[0][1]).toEqual({ description: '0.1 @ 2900, 0.2 @ 2950' });
    expect(h.toasts.error).toHaveBeenCalledTimes(1);
    expect(h.deps.dismiss).toHaveBeenCalledWith('scale-1');
  });

  it('a batch that fails as a whole shows its error and drops the pending toast', async () => {
    const h = harness(new Error('network down'));
    expect(await placeScaleOrders(args, h.deps)).toBeNull();
    expect(h.deps.showError).toHaveBeenCalledWith(new Error('network down'));
    expect(h.deps.dismiss).toHaveBeenCalledWith('scale-1');
    expect(h.deps.onSettled).toHaveBeenCalledTimes(1);
  });
});
