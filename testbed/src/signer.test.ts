import { access } from 'node:fs/promises';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestbed, type Testbed } from './server.ts';
import { StreamClient, control, getJson, testWallet } from './test_support.ts';
import { call, loadSigner, type SignerFunctions } from './signer_client.ts';
import { DEFAULT_SIGNER_DIR } from './verify.ts';

// The exchange side against the project's signer build: a key is registered, an order signed and
// submitted, tampered and foreign transactions refused, nonces and auth tokens checked.

const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;
const built = await access(path.join(dir, 'signer.wasm')).then(
  () => true,
  () => false,
);
if (!built) console.warn(`signer acceptance skipped: no signer build in ${dir} (signer/wasm/build.sh ${dir})`);

const ACCOUNT = 1001;
const KEY = 4;
const SEED = '5a'.repeat(32);
const FOREIGN_SEED = '6b'.repeat(32);

async function sendTx(tb: Testbed, txType: number, txInfo: string) {
  const form = new FormData();
  form.append('tx_type', String(txType));
  form.append('tx_info', txInfo);
  form.append('price_protection', 'false');
  return getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form });
}

async function waitExecuted(tb: Testbed, hash: string) {
  for (let k = 0; k < 200; k++) {
    const r = await getJson(tb, `/api/v1/tx?by=hash&value=${hash}`);
    if (r.status === 200 && r.body.status !== 1) return r.body;
    await new Promise((res) => setTimeout(res, 10));
  }
  throw new Error(`tx ${hash} did not execute`);
}

describe.skipIf(!built)('transactions verified with the signer build', () => {
  let tb: Testbed;
  let signer: SignerFunctions;
  let foreign: SignerFunctions;
  let stream: StreamClient;
  let orderTx: { txHash: string; txInfo: string };

  beforeAll(async () => {
    tb = await startTestbed({ port: 0, tickMs: 0 });
    expect(tb.exchange.verifier.reason).toBe('');
    signer = await loadSigner(dir);
    foreign = await loadSigner(dir);
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '43'.repeat(20), index: ACCOUNT + 1 });
    const nonce = (await getJson(tb, `/api/v1/nextNonce?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.nonce;
    const client = await call(signer, '_createClient', SEED, tb.chainId, ACCOUNT, nonce, KEY, true);
    await call(foreign, '_createClient', FOREIGN_SEED, tb.chainId, ACCOUNT, nonce, KEY, true);
    // register the key with a key change signed by the new key and by the account's wallet
    const l1Sig = await testWallet.signMessage({ message: client.body as string });
    const change = await call(signer, '_signChangePubKey', ACCOUNT, l1Sig, nonce, KEY);
    const r = await sendTx(tb, 8, change.txInfo);
    expect(r.body.tx_hash).toBe(change.txHash);
    expect((await waitExecuted(tb, change.txHash)).status).toBe(2);
    const keys = (await getJson(tb, `/api/v1/apikeys?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.api_keys;
    expect(keys[0].public_key).toBe(client.pk);
    stream = await StreamClient.open(tb);
  });
  afterAll(async () => {
    stream?.close();
    await tb?.close();
  });

  it('accepts a signed create-order, answers its hash and publishes it on account_tx', async () => {
    const token = (await call(signer, '_createAuthToken', ACCOUNT, KEY)).token as string;
    stream.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth: token });
    await stream.next((m) => m.type === 'subscribed/account_tx');
    orderTx = (await call(signer, '_signCreateOrder', ACCOUNT, 0, 12, '100', '320000', 0, 0, 1, 0, '0', -1, Date.now())) as typeof orderTx;
    const r = await sendTx(tb, 14, orderTx.txInfo);
    expect(r.status).toBe(200);
    expect(r.body.tx_hash).toBe(orderTx.txHash);
    const published = (await stream.next((m) => m.type === 'update/account_tx' && m.txs[0].hash === orderTx.txHash)).txs[0];
    expect(published).toMatchObject({ type: 14, status: 2, account_index: ACCOUNT, api_key_index: KEY, info: orderTx.txInfo });
  });

  it('fills a signed crossing limit buy and publishes its order, trade, position and assets under the same ids as REST', async () => {
    const token = (await call(signer, '_createAuthToken', ACCOUNT, KEY)).token as string;
    const stream = await StreamClient.open(tb);
    stream.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth: token });
    for (const ch of ['account_all_orders', 'account_all_trades', 'account_all_positions_fe', 'account_all_assets']) {
      stream.send({ type: 'subscribe', channel: `${ch}/${ACCOUNT}`, auth: token });
      await stream.next((m) => m.type === `subscribed/${ch}`);
    }
    const ask = tb.exchange.venue.book(0).bestPrice(true)!;
    const signed = await call(signer, '_signCreateOrder', ACCOUNT, 0, 31, '100', String(ask), 0, 0, 1, 0, '0', -1, Date.now() + 500);
    expect((await sendTx(tb, 14, signed.txInfo)).body.tx_hash).toBe(signed.txHash);
    const tx = (await stream.next((m) => m.type === 'update/account_tx' && m.txs[0].hash === signed.txHash)).txs[0];
    expect(tx.status).toBe(2);
    // the order index in exact digits, the maker of the first fill beside it
    expect(tx.event_info).toMatch(/^\{"m":0,"to":\{"i":\d+,"a":1001\},"mo":\{"i":\d+,"a":101\}\}$/);
    const orderId = /"to":\{"i":(\d+)/.exec(tx.event_info)![1];
    const order = (await stream.next((m) => m.type === 'update/account_all_orders' && m.orders['0']?.some((o: any) => o.order_id === orderId))).orders['0'].find((o: any) => o.order_id === orderId);
    expect(order).toMatchObject({ client_order_index: 31, status: 'filled', filled_base_amount: '0.0100' });
    const trade = (await stream.next((m) => m.type === 'update/account_all_trades')).trades['0'][0];
    expect(trade).toMatchObject({ bid_id_str: orderId, bid_account_id: ACCOUNT, tx_hash: signed.txHash, size: '0.0100' });
    expect((await stream.next((m) => m.type === 'update/account_all_positions_fe')).positions['0']).toMatchObject({ sign: 1, position: '0.0100' });
    await stream.next((m) => m.type === 'update/account_all_assets');
    const rest = (await getJson(tb, `/api/v1/trades?account_index=${ACCOUNT}&sort_by=timestamp&limit=5`)).body.trades;
    expect(rest[0].trade_id_str).toBe(trade.trade_id_str);
    const found = (await getJson(tb, `/api/v1/accountOrders?account_index=${ACCOUNT}&client_order_indexes=31`)).body.orders;
    expect(found.map((o: any) => [o.order_id, o.status])).toEqual([[orderId, 'filled']]);
    stream.close();
  });

  it.each([
    ['a changed price', (info: any) => ({ ...info, OrderInfo: { ...info.OrderInfo, Price: info.OrderInfo.Price + 1 } })],
    ['a changed nonce', (info: any) => ({ ...info, Nonce: info.Nonce + 1 })],
    ['a changed expiry', (info: any) => ({ ...info, ExpiredAt: info.ExpiredAt + 1 })],
    ['a dropped nonce-skip attribute', (info: any) => ({ ...info, L2TxAttributes: null })],
  ])('refuses the transaction with %s with 21120', async (_name, change) => {
    const signed = await call(signer, '_signCreateOrder', ACCOUNT, 0, 13, '100', '320000', 0, 0, 1, 0, '0', -1, Date.now() + 1000);
    const r = await sendTx(tb, 14, JSON.stringify(change(JSON.parse(signed.txInfo))));
    expect(r.body).toEqual({ code: 21120, message: 'invalid signature' });
  });

  it('refuses a transaction signed with a key that is not the registered one with 21120', async () => {
    const signed = await call(foreign, '_signCreateOrder', ACCOUNT, 0, 14, '100', '320000', 0, 0, 1, 0, '0', -1, Date.now() + 2000);
    expect((await sendTx(tb, 14, signed.txInfo)).body.code).toBe(21120);
  });

  it('refuses a replayed nonce under the nonce-skip attribute with 21104', async () => {
    expect(JSON.parse(orderTx.txInfo).L2TxAttributes).toEqual({ 4: 1 });
    expect((await sendTx(tb, 14, orderTx.txInfo)).body.code).toBe(21104);
    const again = await call(signer, '_signCreateOrder', ACCOUNT, 0, 15, '100', '320000', 0, 0, 1, 0, '0', -1, JSON.parse(orderTx.txInfo).Nonce);
    expect((await sendTx(tb, 14, again.txInfo)).body.code).toBe(21104);
  });

  it('verifies a grouped order, a transfer and a cancel by their recomputed hashes', async () => {
    const n = Date.now() + 3000;
    const grouped = await call(signer, '_signCreateGroupedOrders', ACCOUNT, 1, 2, 0, 20, '100', '320000', 0, 0, 1, 0, '0', -1, 0, 0, '0', '310000', 1, 2, 0, 1, '310000', -1, n);
    const transferText = (await call(signer, '_getTransferTransaction', ACCOUNT, n + 1, KEY, ACCOUNT + 1, 3, 0, 0, 2 ** 32 + 5, 0, [1, 2, 3])).body as string;
    const transfer = await call(signer, '_signTransfer', ACCOUNT, await testWallet.signMessage({ message: transferText }), n + 1, KEY, ACCOUNT + 1, 3, 0, 0, 2 ** 32 + 5, 0, [1, 2, 3]);
    const cancel = await call(signer, '_signCancelOrder', ACCOUNT, 0, '12', n + 2);
    for (const [type, s] of [[28, grouped], [12, transfer], [15, cancel]] as const) {
      const r = await sendTx(tb, type, s.txInfo);
      expect(r.body.tx_hash).toBe(s.txHash);
      expect((await waitExecuted(tb, s.txHash)).status).toBe(2);
    }
  });

  it('refuses auth tokens with a past deadline, of another account or signed by another key', async () => {
    const own = (await call(signer, '_createAuthToken', ACCOUNT, KEY)).token as string;
    const foreignToken = (await call(foreign, '_createAuthToken', ACCOUNT, KEY)).token as string;
    stream.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT + 1}`, auth: own });
    expect((await stream.nextNew((m) => m.error)).error).toEqual({ code: 20013, message: 'invalid auth: token is for another account' });
    stream.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT}`, auth: foreignToken });
    expect((await stream.nextNew((m) => m.error)).error.message).toBe('invalid auth: invalid signature');
    await control(tb, 'POST', '/clock', { offset_ms: 2 * 3_600_000 });
    try {
      stream.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT}`, auth: own });
      expect((await stream.nextNew((m) => m.error)).error.message).toBe('invalid auth: token expired');
    } finally {
      await control(tb, 'POST', '/clock', { offset_ms: 0 });
    }
    stream.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT}`, auth: own });
    await stream.next((m) => m.type === 'subscribed/account_all_orders');
  });

  it('revokes the key with a key change signed by it, after which its transactions are refused', async () => {
    const nonce = Date.now() + 10_000;
    const revokeText = (await call(signer, '_getRevokePubKeyTransaction', ACCOUNT, nonce, KEY)).body as string;
    const revoke = await call(signer, '_signRevokePubKey', ACCOUNT, await testWallet.signMessage({ message: revokeText }), nonce, KEY);
    expect((await sendTx(tb, 8, revoke.txInfo)).body.tx_hash).toBe(revoke.txHash);
    expect((await waitExecuted(tb, revoke.txHash)).status).toBe(2);
    const keys = (await getJson(tb, `/api/v1/apikeys?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.api_keys;
    expect(keys[0].public_key).toBe('0'.repeat(80));
    const order = await call(signer, '_signCreateOrder', ACCOUNT, 0, 30, '100', '320000', 0, 0, 1, 0, '0', -1, nonce + 1);
    expect((await sendTx(tb, 14, order.txInfo)).body.code).toBe(21109);
  });
});
