// Order batches and order groups on a fake clock.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../errors/errors';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import { sendOrderBatch, sendOrderGroups, type BatchRequest } from './batch';
import { resetClientOrderIndexForTests } from './client_order_index';
import { resetNoncesForTests } from './nonces';
import { ACCOUNT, detail, FakeExchange, txRecord, type Answer } from './testing/fake_exchange';
import { TxStatus } from './tx_kinds';

const T0 = Date.UTC(2026, 11, 13, 12, 0, 0);

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
  resetCommonPackageForTests();
  resetNoncesForTests();
  resetClientOrderIndexForTests();
});

const create = (price: number): BatchRequest => ({
  type: 'create',
  params: { orderBookIndex: 0, baseAmount: 10, price, isAsk: 0, orderType: 0, timeInForce: 1, reduceOnly: 0, triggerPrice: 0, orderExpiry: T0 + 3_600_000 },
});
const cancel = (orderId: number): BatchRequest => ({ type: 'cancel', params: { marketId: 0, orderId } });
const modify = (orderId: number): BatchRequest => ({ type: 'modify', params: { marketId: 0, orderId, baseAmount: 5, price: 100, triggerPrice: 0 } });

/** The hashes the fake facade gives: operation and nonce. */
function hashesOf(exchange: FakeExchange, from = 0): string[] {
  return exchange.signed.slice(from).map((s) => `${s.operation}-${String(s.args.nonce)}`);
}

function watch<T>(promise: Promise<T>) {
  const state: { done: boolean; value?: T; error?: unknown; at?: number } = { done: false };
  promise.then(
    (value) => Object.assign(state, { done: true, value, at: Date.now() - T0 }),
    (error: unknown) => Object.assign(state, { done: true, error, at: Date.now() - T0 }),
  );
  return state;
}

describe('sendOrderBatch', () => {
  it('signs with increasing nonces and posts the kinds and texts in request order', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { json: { code: 200 } }).install();
    const result = watch(sendOrderBatch(ACCOUNT, [create(100), cancel(5), modify(6)]));
    await vi.advanceTimersByTimeAsync(1);
    const nonces = exchange.signed.map((s) => s.args.nonce as number);
    expect(nonces).toEqual([T0, T0 + 1, T0 + 2]);
    expect(exchange.signed.map((s) => s.operation)).toEqual(['signCreateOrder', 'signCancelOrder', 'signModifyOrder']);
    expect(exchange.signed[0].args).toMatchObject({ accountIndex: ACCOUNT, price: 100, clientOrderIndex: expect.any(Number) });
    expect(exchange.signed[1].args).toEqual({ accountIndex: ACCOUNT, marketId: 0, orderId: 5, nonce: T0 + 1 });
    const [post] = exchange.to('/api/v1/sendTxBatch');
    expect(JSON.parse(post.fields.tx_types)).toEqual([14, 15, 17]);
    expect((JSON.parse(post.fields.tx_infos) as string[]).map((t) => JSON.parse(t).Nonce)).toEqual(nonces);
    exchange.publish(...hashesOf(exchange).reverse().map((h) => txRecord(h)));
    await vi.advanceTimersByTimeAsync(0);
    expect((result.value as Transaction[]).map((t) => t.hash)).toEqual(hashesOf(exchange));
  });

  it('answers in request order after two parallel query series when only the first result is published', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { json: { code: 200 } }).install();
    const result = watch(sendOrderBatch(ACCOUNT, [create(100), cancel(5), modify(6)]));
    await vi.advanceTimersByTimeAsync(1);
    const [first, second, third] = hashesOf(exchange);
    exchange.on('/api/v1/tx', (r): Answer => {
      const hash = r.query.get('value');
      if (hash === second) return detail(txRecord(second, TxStatus.Pending));
      return detail(txRecord(third, TxStatus.Failed, JSON.stringify({ code: 21700, message: 'invalid order index' })));
    });
    exchange.publish(txRecord(first, TxStatus.Executed));
    await vi.advanceTimersByTimeAsync(60_000);
    const queries = exchange.to('/api/v1/tx').map((r) => [r.query.get('value'), r.at - T0]);
    expect(queries).toEqual([
      [second, 15_000],
      [third, 15_000],
      [second, 17_000],
      [second, 19_000],
    ]);
    expect(result.at).toBe(19_000);
    const [a, b, c] = result.value as (Transaction | Error)[];
    expect(a).toMatchObject({ hash: first, status: TxStatus.Executed });
    expect(b).toMatchObject({ hash: second, status: TxStatus.Pending });
    expect(c).toEqual(new TxError('invalid order index', 21700));
    expect(exchange.capture).not.toHaveBeenCalled();
  });

  it('gives every hash whose series fails its own TxTimeoutError, without a report', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', 'network-error').on('/api/v1/tx', 'hang').install();
    const result = watch(sendOrderBatch(ACCOUNT, [cancel(1), cancel(2)]));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result.at).toBe(34_000);
    expect(result.value).toEqual(hashesOf(exchange).map((h) => new TxTimeoutError(h)));
    expect((result.value as TxTimeoutError[]).map((e) => e.txHash)).toEqual(hashesOf(exchange));
    expect(exchange.capture).not.toHaveBeenCalled();
  });

  it('signs the whole batch again on 21104 with new nonces and new client order indexes, at most three times', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { status: 400, json: { code: 21104, message: 'invalid nonce' } }).install();
    const result = watch(sendOrderBatch(ACCOUNT, [create(100), cancel(5)]));
    await vi.advanceTimersByTimeAsync(1);
    expect(result.error).toEqual(new TxError('invalid nonce', 21104));
    const posts = exchange.to('/api/v1/sendTxBatch');
    expect(posts).toHaveLength(4);
    const nonces = posts.flatMap((p) => (JSON.parse(p.fields.tx_infos) as string[]).map((t) => JSON.parse(t).Nonce as number));
    expect(nonces).toEqual([...nonces].sort((x, y) => x - y));
    expect(new Set(nonces).size).toBe(8);
    const indexes = exchange.signed.filter((s) => s.operation === 'signCreateOrder').map((s) => s.args.clientOrderIndex);
    expect(new Set(indexes).size).toBe(4);
    // each rejection is reported with every hash of its batch
    expect(exchange.capture).toHaveBeenCalledTimes(4);
    expect(exchange.capture.mock.calls[0][1]).toEqual({ tags: { txHash: JSON.stringify(hashesOf(exchange).slice(0, 2)), message: 'invalid nonce' } });
  });

  it('follows a batch the exchange took, whose results came while its refused copy was checked, without waiting for the stream', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { status: 400, json: { code: 21104, message: 'invalid nonce' } }).install();
    let published = false;
    exchange.on('/api/v1/tx', (r): Answer => {
      // the exchange publishes the batch's results while the refusal is being checked
      if (!published) exchange.publish(...hashesOf(exchange).map((h) => txRecord(h)));
      published = true;
      return detail(txRecord(r.query.get('value')!));
    });
    const result = watch(sendOrderBatch(ACCOUNT, [create(100), cancel(5)]));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result.at).toBe(0);
    expect((result.value as Transaction[]).map((t) => [t.hash, t.status])).toEqual(hashesOf(exchange).map((h) => [h, TxStatus.Executed]));
    expect(exchange.to('/api/v1/sendTxBatch')).toHaveLength(1);
    expect(exchange.signed).toHaveLength(2);
  });

  it('counts on from the exchange nonce without local nonces, and does not sign again', async () => {
    const exchange = new FakeExchange()
      .on('/api/v1/nextNonce', { json: { code: 200, nonce: 7 } })
      .on('/api/v1/sendTxBatch', { status: 400, json: { code: 21104, message: 'invalid nonce' } })
      .install({ skipNonce: false });
    const result = watch(sendOrderBatch(ACCOUNT, [cancel(1), cancel(2), cancel(3)]));
    await vi.advanceTimersByTimeAsync(1);
    expect(result.error).toBeInstanceOf(TxError);
    expect(exchange.signed.map((s) => s.args.nonce)).toEqual([7, 8, 9]);
    expect(exchange.to('/api/v1/nextNonce')).toHaveLength(1);
    expect(exchange.to('/api/v1/sendTxBatch')).toHaveLength(1);
  });
});

describe('sendOrderGroups', () => {
  /** Publishes an outcome for every signed hash the test names by its operation and order. */
  async function settle(exchange: FakeExchange, outcome: (hash: string, i: number) => Transaction) {
    await vi.advanceTimersByTimeAsync(1);
    const hashes = hashesOf(exchange);
    exchange.publish(...hashes.map(outcome));
    await vi.advanceTimersByTimeAsync(1);
  }

  it('sends no cancel for a group whose create failed or stayed pending, and answers in request order', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { json: { code: 200 } }).install();
    const groups = [[create(1), cancel(11)], [create(2), cancel(12)], [modify(3), cancel(13)]];
    const result = watch(sendOrderGroups(ACCOUNT, groups));
    const failure = JSON.stringify({ code: 21739, message: 'not enough margin' });
    // first batch: the first create fails, the second succeeds, the modify is still pending at the last query
    await vi.advanceTimersByTimeAsync(1);
    const [c1, c2, m3] = hashesOf(exchange);
    exchange.on('/api/v1/tx', detail(txRecord(m3, TxStatus.Pending)));
    exchange.publish(txRecord(c1, TxStatus.Failed, failure), txRecord(c2));
    await vi.advanceTimersByTimeAsync(20_000);
    // second batch: only the cancel of the second group
    expect(exchange.to('/api/v1/sendTxBatch')).toHaveLength(2);
    await settle(exchange, (h) => txRecord(h));
    const cancels = exchange.signed.filter((s) => s.operation === 'signCancelOrder').map((s) => s.args.orderId);
    expect(cancels).toEqual([12]);
    const [r1, x1, r2, x2, r3, x3] = result.value as (Transaction | Error)[];
    expect(r1).toEqual(new TxError('not enough margin', 21739));
    expect(x1).toBe(r1);
    expect(r2).toMatchObject({ hash: c2 });
    expect(x2).toMatchObject({ hash: hashesOf(exchange)[3] });
    expect(r3).toMatchObject({ hash: m3, status: TxStatus.Pending });
    expect(x3).toEqual(new TxTimeoutError(m3));
  });

  it('gives every sent cancel the failure of a refused second batch', async () => {
    const answers: Answer[] = [{ json: { code: 200 } }, { status: 400, json: { code: 21105, message: 'nonce out of order' } }];
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', () => answers.shift()!).install();
    const result = watch(sendOrderGroups(ACCOUNT, [[create(1), cancel(11), cancel(12)]]));
    await settle(exchange, (h) => txRecord(h));
    await vi.advanceTimersByTimeAsync(1);
    const [created, x1, x2] = result.value as (Transaction | Error)[];
    expect(created).toMatchObject({ status: TxStatus.Executed });
    expect([x1, x2]).toEqual([new TxError('nonce out of order', 21105), new TxError('nonce out of order', 21105)]);
  });

  it('sends groups of only creates, or only cancels, as one batch, and fails when the first batch is refused', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTxBatch', { json: { code: 200 } }).install();
    const onlyCancels = watch(sendOrderGroups(ACCOUNT, [[cancel(1)], [cancel(2)]]));
    await settle(exchange, (h) => txRecord(h));
    expect(onlyCancels.value).toHaveLength(2);
    expect(exchange.to('/api/v1/sendTxBatch')).toHaveLength(1);

    exchange.on('/api/v1/sendTxBatch', { status: 400, json: { code: 21739, message: 'not enough margin' } });
    const refused = watch(sendOrderGroups(ACCOUNT, [[create(1), cancel(1)]]));
    await vi.advanceTimersByTimeAsync(1);
    expect(refused.error).toEqual(new TxError('not enough margin', 21739));
    expect(exchange.signed.filter((s) => s.operation === 'signCancelOrder')).toHaveLength(2);
  });
});
