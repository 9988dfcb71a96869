import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start } from '../test_support.ts';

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

  it('holds a market\'s synthetic quotes until released', async () => {
    // the running occurrence with the most time left
    const { body } = await getJson(tb, '/api/v1/events?active=true&event_kind=recurrent&sort=start_at&order=asc&limit=100');
    const now = Date.now();
    const running = body.events.filter((e: { start_at: number; end_at: number }) => e.start_at <= now && e.end_at > now + 10_000);
    const id = running.sort((a: { end_at: number }, b: { end_at: number }) => b.end_at - a.end_at)[0].order_books[0].market_id;
    const quotes = async () => {
      tb.exchange.venue.bo!.advance();
      const b = (await getJson(tb, `/api/v1/orderBookOrders?market_id=${id}&limit=250`)).body;
      return [...b.asks, ...b.bids].map((o: { order_id: string; price: string }) => `${o.order_id}@${o.price}`).sort();
    };
    for (const bad of [{ market_id: id }, { market_id: 7, hold: true }]) expect((await control(tb, 'POST', '/bo/quotes', bad)).status, JSON.stringify(bad)).toBe(400);
    // every step of the clock quotes afresh (new orders) ...
    const before = await quotes();
    expect(before).toHaveLength(6);
    expect(await quotes()).not.toEqual(before);
    // ... except while held
    expect((await control(tb, 'POST', '/bo/quotes', { market_id: id, hold: true })).body).toEqual({ ok: true, market_id: id, hold: true, spread: 2 });
    const held = await quotes();
    expect(await quotes()).toEqual(held);
    await control(tb, 'POST', '/bo/quotes', { market_id: id, hold: false });
    expect(await quotes()).not.toEqual(held);
    // a wider spread: the best ask and bid stand 10 ticks (and more) from the fair price, a gap of 20
    for (const bad of [{ market_id: id, spread: 0 }, { market_id: id, spread: 46 }, { market_id: id, spread: 2.5 }]) expect((await control(tb, 'POST', '/bo/quotes', bad)).status, JSON.stringify(bad)).toBe(400);
    expect((await control(tb, 'POST', '/bo/quotes', { market_id: id, spread: 10, hold: true })).body).toEqual({ ok: true, market_id: id, hold: true, spread: 10 });
    const book = (await getJson(tb, `/api/v1/orderBookOrders?market_id=${id}&limit=250`)).body;
    const ticks = (os: { price: string }[]) => os.map((o) => Math.round(Number(o.price) * 100));
    const bestAsk = Math.min(...ticks(book.asks));
    const bestBid = Math.max(...ticks(book.bids));
    // near the ends of the price range one side is clipped; the fair price sits mid-range here
    if (bestAsk < 99 && bestBid > 1) expect(bestAsk - bestBid).toBe(20);
    expect(ticks(book.asks).every((p) => p >= bestAsk) && book.asks.length).toBeGreaterThan(0);
    await control(tb, 'POST', '/reset');
  });

  it('answers three volume and three staking tiers, and the account fee settings control sets', async () => {
    const tiers = (await getJson(tb, '/api/v1/feeTiers?filter=bo')).body;
    expect(tiers.bo_tiers.map((t: { name: string }) => t.name)).toEqual(['bo_1', 'bo_2', 'bo_3']);
    expect(tiers.staking_tiers).toHaveLength(3);
    await control(tb, 'POST', '/accounts', { l1_address: `0x${'ab'.repeat(20)}`, index: 1001 });
    const limits = async () => (await getJson(tb, '/api/v1/accountLimits?account_index=1001')).body;
    expect(await limits()).toMatchObject({ bo_user_tier_name: 'bo_1', bo_fee_rate: '0.0200', bo_maker_fee_rate: '0.0000' });
    for (const bad of [{ index: 1001, tier: 'bo_9' }, { index: 1001, taker: '-1' }, { index: 1001, maker: '0.1234567' }, { tier: 'bo_2' }]) {
      expect((await control(tb, 'POST', '/bo/fees', bad)).status, JSON.stringify(bad)).toBe(400);
    }
    expect((await control(tb, 'POST', '/bo/fees', { index: 1001, tier: 'bo_2', taker: '0.018' })).body).toEqual({ index: 1001, bo_user_tier_name: 'bo_2', bo_fee_rate: '0.018', bo_maker_fee_rate: '0.0000' });
    expect(await limits()).toMatchObject({ bo_user_tier_name: 'bo_2', bo_fee_rate: '0.018', bo_maker_fee_rate: '0.0000' });
  });
});
