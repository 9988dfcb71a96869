import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { StreamClient, control, getJson, start } from '../test_support.ts';

// Requests for quote with scripted makers, and saved atomic baskets, over REST and the stream.

const A = 1001;
const B = 1002;
const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 600}:${account}:4:${'f'.repeat(160)}`;

describe('requests for quote and saved atomic baskets', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/market/run', { interval_ms: 0 });
    for (const index of [A, B]) {
      await control(tb, 'POST', '/accounts', { l1_address: '0x' + String(index).padStart(40, '0'), index });
      tb.exchange.account(index).keys.set(4, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    }
  });
  afterAll(() => tb.close());

  const post = (path: string, fields: Record<string, string | number>, account = A) =>
    getJson(tb, path, { method: 'POST', headers: { authorization: auth(account), 'content-type': 'application/x-www-form-urlencoded' }, body: new URLSearchParams(Object.entries(fields).map(([k, v]): [string, string] => [k, String(v)])) });
  const get = (path: string, account = A) => getJson(tb, path, { headers: { authorization: auth(account) } });

  it('makers acknowledge, provide liquidity at the touch and pass, each as an rfq update; the owner closes the request', async () => {
    expect((await control(tb, 'POST', '/rfq', { acknowledge: 2, provide: 1, pass: 1, delay_ms: 10 })).body).toMatchObject({ acknowledge: 2, provide: 1, pass: 1, delay_ms: 10 });
    const stream = await StreamClient.open(tb, 'encoding=json');
    stream.send({ type: 'subscribe', channel: 'rfq', auth: auth(A) });
    expect((await stream.next((m) => m.type === 'subscribed/rfq')).rfqs).toEqual([]);
    const book = tb.exchange.venue.book(0);
    const askBefore = book.side(true).levels[0].total;
    const bidBefore = book.side(false).levels[0].total;

    const created = await post('/api/v1/rfq/create', { market_index: 0, direction: 1, base_amount: 50_000 });
    expect(created.body).toMatchObject({ code: 200, id: 1, account_index: A, market_index: 0, direction: 1, base_amount: '50000', quote_amount: '0', status: 'opened', responses: [] });
    const done = await stream.next((m) => m.type === 'update/rfq' && m.rfqs[0].responses.length === 4);
    expect(done.rfqs[0].responses.map((r: { status: string }) => r.status)).toEqual(['acknowledged', 'acknowledged', 'liquidity_provided', 'not_interested']);
    expect(book.side(true).levels[0].total - askBefore).toBe(50_000);
    expect(book.side(false).levels[0].total - bidBefore).toBe(50_000);

    // a second open request on the same market is refused; another account cannot close this one
    expect((await post('/api/v1/rfq/create', { market_index: 0, direction: 0, base_amount: 1 })).status).toBe(400);
    expect((await post('/api/v1/rfq/update', { rfq_id: 1, status: 'closed' }, B)).status).toBe(401);
    expect((await post('/api/v1/rfq/update', { rfq_id: 1, status: 'order_created' })).body).toMatchObject({ status: 'order_created' });
    await stream.next((m) => m.type === 'update/rfq' && m.rfqs[0].status === 'order_created');
    // an ended request stays as it ended
    expect((await post('/api/v1/rfq/update', { rfq_id: 1, status: 'closed' })).body.status).toBe('order_created');
    expect((await get(`/api/v1/rfq/list?account_index=${A}&status=order_created`)).body.rfqs.map((r: { id: number }) => r.id)).toEqual([1]);
    stream.ws.close();
  });

  it('a request nobody answers closes at its expiry; bad requests are refused before anything opens', async () => {
    await control(tb, 'POST', '/rfq', { expire_ms: 30 });
    await control(tb, 'POST', '/clock', { stepped: true });
    const created = await post('/api/v1/rfq/create', { market_index: 0, direction: 0, quote_amount: 1_000_000 });
    expect(created.body.status).toBe('opened');
    const status = async () => (await get('/api/v1/rfq/get?rfq_id=' + created.body.id)).body.status;
    await control(tb, 'POST', '/clock/step', { ms: 29 });
    expect(await status()).toBe('opened');
    await control(tb, 'POST', '/clock/step', { ms: 1 });
    expect(await status()).toBe('closed');
    const refused: Record<string, string | number>[] = [
      { market_index: 0, direction: 1 },
      { market_index: 0, direction: 1, base_amount: 5, quote_amount: 5 },
      { market_index: 0, direction: 2, base_amount: 5 },
      { market_index: 999, direction: 1, base_amount: 5 },
      { market_index: 0, direction: 1, base_amount: '1e9' },
    ];
    for (const fields of refused) {
      expect((await post('/api/v1/rfq/create', fields)).status).toBe(400);
    }
    const noAuth = await getJson(tb, '/api/v1/rfq/create', { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'market_index=0&direction=1&base_amount=5' });
    expect(noAuth.status).toBe(401);
  });

  it('saved atomic baskets: create, update, list per account, delete; malformed legs are refused', async () => {
    const legs = JSON.stringify([
      { market_id: 0, is_ask: 0, base_amount: 1, percentage: 50 },
      { market_id: 1, is_ask: 1, base_amount: 1, percentage: 50 },
    ]);
    const created = await post('/api/v1/atomic-orders/create', { name: '1700000000000', legs });
    expect(created.body.atomic_order).toEqual({
      id: 1,
      account_index: A,
      name: '1700000000000',
      legs: [
        { market_id: 0, is_ask: false, base_amount: '1', percentage: 50 },
        { market_id: 1, is_ask: true, base_amount: '1', percentage: 50 },
      ],
    });
    const updated = await post('/api/v1/atomic-orders/update', { id: 1, name: '1700000000001', legs: JSON.stringify([{ market_id: 0, is_ask: 1, base_amount: 1, percentage: 100 }]) });
    expect(updated.body.atomic_order).toMatchObject({ name: '1700000000001', legs: [{ is_ask: true, percentage: 100 }] });
    expect((await get('/api/v1/atomic-orders/list')).body.atomic_orders).toHaveLength(1);
    expect((await get('/api/v1/atomic-orders/list', B)).body.atomic_orders).toEqual([]);
    expect((await post('/api/v1/atomic-orders/delete', { id: 1 }, B)).status).toBe(400);
    for (const bad of ['not json', '[]', JSON.stringify([{ market_id: 999, is_ask: 0, base_amount: 1, percentage: 1 }]), JSON.stringify([{ market_id: 0, is_ask: 0, base_amount: 1, percentage: 101 }])]) {
      expect((await post('/api/v1/atomic-orders/create', { name: '1', legs: bad })).status).toBe(400);
    }
    expect((await post('/api/v1/atomic-orders/delete', { id: 1 })).body.code).toBe(200);
    expect((await get('/api/v1/atomic-orders/list')).body.atomic_orders).toEqual([]);
  });
});
