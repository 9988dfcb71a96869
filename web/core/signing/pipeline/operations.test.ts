// The operations' own rules: client order indexes per order, memos and wallet signatures of
// transfers, metadata, result grouping. Their confirmation is tested with the testbed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../errors/errors';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import { resetClientOrderIndexForTests } from './client_order_index';
import { resetNoncesForTests } from './nonces';
import {
  FAILED_TO_SIGN_MESSAGE,
  INVALID_TARGET_ADDRESS,
  INVALID_TRANSFER_MEMO,
  findOrderByClientOrderIndex,
  groupTxResults,
  prepareApproveIntegrator,
  prepareTransfer,
  sendChangePubKey,
  sendCreateGroupedOrders,
  sendCreateOrder,
  sendCancelAllOrders,
  setSubAccountMetadata,
  transferClient,
  type TransferInput,
} from './operations';
import { ACCOUNT, FakeExchange, KEY, txRecord } from './testing/fake_exchange';
import { StrategyOrderKind } from './tx_kinds';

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

const kindOf = (index: unknown) => Number(BigInt(index as number) >> 45n);
const counterOf = (index: unknown) => Number((BigInt(index as number) >> 40n) & 31n);

/** Confirms whatever the facade signs, as the stream would. */
function confirmEverything(exchange: FakeExchange) {
  exchange.on('/api/v1/sendTx', (r) => {
    const info = JSON.parse(r.fields.tx_info) as { Nonce: number };
    const signed = exchange.signed.findLast((s) => s.args.nonce === info.Nonce)!;
    setTimeout(() => exchange.publish(txRecord(`${signed.operation}-${info.Nonce}`)), 5);
    return { json: { code: 200 } };
  });
  return exchange;
}

const order = { accountIndex: ACCOUNT, orderBookIndex: 1, baseAmount: 3, price: 500, isAsk: 1, orderType: 0, timeInForce: 1, reduceOnly: 0, triggerPrice: 0, orderExpiry: T0 + 60_000 };

describe('orders', () => {
  it("keeps a given client order index, else draws one with the order's origin", async () => {
    const exchange = confirmEverything(new FakeExchange()).install();
    const given = sendCreateOrder({ ...order, clientOrderIndex: 123_456, strategyOrderKind: StrategyOrderKind.Iceberg });
    const drawn = sendCreateOrder({ ...order, strategyOrderKind: StrategyOrderKind.ChaseLimit });
    await vi.advanceTimersByTimeAsync(10);
    await Promise.all([given, drawn]);
    const [a, b] = exchange.signed;
    expect(a.args).toEqual({ ...order, clientOrderIndex: 123_456, nonce: T0 });
    expect(kindOf(b.args.clientOrderIndex)).toBe(StrategyOrderKind.ChaseLimit);
    expect(JSON.parse(exchange.to('/api/v1/sendTx')[0].fields.tx_type)).toBe(14);
  });

  it('draws one index per grouped order: the first with the origin, the children with none', async () => {
    const exchange = confirmEverything(new FakeExchange()).install();
    const sent = sendCreateGroupedOrders({ accountIndex: ACCOUNT, groupingType: 3, strategyOrderKind: StrategyOrderKind.AdvancedTwap, orders: [order, { ...order, baseAmount: 0 }, { ...order, baseAmount: 0 }] });
    await vi.advanceTimersByTimeAsync(10);
    await sent;
    const indexes = (exchange.signed[0].args.orders as { clientOrderIndex: number }[]).map((o) => o.clientOrderIndex);
    expect(indexes.map(kindOf)).toEqual([1, 0, 0]);
    expect(indexes.map(counterOf)).toEqual([0, 1, 2]);
    expect(exchange.signed[0].args).toMatchObject({ accountIndex: ACCOUNT, groupingType: 3, nonce: T0 });
    expect(exchange.to('/api/v1/sendTx')[0].fields.tx_type).toBe('28');
  });

  it("keeps a grouped order's given client order index and draws the others", async () => {
    const exchange = confirmEverything(new FakeExchange()).install();
    const sent = sendCreateGroupedOrders({ accountIndex: ACCOUNT, groupingType: 1, orders: [{ ...order, clientOrderIndex: 777 }, { ...order, baseAmount: 0 }] });
    await vi.advanceTimersByTimeAsync(10);
    await sent;
    const [main, child] = exchange.signed[0].args.orders as { clientOrderIndex: number }[];
    expect(main.clientOrderIndex).toBe(777);
    expect(child.clientOrderIndex).not.toBe(777);
    expect(counterOf(child.clientOrderIndex)).toBe(0);
  });

  it('signs the other operations with a nonce added and posts their kind', async () => {
    const exchange = confirmEverything(new FakeExchange()).install();
    const sent = sendCancelAllOrders({ accountIndex: ACCOUNT, timeInForce: 1, time: 0 });
    await vi.advanceTimersByTimeAsync(10);
    await sent;
    expect(exchange.signed[0]).toEqual({ operation: 'signCancelAllOrders', args: { accountIndex: ACCOUNT, timeInForce: 1, time: 0, nonce: T0 } });
    expect(exchange.to('/api/v1/sendTx')[0].fields.tx_type).toBe('16');
  });

  it('finds an order by its client order index', async () => {
    const exchange = new FakeExchange().on('/api/v1/accountOrders', { json: { code: 200, orders: [] } }).install();
    expect(await findOrderByClientOrderIndex({ accountIndex: ACCOUNT, clientOrderIndex: 2 ** 47 + 5 })).toBeNull();
    expect(exchange.to('/api/v1/accountOrders')[0].query.toString()).toBe(`account_index=${ACCOUNT}&client_order_indexes=${2 ** 47 + 5}`);
  });
});

describe('prepareTransfer', () => {
  const transfer: TransferInput = { accountIndex: ACCOUNT, toAccountIndex: 5, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 1_000_000, usdcFee: 0 };
  const address = '0x' + 'Ab'.repeat(20);

  it.each([
    ['no memo', {}, undefined],
    ['a hex memo with 0x', { memo: '0X0a0B' }, [10, 11]],
    ['a hex memo of 32 bytes', { memo: 'ff'.repeat(32) }, new Array(32).fill(255)],
    ['memo bytes', { memo: [1, 2, 3] }, [1, 2, 3]],
    ['an empty memo', { memo: '' }, []],
    ['a target address', { targetAddress: address }, [...new Array(20).fill(0xab), ...new Array(12).fill(0)]],
    ['a memo beside a target address', { memo: '01', targetAddress: address }, [1]],
  ])('builds the memo from %s', async (_name, extra, memo) => {
    const exchange = new FakeExchange().install();
    const request = await prepareTransfer({ ...transfer, ...extra });
    expect(request).toEqual({ ...transfer, apiKeyIndex: KEY, nonce: T0, ...(memo ? { memo } : {}), signature: '' });
    expect(exchange.signed.map((s) => s.operation)).toEqual(['getTransferTransaction']);
  });

  it.each([
    ['an odd number of hex digits', { memo: '0x123' }, INVALID_TRANSFER_MEMO],
    ['a text that is not hex', { memo: 'zz' }, INVALID_TRANSFER_MEMO],
    ['more than 32 bytes', { memo: '00'.repeat(33) }, INVALID_TRANSFER_MEMO],
    ['bytes out of range', { memo: [1, 256] }, INVALID_TRANSFER_MEMO],
    ['a short address', { targetAddress: '0x1234' }, INVALID_TARGET_ADDRESS],
    ['an address without 0x', { targetAddress: 'ab'.repeat(20) }, INVALID_TARGET_ADDRESS],
  ])('refuses %s instead of writing zeros', async (_name, extra, message) => {
    const exchange = new FakeExchange().install();
    await expect(prepareTransfer({ ...transfer, ...extra })).rejects.toThrow(new Error(message));
    expect(exchange.signed).toEqual([]);
  });

  it('has the wallet sign the transfer text, and fails with "Failed to sign message" without a signature', async () => {
    new FakeExchange().install();
    const signMessage = vi.fn(async (text: string) => `sig of ${text}`);
    expect((await prepareTransfer({ ...transfer, signMessage })).signature).toBe(`sig of text of getTransferTransaction ${T0}`);
    await expect(prepareTransfer({ ...transfer, signMessage: async () => '' })).rejects.toThrow(FAILED_TO_SIGN_MESSAGE);
    await expect(prepareTransfer({ ...transfer, signMessage: async () => Promise.reject(new Error('User rejected')) })).rejects.toThrow(FAILED_TO_SIGN_MESSAGE);
  });

  it('gives integrator approvals the session key, a nonce and the wallet signature', async () => {
    const exchange = new FakeExchange().install();
    const fields = { accountIndex: ACCOUNT, integratorAccountIndex: 9, maxPerpsTakerFee: 1, maxPerpsMakerFee: 2, maxSpotTakerFee: 3, maxSpotMakerFee: 4, approvalExpiry: T0 + 1 };
    expect(await prepareApproveIntegrator({ ...fields, signMessage: async () => '0xsig' })).toEqual({ ...fields, nonce: T0, apiKeyIndex: KEY, signature: '0xsig' });
    expect(exchange.signed[0]).toEqual({ operation: 'getApproveIntegratorTransaction', args: { ...fields, nonce: T0, apiKeyIndex: KEY } });
    await expect(prepareApproveIntegrator({ ...fields, signMessage: async () => '' })).rejects.toThrow(FAILED_TO_SIGN_MESSAGE);
  });
});

describe('transferClient', () => {
  const t = { toAccountIndex: 5, assetIndex: 3, fromRouteType: 0, toRouteType: 0, amount: 10, usdcFee: 0, memo: '' };

  it('asks a wallet that timed out once more a second later, and answers [transaction, hash, null]', async () => {
    const exchange = confirmEverything(new FakeExchange()).install();
    const signMessage = vi.fn().mockRejectedValueOnce(new Error('Request Timed Out')).mockResolvedValue('0xsig');
    const outcome = transferClient({ accountIndex: ACCOUNT, signMessage }).transfer(t);
    await vi.advanceTimersByTimeAsync(999);
    expect(signMessage).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(20);
    expect(signMessage).toHaveBeenCalledTimes(2);
    const [tx, hash, error] = await outcome;
    expect([tx?.hash, hash, error]).toEqual([`signTransfer-${T0}`, `signTransfer-${T0}`, null]);
    const signed = exchange.signed.find((s) => s.operation === 'signTransfer')!.args;
    expect(signed).toMatchObject({ signature: '0xsig', assetId: 3, assetAmount: 10 });
    // an empty memo counts as none
    expect(signed).not.toHaveProperty('memo');
  });

  it('answers [null, "", message] without a second ask when the wallet refused', async () => {
    new FakeExchange().install();
    const signMessage = vi.fn().mockRejectedValue(new Error('User rejected the request'));
    const outcome = transferClient({ accountIndex: ACCOUNT, signMessage }).transfer(t);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await outcome).toEqual([null, '', FAILED_TO_SIGN_MESSAGE]);
    expect(signMessage).toHaveBeenCalledTimes(1);
  });
});

describe('account operations', () => {
  it('sends sub-account metadata as multipart fields with the session key', async () => {
    const exchange = new FakeExchange().on('/api/v1/setAccountMetadata', { json: { code: 200 } }).install();
    await setSubAccountMetadata({ targetAccountIndex: 8, masterAccountIndex: ACCOUNT, name: 'Hedge', description: 'd', instance: 1 });
    await setSubAccountMetadata({ targetAccountIndex: 8, masterAccountIndex: ACCOUNT, name: 'Hedge', description: 'd', instance: 1, color: '#00ff00' });
    expect(exchange.to('/api/v1/setAccountMetadata').map((r) => r.fields)).toEqual([
      { target_account_index: '8', master_account_index: String(ACCOUNT), api_key_index: String(KEY), metadata: '{"name":"Hedge","description":"d","instance":1}' },
      {
        target_account_index: '8',
        master_account_index: String(ACCOUNT),
        api_key_index: String(KEY),
        metadata: '{"name":"Hedge","description":"d","instance":1,"metadata":{"color":"#00ff00"}}',
      },
    ]);
  });

  it('sends a key change without waiting for its result when asked to', async () => {
    const exchange = new FakeExchange().on('/api/v1/sendTx', { json: { code: 200, tx_hash: 'h' } }).install();
    const result = await sendChangePubKey({ accountIndex: ACCOUNT, signature: '0xsig', nonce: 3, apiKeyIndex: 5, skipConfirmation: true });
    expect(result).toMatchObject({ code: 200, tx_hash: 'h' });
    expect(exchange.signed[0]).toEqual({ operation: 'signChangePubKey', args: { accountIndex: ACCOUNT, signature: '0xsig', nonce: 3, apiKeyIndex: 5 } });
  });
});

it('groups results by success, failure and time-out with their positions', () => {
  const ok = txRecord('a');
  const failed = new TxError('no', 21700);
  const late = new TxTimeoutError('b');
  expect(groupTxResults([ok, failed, late, new Error('x')])).toEqual({
    succeeded: [{ index: 0, result: ok }],
    failed: [
      { index: 1, error: failed },
      { index: 3, error: new Error('x') },
    ],
    timedOut: [{ index: 2, error: late }],
  });
});
