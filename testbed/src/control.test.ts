import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test-support.ts';

describe('control API', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('journals method, path, ordered query, headers and content type', async () => {
    await fetch(`${tb.url}/api/v1/trades?sort_by=timestamp&market_id=1&limit=3&sort_by=x`, { headers: { authorization: 'tok', 'x-aws-waf-token': 'waf' } });
    const { body } = await control(tb, 'GET', '/journal?path=/api/v1/trades');
    expect(body.entries).toHaveLength(1);
    const e = body.entries[0];
    expect(e.method).toBe('GET');
    expect(e.query).toEqual([['sort_by', 'timestamp'], ['market_id', '1'], ['limit', '3'], ['sort_by', 'x']]);
    expect(e.headers.authorization).toBe('tok');
    expect(e.headers['x-aws-waf-token']).toBe('waf');
    // control requests themselves are not journalled
    expect((await control(tb, 'GET', '/journal')).body.entries.every((x: any) => !x.path.startsWith('/__testbed'))).toBe(true);
  });

  it.each([
    ['multipart', () => {
      const f = new FormData();
      f.append('tx_type', '14');
      f.append('tx_info', '{"a":1}');
      f.append('price_protection', 'false');
      return f;
    }, /^multipart\/form-data; boundary=/],
    ['url-encoded', () => new URLSearchParams([['tx_type', '14'], ['tx_info', '{"a":1}'], ['price_protection', 'false']]), /^application\/x-www-form-urlencoded/],
  ])('journals the fields of a %s form in order', async (_name, makeBody, contentType) => {
    await fetch(`${tb.url}/api/v1/sendTx`, { method: 'POST', body: makeBody() });
    const e = (await control(tb, 'GET', '/journal?method=POST')).body.entries[0];
    expect(e.path).toBe('/api/v1/sendTx');
    expect(e.content_type).toMatch(contentType);
    expect(e.fields).toEqual([['tx_type', '14'], ['tx_info', '{"a":1}'], ['price_protection', 'false']]);
  });

  it('injects a status and body for a number of requests, then answers normally', async () => {
    const f = await control(tb, 'POST', '/faults', { method: 'GET', path: '/api/v1/systemConfig', status: 429, body: { code: 23003, message: 'too many' }, count: 2 });
    expect(f.status).toBe(200);
    expect(await getJson(tb, '/api/v1/systemConfig')).toMatchObject({ status: 429, body: { code: 23003, message: 'too many' } });
    expect((await getJson(tb, '/api/v1/systemConfig')).status).toBe(429);
    expect((await getJson(tb, '/api/v1/systemConfig')).status).toBe(200);
    // the faulted requests are still journalled
    expect((await control(tb, 'GET', '/journal?path=/api/v1/systemConfig')).body.entries).toHaveLength(3);
  });

  it('applies a fault with `every` to every n-th matching request only', async () => {
    await control(tb, 'POST', '/faults', { method: 'GET', path: '/api/v1/systemConfig', status: 503, every: 3, count: 2 });
    const statuses: number[] = [];
    for (let k = 0; k < 7; k++) statuses.push((await getJson(tb, '/api/v1/systemConfig')).status);
    expect(statuses).toEqual([200, 200, 503, 200, 200, 503, 200]);
  });

  it('matches path prefixes and methods, drops connections and delays answers', async () => {
    await control(tb, 'POST', '/faults', { method: 'POST', path: '/api/v1/send*', drop: true });
    expect((await getJson(tb, '/api/v1/systemConfig')).status).toBe(200);
    await expect(fetch(`${tb.url}/api/v1/sendTxBatch`, { method: 'POST', body: new URLSearchParams({ a: '1' }) })).rejects.toThrow();

    await control(tb, 'POST', '/faults', { path: '/', delay_ms: 300 });
    const t0 = Date.now();
    const r = await getJson(tb, '/');
    expect(r.status).toBe(200);
    expect(Date.now() - t0).toBeGreaterThanOrEqual(280);
  });

  it('refuses malformed control requests with a clear message', async () => {
    expect(await control(tb, 'POST', '/faults', { path: 'api' })).toMatchObject({ status: 400, body: { message: 'path is required and begins with "/"' } });
    expect(await control(tb, 'POST', '/faults', { path: '/x' })).toMatchObject({ status: 400, body: { message: 'a fault needs status, drop or delay_ms' } });
    expect(await control(tb, 'POST', '/tx-outcomes', { kind: 'explode' })).toMatchObject({ status: 400 });
    expect(await control(tb, 'POST', '/clock', { offset_ms: 'soon' })).toMatchObject({ status: 400 });
    const bad = await fetch(`${tb.url}/__testbed/clock`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{' });
    expect(bad.status).toBe(400);
    expect((await control(tb, 'GET', '/nothing')).status).toBe(404);
  });

  it("places an account's resting limit orders; bad lists are refused", async () => {
    const created = await control(tb, 'POST', '/accounts', { l1_address: '0x' + '5a'.repeat(20), collateral: '100000' });
    const index = created.body.account.index;
    const { status, body } = await control(tb, 'POST', '/accounts/orders', {
      index,
      orders: [
        { market_id: 0, side: 'buy', price: 100_000, size: 100 },
        { market_id: 0, side: 'buy', price: 100_100, size: 100, expiry_ms: Date.now() + 3_600_000 },
      ],
    });
    expect(status).toBe(200);
    expect(body.order_ids).toHaveLength(2);
    const state = (await control(tb, 'GET', `/accounts/state?index=${index}`)).body;
    expect(state.open_orders.map((o: any) => [o.order_id, o.status, o.time_in_force])).toEqual(body.order_ids.map((id: string) => [id, 'open', 'good-till-time']));
    expect(await control(tb, 'POST', '/accounts/orders', { index, orders: [] })).toMatchObject({ status: 400 });
    expect(await control(tb, 'POST', '/accounts/orders', { index, orders: [{ market_id: 0, side: 'up', price: 1, size: 1 }] })).toMatchObject({ status: 400 });
  });

  it('runs the exchange clock at a rate from one anchor, shown by info, until a reset', async () => {
    expect(await control(tb, 'POST', '/clock', { rate: 0.5 })).toMatchObject({ status: 400 });
    await control(tb, 'POST', '/clock', { offset_ms: 60_000, rate: 20 });
    const info = (await getJson(tb, '/__testbed/info')).body;
    expect(info.clock).toMatchObject({ rate: 20 });
    expect(info.clock.anchor_exchange_ms - info.clock.anchor_ms).toBe(60_000);
    await new Promise((r) => setTimeout(r, 200));
    // 200 ms of machine time are 4 s of exchange time, on top of the offset
    const ahead = tb.clock.nowMs() - Date.now();
    expect(ahead).toBeGreaterThan(60_000 + 3_500);
    expect(ahead).toBeLessThan(60_000 + 19 * 2_000);
    // an offset alone re-anchors and keeps the rate
    await control(tb, 'POST', '/clock', { offset_ms: 0 });
    expect((await getJson(tb, '/__testbed/info')).body.clock.rate).toBe(20);
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/__testbed/info')).body.clock).toMatchObject({ rate: 1, offset_ms: 0 });
  });

  it('shifts the exchange clock by the offset', async () => {
    await control(tb, 'POST', '/clock', { offset_ms: -120_000 });
    const { body } = await getJson(tb, '/');
    expect(Date.now() / 1000 - body.timestamp).toBeGreaterThan(115);
    await control(tb, 'POST', '/reset');
    expect(Math.abs(Date.now() / 1000 - (await getJson(tb, '/')).body.timestamp)).toBeLessThan(3);
  });
});
