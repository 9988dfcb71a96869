import { describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import { cancelAllScope, cancelOrder, cancelOrders, type CancellableOrder, type CancelOrderDeps, type CancelOrdersDeps } from './cancel';

const order = (id: number, market = 0): CancellableOrder => ({ order_id: String(id), market_index: market, is_ask: false, type: 'limit' });
const ok = { hash: 'h', status: 2 } as Transaction;
const gone = () => new TxError('invalid order index', 21700);

describe('cancelOrder', () => {
  function deps(outcome: Transaction | Error, managed: string[] = []) {
    const toasts = { loading: vi.fn(), success: vi.fn(), alreadyGone: vi.fn(), error: vi.fn(), managedByStrategy: vi.fn() };
    const d: CancelOrderDeps = {
      accountIndex: 7,
      sendCancelOrder: vi.fn(async () => {
        if (outcome instanceof Error) throw outcome;
        return outcome;
      }),
      track: vi.fn(),
      report: vi.fn(),
      toasts,
      managedOrderIds: () => new Set(managed),
      onCancelled: vi.fn(),
    };
    return d;
  }

  it('replaces the loading toast by the success toast', async () => {
    const d = deps(ok);
    expect(await cancelOrder({ ...order(0), order_id: '281474976710656123' }, d)).toBe('cancelled');
    expect(d.sendCancelOrder).toHaveBeenCalledWith({ accountIndex: 7, marketId: 0, orderId: '281474976710656123' });
    expect(d.track).toHaveBeenCalledWith('Order Cancelled', { marketId: 0, side: 'long', type: 'limit' });
    expect(d.toasts.loading).toHaveBeenCalledWith('cancel-order-281474976710656123');
    expect(d.toasts.success).toHaveBeenCalledWith('cancel-order-281474976710656123');
    expect(d.onCancelled).toHaveBeenCalled();
  });

  it.each<[string, Error, string, boolean]>([
    ['an order that just filled: a warning, nothing reported', gone(), 'alreadyGone', false],
    ['another rejection: reported with its source and shown', new TxError('bad', 21500), 'error', true],
    ['a time-out: reported and shown by the error model (as a warning)', new TxTimeoutError('0xh'), 'error', true],
  ])('%s', async (_name, error, toast, reported) => {
    const d = deps(error);
    await cancelOrder(order(5), d);
    expect(d.toasts[toast as 'error']).toHaveBeenCalledTimes(1);
    expect(d.toasts.success).not.toHaveBeenCalled();
    if (reported) expect(d.report).toHaveBeenCalledWith(error, { source: 'order.cancel' });
    else expect(d.report).not.toHaveBeenCalled();
  });

  it('refuses an order a strategy holds without sending', async () => {
    const d = deps(ok, ['5']);
    expect(await cancelOrder(order(5), d)).toBe('refused');
    expect(d.sendCancelOrder).not.toHaveBeenCalled();
    expect(d.toasts.managedByStrategy).toHaveBeenCalled();
  });
});

describe('cancelAllScope', () => {
  const active = { 0: [order(1), order(2)], 1: [order(3, 1)] };
  it.each<[string, CancellableOrder[], string[], boolean, number | null]>([
    ['every order of one market', [order(2), order(1)], [], false, 0],
    ['a subset of a market', [order(1)], [], false, null],
    ['a market holding a strategy order', [order(1), order(2)], ['2'], false, null],
    ['a complete market beside a strategy order elsewhere', [order(1), order(2)], ['3'], false, 0],
    ['every order of every market', [order(1), order(2), order(3, 1)], [], false, 255],
    ['every market with binary-option orders', [order(1), order(2), order(3, 1)], [], true, null],
    ['two markets, not all listed', [order(1), order(3, 1)], [], false, null],
    ['every market with a strategy order', [order(1), order(2), order(3, 1)], ['3'], false, null],
    ['an order listed twice', [order(1), order(1), order(2)], [], false, null],
    ['nothing', [], [], false, null],
  ])('%s', (_name, items, managed, bo, expected) => {
    expect(cancelAllScope({ items, activeOrders: active, managedOrderIds: new Set(managed), hasBinaryOptionOrders: bo })).toBe(expected);
  });
});

describe('cancelOrders', () => {
  function deps(opts: { standard: boolean; answer?: (requests: readonly BatchRequest[], call: number) => BatchResult[] | Error; active?: Record<number, CancellableOrder[]>; managed?: string[] }) {
    let call = 0;
    const d: CancelOrdersDeps = {
      isStandardTier: () => opts.standard,
      sendOrderBatch: vi.fn(async (_a: number, requests: readonly BatchRequest[]) => {
        const answer = opts.answer ? opts.answer(requests, call++) : requests.map(() => ok);
        if (answer instanceof Error) throw answer;
        return answer;
      }),
      sendCancelAllOrders: vi.fn(async () => ok),
      activeOrders: () => opts.active ?? {},
      hasBinaryOptionOrders: () => false,
      managedOrderIds: () => new Set(opts.managed ?? []),
    };
    return d;
  }
  const items = Array.from({ length: 95 }, (_, i) => order(i + 1));
  const run = (d: CancelOrdersDeps, list = items, cancelAllParams?: { marketId: number }) =>
    cancelOrders({ accountIndex: 7, items: list, getOrder: (o) => o, cancelAllParams, onCancel: vi.fn() }, d);
  const batchSizes = (d: CancelOrdersDeps) => vi.mocked(d.sendOrderBatch).mock.calls.map((c) => c[1].length);

  it('standard tier: 40 in one batch, 55 deferred', async () => {
    const d = deps({ standard: true });
    const result = await run(d);
    expect(batchSizes(d)).toEqual([40]);
    expect(result.deferredItems).toEqual(items.slice(40));
    expect(result.failedItems).toEqual([]);
    expect(vi.mocked(d.sendOrderBatch).mock.calls[0][1][0]).toEqual({ type: 'cancel', params: { marketId: 0, orderId: '1' } });
  });

  it('higher tier: 50 then 45, one batch after the other', async () => {
    const d = deps({ standard: false });
    const result = await run(d);
    expect(batchSizes(d)).toEqual([50, 45]);
    expect(result.deferredItems).toEqual([]);
  });

  it('all gone already: allInvalidOrderIndex, none failed', async () => {
    const d = deps({ standard: true, answer: (r) => r.map(gone) });
    const result = await run(d, items.slice(0, 3));
    expect(result).toEqual({ failedItems: [], deferredItems: [], allInvalidOrderIndex: true });
  });

  it('some gone, some failed: only the failures are failed', async () => {
    const d = deps({ standard: false, answer: (r) => r.map((_, i) => (i === 0 ? gone() : i === 1 ? new TxTimeoutError('t') : ok)) });
    const result = await run(d, items.slice(0, 3));
    expect(result).toEqual({ failedItems: [items[1]], deferredItems: [], allInvalidOrderIndex: false });
  });

  it('a batch failing as a whole fails its items and all later ones and stops', async () => {
    const d = deps({ standard: false, answer: (r, call) => (call === 0 ? r.map(() => ok) : new Error('offline')) });
    const list = [...items, ...items.map((o) => order(Number(o.order_id) + 100))].slice(0, 120);
    const result = await run(d, list);
    expect(batchSizes(d)).toEqual([50, 50]);
    expect(result.failedItems).toEqual(list.slice(50));
  });

  it('a complete market with cancel-all asked: one cancel-all with its index', async () => {
    const active = { 3: [order(1, 3), order(2, 3)] };
    const d = deps({ standard: true, active });
    const result = await run(d, active[3], { marketId: 3 });
    expect(d.sendCancelAllOrders).toHaveBeenCalledWith({ accountIndex: 7, timeInForce: 0, time: 0, marketId: 3 });
    expect(d.sendOrderBatch).not.toHaveBeenCalled();
    expect(result).toEqual({ failedItems: [], deferredItems: [], allInvalidOrderIndex: false });
  });

  it.each<[string, string[], CancellableOrder[]]>([
    ['a subset of the market', [], [order(1, 3)]],
    ['a market holding a strategy order', ['2'], [order(1, 3)]],
  ])('cancel-all asked for %s: single cancels, strategy orders never sent', async (_name, managed, expected) => {
    const active = { 3: [order(1, 3), order(2, 3)] };
    const d = deps({ standard: true, active, managed });
    const list = managed.length ? active[3] : [order(1, 3)];
    const result = await run(d, list, { marketId: 3 });
    expect(d.sendCancelAllOrders).not.toHaveBeenCalled();
    const sent = vi.mocked(d.sendOrderBatch).mock.calls[0][1].map((r) => (r.params as { orderId: string }).orderId);
    expect(sent).toEqual(expected.map((o) => o.order_id));
    expect(result.failedItems.map((o) => o.order_id)).toEqual(managed);
  });
});
