// Placing, modifying and cancelling against the in-process testbed exchange with the real signer,
// the real pipeline and the stream client following the account's orders.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../../core/init/init_common_package';
import {
  findOrderByClientOrderIndex,
  nextClientOrderIndex,
  sendCancelAllOrders,
  sendCancelOrder,
  sendCreateGroupedOrders,
  sendCreateOrder,
  sendModifyOrder,
  sendOrderBatch,
} from '../../../core/signing/pipeline';
import { haveSignerModule, OPEN_TESTBED_TIMEOUT_MS, openPipelineTestbed, type PipelineTestbed } from '../../../core/signing/pipeline/testing/testbed_env';
import type { StoredOrder } from '../../../core/state/types';
import { buildOrderSet } from '../model';
import { placeStandardOrder, type PlaceOrderArgs, type PlacementDeps } from '../submit/place_order';
import { cancelOrder, cancelOrders, type CancelOrderDeps, type CancelOrdersDeps } from './cancel';
import { modifyOrder, type ModifyOrderDeps } from './modify';

let env: PipelineTestbed;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, OPEN_TESTBED_TIMEOUT_MS);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});

const ETH = { market_id: 0, symbol: 'ETH', size_decimals: 4, price_decimals: 2 };

function limitBuy(price: number, extra: Partial<PlaceOrderArgs> = {}): PlaceOrderArgs {
  return {
    accountIndex: env.account,
    market: ETH,
    orderType: 'limit',
    isShort: false,
    baseAmount: 0.01,
    reduceOnly: false,
    takeProfitInfo: null,
    stopLossInfo: null,
    limitPrice: price,
    triggerPrice: 0,
    timeInForce: 'gtd',
    timeInForceValue: '28',
    timeInForceUnit: 'd',
    postOnly: false,
    runtimeHours: '',
    runtimeMinutes: '',
    marketOrderPrice: 0,
    twapOrderPrice: 0,
    markPrice: 3200,
    maxSLTPSlippage: 3,
    estPrice: price,
    entryPoint: 'Order Panel',
    slippage: 0,
    ...extra,
  };
}

function placementDeps() {
  const deps: PlacementDeps = {
    buildOrderSet: (a) => buildOrderSet(a),
    nextClientOrderIndex: (kind) => nextClientOrderIndex(kind ?? 0),
    sendCreateOrder,
    sendCreateGroupedOrders,
    findOrderByClientOrderIndex,
    track: vi.fn(),
    feedback: { pending: vi.fn(), follow: vi.fn(), dismiss: vi.fn(), error: vi.fn() },
    onSuccess: vi.fn(),
    refreshAccount: vi.fn(),
    newToastId: () => 't',
  };
  return deps;
}

const activeOrders = (): StoredOrder[] => env.app.getState().accounts[env.account]?.activeOrders?.[0] ?? [];

async function until<T>(read: () => T | undefined | null | false, ms = 5_000): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = read();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

const toasts = () => ({ loading: vi.fn(), success: vi.fn(), alreadyGone: vi.fn(), error: vi.fn(), managedByStrategy: vi.fn() });

describe.skipIf(!haveSignerModule)('order actions on the testbed', () => {
  it('places a limit order: one verified create, and the toast follows the order the event info names', async () => {
    const mark = env.journalMark();
    const deps = placementDeps();
    const tx = await placeStandardOrder(limitBuy(3000), deps);
    expect(tx).not.toBeNull();
    const sent = env.submissions('/api/v1/sendTx', mark);
    expect(sent.map((f) => f.tx_type)).toEqual(['14']);
    expect(env.verifyJournal().failures).toEqual([]);
    const target = vi.mocked(deps.feedback.follow).mock.calls[0][1];
    const order = await until(() => activeOrders().find((o) => o.order_id === target.orderId));
    expect(order).toMatchObject({ price: 3000, initial_base_amount: 0.01, is_ask: false, client_order_index: target.clientOrderIndex });
    expect(deps.onSuccess).toHaveBeenCalled();
  });

  it("a grouped order's toast follows the main order, not a child", async () => {
    const deps = placementDeps();
    await placeStandardOrder(limitBuy(2990, { takeProfitInfo: { triggerPrice: 3300, limitPrice: 0 }, stopLossInfo: { triggerPrice: 2800, limitPrice: 0 } }), deps);
    const target = vi.mocked(deps.feedback.follow).mock.calls[0][1];
    const order = await until(() => activeOrders().find((o) => o.order_id === target.orderId));
    expect(order.type).toBe('limit');
  });

  it('modifies the price (type 17), then cancels (type 15); cancelling again is the warning that it is gone, reported nowhere', async () => {
    const deps = placementDeps();
    await placeStandardOrder(limitBuy(2980), deps);
    const { orderId } = vi.mocked(deps.feedback.follow).mock.calls[0][1];
    await until(() => activeOrders().find((o) => o.order_id === orderId));

    const mark = env.journalMark();
    const modifyDeps: ModifyOrderDeps = { sendModifyOrder, track: vi.fn(), findActiveOrder: () => null, managedOrderIds: () => new Set(), toasts: toasts() };
    expect(await modifyOrder({ accountIndex: env.account, marketId: 0, orderId: orderId!, baseAmount: 100, price: 297_000, triggerPrice: 0 }, modifyDeps)).toBe(true);
    await until(() => activeOrders().find((o) => o.order_id === orderId && o.price === 2970));

    const cancelDeps: CancelOrderDeps = { accountIndex: env.account, sendCancelOrder, track: vi.fn(), report: vi.fn(), toasts: toasts(), managedOrderIds: () => new Set() };
    const order = { order_id: orderId!, market_index: 0, is_ask: false, type: 'limit' };
    expect(await cancelOrder(order, cancelDeps)).toBe('cancelled');
    await until(() => !activeOrders().some((o) => o.order_id === orderId));
    expect(env.submissions('/api/v1/sendTx', mark).map((f) => f.tx_type)).toEqual(['17', '15']);

    env.capture.mockClear();
    expect(await cancelOrder(order, cancelDeps)).toBe('gone');
    expect(cancelDeps.toasts.alreadyGone).toHaveBeenCalled();
    expect(cancelDeps.report).not.toHaveBeenCalled();
    expect(env.verifyJournal().failures).toEqual([]);
  });

  it('cancels a complete market with one cancel-all naming it, a part of it with single cancels', async () => {
    const listDeps = (): CancelOrdersDeps => ({
      isStandardTier: () => true,
      sendOrderBatch,
      sendCancelAllOrders,
      activeOrders: () => ({ 0: activeOrders() }),
      hasBinaryOptionOrders: () => false,
      managedOrderIds: () => new Set(),
    });
    for (const price of [2900, 2910, 2920]) await placeStandardOrder(limitBuy(price), placementDeps());
    const all = await until(() => activeOrders().length >= 3 && activeOrders());

    let mark = env.journalMark();
    const part = all.slice(0, 1);
    await cancelOrders({ accountIndex: env.account, items: part, cancelAllParams: { marketId: 0 }, getOrder: (o) => o }, listDeps());
    expect(env.submissions('/api/v1/sendTx', mark)).toEqual([]);
    expect(env.submissions('/api/v1/sendTxBatch', mark).map((f) => JSON.parse(f.tx_types))).toEqual([[15]]);
    await until(() => !activeOrders().some((o) => o.order_id === part[0].order_id));

    mark = env.journalMark();
    const rest = activeOrders();
    const result = await cancelOrders({ accountIndex: env.account, items: rest, cancelAllParams: { marketId: 0 }, getOrder: (o) => o }, listDeps());
    expect(result).toEqual({ failedItems: [], deferredItems: [], allInvalidOrderIndex: false });
    const sent = env.submissions('/api/v1/sendTx', mark);
    expect(sent.map((f) => f.tx_type)).toEqual(['16']);
    // attribute 5: the market a cancel-all is limited to
    expect(JSON.parse(sent[0].tx_info).L2TxAttributes).toMatchObject({ 5: 0 });
    await until(() => activeOrders().length === 0);
  });
});
