import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';

// Account PnL history: hourly samples on the testbed clock, days summed, the running interval not
// final, deposits no PnL; exact fixtures; the tier's last change in the account limits.

const A = 1001;
const H = 3_600;
const H0 = Date.UTC(2026, 11, 14, 10) / 1000;

describe('GET /api/v2/pnl', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/market/run', { interval_ms: 0 });
  });
  afterAll(() => tb.close());

  /** the testbed clock at a unix second */
  const clockAt = (sec: number) => control(tb, 'POST', '/clock', { offset_ms: sec * 1000 - Date.now() });
  const pnl = (q: Record<string, string | number>) =>
    getJson(tb, `/api/v2/pnl?${new URLSearchParams({ by: 'index', value: String(A), ...Object.fromEntries(Object.entries(q).map(([k, v]) => [k, String(v)])) })}`);

  it('answers hourly samples: trading result as PnL, a deposit as none, the running hour not final; a day sums its hours', async () => {
    await clockAt(H0 + 600);
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A, collateral: '10000' });
    await control(tb, 'POST', '/mark', { market_id: 0, price: 300_000 });
    await control(tb, 'POST', '/accounts/state', { index: A, positions: [{ market_id: 0, size: '1', entry_price: '3000.00' }] });
    expect((await pnl({ resolution: '1h', start_timestamp: H0, end_timestamp: H0 + 2 * H })).body.pnl).toHaveLength(1);

    await clockAt(H0 + H + 900);
    await control(tb, 'POST', '/mark', { market_id: 0, price: 310_000 });
    await control(tb, 'POST', '/accounts/state', { index: A, collateral: '20000' });
    const hourly = await pnl({ resolution: '1h', start_timestamp: H0, end_timestamp: H0 + 2 * H });
    expect(hourly.status).toBe(200);
    // the hour's funding (paid when the clock moved) is part of the trading result
    const fundings = (await getJson(tb, `/api/v1/positionFunding?account_index=${A}&limit=100`)).body.position_fundings;
    const funding = fundings.reduce((s: number, f: any) => s + Number(f.change), 0);
    const pnl1 = (100 + funding).toFixed(6);
    expect(Math.abs(funding)).toBeLessThan(5);
    expect(hourly.body.pnl.map((r: any) => [r.interval_start_timestamp, r.timestamp, r.is_final, r.total_pnl, r.trade_cum_pnl, r.total_equity, r.pool_pnl])).toEqual([
      [H0, H0 + H, true, '0.000000', '0.000000', '10000.000000', '0.000000'],
      [H0 + H, expect.any(Number), false, pnl1, pnl1, expect.any(String), '0.000000'],
    ]);
    expect(hourly.body.pnl[1].timestamp).toBeGreaterThanOrEqual(H0 + H + 900);
    expect(Number(hourly.body.pnl[1].total_equity)).toBeCloseTo(20_100, 0);
    expect(hourly.body.summary).toMatchObject({ total_pnl: pnl1, trade_pnl: pnl1, pool_pnl: '0.000000', staking_pnl: '0.000000' });

    // a later start leaves the first hour out, and the cumulative PnL starts from there
    const late = await pnl({ resolution: '1h', start_timestamp: H0 + H, end_timestamp: H0 + 2 * H });
    expect(late.body.pnl.map((r: any) => [r.total_pnl, r.total_cum_pnl])).toEqual([[pnl1, pnl1]]);

    const daily = await pnl({ resolution: '1d', start_timestamp: H0 - 10 * H, end_timestamp: H0 + 14 * H });
    expect(daily.body.pnl.map((r: any) => [r.interval_start_timestamp, r.is_final, r.total_pnl, r.volume])).toEqual([[H0 - 10 * H, false, pnl1, '0.000000']]);
  });

  it('a taker fill: PnL is the equity change (fees and unrealised PnL), volume the traded value', async () => {
    await clockAt(H0 + 600);
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A, collateral: '10000' });
    await control(tb, 'POST', '/accounts/state', { index: A, tier: 1 });
    tb.exchange.account(A).keys.set(4, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    const bestAsk = tb.exchange.venue.book(0).bestPrice(true)!;
    const order = { MarketIndex: 0, ClientOrderIndex: 0, BaseAmount: 300, Price: bestAsk + 500, IsAsk: 0, Type: 0, TimeInForce: 0, ReduceOnly: 0, TriggerPrice: 0, OrderExpiry: 0 };
    tb.exchange.venue.place(tb.exchange.account(A), Object.fromEntries(Object.entries(order).map(([k, v]) => [k, BigInt(v)])), 1, 'ab'.repeat(40));
    const trades = tb.exchange.account(A).ledger.trades;
    expect(trades.length).toBeGreaterThan(0);
    expect(trades.every((t) => t.taker_fee === '200')).toBe(true);
    const r = (await pnl({ resolution: '1h', start_timestamp: H0, end_timestamp: H0 + H })).body.pnl;
    expect(r).toHaveLength(1);
    const equityChange = Number(r[0].total_equity) - 10_000;
    expect(Number(r[0].total_pnl)).toBeCloseTo(equityChange, 6);
    expect(Number(r[0].volume)).toBeCloseTo(trades.reduce((s, t) => s + Number(t.usd_amount), 0), 5);
  });

  it('answers set records exactly, within the range, with their summary', async () => {
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A });
    const day = (i: number, pnl: string, extra = {}) => ({ interval_start_timestamp: H0 - (H0 % 86_400) + i * 86_400, total_pnl: pnl, trade_pnl: pnl, volume: '10', total_roi: '0.1', ...extra });
    const set = await control(tb, 'POST', '/pnl', { account_index: A, resolution: '1d', records: [day(2, '-5', { is_final: false }), day(0, '3'), day(1, '4')] });
    expect(set).toEqual({ status: 200, body: { records: 3 } });
    const answer = await pnl({ resolution: '1d', start_timestamp: H0 - (H0 % 86_400) + 86_400, end_timestamp: H0 + 10 * 86_400 });
    expect(answer.body.pnl.map((r: any) => [r.total_pnl, r.is_final, r.pool_equity])).toEqual([
      ['4', true, '0'],
      ['-5', false, '0'],
    ]);
    expect(answer.body.summary).toMatchObject({ total_pnl: '-1.000000', volume: '20.000000', total_roi: '0.210000' });
    // the hourly series is still sampled
    expect((await pnl({ resolution: '1h', start_timestamp: 0, end_timestamp: H0 + 86_400 * 10 })).body.pnl.length).toBeLessThanOrEqual(1);
  });

  it.each([
    [{ account_index: A, resolution: '5m', records: [] }, /resolution/],
    [{ account_index: A, resolution: '1h', records: [{}] }, /interval_start_timestamp/],
    [{ account_index: A, resolution: '1h', records: [{ interval_start_timestamp: 0, total_pnl: 'x' }] }, /total_pnl/],
  ])('refuses a bad fixture %j', async (fixture, message) => {
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A });
    const r = await control(tb, 'POST', '/pnl', fixture);
    expect(r.status).toBe(400);
    expect(r.body.message).toMatch(message);
  });

  it.each([
    [{ resolution: '1m', start_timestamp: 0, end_timestamp: 1 }, 20001],
    [{ resolution: '1h', start_timestamp: 5, end_timestamp: 1 }, 20001],
    [{ resolution: '1h', start_timestamp: 0 }, 20001],
  ])('refuses the query %j', async (q, code) => {
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A });
    const r = await pnl(q as Record<string, string | number>);
    expect([r.status, r.body.code]).toEqual([400, code]);
  });

  it('reports the tier change the control sets in the account limits', async () => {
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), index: A });
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${A}`)).body.user_tier_last_update).toBeUndefined();
    await control(tb, 'POST', '/accounts/state', { index: A, tier: 1, tier_last_update: 1_765_000_000 });
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${A}`)).body.user_tier_last_update).toBe('1765000000');
  });
});
