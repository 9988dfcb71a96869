import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MARKETS, PriceTape, candleAt, historicPrice } from './markets.ts';
import type { Testbed } from './server.ts';
import { secondPrice } from './up_down.ts';
import { StreamClient, control, getJson, start } from './test_support.ts';

const ETH = MARKETS[0];
const MIN = 60_000;
/** a minute boundary in the past, far from any other test's clock */
const T0 = Date.UTC(2026, 5, 1, 12, 0);

describe('price tape', () => {
  it('joins the scaled history to the trades, minute by minute', () => {
    const tape = new PriceTape(ETH, 1, T0 + 20_000, 320_000);
    // the curve meets the starting price at the start minute
    expect(historicPrice(ETH, 1, T0 / MIN) * tape.scale).toBeCloseTo(3200, 6);
    // and so does the up/down series of the market, within its per-second wobble
    expect(Math.abs(secondPrice(ETH, 1, T0 / 1000, tape.scale) - 3200)).toBeLessThan(3200 * 0.0002);
    // trades: two in the first minute, none in the second, one in the third
    tape.record(T0 + 30_000, 320_050, 10);
    tape.record(T0 + 50_000, 319_900, 5);
    tape.record(T0 + 2 * MIN + 1_000, 320_200, 7);
    // a trade stamped before the start belongs to the history and is left out
    tape.record(T0 - 1, 999_999, 1);
    const cases: [string, number, number, Partial<ReturnType<PriceTape['candle']>>][] = [
      ['a minute with trades opens at the starting price', MIN, T0, { o: 3200, h: 3200.5, l: 3199, c: 3199, v: 0.0015 }],
      ['a minute without trades stays at the last price', MIN, T0 + MIN, { o: 3199, h: 3199, l: 3199, c: 3199, v: 0 }],
      ['the next trade opens from the last close', MIN, T0 + 2 * MIN, { o: 3199, h: 3202, l: 3199, c: 3202, v: 0.0007 }],
      ['a coarser candle spans them all', 5 * MIN, T0, { o: 3200, h: 3202, l: 3199, c: 3202, v: 0.0022 }],
      ['a minute after the trades stays at the last price', MIN, T0 + 4 * MIN, { o: 3202, h: 3202, l: 3202, c: 3202 }],
    ];
    for (const [name, res, at, want] of cases) expect(tape.candle(res, at), name).toMatchObject({ t: at, ...want });
    // before the start: the seed's curve scaled, and its last close is the starting price
    expect(tape.candle(MIN, T0 - 5 * MIN)).toEqual(candleAt(ETH, 1, MIN, T0 - 5 * MIN, tape.scale));
    expect(tape.candle(MIN, T0 - MIN).c).toBe(3200);
    // an hour that holds the start: the history's open and range, then the trades' close and volume
    const hour = tape.candle(60 * MIN, T0 - 30 * MIN);
    const before = candleAt(ETH, 1, 30 * MIN, T0 - 30 * MIN, tape.scale);
    expect(hour).toMatchObject({ o: before.o, h: Math.max(before.h, 3202), l: Math.min(before.l, 3199), c: 3202 });
    expect(hour.v).toBeCloseTo(before.v + 0.0022, 6);
  });
});

describe('candles of a running testbed', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
    await control(tb, 'POST', '/clock', { stepped: true });
  });
  afterAll(() => tb.close());

  it('end at the last trade and follow the trades, over REST and on the stream', async () => {
    const stream = await StreamClient.open(tb);
    stream.send({ type: 'subscribe', channel: 'candle/0/1m' });
    await stream.next((m) => m.type === 'subscribed/candle');
    await control(tb, 'POST', '/market/run', { interval_ms: 500 });
    await control(tb, 'POST', '/clock/step', { ms: 3 * MIN });
    await control(tb, 'POST', '/market/run', { interval_ms: 0 });
    const now: number = (await control(tb, 'GET', '/info')).body.clock.now_ms;
    const sim = tb.feed.sims.get(0)!;
    // one generator step moves the mid by at most two price steps: one tick-walk
    const walk = 2 * sim.step() / 100;
    const trades = (await getJson(tb, '/api/v1/recentTrades?market_id=0&limit=200')).body.trades as { price: string; timestamp: number }[];
    expect(trades.length).toBeGreaterThan(20);
    const last = Number(trades[0].price);
    const q = `market_id=0&resolution=1m&start_timestamp=${now - 30 * MIN}&end_timestamp=${now}&count_back=30`;
    const candles = (await getJson(tb, `/api/v1/candles?${q}`)).body.c as { t: number; o: number; h: number; l: number; c: number }[];
    expect(Math.abs(candles.at(-1)!.c - last)).toBeLessThanOrEqual(walk);
    // no jump between consecutive candles: history, start and trades join
    for (let k = 1; k < candles.length; k++) expect(Math.abs(candles[k].o - candles[k - 1].c), `candle ${k}`).toBeLessThanOrEqual(walk);
    // each candle holds its minute's trades, and closes at the minute's last one
    for (const c of candles) {
      const inside = trades.filter((t) => t.timestamp >= c.t && t.timestamp < c.t + MIN).map((t) => Number(t.price));
      if (inside.length === 0) continue;
      expect(c.h).toBeGreaterThanOrEqual(Math.max(...inside));
      expect(c.l).toBeLessThanOrEqual(Math.min(...inside));
      if (trades.at(-1)!.timestamp < c.t) expect(c.c).toBe(inside[0]);
    }
    // the up/down series of the market runs where the market trades: the same scaled curve, which
    // the walk leaves by no more than a random walk's few steps in three minutes
    const nowSec = Math.floor(now / 1000);
    const upDown = (await getJson(tb, `/api/v1/upDownCandles?symbol=eth&duration=5m&resolution=1s&start_timestamp=${nowSec - 1}&end_timestamp=${nowSec}`)).body.candles;
    expect(Math.abs(Number(upDown.at(-1).close) / last - 1)).toBeLessThan(0.01);
    // the stream's live candle is the REST answer's last candle
    const update = stream.nextNew((m) => m.type === 'update/candle');
    await control(tb, 'POST', '/market/step', { count: 1 });
    const live = await update;
    const after = Number((await getJson(tb, '/api/v1/recentTrades?market_id=0&limit=1')).body.trades[0].price);
    expect(Math.abs(live.candles[0].c - after)).toBeLessThanOrEqual(walk);
    stream.close();
  });
});
