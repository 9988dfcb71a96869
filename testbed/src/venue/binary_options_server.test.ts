import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start } from '../test-support.ts';

let tb: Testbed;
beforeAll(async () => {
  tb = await start();
});
afterAll(() => tb.close());

describe('up/down events over HTTP', () => {
  it('lists the running events and refuses bad filters', async () => {
    const { body } = await getJson(tb, '/api/v1/events?active=true&event_kind=recurrent&sort=start_at&order=asc&limit=100');
    expect(body.code).toBe(200);
    expect(body.events.length).toBe(8 * 3);
    for (const q of ['sort=size', 'order=up', 'event_kind=weekly', 'active=yes', 'market_ids=1;2', 'limit=101']) {
      expect((await getJson(tb, `/api/v1/events?${q}`)).body.code, q).toBe(20001);
    }
  });

  it('settles through the control and answers the book of a bo market', async () => {
    const { body } = await getJson(tb, '/api/v1/events?tag=btc-updown-1h&active=true&sort=start_at&order=asc&limit=1');
    const id = body.events[0].order_books[0].market_id;
    const orders = await getJson(tb, `/api/v1/orderBookOrders?market_id=${id}&limit=250`);
    expect(orders.body).toMatchObject({ code: 200, asks: expect.any(Array), bids: expect.any(Array) });
    expect((await control(tb, 'POST', '/bo/settle', { market_id: id, outcome: 'maybe' })).status).toBe(400);
    const settled = await control(tb, 'POST', '/bo/settle', { market_id: id, outcome: 'no' });
    expect(settled.body).toMatchObject({ ok: true, status: 'settled', outcome: 1 });
    expect((await control(tb, 'POST', '/bo/settle', { market_id: id })).status).toBe(400);
    const after = await getJson(tb, `/api/v1/events?market_ids=${id}&limit=1`);
    expect(after.body.events[0].order_books[0]).toMatchObject({ status: 'settled', outcome: 1 });
    expect((await control(tb, 'POST', '/bo/prices', { symbol: 'DOGE', withhold_start_price: true })).status).toBe(400);
  });
});
