// The pipeline against the in-process testbed exchange, the real signer module and the stream client.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { TxError } from '../../errors/errors';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import { sendOrderBatch, sendOrderGroups, type BatchRequest } from './batch';
import {
  findOrderByClientOrderIndex,
  prepareTransfer,
  sendCreateOrder,
  sendFastWithdraw,
  sendQrvLease,
  sendTransfer,
  setSubAccountMetadata,
  type OrderRequest,
} from './operations';
import { recreateOrderWithExpiry } from './recreate_order';
import { haveSignerModule, OPEN_TESTBED_TIMEOUT_MS, openPipelineTestbed, type PipelineTestbed } from './testing/testbed_env';
import { StrategyOrderKind, TxStatus } from './tx_kinds';

let env: PipelineTestbed;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, OPEN_TESTBED_TIMEOUT_MS);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});
beforeEach(async () => {
  if (!env) return;
  await env.control('DELETE', '/faults');
  await env.control('DELETE', '/tx-outcomes');
  env.capture.mockClear();
});

const restingBuy = (price = 300_000): OrderRequest => ({
  accountIndex: env.account,
  orderBookIndex: 0,
  baseAmount: 100,
  price,
  isAsk: 0,
  orderType: 0,
  timeInForce: 1,
  reduceOnly: 0,
  triggerPrice: 0,
  orderExpiry: Date.now() + 3_600_000,
});

/** The create request of a batch (the batch adds the account). */
const createRequest = (price: number): BatchRequest => {
  const { accountIndex: _account, ...params } = restingBuy(price);
  return { type: 'create', params };
};

interface SignedOrder {
  Nonce: number;
  OrderInfo?: { ClientOrderIndex: number; OrderExpiry: number };
  Index?: number;
}
const infoOf = (tx: Transaction) => JSON.parse(tx.info) as SignedOrder;
const sentInfos = (since: number) => env.submissions('/api/v1/sendTx', since).map((f) => JSON.parse(f.tx_info) as SignedOrder);

const fault = (body: object) => env.control('POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', ...body });
const outcome = (body: object) => env.control('POST', '/tx-outcomes', body);

describe.skipIf(!haveSignerModule)('the pipeline on the testbed', () => {
  it('places an order, answers its executed transaction and finds the order by its client order index', async () => {
    const tx = await sendCreateOrder({ ...restingBuy(), strategyOrderKind: StrategyOrderKind.Iceberg });
    expect(tx.status).toBe(TxStatus.Executed);
    const index = infoOf(tx).OrderInfo!.ClientOrderIndex;
    expect(Number(BigInt(index) >> 45n)).toBe(StrategyOrderKind.Iceberg);
    const order = await findOrderByClientOrderIndex({ accountIndex: env.account, clientOrderIndex: index });
    expect(order).toMatchObject({ client_order_index: index, status: 'open', owner_account_index: env.account });
    expect(env.capture).not.toHaveBeenCalled();
  });

  it('settles on the executed result published before the delayed answer of the post', async () => {
    // the answer is held far past the case's limit: only the stream's record can settle it in time,
    // however slowly a loaded machine signs
    await fault({ after: true, delay_ms: 3_600_000 });
    const tx = await sendCreateOrder(restingBuy());
    expect(tx.status).toBe(TxStatus.Executed);
  });

  it('waits through the pending record for the executed one', async () => {
    await outcome({ kind: 'pending_then_executed', delay_ms: 400 });
    const t0 = Date.now();
    const tx = await sendCreateOrder(restingBuy());
    expect(tx.status).toBe(TxStatus.Executed);
    expect(Date.now() - t0).toBeGreaterThanOrEqual(380);
  });

  it.each([
    ['a dropped answer', { drop: true }],
    ["a gateway's 504 without the exchange's code", { status: 504, body: '<html>504 Gateway Time-out</html>' }],
  ])('succeeds without a report after %s when the order executed', async (_name, answer) => {
    await fault({ after: true, ...answer });
    const tx = await sendCreateOrder(restingBuy());
    expect(tx.status).toBe(TxStatus.Executed);
    expect(env.capture).not.toHaveBeenCalled();
  });

  it('signs again after three stale-nonce refusals: four posts, increasing nonces, one client order index', async () => {
    await outcome({ kind: 'reject', code: 21104, message: 'invalid nonce', times: 3, tx_type: 14 });
    const mark = env.journalMark();
    const tx = await sendCreateOrder(restingBuy());
    expect(tx.status).toBe(TxStatus.Executed);
    const sent = sentInfos(mark);
    expect(sent).toHaveLength(4);
    const nonces = sent.map((i) => i.Nonce);
    expect(nonces.every((n, i) => i === 0 || n > nonces[i - 1])).toBe(true);
    expect(new Set(sent.map((i) => i.OrderInfo!.ClientOrderIndex)).size).toBe(1);
  });

  // The browser sends a post again when its connection drops before any answer: the exchange took
  // the first copy and refuses the second for its used nonce. Signing again would place it twice.
  // A transfer is sent once: it must not fail as refused when it went through.
  it.each([
    ['an order', '/api/v1/sendTx', async () => [await sendCreateOrder(restingBuy(310_000))]],
    ['a batch', '/api/v1/sendTxBatch', () => sendOrderBatch(env.account, [createRequest(311_000), createRequest(312_000)])],
    [
      'a transfer',
      '/api/v1/sendTx',
      async () => [await sendTransfer(await prepareTransfer({ accountIndex: env.account, toAccountIndex: 0, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 1_000_000, usdcFee: 0, signMessage: (message: string) => env.wallet.signMessage({ message }) }))],
    ],
  ])('follows %s the exchange took when its copy is refused for the nonce, and signs nothing again', async (_name, path, send) => {
    await env.control('POST', '/faults', { method: 'POST', path, after: true, status: 400, body: { code: 21104, message: 'invalid nonce' }, count: 1 });
    const mark = env.journalMark();
    const results = (await send()) as Transaction[];
    expect(results.map((r) => r.status)).toEqual(results.map(() => TxStatus.Executed));
    expect(env.submissions(path, mark)).toHaveLength(1);
    for (const tx of results.filter((r) => r.type === 14)) {
      const clientOrderIndex = infoOf(tx).OrderInfo!.ClientOrderIndex;
      const found = await (await fetch(`${env.testbed.url}/api/v1/accountOrders?account_index=${env.account}&client_order_indexes=${clientOrderIndex}`)).json();
      expect(found.orders).toHaveLength(1);
    }
  });

  it('gives up with the fourth stale-nonce refusal, and sends a 21105 refusal once', async () => {
    await outcome({ kind: 'reject', code: 21104, message: 'invalid nonce', times: 4, tx_type: 14 });
    let mark = env.journalMark();
    await expect(sendCreateOrder(restingBuy())).rejects.toEqual(new TxError('invalid nonce', 21104));
    expect(sentInfos(mark)).toHaveLength(4);

    await outcome({ kind: 'reject', code: 21105, message: 'nonce out of order', tx_type: 14 });
    mark = env.journalMark();
    await expect(sendCreateOrder(restingBuy())).rejects.toMatchObject({ code: 21105 });
    expect(sentInfos(mark)).toHaveLength(1);
  });

  it.each([
    ['{code, message}', { code: 21739, message: 'not enough margin' }, new TxError('not enough margin', 21739), false],
    ['ae as a JSON text', { ae: JSON.stringify({ code: 21700, message: 'invalid order index' }) }, new TxError('invalid order index', 21700), false],
    ['ae as plain text', { ae: 'matching engine restarted' }, new Error('matching engine restarted'), true],
  ])('reads a failed result with %s', async (_name, eventInfo, expected, captured) => {
    await outcome({ kind: 'failed', event_info: eventInfo, tx_type: 14 });
    const failure = await sendCreateOrder(restingBuy()).catch((e: unknown) => e);
    expect(failure).toEqual(expected);
    expect(failure).toBeInstanceOf(expected.constructor);
    if (captured) {
      expect(env.capture).toHaveBeenCalledTimes(1);
      expect(env.capture.mock.calls[0]).toEqual([expected, { tags: { txHash: expect.stringMatching(/^[0-9a-f]{80}$/) } }]);
    } else {
      expect(env.capture).not.toHaveBeenCalled();
    }
  });

  it('sends the cancels of a group only when its create succeeded', async () => {
    const placed = await Promise.all([sendCreateOrder(restingBuy(290_000)), sendCreateOrder(restingBuy(291_000))]);
    const orders = await Promise.all(
      placed.map((tx) => findOrderByClientOrderIndex({ accountIndex: env.account, clientOrderIndex: infoOf(tx).OrderInfo!.ClientOrderIndex })),
    );
    const [a, b] = orders.map((o) => o!.order_id);
    const replace = (price: number, orderId: string): BatchRequest[] => [
      createRequest(price),
      { type: 'cancel', params: { marketId: 0, orderId } },
    ];
    await outcome({ kind: 'failed', code: 21739, message: 'not enough margin', tx_type: 14 });
    const mark = env.journalMark();
    const results = await sendOrderGroups(env.account, [replace(292_000, a), replace(293_000, b)]);
    expect(results[0]).toEqual(new TxError('not enough margin', 21739));
    expect(results[1]).toBe(results[0]);
    expect(results[2]).toMatchObject({ status: TxStatus.Executed });
    expect(results[3]).toMatchObject({ status: TxStatus.Executed });
    const batches = env.submissions('/api/v1/sendTxBatch', mark);
    expect(batches.map((f) => JSON.parse(f.tx_types))).toEqual([[14, 14], [15]]);
    expect(JSON.parse(JSON.parse(batches[1].tx_infos)[0]).Index).toBe(Number(b));
    const [keptA, cancelledB] = await Promise.all(
      placed.map((tx) => findOrderByClientOrderIndex({ accountIndex: env.account, clientOrderIndex: infoOf(tx).OrderInfo!.ClientOrderIndex })),
    );
    expect([keptA!.status, cancelledB!.status]).toEqual(['open', 'canceled']);
  });

  it('answers a batch in request order with each result', async () => {
    const results = await sendOrderBatch(env.account, [
      createRequest(280_000),
      { type: 'cancel', params: { marketId: 0, orderId: '281474976719999' } },
    ]);
    expect(results[0]).toMatchObject({ status: TxStatus.Executed, type: 14 });
    expect(results[1]).toMatchObject({ code: 21700 });
  });

  it('extends an order by cancelling it and placing what is left with the new expiry', async () => {
    const tx = await sendCreateOrder(restingBuy(270_000));
    const clientOrderIndex = infoOf(tx).OrderInfo!.ClientOrderIndex;
    const order = (await findOrderByClientOrderIndex({ accountIndex: env.account, clientOrderIndex }))!;
    const expiry = Date.now() + 20 * 86_400_000;
    const { cancel, create } = await recreateOrderWithExpiry({ accountIndex: env.account, market: { price_decimals: 2, size_decimals: 4 }, order, orderExpiry: expiry, store: env.app });
    expect(cancel).toMatchObject({ status: TxStatus.Executed, type: 15 });
    expect(create).toMatchObject({ status: TxStatus.Executed, type: 14 });
    const placed = infoOf(create as Transaction).OrderInfo!;
    expect(placed).toMatchObject({ OrderExpiry: expiry });
    const again = await findOrderByClientOrderIndex({ accountIndex: env.account, clientOrderIndex: placed.ClientOrderIndex });
    expect(again).toMatchObject({ status: 'open', price: '2700.00', initial_base_amount: '0.0100' });
  });

  it('moves funds by transfer, fast withdrawal and lease, and names a sub-account', async () => {
    const signMessage = (message: string) => env.wallet.signMessage({ message });
    const transfer = { accountIndex: env.account, toAccountIndex: 0, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 1_000_000, usdcFee: 0 };
    const tx = await sendTransfer(await prepareTransfer({ ...transfer, memo: '0x0102', signMessage }));
    expect(tx).toMatchObject({ status: TxStatus.Executed, type: 12 });
    expect(JSON.parse(tx.info).Memo.slice(0, 3)).toEqual([1, 2, 0]);
    const address = '0x' + '4e'.repeat(20);
    // a fast withdrawal is a transfer to the bridge's account naming the address in its memo
    const withdrawal = await prepareTransfer({ ...transfer, toAccountIndex: 900, targetAddress: address, signMessage });
    await expect(sendFastWithdraw({ ...withdrawal, toAddress: address })).resolves.toMatchObject({ code: 200 });
    // a lease's fee is a QRV transfer between spot balances to the incentives account: 10,000 QRV
    // for 30 days at 5 % is 41.66 QRV
    await env.control('POST', '/accounts/state', { index: env.account, assets: { 2: '20000' } });
    const incentives = (await (await fetch(`${env.testbed.url}/api/v1/leaseOptions`)).json()).qrv_incentives_account_index;
    const fee = { ...transfer, toAccountIndex: incentives, assetId: 2, fromRouteType: 1, toRouteType: 1, assetAmount: 4166 };
    const lease = await prepareTransfer({ ...fee, signMessage });
    await expect(sendQrvLease({ ...lease, leaseAmountBase: 1_000_000, durationDays: 30 })).resolves.toMatchObject({ code: 200 });

    await setSubAccountMetadata({ targetAccountIndex: env.account, masterAccountIndex: env.account, name: 'Main', description: 'desk', instance: 0, color: '#123456' });
    const account = (await (await fetch(`${env.testbed.url}/api/v1/account?by=index&value=${env.account}`)).json()).accounts[0];
    expect(account).toMatchObject({ name: 'Main', description: 'desk', metadata: { color: '#123456' } });
  });

  it('sent only transactions that verify under the registered key', () => {
    const { checked, failures } = env.verifyJournal();
    expect(failures).toEqual([]);
    expect(checked).toBeGreaterThan(25);
  });
});
