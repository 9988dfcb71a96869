import { describe, expect, it } from 'vitest';
import type { ResumeState } from '../protocol';
import { EngineBench } from '../testing/engine_bench';
import { ChaseLimitEngine } from './chase_limit';
import type { ChaseLimitConfig } from './limits';
import { chaseLimitConfig } from './testing/configs';

const config = chaseLimitConfig;

function run(bench: EngineBench, c: ChaseLimitConfig, resume?: ResumeState) {
  const engine = bench.engine((init, deps) => new ChaseLimitEngine(init, deps), { id: 'c', config: c, resume });
  engine.start();
  return engine;
}

const calls = (bench: EngineBench) =>
  bench.calls.map((c) => (c.op === 'cancel' ? 'cancel' : c.op === 'modify' ? `modify ${c.size} @${c.input.price}` : `${c.input.orderType === 1 ? 'market' : 'limit'} ${c.size} @${c.input.price} tif ${c.input.timeInForce}`));

describe('ChaseLimitEngine', () => {
  it('distance 0 rests at the best bid and follows it every 5 s', async () => {
    const bench = new EngineBench();
    run(bench, config());
    await bench.settle();
    expect(calls(bench)).toEqual(['limit 1 @299950 tif 2']);
    expect(bench.submits()[0].input.strategyOrderKind).toBe(2);
    bench.prices.bestBid = 3001.25;
    await bench.advance(4_999);
    expect(bench.calls.length).toBe(1);
    await bench.advance(1);
    expect(calls(bench)).toEqual(['limit 1 @299950 tif 2', 'modify 1 @300125']);
    // an unchanged price sends nothing
    await bench.advance(5_000);
    expect(bench.calls.length).toBe(2);
  });

  it.each([
    ['a buy 1 % below the best bid, rounded down', { maxDistancePercent: 1 }, {}, 'limit 1 @296950 tif 2'],
    ['a sell 1 % above the best ask, rounded up', { isAsk: 1, maxDistancePercent: 1 }, {}, 'limit 1 @303051 tif 2'],
    ['a buy held to the index distance', { maxIndexPriceDistancePercent: 0.5 }, { bestBid: 3100 }, 'limit 1 @301500 tif 2'],
    ['the chunk never below the minimum', { restingChunkBaseAmount: 0.001 }, {}, 'limit 0.01 @299950 tif 2'],
  ])('chase price: %s', async (_, over, prices, expected) => {
    const bench = new EngineBench();
    Object.assign(bench.prices, prices);
    run(bench, config(over));
    await bench.settle();
    expect(calls(bench)).toEqual([expected]);
  });

  it('canceled-post-only in a modify answer resubmits at once', async () => {
    const bench = new EngineBench();
    bench.limitOutcome = (_, op) => (op === 'modify' ? 'canceled-post-only' : null);
    run(bench, config());
    await bench.settle();
    bench.prices.bestBid = 3000;
    await bench.advance(5_000);
    expect(calls(bench)).toEqual(['limit 1 @299950 tif 2', 'modify 1 @300000', 'limit 1 @300000 tif 2']);
    expect(new Set(bench.calls.map((c) => c.at)).size).toBe(2);
  });

  it('a fill on the stream resubmits at once; the strategy completes when all is filled', async () => {
    const bench = new EngineBench();
    const engine = run(bench, config());
    await bench.settle();
    engine.onFillUpdate({ restingOrder: bench.fill('100', 1) });
    await bench.settle();
    expect(calls(bench)).toEqual(['limit 1 @299950 tif 2', 'limit 1 @299950 tif 2']);
    engine.onFillUpdate({ restingOrder: bench.fill('101', 1) });
    await bench.settle();
    expect(bench.status()).toBe('completed');
    expect(engine.getProgress()).toMatchObject({ filledBaseAmount: 2, makerBaseAmount: 2 });
  });

  it('a partial fill on the stream does not resubmit', async () => {
    const bench = new EngineBench();
    const engine = run(bench, config());
    await bench.settle();
    engine.onFillUpdate({ restingOrder: bench.fill('100', 0.5) });
    await bench.settle();
    expect(bench.calls.length).toBe(1);
    expect(engine.getProgress().filledBaseAmount).toBe(0.5);
  });

  it('a remainder below the minimum goes as a market order 3 % through the best ask, then completes', async () => {
    const bench = new EngineBench();
    run(bench, config(), { filledBaseAmount: 1.995, filledQuoteAmount: 0, makerBaseAmount: 0, workingOrders: {} });
    await bench.settle();
    expect(calls(bench)).toEqual(['market 0.005 @309000 tif 0']);
    expect(bench.status()).toBe('completed');
  });

  it('no final price completes without sending', async () => {
    const bench = new EngineBench();
    bench.prices.bestAsk = null;
    run(bench, config(), { filledBaseAmount: 1.995, filledQuoteAmount: 0, makerBaseAmount: 0, workingOrders: {} });
    await bench.settle();
    expect(bench.calls).toEqual([]);
    expect(bench.status()).toBe('completed');
  });

  it('without a book it waits and tries again', async () => {
    const bench = new EngineBench();
    bench.prices.bestBid = null;
    run(bench, config());
    await bench.advance(5_000);
    expect(bench.calls).toEqual([]);
    bench.prices.bestBid = 2999.5;
    await bench.advance(5_000);
    expect(calls(bench)).toEqual(['limit 1 @299950 tif 2']);
  });
});
