import { describe, expect, it } from 'vitest';
import { createEarlyReads } from './early_reads';

const BASE = 'http://exchange.test';

/** A fetch that answers from `answers` by address and records every request it gets. */
function fakeSend(answers: Record<string, () => Promise<Response>>) {
  const sent: string[] = [];
  const send = (url: string, init?: RequestInit) => {
    sent.push(`${init?.method ?? 'GET'} ${url}`);
    const answer = answers[url];
    return answer ? answer() : Promise.resolve(new Response('missing', { status: 404 }));
  };
  return { sent, send };
}

const json = (body: unknown, status = 200) => () => Promise.resolve(new Response(JSON.stringify(body), { status }));

describe('early reads', () => {
  it('answers the first GET of a started address from the early read, and later ones from the exchange', async () => {
    let n = 0;
    const { sent, send } = fakeSend({ [`${BASE}/api/v1/tokenlist`]: () => json({ n: ++n })() });
    const reads = createEarlyReads(send);
    reads.start(`${BASE}/`, ['/api/v1/tokenlist']);
    expect(sent).toEqual([`GET ${BASE}/api/v1/tokenlist`]);

    expect(await (await reads.fetch(`${BASE}/api/v1/tokenlist`)).json()).toEqual({ n: 1 });
    expect(sent).toHaveLength(1);
    expect(await (await reads.fetch(`${BASE}/api/v1/tokenlist`, { method: 'GET' })).json()).toEqual({ n: 2 });
    expect(sent).toHaveLength(2);
  });

  it.each([
    ['a failed early read', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['an early read the exchange refused', json({ code: 500 }, 500)],
  ])('asks again after %s', async (_, early) => {
    let calls = 0;
    const { sent, send } = fakeSend({ [`${BASE}/api/v1/orderBookDetails`]: () => (++calls === 1 ? early() : json({ ok: true })()) });
    const reads = createEarlyReads(send);
    reads.start(BASE, ['/api/v1/orderBookDetails']);
    const response = await reads.fetch(`${BASE}/api/v1/orderBookDetails`);
    expect(await response.json()).toEqual({ ok: true });
    expect(sent).toHaveLength(2);
  });

  it("asks the exchange itself for a request made for an account, and leaves the early answer unused", async () => {
    let n = 0;
    const { sent, send } = fakeSend({ [`${BASE}/api/v1/feeTiers?filter=all`]: () => json({ n: ++n })() });
    const reads = createEarlyReads(send);
    reads.start(BASE, ['/api/v1/feeTiers?filter=all']);
    const response = await reads.fetch(`${BASE}/api/v1/feeTiers?filter=all`, { headers: { Authorization: 'token-7', PreferAuthServer: 'true' } });
    expect(await response.json()).toEqual({ n: 2 });
    expect(sent).toHaveLength(2);
  });

  it('passes other methods and other addresses straight through, and starts an address once', async () => {
    const { sent, send } = fakeSend({ [`${BASE}/api/v1/systemConfig`]: json({}) });
    const reads = createEarlyReads(send);
    reads.start(BASE, ['/api/v1/systemConfig', '/api/v1/systemConfig']);
    await reads.fetch(`${BASE}/api/v1/systemConfig`, { method: 'POST' });
    await reads.fetch(`${BASE}/api/v1/feeTiers?filter=all`);
    expect(sent).toEqual([`GET ${BASE}/api/v1/systemConfig`, `POST ${BASE}/api/v1/systemConfig`, `GET ${BASE}/api/v1/feeTiers?filter=all`]);
  });

  it("rejects when the caller's signal aborts before the early answer is there", async () => {
    const { send } = fakeSend({ [`${BASE}/api/v1/assetDetails`]: () => new Promise<Response>(() => {}) });
    const reads = createEarlyReads(send);
    reads.start(BASE, ['/api/v1/assetDetails']);
    const controller = new AbortController();
    const answer = reads.fetch(`${BASE}/api/v1/assetDetails`, { signal: controller.signal });
    controller.abort(new Error('request timed out'));
    await expect(answer).rejects.toThrow('request timed out');
  });
});
