import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { FAST_WITHDRAW_ACCOUNT } from './funds/withdrawals.ts';
import { QRV_INCENTIVES_ACCOUNT_INDEX } from './venue/leases.ts';
import type { Testbed } from './server.ts';
import { StreamClient, control, getJson, start, testWallet, walletSign } from './test_support.ts';

// Bookkeeping of accounts, keys, nonces, orders and outcomes. Signatures here come from the test
// verifier ("good" is valid); the signer acceptance test covers real signatures and hashes.

const ACCOUNT = 1001;
const ORDER_FIELDS = 'order_index client_order_index order_id client_order_id market_index market_symbol market_kind owner_account_index initial_base_amount price nonce remaining_base_amount is_ask base_size base_price filled_base_amount filled_quote_amount side type time_in_force reduce_only trigger_price order_expiry status trigger_status trigger_time parent_order_index parent_order_id to_trigger_order_id_0 to_trigger_order_id_1 to_cancel_order_id_0 integrator_fee_collector_index integrator_taker_fee integrator_maker_fee order_flags block_height timestamp created_at updated_at transaction_time order_version';
const KEY = 4;
const PUBKEY = Buffer.alloc(40, 7).toString('base64');
const GOOD_TOKEN_SIG = 'f'.repeat(160);

function head(nonce: number, extra: Record<string, unknown> = {}, skip = false) {
  return { AccountIndex: ACCOUNT, ApiKeyIndex: KEY, ...extra, ExpiredAt: Date.now() + 599_000, Nonce: nonce, Sig: 'good', L2TxAttributes: skip ? { 4: 1 } : null };
}

async function changePubKey(nonce: number, chainId: number) {
  const info = { AccountIndex: ACCOUNT, ApiKeyIndex: KEY, PubKey: PUBKEY, L1Sig: '', ExpiredAt: Date.now() + 599_000, Nonce: nonce, Sig: 'good', L2TxAttributes: null };
  return { ...info, L1Sig: await walletSign(8, info, chainId) };
}
const order = (coi: number) => ({ OrderInfo: { MarketIndex: 0, ClientOrderIndex: coi, BaseAmount: 100, Price: 320000, IsAsk: 0, Type: 0, TimeInForce: 1, ReduceOnly: 0, TriggerPrice: 0, OrderExpiry: Date.now() + 86_400_000 } });

async function sendTx(tb: Testbed, txType: number, info: unknown) {
  const form = new FormData();
  form.append('tx_type', String(txType));
  form.append('tx_info', JSON.stringify(info));
  form.append('price_protection', 'false');
  return getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form });
}

async function waitTx(tb: Testbed, hash: string, status: number) {
  for (let k = 0; k < 400; k++) {
    const r = await getJson(tb, `/api/v1/tx?by=hash&value=${hash}`);
    if (r.status === 200 && r.body.status === status) return r.body;
    await new Promise((res) => setTimeout(res, 10));
  }
  throw new Error(`tx ${hash} never reached status ${status}`);
}

describe('accounts, keys, nonces and transactions', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
  });
  afterAll(() => tb.close());

  async function register() {
    const r = await sendTx(tb, 8, await changePubKey(0, tb.chainId));
    expect(r.status).toBe(200);
    await waitTx(tb, r.body.tx_hash, 2);
  }

  it('registers a key with a key change, then answers it in apikeys and the next nonce', async () => {
    const c = await StreamClient.open(tb);
    await register();
    const keys = (await getJson(tb, `/api/v1/apikeys?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.api_keys;
    expect(keys).toEqual([{ account_index: ACCOUNT, api_key_index: KEY, nonce: 1, key_type: 0, public_key: '07'.repeat(40), transaction_time: expect.any(Number) }]);
    expect((await getJson(tb, `/api/v1/nextNonce?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.nonce).toBe(1);
    // the account channel answers only with a token of this account whose key is registered
    c.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth: `${Math.floor(Date.now() / 1000) + 600}:${ACCOUNT}:${KEY}:${GOOD_TOKEN_SIG}` });
    expect((await c.next((m) => m.type === 'subscribed/account_tx')).channel).toBe(`account_tx:${ACCOUNT}`);
    c.close();
  });

  it('publishes an executed order on account_tx and account_all_orders and keeps it for queries', async () => {
    await register();
    const c = await StreamClient.open(tb);
    const auth = `${Math.floor(Date.now() / 1000) + 600}:${ACCOUNT}:${KEY}:${GOOD_TOKEN_SIG}`;
    c.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth });
    c.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT}`, auth });
    await c.next((m) => m.type === 'subscribed/account_all_orders');
    const r = await sendTx(tb, 14, head(1, order(77)));
    expect(r.body).toEqual({ code: 200, tx_hash: expect.any(String), predicted_execution_time_ms: expect.any(Number), volume_quota_remaining: expect.any(Number), remaining_send_tx: expect.any(Number) });
    const tx = (await c.next((m) => m.type === 'update/account_tx')).txs[0];
    expect(tx).toMatchObject({ hash: r.body.tx_hash, type: 14, status: 2, account_index: ACCOUNT, nonce: 1, api_key_index: KEY, event_info: expect.stringMatching(/^\{"m":0,"to":\{"i":\d+,"a":1001\}\}$/) });
    expect(Object.keys(tx)).toEqual('hash type info event_info status transaction_index l1_address account_index nonce expire_at block_height queued_at executed_at sequence_index parent_hash api_key_index transaction_time'.split(' '));
    const placed = (await c.next((m) => m.type === 'update/account_all_orders')).orders['0'][0];
    expect(Object.keys(placed)).toEqual(ORDER_FIELDS.split(' '));
    expect(placed).toMatchObject({ client_order_index: 77, status: 'open', price: '3200.00', initial_base_amount: '0.0100', type: 'limit', time_in_force: 'good-till-time', is_ask: false });

    const found = (await getJson(tb, `/api/v1/accountOrders?account_index=${ACCOUNT}&client_order_indexes=77,78`)).body;
    expect(found.orders.map((o: any) => o.order_id)).toEqual([placed.order_id]);
    const detail = (await getJson(tb, `/api/v1/tx?by=hash&value=${r.body.tx_hash}`)).body;
    expect(detail).toMatchObject({ code: 200, hash: r.body.tx_hash, status: 2 });
    expect(Object.keys(detail).slice(-2)).toEqual(['committed_at', 'verified_at']);

    // cancel by client order index: the order moves to the inactive list
    const cancel = await sendTx(tb, 15, head(2, { MarketIndex: 0, Index: 77 }));
    await waitTx(tb, cancel.body.tx_hash, 2);
    const inactive = (await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${ACCOUNT}&limit=10`)).body.orders;
    expect(inactive.map((o: any) => [o.client_order_index, o.status])).toEqual([[77, 'canceled']]);
    c.close();
  });

  it('executes a cancel of a missing order as a failed transaction with code 21700', async () => {
    await register();
    const r = await sendTx(tb, 15, head(1, { MarketIndex: 0, Index: 424242 }));
    const tx = await waitTx(tb, r.body.tx_hash, 0);
    expect(JSON.parse(tx.event_info)).toMatchObject({ code: 21700, message: 'invalid order index' });
  });

  it('requires the exact next nonce without the nonce-skip attribute', async () => {
    await register();
    const r = await sendTx(tb, 14, head(5, order(1)));
    expect(r).toMatchObject({ status: 400, body: { code: 21104, message: 'invalid nonce: expected 1, got 5' } });
    expect((await sendTx(tb, 14, head(1, order(1)))).status).toBe(200);
    expect((await sendTx(tb, 14, head(1, order(2)))).body.code).toBe(21104);
  });

  it('with the nonce-skip attribute refuses reused and far-off nonces', async () => {
    await register();
    const now = Date.now();
    expect((await sendTx(tb, 14, head(now, order(1), true))).status).toBe(200);
    expect((await sendTx(tb, 14, head(now, order(2), true))).body.code).toBe(21104);
    expect((await sendTx(tb, 14, head(now + 2 * 3_600_000, order(3), true))).body.code).toBe(21104);
    expect((await sendTx(tb, 14, head(now + 5, order(4), true))).status).toBe(200);
    // an older unused nonce may arrive late, within ten minutes of the highest one, once
    expect((await sendTx(tb, 14, head(now - 1000, order(5), true))).status).toBe(200);
    expect((await sendTx(tb, 14, head(now - 1000, order(6), true))).body.code).toBe(21104);
    expect((await sendTx(tb, 14, head(now - 700_000, order(7), true))).body.code).toBe(21104);
  });

  it('keeps the used skipped nonces of the last ten minutes only, once it keeps more than a thousand', async () => {
    await register();
    // 1,100 nonces 600 ms apart, sent oldest first: 660 s from the first to the last
    const first = Date.now() - 650_000;
    const nonce = (k: number) => first + 600 * k;
    for (let k = 0; k < 1100; k += 50) {
      const infos = Array.from({ length: 50 }, (_, j) => JSON.stringify(head(nonce(k + j), order(k + j + 1), true)));
      const form = new FormData();
      form.append('tx_types', JSON.stringify(infos.map(() => 14)));
      form.append('tx_infos', JSON.stringify(infos));
      expect((await getJson(tb, '/api/v1/sendTxBatch', { method: 'POST', body: form })).status).toBe(200);
    }
    // from the 1,001st on, each one lets go of the one that fell out of the last ten minutes
    const used = tb.exchange.accounts.get(ACCOUNT)!.usedNonces.get(KEY)!;
    expect([used.size, Math.min(...used), Math.max(...used)]).toEqual([1001, nonce(99), nonce(1099)]);
    // kept or let go, a used nonce is refused
    expect((await sendTx(tb, 14, head(nonce(99), order(2000), true))).body.code).toBe(21104);
    expect((await sendTx(tb, 14, head(nonce(98), order(2001), true))).body.code).toBe(21104);
    expect((await sendTx(tb, 14, head(nonce(99) + 1, order(2002), true))).status).toBe(200);
  });

  it.each([
    ['a bad signature', 14, () => ({ ...head(1, order(1)), Sig: 'bad' }), 400, 21120],
    ['a key that is not registered', 14, () => ({ ...head(1, order(1)), ApiKeyIndex: 9 }), 400, 21109],
    ['an unknown account', 14, () => ({ ...head(1, order(1)), AccountIndex: 4242 }), 400, 21100],
    ['an expired transaction', 14, () => ({ ...head(1, order(1)), ExpiredAt: Date.now() - 1 }), 400, 20011],
    ['an unknown type', 99, () => head(1), 400, 21505],
    ['a field that is not an integer', 14, () => ({ ...head(1, order(1)), Nonce: 'one' }), 400, 21501],
  ])('refuses %s', async (_name, txType, info, status, code) => {
    await register();
    const r = await sendTx(tb, txType, info());
    expect(r.status).toBe(status);
    expect(r.body.code).toBe(code);
  });

  it('refuses new and changed orders on a market marked inactive with 20008, and takes them again once it is active', async () => {
    await register();
    // a bid far under the market rests
    const resting = (coi: number) => ({ OrderInfo: { ...order(coi).OrderInfo, Price: 100000 } });
    await waitTx(tb, (await sendTx(tb, 14, head(1, resting(7)))).body.tx_hash, 2);
    expect((await control(tb, 'POST', '/markets/config', { market_id: 0, status: 'inactive' })).status).toBe(200);
    const refused = { code: 20008, message: 'order book does not exist or is delisted' };
    const create = await waitTx(tb, (await sendTx(tb, 14, head(2, resting(8)))).body.tx_hash, 0);
    expect(JSON.parse(create.event_info)).toMatchObject(refused);
    const modify = await waitTx(tb, (await sendTx(tb, 17, head(3, { MarketIndex: 0, Index: 7, BaseAmount: 200, Price: 100100, TriggerPrice: 0 }))).body.tx_hash, 0);
    expect(JSON.parse(modify.event_info)).toMatchObject(refused);
    const open = async () => (await getJson(tb, `/api/v1/accountActiveOrders?account_index=${ACCOUNT}&market_id=0`, { headers: { authorization: `${Math.floor(Date.now() / 1000) + 600}:${ACCOUNT}:${KEY}:${GOOD_TOKEN_SIG}` } })).body.orders;
    expect((await open()).map((o: { client_order_index: number; initial_base_amount: string; price: string }) => [o.client_order_index, o.initial_base_amount, o.price])).toEqual([[7, '0.0100', '1000.00']]);
    // another market still trades, and the market trades again once marked active
    await waitTx(tb, (await sendTx(tb, 14, head(4, { OrderInfo: { ...resting(9).OrderInfo, MarketIndex: 1, Price: 100000 } }))).body.tx_hash, 2);
    expect((await control(tb, 'POST', '/markets/config', { market_id: 0, status: 'active' })).status).toBe(200);
    await waitTx(tb, (await sendTx(tb, 14, head(5, resting(8)))).body.tx_hash, 2);
    expect((await open()).map((o: { client_order_index: number }) => o.client_order_index).sort()).toEqual([7, 8]);
  });

  it('refuses tx_info that is not JSON and a missing form field', async () => {
    const form = new URLSearchParams({ tx_type: '14', tx_info: '{oops' });
    expect((await getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form })).body.code).toBe(21501);
    expect((await getJson(tb, '/api/v1/sendTx', { method: 'POST', body: new URLSearchParams({ tx_type: '14' }) })).body).toEqual({ code: 20001, message: 'invalid param: tx_info is required' });
  });

  it('accepts a batch as a whole and answers its hashes in order', async () => {
    await register();
    const form = new FormData();
    form.append('tx_types', JSON.stringify([14, 14]));
    form.append('tx_infos', JSON.stringify([JSON.stringify(head(1, order(1))), JSON.stringify(head(2, order(2)))]));
    const r = await getJson(tb, '/api/v1/sendTxBatch', { method: 'POST', body: form });
    expect(r.body.tx_hash).toHaveLength(2);
    await waitTx(tb, r.body.tx_hash[1], 2);
    const bad = new FormData();
    bad.append('tx_types', JSON.stringify([14]));
    bad.append('tx_infos', JSON.stringify([JSON.stringify(head(3, order(3))), JSON.stringify(head(4, order(4)))]));
    expect((await getJson(tb, '/api/v1/sendTxBatch', { method: 'POST', body: bad })).body.code).toBe(21513);
    // one bad signature refuses the whole batch and consumes no nonce
    const mixed = new FormData();
    mixed.append('tx_types', JSON.stringify([14, 14]));
    mixed.append('tx_infos', JSON.stringify([JSON.stringify(head(3, order(3))), JSON.stringify({ ...head(4, order(4)), Sig: 'bad' })]));
    expect((await getJson(tb, '/api/v1/sendTxBatch', { method: 'POST', body: mixed })).body.code).toBe(21120);
    expect((await getJson(tb, `/api/v1/nextNonce?account_index=${ACCOUNT}&api_key_index=${KEY}`)).body.nonce).toBe(3);
  });

  describe('scripted outcomes', () => {
    it('refuses with 21104 the given number of times, then accepts', async () => {
      await register();
      await control(tb, 'POST', '/tx-outcomes', { kind: 'reject', code: 21104, times: 2 });
      expect((await sendTx(tb, 14, head(1, order(1)))).body).toEqual({ code: 21104, message: 'invalid nonce' });
      expect((await sendTx(tb, 14, head(1, order(1)))).body.code).toBe(21104);
      expect((await sendTx(tb, 14, head(1, order(1)))).status).toBe(200);
    });

    it('accepts but never publishes, answering the query with a pending record or not found', async () => {
      await register();
      await control(tb, 'POST', '/tx-outcomes', { kind: 'never_publish' });
      await control(tb, 'POST', '/tx-outcomes', { kind: 'never_publish', query: 'not_found' });
      await control(tb, 'POST', '/clock', { stepped: true });
      const a = await sendTx(tb, 14, head(1, order(1)));
      const b = await sendTx(tb, 14, head(2, order(2)));
      // a minute on, neither has been published
      await control(tb, 'POST', '/clock/step', { ms: 60_000 });
      expect((await getJson(tb, `/api/v1/tx?by=hash&value=${a.body.tx_hash}`)).body.status).toBe(1);
      expect((await getJson(tb, `/api/v1/tx?by=hash&value=${b.body.tx_hash}`)).body).toEqual({ code: 21500, message: 'transaction not found' });
    });

    it('publishes pending first and executed later, or failed with event_info codes', async () => {
      await register();
      const c = await StreamClient.open(tb);
      c.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth: `${Math.floor(Date.now() / 1000) + 600}:${ACCOUNT}:${KEY}:${GOOD_TOKEN_SIG}` });
      await c.next((m) => m.type === 'subscribed/account_tx');
      await control(tb, 'POST', '/tx-outcomes', { kind: 'pending_then_executed', delay_ms: 100 });
      await control(tb, 'POST', '/tx-outcomes', { kind: 'failed', code: 21739, message: 'not enough order margin' });
      const a = (await sendTx(tb, 14, head(1, order(1)))).body.tx_hash;
      const b = (await sendTx(tb, 14, head(2, order(2)))).body.tx_hash;
      await c.next((m) => m.type === 'update/account_tx' && m.txs[0].hash === a && m.txs[0].status === 2);
      const failed = (await c.next((m) => m.type === 'update/account_tx' && m.txs[0].hash === b)).txs[0];
      const statuses = c.frames.filter((m) => m.txs?.[0]?.hash === a).map((m) => m.txs[0].status);
      expect(statuses).toEqual([1, 2]);
      expect(failed.status).toBe(0);
      expect(JSON.parse(failed.event_info)).toEqual({ code: 21739, message: 'not enough order margin', ae: JSON.stringify({ code: 21739, message: 'not enough order margin' }) });
      c.close();
    });
  });

  it('never executes a transaction held past its ExpiredAt: the held one fails, a shorter hold executes', async () => {
    await register();
    // at rate 100 the 5 s holds take 50 ms of machine time
    await control(tb, 'POST', '/clock', { rate: 100 });
    try {
      await control(tb, 'POST', '/tx-outcomes', { kind: 'pending_then_executed', delay_ms: 5_000, times: 2 });
      const expiring = (ms: number, nonce: number) => ({ ...head(nonce, order(nonce)), ExpiredAt: tb.clock.nowMs() + ms });
      const late = (await sendTx(tb, 14, expiring(3_000, 1))).body.tx_hash;
      const inTime = (await sendTx(tb, 14, expiring(60_000, 2))).body.tx_hash;
      const failed = await waitTx(tb, late, 0);
      expect(JSON.parse(failed.event_info).code).toBe(20011);
      expect((await waitTx(tb, inTime, 2)).type).toBe(14);
    } finally {
      await control(tb, 'POST', '/reset');
    }
  });

  describe('answers that fail after the exchange acted', () => {
    it.each([
      ['delayed', { delay_ms: 300 }, 200, /"tx_hash"/],
      ['replaced', { status: 504, body: 'Gateway Timeout' }, 504, /^Gateway Timeout$/],
    ])('executes a transaction whose answer is %s', async (_name, fault, status, text) => {
      await register();
      await control(tb, 'POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', after: true, ...fault });
      const t0 = Date.now();
      const form = new FormData();
      form.append('tx_type', '14');
      form.append('tx_info', JSON.stringify(head(1, order(7))));
      const res = await fetch(`${tb.url}/api/v1/sendTx`, { method: 'POST', body: form });
      expect(res.status).toBe(status);
      expect(await res.text()).toMatch(text);
      const tx = [...tb.exchange.txs.values()].find((t) => t.nonce === 1 && t.type === 14)!;
      expect((await waitTx(tb, tx.hash, 2)).type).toBe(14);
      if ('delay_ms' in fault) expect(Date.now() - t0).toBeGreaterThanOrEqual(280);
    });

    it('executes a transaction whose connection is dropped after it was accepted', async () => {
      await register();
      await control(tb, 'POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', after: true, drop: true });
      await expect(sendTx(tb, 14, head(1, order(8)))).rejects.toThrow();
      const tx = [...tb.exchange.txs.values()].find((t) => t.nonce === 1 && t.type === 14)!;
      expect((await waitTx(tb, tx.hash, 2)).nonce).toBe(1);
    });
  });

  describe('transfers to the bridge and leases, and account metadata', () => {
    async function transfer(nonce: number, sig = 'good', to: { index: number; memo: number[] } = { index: 0, memo: new Array(32).fill(0) }, money: { asset: number; route: number; amount: number } = { asset: 3, route: 0, amount: 1_000_000 }) {
      const info = {
        FromAccountIndex: ACCOUNT, ApiKeyIndex: KEY, ToAccountIndex: to.index, AssetIndex: money.asset, FromRouteType: money.route, ToRouteType: money.route,
        Amount: money.amount, USDCFee: 0, Memo: to.memo, ExpiredAt: Date.now() + 599_000, Nonce: nonce, Sig: sig, L1Sig: '', L2TxAttributes: null,
      };
      return JSON.stringify({ ...info, L1Sig: await walletSign(12, info, tb.chainId) });
    }
    const post = (path: string, fields: Record<string, string>) => {
      const form = new FormData();
      for (const [k, v] of Object.entries(fields)) form.append(k, v);
      return getJson(tb, path, { method: 'POST', body: form });
    };

    it('takes a fast withdrawal and a lease only with a transfer that sendTx would take', async () => {
      await register();
      const address = '0x' + '12'.repeat(20);
      const bridge = { index: FAST_WITHDRAW_ACCOUNT, memo: [...new Array<number>(20).fill(0x12), ...new Array<number>(12).fill(0)] };
      expect(await post('/api/v1/fastwithdraw', { tx_info: await transfer(1, 'bad', bridge), to_address: address })).toMatchObject({ status: 400, body: { code: 21120 } });
      expect(await post('/api/v1/fastwithdraw', { tx_info: await transfer(1, 'good', bridge), to_address: 'nowhere' })).toMatchObject({ status: 400, body: { code: 20001 } });
      expect(await post('/api/v1/fastwithdraw', { tx_info: await transfer(1), to_address: address })).toMatchObject({ status: 400, body: { code: 20001 } });
      expect(await post('/api/v1/fastwithdraw', { tx_info: await transfer(1, 'good', bridge), to_address: address })).toMatchObject({ status: 200, body: { code: 200 } });
      // a lease's fee: 10,000 QRV (hundredths) for 30 days at 5 % is 41.66 QRV to the incentives account
      await control(tb, 'POST', '/accounts/state', { index: ACCOUNT, assets: { 2: '100' } });
      const fee = (n: number, amount = 4166) => transfer(n, 'good', { index: QRV_INCENTIVES_ACCOUNT_INDEX, memo: new Array(32).fill(0) }, { asset: 2, route: 1, amount });
      expect(await post('/api/v1/qrvLease', { tx_info: await transfer(2), lease_amount: '1000000', duration_days: '30' })).toMatchObject({ body: { code: 21148 } });
      const lease = await post('/api/v1/qrvLease', { tx_info: await fee(2), lease_amount: '1000000', duration_days: '30' });
      expect(lease).toMatchObject({ status: 200, body: { code: 200 } });
      expect((await waitTx(tb, lease.body.tx_hash, 2)).type).toBe(12);
      // the same nonce again is refused as by sendTx
      expect(await post('/api/v1/qrvLease', { tx_info: await fee(2), lease_amount: '1000000', duration_days: '30' })).toMatchObject({ body: { code: 21104 } });
      expect(await post('/api/v1/qrvLease', { tx_info: await fee(3), lease_amount: '0', duration_days: '30' })).toMatchObject({ body: { code: 20001 } });
    });

    it('names an account of the same wallet and refuses another wallet\'s', async () => {
      await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: 1002 });
      await control(tb, 'POST', '/accounts', { l1_address: '0x' + '34'.repeat(20), index: 1003 });
      const metadata = JSON.stringify({ name: 'Hedges', description: 'the hedge book', instance: 2, metadata: { color: '#ff0000' } });
      const fields = { target_account_index: '1002', master_account_index: String(ACCOUNT), api_key_index: String(KEY), metadata };
      expect(await post('/api/v1/setAccountMetadata', fields)).toMatchObject({ status: 200, body: { code: 200 } });
      const account = (await getJson(tb, '/api/v1/account?by=index&value=1002')).body.accounts[0];
      expect(account).toMatchObject({ name: 'Hedges', description: 'the hedge book', instance: 2, metadata: { color: '#ff0000' } });
      expect(await post('/api/v1/setAccountMetadata', { ...fields, target_account_index: '1003' })).toMatchObject({ body: { code: 21100 } });
      expect(await post('/api/v1/setAccountMetadata', { ...fields, metadata: '{"name":1}' })).toMatchObject({ body: { code: 20001 } });
    });
  });

  describe('auth tokens', () => {
    const now = () => Math.floor(Date.now() / 1000);
    it.each([
      ['a past deadline', () => `${now() - 1}:${ACCOUNT}:${KEY}:${GOOD_TOKEN_SIG}`, 'token expired'],
      ["another account's index", () => `${now() + 600}:1002:${KEY}:${GOOD_TOKEN_SIG}`, 'token is for another account'],
      ['a key that is not registered', () => `${now() + 600}:${ACCOUNT}:9:${GOOD_TOKEN_SIG}`, 'api key not registered'],
      ['a bad signature', () => `${now() + 600}:${ACCOUNT}:${KEY}:${'e'.repeat(160)}`, 'invalid signature'],
      ['a malformed token', () => `${now() + 600}:${ACCOUNT}:${KEY}`, 'malformed token'],
    ])('refuses a token with %s on account channels and REST', async (_name, token, why) => {
      await register();
      await control(tb, 'POST', '/accounts', { l1_address: '0x' + '34'.repeat(20), index: 1002 });
      const c = await StreamClient.open(tb);
      for (const channel of [`account_all_orders/${ACCOUNT}`, `account_tx/${ACCOUNT}`]) {
        c.send({ type: 'subscribe', channel, auth: token() });
        const e = await c.nextNew((m) => m.error !== undefined);
        expect(e.error).toEqual({ code: 20013, message: `invalid auth: ${why}` });
      }
      expect(c.frames.some((m) => String(m.type).startsWith('subscribed'))).toBe(false);
      const r = await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${ACCOUNT}&limit=5`, { headers: { authorization: token() } });
      expect(r.status).toBe(401);
      expect(r.body.code).toBe(20013);
      c.close();
    });
  });
});
