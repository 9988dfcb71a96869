import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';
import { metricValue } from './market_stats.ts';

let tb: Testbed;
beforeAll(async () => {
  tb = await start();
});
afterAll(() => tb.close());

describe('market statistics over HTTP', () => {
  it('answers every metric kind and period on both chains; the partner chain has its own figures', async () => {
    for (const kind of ['maker_fee', 'taker_fee', 'volume', 'account_count', 'buyback', 'buyback_usdc']) {
      for (const [period, days] of [
        ['w', 7],
        ['all', 400],
      ] as const) {
        const main = await getJson(tb, `/api/v1/exchangeMetrics?kind=${kind}&period=${period}`);
        expect(main.body.metrics).toHaveLength(days);
        const last = main.body.metrics[days - 1];
        expect(last.data).toBe(metricValue(kind, 'main', last.timestamp));
        const partner = await getJson(tb, `/partner/api/v1/exchangeMetrics?kind=${kind}&period=${period}`);
        expect(partner.body.metrics[days - 1].data).toBe(metricValue(kind, 'partner', last.timestamp));
      }
    }
    const tps = await getJson(tb, '/api/v1/exchangeMetrics?kind=tps&period=h');
    expect(tps.body.metrics[0].timestamp).toBeGreaterThan(1e12);
    expect((await getJson(tb, '/api/v1/exchangeMetrics?kind=nope&period=w')).body.code).toBe(20001);
    expect((await getJson(tb, '/api/v1/exchangeMetrics?kind=volume&period=z')).body.code).toBe(20001);
    // the partner chain answers only its reads
    expect((await getJson(tb, '/partner/api/v1/funding-rates')).status).toBe(404);
    expect((await getJson(tb, '/partner/api/v1/orderBookDetails')).body.code).toBe(200);
  });

  it('sets trading hours, hidden and the price cap by control, and refuses bad values', async () => {
    expect((await control(tb, 'POST', '/markets/config', { market_id: 2, trading_hours: 'UTC;O,O,O,O,O,C,C', price_cap_bps: 50 })).status).toBe(200);
    const details = await getJson(tb, '/api/v1/orderBookDetails?market_id=2');
    expect(details.body.order_book_details[0].market_config.trading_hours).toBe('UTC;O,O,O,O,O,C,C');
    const oracle = await getJson(tb, '/api/v1/priceOracleInfo');
    expect(oracle.body.markets.find((m: { symbol: string }) => m.symbol === 'SOL').index.price_cap_bps).toBe('50');
    // a market marked inactive keeps its other settings
    expect((await control(tb, 'POST', '/markets/config', { market_id: 2, status: 'inactive' })).status).toBe(200);
    const inactive = (await getJson(tb, '/api/v1/orderBookDetails?market_id=2')).body.order_book_details[0];
    expect([inactive.status, inactive.market_config.trading_hours]).toEqual(['inactive', 'UTC;O,O,O,O,O,C,C']);
    for (const bad of [{ market_id: 99 }, { market_id: 2, hidden: 'yes' }, { market_id: 2, price_cap_bps: -1 }, { market_id: 2, trading_hours: 5 }, { market_id: 2, status: 'paused' }]) {
      expect((await control(tb, 'POST', '/markets/config', bad)).status).toBe(400);
    }
    await control(tb, 'POST', '/reset');
    const reset = (await getJson(tb, '/api/v1/orderBookDetails?market_id=2')).body.order_book_details[0];
    expect([reset.status, reset.market_config.trading_hours]).toEqual(['active', '']);
  });

  it('serves injected explorer logs by account, kind and page', async () => {
    const logs = Array.from({ length: 150 }, (_, i) => ({ hash: `0x${i.toString(16).padStart(4, '0')}`, account_index: 0, pubdata_type: 'Trade', market_index: 2049 }));
    await control(tb, 'POST', '/explorer/logs', { logs: [...logs, { hash: '0xff', account_index: 5, pubdata_type: 'Trade' }] });
    const first = await getJson(tb, '/api/accounts/0/logs?pub_data_type=Trade&limit=100&offset=0');
    expect(first.body).toHaveLength(100);
    expect((await getJson(tb, '/api/accounts/0/logs?pub_data_type=Trade&limit=100&offset=100')).body).toHaveLength(50);
    expect((await getJson(tb, '/api/accounts/0/logs?limit=101&offset=0')).body.code).toBe(20001);
    expect((await control(tb, 'POST', '/explorer/logs', { logs: [1] })).status).toBe(400);
  });

  it('seeds funding rates of four venues, execution costs with one short size, and integrator days', async () => {
    const funding = await getJson(tb, '/api/v1/funding-rates');
    const venues = new Set(funding.body.funding_rates.map((r: { exchange: string }) => r.exchange));
    expect([...venues].sort()).toEqual(['binance', 'bybit', 'hyperliquid', 'quarvel']);
    const bo = await getJson(tb, '/api/v1/boExecuteStats');
    const own = bo.body.symbols[0].venues.find((v: { venue: string }) => v.venue === 'quarvel');
    expect(own.sizes.map((s: { status: string }) => s.status)).toEqual(['ok', 'ok', 'not_enough_data']);
    const stats = await getJson(tb, '/api/v1/partnerStats?account_index=7&period=30d');
    expect(stats.body.daily_stats).toHaveLength(30);
    const sum = stats.body.daily_stats.reduce((s: number, d: { total_volume: string }) => s + Number(d.total_volume), 0);
    expect(Number(stats.body.total_volume)).toBeCloseTo(sum, 2);
    expect((await getJson(tb, '/api/v1/executeStats?period=d')).body.result[0].slippage.length).toBeGreaterThan(0);
  });
});
