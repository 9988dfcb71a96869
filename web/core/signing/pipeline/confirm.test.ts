// Submission and confirmation on a fake clock: the stream, the queries by hash and their timing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../errors/errors';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import { sendAndConfirmTx, sendWithoutConfirmation, UNKNOWN_TX_ERROR } from './confirm';
import { detail, FakeExchange, txRecord, type Answer } from './testing/fake_exchange';
import { TxStatus } from './tx_kinds';

const T0 = Date.UTC(2026, 11, 13, 12, 0, 0);
const HASH = 'a1'.repeat(40);
const SIGNED = { txHash: HASH, txInfo: '{"AccountIndex":77,"ApiKeyIndex":4,"Nonce":9,"ExpiredAt":5}' };
const ACCEPTED: Answer = { json: { code: 200, tx_hash: HASH } };

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
  resetCommonPackageForTests();
});

/** A promise's state, readable at any time. */
function watch<T>(promise: Promise<T>) {
  const state: { done: boolean; value?: T; error?: unknown; at?: number } = { done: false };
  promise.then(
    (value) => Object.assign(state, { done: true, value, at: Date.now() - T0 }),
    (error: unknown) => Object.assign(state, { done: true, error, at: Date.now() - T0 }),
  );
  return state;
}

const queryTimes = (exchange: FakeExchange) => exchange.to('/api/v1/tx').map((r) => r.at - T0);

describe('confirmation by queries after the stream wait', () => {
  it('succeeds after exactly three queries (15, 17, 19 s) that all answer pending', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).on('/api/v1/tx', detail(txRecord(HASH, TxStatus.Pending))).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result).toMatchObject({ done: true, at: 19_000, value: { hash: HASH, status: TxStatus.Pending } });
    expect(queryTimes(exchange)).toEqual([15_000, 17_000, 19_000]);
    expect(exchange.to('/api/v1/tx')[0].query.toString()).toBe(`by=hash&value=${HASH}`);
    expect(exchange.capture).not.toHaveBeenCalled();
  });

  it('ends a series at the first answer that is no longer pending', async () => {
    const answers = [txRecord(HASH, TxStatus.Pending), txRecord(HASH, TxStatus.Committed)];
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).on('/api/v1/tx', () => detail(answers.shift()!)).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result).toMatchObject({ at: 17_000, value: { status: TxStatus.Committed } });
    expect(queryTimes(exchange)).toEqual([15_000, 17_000]);
  });

  it('ends a hanging query service at 34 s in TxTimeoutError, reported with the hash', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).on('/api/v1/tx', 'hang').install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(33_999);
    expect(result.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toMatchObject({ done: true, at: 34_000 });
    expect(result.error).toBeInstanceOf(TxTimeoutError);
    expect(result.error).toMatchObject({ message: 'Tx Timeout', txHash: HASH });
    expect(queryTimes(exchange)).toEqual([15_000, 22_000, 29_000]);
    expect(exchange.capture).toHaveBeenCalledTimes(1);
    expect(exchange.capture).toHaveBeenCalledWith(result.error, { tags: { txHash: HASH } });
  });

  it.each([
    ['an exchange error answer', { status: 400, json: { code: 21500, message: 'transaction not found' } }],
    ['a code other than 200', { json: { code: 21500, message: 'transaction not found', status: 2 } }],
    ['a status that is not a number', { json: { code: 200, hash: HASH, status: 'executed' } }],
    ['a network failure', 'network-error'],
  ] as [string, Answer][])('counts %s as a failed query and asks again', async (_name, bad) => {
    const answers: Answer[] = [bad, bad, detail(txRecord(HASH, TxStatus.Executed))];
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).on('/api/v1/tx', () => answers.shift()!).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result).toMatchObject({ at: 19_000, value: { status: TxStatus.Executed } });
    expect(queryTimes(exchange)).toEqual([15_000, 17_000, 19_000]);
  });

  it('fails when the third query fails, even after pending answers', async () => {
    const answers: Answer[] = [detail(txRecord(HASH, TxStatus.Pending)), detail(txRecord(HASH, TxStatus.Pending)), 'network-error'];
    new FakeExchange().on('/api/v1/sendTx', ACCEPTED).on('/api/v1/tx', () => answers.shift()!).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result.error).toBeInstanceOf(TxTimeoutError);
    expect(result.at).toBe(19_000);
  });
});

describe('confirmation on the stream', () => {
  it('settles on a result published before the post has answered', async () => {
    let answerPost!: (a: Answer) => void;
    const exchange = new FakeExchange().on('/api/v1/sendTx', () => new Promise<Answer>((r) => (answerPost = r))).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(10);
    expect(exchange.to('/api/v1/sendTx')[0].fields).toEqual({ tx_type: '14', tx_info: SIGNED.txInfo, price_protection: 'false' });
    exchange.publish(txRecord(HASH, TxStatus.Executed));
    await vi.advanceTimersByTimeAsync(0);
    expect(result).toMatchObject({ done: true, value: { hash: HASH } });
    answerPost(ACCEPTED);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(exchange.to('/api/v1/tx')).toEqual([]);
  });

  it('ignores other hashes and the pending record, and settles on the executed one', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(100);
    exchange.publish(txRecord('b2'.repeat(40), TxStatus.Executed), txRecord(HASH, TxStatus.Pending));
    await vi.advanceTimersByTimeAsync(100);
    expect(result.done).toBe(false);
    exchange.publish(txRecord(HASH, TxStatus.Executed));
    await vi.advanceTimersByTimeAsync(0);
    expect(result).toMatchObject({ done: true, value: { status: TxStatus.Executed } });
    // the listener is gone: a late copy changes nothing and no query follows
    exchange.publish(txRecord(HASH, TxStatus.Failed, '{"ae":"late"}'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(exchange.to('/api/v1/tx')).toEqual([]);
    expect(exchange.capture).not.toHaveBeenCalled();
  });

  it.each([
    ['{code, message}', TxStatus.Failed, JSON.stringify({ code: 21739, message: 'not enough margin', ae: 'x' }), new TxError('not enough margin', 21739), false],
    ['ae as a JSON text', TxStatus.Executed, JSON.stringify({ ae: JSON.stringify({ code: 21700, message: 'invalid order index' }) }), new TxError('invalid order index', 21700), false],
    ['ae as plain text', TxStatus.Failed, JSON.stringify({ ae: 'matching engine restarted' }), new Error('matching engine restarted'), true],
    ['nothing readable', TxStatus.Failed, '{}', new Error(UNKNOWN_TX_ERROR), true],
    ['an event_info that is not JSON', TxStatus.Failed, 'oops', new Error(UNKNOWN_TX_ERROR), true],
  ])('reads a failed result with %s', async (_name, status, eventInfo, expected, reported) => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(10);
    exchange.publish(txRecord(HASH, status, eventInfo));
    await vi.advanceTimersByTimeAsync(0);
    expect(result.error).toEqual(expected);
    expect(result.error).toBeInstanceOf(expected.constructor);
    if (expected instanceof TxError) expect((result.error as TxError).code).toBe(expected.code);
    expect(exchange.capture.mock.calls).toEqual(reported ? [[expected, { tags: { txHash: HASH } }]] : []);
  });

  it('takes a committed or verified result as success', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', ACCEPTED).install();
    const results = [watch(sendAndConfirmTx(14, SIGNED)), watch(sendAndConfirmTx(14, { ...SIGNED, txHash: 'c3' }))];
    await vi.advanceTimersByTimeAsync(10);
    exchange.publish(txRecord(HASH, TxStatus.Verified), txRecord('c3', TxStatus.Packed));
    await vi.advanceTimersByTimeAsync(0);
    expect(results.map((r) => (r.value as Transaction | undefined)?.status)).toEqual([TxStatus.Verified, TxStatus.Packed]);
  });
});

describe('a post that fails', () => {
  it('fails with the exchange rejection at once, reported with the hash and message; order limits unreported', async () => {
    const exchange = new FakeExchange()
      .on('/api/v1/sendTx', (r) =>
        r.fields.tx_info.includes('"Nonce":9')
          ? { status: 400, json: { code: 21120, message: 'invalid signature' } }
          : { status: 400, json: { code: 21717, message: 'too many orders' } },
      )
      .install();
    const rejected = watch(sendAndConfirmTx(14, SIGNED));
    const limited = watch(sendAndConfirmTx(14, { txHash: 'd4', txInfo: '{"Nonce":10}' }));
    await vi.advanceTimersByTimeAsync(1);
    expect(rejected.error).toEqual(new TxError('invalid signature', 21120));
    expect((limited.error as TxError).code).toBe(21717);
    expect(exchange.capture.mock.calls).toEqual([[rejected.error, { tags: { txHash: HASH, message: 'invalid signature' } }]]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(exchange.to('/api/v1/tx')).toEqual([]);
  });

  it.each([
    ['a dropped connection', 'network-error'],
    ["a gateway's 504 page", { status: 504, text: '<html>Gateway Timeout</html>' }],
    ['an error answer without a code', { status: 502, json: { error: 'bad gateway' } }],
  ] as [string, Answer][])('keeps waiting after %s: the transaction may have reached the exchange', async (_name, answer) => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', answer).on('/api/v1/tx', detail(txRecord(HASH, TxStatus.Executed))).install();
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result).toMatchObject({ at: 15_000, value: { status: TxStatus.Executed } });
    expect(exchange.capture).not.toHaveBeenCalled();
  });

  it('follows a transaction the exchange took, whose result came while its refused copy was checked, without waiting for the stream', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', { status: 400, json: { code: 21104, message: 'invalid nonce' } }).install();
    let checked = false;
    exchange.on('/api/v1/tx', (): Answer => {
      if (checked) return detail(txRecord(HASH, TxStatus.Executed));
      // the exchange holds it as pending, and publishes its result while the refusal is being checked
      checked = true;
      exchange.publish(txRecord(HASH, TxStatus.Executed));
      return detail(txRecord(HASH, TxStatus.Pending));
    });
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(result).toMatchObject({ at: 0, value: { hash: HASH, status: TxStatus.Executed } });
    expect(exchange.to('/api/v1/sendTx')).toHaveLength(1);
  });

  it('fails at once, without any query, when nothing was sent (the request hook failed)', async () => {
    const exchange = new FakeExchange().install({
      middleware: [
        {
          pre: async () => {
            throw new Error('Could not get auth token');
          },
        },
      ],
    });
    const result = watch(sendAndConfirmTx(14, SIGNED));
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toMatchObject({ done: true, at: 0, error: new Error('Could not get auth token') });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(exchange.requests).toEqual([]);
  });
});

describe('sendWithoutConfirmation', () => {
  it("answers the post's result and reports a signature rejection with the transaction's head", async () => {
    const answers: Answer[] = [ACCEPTED, { status: 400, json: { code: 21120, message: 'invalid signature' } }];
    const exchange = new FakeExchange().on('/api/v1/sendTx', () => answers.shift()!).install();
    await expect(sendWithoutConfirmation(8, SIGNED)).resolves.toMatchObject({ code: 200, tx_hash: HASH });
    await expect(sendWithoutConfirmation(8, SIGNED)).rejects.toEqual(new TxError('invalid signature', 21120));
    expect(exchange.capture).toHaveBeenCalledWith(new TxError('invalid signature', 21120), {
      tags: { txHash: HASH, message: 'invalid signature', code: 21120, AccountIndex: 77, ApiKeyIndex: 4, Nonce: 9, ExpiredAt: 5 },
    });
  });
});
