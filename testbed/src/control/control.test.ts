import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPublicClient, createWalletClient, http } from 'viem';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { ERC20_ABI, ROLLUP_ABI } from '../../../web/wallet/l1/abis.ts';
import { L1_CONTRACTS } from '../chain/addresses.ts';
import type { Testbed } from '../server.ts';
import { control, getJson, start } from '../test_support.ts';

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

  it.each([
    // method, path, content type, body, status, and what the answer holds
    ['GET', '/nothing', undefined, undefined, 404, { code: 29404 }],
    ['DELETE', '/clock', undefined, undefined, 404, { code: 29404, message: 'no control operation DELETE /__testbed/clock' }],
    ['POST', '/faults', 'application/json', '[1]', 400, { code: 20001, message: 'the body must be a JSON object' }],
    ['POST', '/stream', 'text/plain', 'x', 400, { code: 20001, message: 'the body must be a JSON object (content-type application/json)' }],
    ['POST', '/reset', 'application/json', '[1]', 200, { ok: true }],
    ['POST', '/market/step', undefined, '', 200, { height: expect.any(Number) }],
    ['GET', '/journal?path=/none', undefined, undefined, 200, { entries: [] }],
  ])('answers %s %s (%s %s) with %s', async (method, path, type, text, status, answer) => {
    const res = await fetch(`${tb.url}/__testbed${path}`, { method, ...(type ? { headers: { 'content-type': type } } : {}), ...(text !== undefined ? { body: text } : {}) });
    expect({ status: res.status, body: await res.json() }).toMatchObject({ status, body: answer });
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
    // the machine's time is faked, so the time it moves on is the time the case steps
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      await control(tb, 'POST', '/clock', { offset_ms: 60_000, rate: 20 });
      const info = (await getJson(tb, '/__testbed/info')).body;
      expect(info.clock).toMatchObject({ rate: 20 });
      expect(info.clock.anchor_exchange_ms - info.clock.anchor_ms).toBe(60_000);
      vi.advanceTimersByTime(200);
      // 200 ms of machine time are 4 s of exchange time: on top of the offset, 3.8 s ahead of the machine
      expect(tb.clock.nowMs() - Date.now()).toBe(60_000 + 4_000 - 200);
      // an offset alone re-anchors and keeps the rate
      await control(tb, 'POST', '/clock', { offset_ms: 0 });
      expect((await getJson(tb, '/__testbed/info')).body.clock.rate).toBe(20);
      await control(tb, 'POST', '/reset');
      expect((await getJson(tb, '/__testbed/info')).body.clock).toMatchObject({ rate: 1, offset_ms: 0 });
    } finally {
      vi.useRealTimers();
    }
  });

  it('holds the exchange clock while stepped, moves it by a step and runs again after a reset', async () => {
    await control(tb, 'POST', '/clock', { offset_ms: 60_000, stepped: true });
    const held = (await getJson(tb, '/__testbed/info')).body.clock;
    expect(held).toMatchObject({ stepped: true });
    expect(held.now_ms - held.anchor_exchange_ms).toBe(0);
    const stepped = await control(tb, 'POST', '/clock/step', { ms: 2_500 });
    expect(stepped).toMatchObject({ status: 200, body: { now_ms: held.now_ms + 2_500, clock: { stepped: true, now_ms: held.now_ms + 2_500 } } });
    expect((await control(tb, 'POST', '/clock/step', { to_ms: held.now_ms + 10_000 })).body.now_ms).toBe(held.now_ms + 10_000);
    // the REST answers read the held time
    expect((await getJson(tb, '/')).body.timestamp).toBe(Math.floor((held.now_ms + 10_000) / 1000));
    // leaving the mode runs on from the held time
    await control(tb, 'POST', '/clock', { stepped: false });
    const running = (await getJson(tb, '/__testbed/info')).body.clock;
    expect(running.stepped).toBe(false);
    expect(running.offset_ms).toBeGreaterThan(60_000 + 9_000);
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/__testbed/info')).body.clock).toMatchObject({ stepped: false, rate: 1, offset_ms: 0 });
  });

  it.each([
    ['outside the stepped mode', false, { ms: 1_000 }, 'the clock is not stepped: POST /clock {"stepped": true} first'],
    ['a negative step', true, { ms: -1 }, 'ms must be an integer from 0 to 86400000'],
    ['a step longer than a day', true, { ms: 86_400_001 }, 'ms must be an integer from 0 to 86400000'],
    ['a fractional step', true, { ms: 0.5 }, 'ms must be an integer from 0 to 86400000'],
    ['neither ms nor to_ms', true, {}, 'one of ms or to_ms is required'],
    ['both ms and to_ms', true, { ms: 1, to_ms: 1 }, 'one of ms or to_ms is required'],
    ['a time in the past', true, { to_ms: 1_000 }, /^to_ms must be from the exchange time \(\d+\) to a day after it$/],
    ['a time more than a day ahead', true, { to_ms: Date.now() + 2 * 86_400_000 }, /^to_ms must be from the exchange time/],
  ])('refuses a step %s with the reason', async (_name, stepped, step, message) => {
    if (stepped) await control(tb, 'POST', '/clock', { stepped: true });
    const answer = await control(tb, 'POST', '/clock/step', step);
    expect(answer.status).toBe(400);
    expect(answer.body.message).toMatch(message);
    expect(await control(tb, 'POST', '/clock', { stepped: 'yes' })).toMatchObject({ status: 400, body: { message: 'stepped must be true or false' } });
  });

  it('answers a step once the chain has mined and the exchange has credited what fell due in it', async () => {
    await control(tb, 'POST', '/l1/mining', { delay_ms: 500 });
    await control(tb, 'POST', '/funds/config', { credit_delay_ms: 2_000 });
    await control(tb, 'POST', '/clock', { stepped: true });
    const account = privateKeyToAccount(generatePrivateKey());
    await control(tb, 'POST', '/l1/balance', { address: account.address, usdc: '10000000', eth: '1000000000000000000' });
    const chain = { id: 1, name: 'testbed', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`${tb.url}/l1`] } } } as const;
    const wallet = createWalletClient({ account, chain, transport: http(`${tb.url}/l1`) });
    const reads = createPublicClient({ chain, transport: http(`${tb.url}/l1`) });
    const receipt = (hash: `0x${string}`) => reads.getTransactionReceipt({ hash }).then((r) => r.status, () => 'none');
    const credited = async (hash: string) => (await getJson(tb, `/api/v1/txFromL1TxHash?hash=${hash}`)).status;

    const approve = await wallet.writeContract({ address: L1_CONTRACTS.usdc, abi: ERC20_ABI, functionName: 'approve', args: [L1_CONTRACTS.rollup, 5_000_000n] });
    await control(tb, 'POST', '/clock/step', { ms: 499 });
    expect(await receipt(approve)).toBe('none');
    await control(tb, 'POST', '/clock/step', { ms: 1 });
    expect(await receipt(approve)).toBe('success');

    const deposit = await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: ROLLUP_ABI, functionName: 'deposit', args: [account.address, 3, 0, 5_000_000n] });
    await control(tb, 'POST', '/clock/step', { ms: 2_499 });
    expect(await receipt(deposit)).toBe('success');
    expect(await credited(deposit)).toBe(400);
    await control(tb, 'POST', '/clock/step', { ms: 1 });
    expect(await credited(deposit)).toBe(200);
  });

  it('shifts the exchange clock by the offset', async () => {
    await control(tb, 'POST', '/clock', { offset_ms: -120_000 });
    const { body } = await getJson(tb, '/');
    expect(Date.now() / 1000 - body.timestamp).toBeGreaterThan(115);
    await control(tb, 'POST', '/reset');
    expect(Math.abs(Date.now() / 1000 - (await getJson(tb, '/')).body.timestamp)).toBeLessThan(3);
  });

  it('registers an API key as its key change would, keeping its nonce; bad keys are refused', async () => {
    const index = (await control(tb, 'POST', '/accounts', { l1_address: `0x${'a1'.repeat(20)}` })).body.account.index;
    const pk = 'ab'.repeat(40);
    expect((await control(tb, 'POST', '/accounts/api-keys', { index, api_key_index: 0, public_key: pk })).status).toBe(200);
    const listed = await getJson(tb, `/api/v1/apikeys?account_index=${index}&api_key_index=0`);
    expect(listed.body.api_keys).toEqual([expect.objectContaining({ api_key_index: 0, public_key: pk, nonce: 0 })]);
    for (const bad of [
      { index, api_key_index: 255, public_key: pk },
      { index, api_key_index: 0, public_key: 'AB'.repeat(40) },
      { index, api_key_index: 0, public_key: 'ab'.repeat(39) },
      { index, api_key_index: 0 },
    ]) expect((await control(tb, 'POST', '/accounts/api-keys', bad)).status, JSON.stringify(bad)).toBe(400);
  });
});
