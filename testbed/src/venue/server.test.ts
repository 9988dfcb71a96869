import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { StreamClient, control, getJson, start } from '../test_support.ts';
import { SYNTHETIC_ASKER, SYNTHETIC_BIDDER } from './venue.ts';

// The venue behind the server: the generator's levels in the same books as users' orders, the
// control API, the account channels (snapshot, then deltas) and the REST lists that agree with them.

const A = 1001;
const B = 1002;
const TOKEN_SIG = 'f'.repeat(160);
const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 600}:${account}:4:${TOKEN_SIG}`;

describe('venue behind the server', () => {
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

  const place = (account: number, o: Record<string, number>) =>
    tb.exchange.venue.place(
      tb.exchange.account(account),
      Object.fromEntries(Object.entries({ MarketIndex: 0, ClientOrderIndex: 0, BaseAmount: 100, Price: 320000, IsAsk: 0, Type: 0, TimeInForce: 1, ReduceOnly: 0, TriggerPrice: 0, OrderExpiry: Date.now() + 3_600_000, ...o }).map(([k, v]) => [k, BigInt(v)])),
      1,
      'ab'.repeat(40),
    );

  it('keeps users orders through generator steps; the generator trades with them and never leaves the book crossed', async () => {
    const book = tb.exchange.venue.book(0);
    const bestAsk = book.bestPrice(true)!;
    // a bid just under the touch and an ask far away: the mid walks through them over the steps
    place(A, { IsAsk: 0, Price: bestAsk - 1, BaseAmount: 5000 });
    place(A, { IsAsk: 1, Price: bestAsk + 2000, BaseAmount: 5000 });
    for (let k = 0; k < 300; k++) {
      await control(tb, 'POST', '/market/step', { count: 1 });
      expect(book.crossed()).toBe(false);
    }
    const orders = [...tb.exchange.account(A).orders.values()];
    // every order is still there, resting, filled, or both: none vanished
    for (const o of orders) expect(['open', 'filled']).toContain(o.status);
    const trades = tb.exchange.account(A).ledger.trades;
    expect(trades.length).toBeGreaterThan(0);
    expect(trades.every((t) => t.ask_account_id === SYNTHETIC_ASKER || t.bid_account_id === SYNTHETIC_BIDDER)).toBe(true);
  });

  it('control fill, mark, funding, trades and account state', async () => {
    expect((await control(tb, 'POST', '/accounts/state', { index: A, collateral: '500.5', assets: { 1: '0.25' }, tier: 1, positions: [{ market_id: 0, size: '-0.5000', entry_price: '3000.00' }] })).body).toMatchObject({
      index: A, collateral: '500.500000', tier: 1, positions: [{ market_id: 0, sign: -1, position: '0.5000', avg_entry_price: '3000.00' }],
    });
    expect((await control(tb, 'POST', '/accounts/state', { index: A, collateral: 5 })).status).toBe(400);
    await control(tb, 'POST', '/accounts/state', { index: A, positions: [{ market_id: 0, size: '0', entry_price: '0' }] });

    // a user bid above the synthetic bids is filled first by a synthetic taker
    const bestBid = tb.exchange.venue.book(0).bestPrice(false)!;
    place(B, { IsAsk: 0, Price: bestBid + 1, BaseAmount: 300 });
    expect((await control(tb, 'POST', '/fill', { market_id: 0, side: 'sell', size: 200 })).body).toEqual({ filled: 200 });
    expect(tb.exchange.account(B).ledger.positions.get(0)?.size).toBe(200n);
    expect((await control(tb, 'POST', '/fill', { market_id: 0, side: 'up', size: 1 })).status).toBe(400);

    await control(tb, 'POST', '/mark', { market_id: 0, price: 330000 });
    const stats = tb.feed.sims.get(0)!.stats(Date.now());
    expect(stats.mark_price).toBe('3300.00');
    await control(tb, 'POST', '/funding', { rates: { 0: '0.0100' } });
    const funding = (await getJson(tb, `/api/v1/positionFunding?account_index=${B}&limit=10`)).body.position_fundings;
    expect(funding).toEqual([{ timestamp: expect.any(Number), market_id: 0, funding_id: expect.any(Number), change: '-0.006600', rate: '0.0100', position_size: '0.0200', position_side: 'long', discount: '0' }]);

    const liq = (await control(tb, 'POST', '/trades', { account_index: B, market_id: 0, type: 'liquidation', side: 'sell', size: 200 })).body.trade;
    expect(liq).toMatchObject({ type: 'liquidation', ask_account_id: B, size: '0.0200', price: '3300.00' });
    const liqs = (await getJson(tb, `/api/v1/liquidations?account_index=${B}&limit=5`)).body.liquidations;
    expect(liqs).toMatchObject([{ market_id: 0, type: 'partial', trade: { price: '3300.00', size: '0.0200' } }]);
    expect(liqs[0].info.risk_info_before.cross_risk_parameters.maintenance_margin_req).toBe('0.792000'); // 66 USDC at 1.2 %
    expect(liqs[0].info.risk_info_after.cross_risk_parameters.maintenance_margin_req).toBe('0.000000');
    const state = (await getJson(tb, `/__testbed/accounts/state?index=${B}`)).body;
    expect(state.positions).toEqual([]);
  });

  it('account channels send a snapshot then deltas, and REST answers the same records', async () => {
    const c = await StreamClient.open(tb);
    for (const ch of ['account_all_orders', 'account_all_positions_fe', 'account_all_trades', 'account_all_assets', 'account_spot_avg_entry_prices']) {
      c.send({ type: 'subscribe', channel: `${ch}/${A}`, auth: auth(A) });
      await c.next((m) => m.type === `subscribed/${ch}`);
    }
    const bestAsk = tb.exchange.venue.book(0).bestPrice(true)!;
    const info = JSON.parse(place(A, { IsAsk: 0, Price: bestAsk, BaseAmount: 50 }));
    const order = (await c.next((m) => m.type === 'update/account_all_orders' && m.orders['0'][0].status === 'filled')).orders['0'][0];
    expect(order.order_id).toBe(String(info.to.i));
    expect(info.mo).toEqual({ i: expect.any(Number), a: SYNTHETIC_ASKER });
    const trade = (await c.next((m) => m.type === 'update/account_all_trades')).trades['0'][0];
    expect(trade).toMatchObject({ bid_account_id: A, ask_account_id: SYNTHETIC_ASKER, bid_id_str: order.order_id, is_maker_ask: true, size: '0.0050' });
    const pos = (await c.next((m) => m.type === 'update/account_all_positions_fe')).positions['0'];
    expect(pos).toMatchObject({ market_id: 0, sign: 1, position: '0.0050' });
    await c.next((m) => m.type === 'update/account_all_assets');

    const inactive = (await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${A}&limit=10`)).body.orders;
    expect(inactive.map((o: any) => o.order_id)).toEqual([order.order_id]);
    const rest = (await getJson(tb, `/api/v1/trades?account_index=${A}&sort_by=timestamp&limit=10`)).body.trades;
    expect(rest).toEqual([trade]);
    const acct = (await getJson(tb, `/api/v1/account?by=index&value=${A}`)).body.accounts[0];
    expect(acct.positions).toEqual([pos]);

    // a second subscriber's snapshot holds what the first saw as deltas
    const d = await StreamClient.open(tb);
    d.send({ type: 'subscribe', channel: `account_all_trades/${A}`, auth: auth(A) });
    expect((await d.next((m) => m.type === 'subscribed/account_all_trades')).trades['0']).toEqual([trade]);
    c.close();
    d.close();
  });

  it('filters an account\'s trades by role, side and type, and skips the order split across pages', async () => {
    const ask = tb.exchange.venue.book(0).bestPrice(true)!;
    place(A, { IsAsk: 0, Price: ask, BaseAmount: 10 }); // A takes from the synthetic asker
    place(A, { IsAsk: 1, Price: ask - 1, BaseAmount: 10 }); // the new best ask
    await control(tb, 'POST', '/fill', { market_id: 0, side: 'buy', size: 10 }); // A's ask is made
    await control(tb, 'POST', '/trades', { account_index: A, market_id: 0, type: 'deleverage', side: 'buy', size: 5 });
    const q = (extra: string) => getJson(tb, `/api/v1/trades?account_index=${A}&sort_by=timestamp&limit=50${extra}`).then((r) => r.body.trades.map((t: any) => [t.type, t.ask_account_id === A ? 'ask' : 'bid', t.is_maker_ask === (t.ask_account_id === A) ? 'maker' : 'taker']));
    expect(await q('')).toEqual([['deleverage', 'bid', 'taker'], ['trade', 'ask', 'maker'], ['trade', 'bid', 'taker']]);
    expect(await q('&role=maker')).toEqual([['trade', 'ask', 'maker']]);
    expect(await q('&ask_filter=0&type=trade')).toEqual([['trade', 'bid', 'taker']]);
    const askOrder = (await getJson(tb, `/api/v1/trades?account_index=${A}&sort_by=timestamp&limit=50&ask_filter=1`)).body.trades[0].ask_id_str;
    expect(await q(`&aggregate=true&skip_ask_order_id=${askOrder}`)).toEqual([['deleverage', 'bid', 'taker'], ['trade', 'bid', 'taker']]);
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${A}`)).body).toMatchObject({ user_tier_name: 'standard', current_taker_fee_tick: 0 });
  });

  it('pages of history keep their place as new records arrive', async () => {
    for (let k = 0; k < 5; k++) place(A, { IsAsk: 0, Price: 300000 + k, BaseAmount: 10, ClientOrderIndex: k + 1 });
    tb.exchange.venue.cancelAll(tb.exchange.account(A));
    const first = (await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${A}&limit=2`)).body;
    place(A, { IsAsk: 0, Price: 300010, BaseAmount: 10, ClientOrderIndex: 9 });
    tb.exchange.venue.cancelAll(tb.exchange.account(A));
    const second = (await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${A}&limit=2&cursor=${first.next_cursor}`)).body;
    expect([...first.orders, ...second.orders].map((o: any) => o.client_order_index)).toEqual([5, 4, 3, 2]);
    const filtered = (await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${A}&limit=10&ask_filter=1`)).body.orders;
    expect(filtered).toEqual([]);
    expect((await getJson(tb, `/api/v1/accountInactiveOrders?account_index=${A}&limit=2&cursor=x`)).status).toBe(400);
  });
});
