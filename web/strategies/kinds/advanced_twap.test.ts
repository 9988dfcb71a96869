import Decimal from 'decimal.js';
import { describe, expect, it } from 'vitest';
import type { Order } from '../../core/rest';
import { EngineBench, makeOrder } from '../testing/engine_bench';
import type { ResumeState } from '../protocol';
import { AdvancedTwapEngine, balancedJitter, buildTwapSchedule, mulberry32 } from './advanced_twap';
import type { AdvancedTwapConfig } from './limits';
import { twapConfig } from './testing/configs';

const config = twapConfig;

const sum = (xs: number[]) => xs.reduce((a, b) => a.plus(b), new Decimal(0)).toNumber();

describe('the advanced TWAP schedule', () => {
  it('one createdAt and configuration give one schedule; another createdAt another', () => {
    const a = buildTwapSchedule(config(), 1_765_700_000_123, 4);
    expect(buildTwapSchedule(config(), 1_765_700_000_123, 4)).toEqual(a);
    expect(buildTwapSchedule(config(), 1_765_700_000_124, 4).slots).not.toEqual(a.slots);
    expect(a.slots[0].at).toBe(1_765_700_000_123);
    expect(a.nominalEnd).toBe(1_765_700_000_123 + 121 * 5_000);
    expect(a.slots.every((s) => Number.isInteger(s.at))).toBe(true);
  });

  it('randomize off: slots exactly one interval apart, sizes equal up to rounding', () => {
    const { slots } = buildTwapSchedule(config({ sizeJitter: 0, intervalJitter: 0 }), 1_000, 4);
    expect(slots.map((s, i) => s.at - 1_000 - i * 5_000).every((d) => d === 0)).toBe(true);
    expect(new Set(slots.map((s) => s.size))).toEqual(new Set([0.0082, 0.0083]));
    expect(sum(slots.map((s) => s.size))).toBe(1);
  });

  it('over 1,000 seeds the jitters sum to 0 within -1..1 and the sizes end at the total', () => {
    for (let seed = 0; seed < 1_000; seed++) {
      const random = mulberry32(seed * 7_919 + 1_765_000_000_000);
      const jitters = balancedJitter(121, random);
      expect(Math.abs(jitters.reduce((a, b) => a + b, 0))).toBeLessThan(1e-9);
      expect(jitters.every((j) => j >= -1 && j <= 1)).toBe(true);
      const { slots } = buildTwapSchedule(config({ totalSize: 1.2345 }), seed * 7_919 + 1_765_000_000_000, 4);
      expect(sum(slots.map((s) => s.size))).toBe(1.2345);
      expect(slots.every((s) => s.size > 0)).toBe(true);
      // the last slot never reaches the nominal end
      expect(slots[120].at).toBeLessThan(slots[0].at + 121 * 5_000);
    }
  });

  it('mulberry32 works on the low 32 bits of the seed and answers in [0, 1)', () => {
    const a = mulberry32(1_765_700_000_123);
    const b = mulberry32(1_765_700_000_123 % 2 ** 32);
    const draws = Array.from({ length: 1_000 }, () => a());
    expect(draws).toEqual(Array.from({ length: 1_000 }, () => b()));
    expect(draws.every((x) => x >= 0 && x < 1)).toBe(true);
    expect(new Set(draws).size).toBe(1_000);
  });
});

function run(bench: EngineBench, c: AdvancedTwapConfig, createdAt = bench.now, resume?: ResumeState) {
  const engine = bench.engine((init, deps) => new AdvancedTwapEngine(init, deps), { id: 's', config: c, resume }, createdAt);
  engine.start();
  return engine;
}

const calls = (bench: EngineBench) =>
  bench.calls.map((c) => (c.op === 'cancel' ? 'cancel' : c.op === 'modify' ? `modify ${c.size} @${c.input.price}` : `${c.input.orderType === 1 ? 'market' : 'limit'} ${c.size} @${c.input.price}`));

describe('AdvancedTwapEngine', () => {
  it.each([
    ['an aggressive sell posts one unit above the best bid', { isAsk: 1 }, {}, 299951],
    ['an aggressive buy one unit below the best ask', {}, {}, 300049],
    ['a passive sell at the best ask', { isAsk: 1, executionStyle: 'passive' }, {}, 300050],
    ['a passive buy at the best bid', { executionStyle: 'passive' }, {}, 299950],
    ['a neutral buy at the mid price', { executionStyle: 'neutral' }, { mid: 3000.25 }, 300025],
    ['a buy bound by its maximum price', { maxPrice: 2990 }, {}, 298999],
    ['a buy held to the 3 % index band', {}, { bestAsk: 3200 }, 308999],
    ['a buy held to the wick protection', { maxIndexPriceDistancePercent: 1 }, { bestAsk: 3100 }, 302999],
    ['a sell bound by its minimum price', { isAsk: 1, minPrice: 3010 }, {}, 301001],
  ] as const)('%s', async (_, over, prices, units) => {
    const bench = new EngineBench();
    Object.assign(bench.prices, prices);
    run(bench, config({ totalSize: 10, sizeJitter: 0, intervalJitter: 0, ...over }));
    await bench.settle();
    const first = bench.submits()[0];
    expect([first.input.orderType, first.input.price, first.input.timeInForce]).toEqual([0, units, 1]);
    expect(first.input.orderExpiry).toBe(bench.now + 2_419_199_000);
    expect(first.input.strategyOrderKind).toBe(1);
  });

  it('slots more than 5 minutes overdue on resume fail unsent; the rest go out together', async () => {
    const bench = new EngineBench();
    const createdAt = bench.now - 600_000;
    const c = config({ sliceCount: 241, sizeJitter: 0, intervalJitter: 0 });
    const { slots } = buildTwapSchedule(c, createdAt, 4);
    run(bench, c, createdAt, { filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, workingOrders: {}, failedBaseAmount: 0, consumedSlices: 0 });
    await bench.settle();
    const failed = sum(slots.slice(0, 60).map((s) => s.size));
    const planned = sum(slots.slice(60, 121).map((s) => s.size));
    expect(bench.tracked('strategy.engine.slice.failed')).toEqual([{ failedBase: failed, totalFailedBase: failed }]);
    expect(sum(bench.submits().map((s) => s.size))).toBe(planned);
    const progress = [...bench.events].reverse().find((e) => e.type === 'progress');
    expect(progress?.type === 'progress' && [progress.progress.failedBaseAmount, progress.progress.consumedSlices]).toEqual([failed, 121]);
  });

  // ten slots of 1 five seconds apart; the second is due; tolerance 0.01 x 10 = 0.1
  const resumeWith = (order: Order | null, filled = 0): ResumeState => ({
    filledBaseAmount: filled,
    filledQuoteAmount: filled * 3000,
    makerBaseAmount: 0,
    workingOrders: order ? { [order.order_id]: order } : {},
    failedBaseAmount: 0,
    consumedSlices: 1,
  });

  it.each([
    ['grows the resting order to the tolerance, the rest at once', 0.05, 0, ['modify 0.1 @300049', 'market 0.95 @309000']],
    ['shrinks an order above the tolerance, the excess at once', 0.5, 0, ['modify 0.1 @300049', 'market 1.4 @309000']],
    ['cancels an order that would shrink below the minimum; the fresh slice stays within what remains', 0.5, 9.5, ['cancel', 'limit 0.1 @300049', 'market 0.4 @309000']],
  ])('%s', async (_, restingSize, filled, expected) => {
    const bench = new EngineBench();
    const resting = bench.rest(makeOrder({ order_id: '7', initial: restingSize, price: 2999 }));
    const c = config({ totalSize: 10, sliceCount: 10, sizeJitter: 0, intervalJitter: 0 });
    const engine = run(bench, c, bench.now - 5_000, resumeWith(resting, filled));
    await bench.settle();
    expect(calls(bench)).toEqual(expected);
    const p = engine.getProgress();
    expect(new Decimal(p.filledBaseAmount).plus(p.failedBaseAmount ?? 0).plus(Object.values(engine.getWorkingOrders()).reduce((a, o) => a + Number(o.remaining_base_amount), 0)).toNumber()).toBeLessThanOrEqual(10);
  });

  it('no price at the end cancels the resting order, then fails the rest', async () => {
    const bench = new EngineBench();
    bench.prices.index = null;
    const resting = bench.rest(makeOrder({ order_id: '7', initial: 1, price: 2999 }));
    const c = config({ totalSize: 10, sliceCount: 10, sizeJitter: 0, intervalJitter: 0 });
    const engine = run(bench, c, bench.now - 50_000, { ...resumeWith(resting, 8), consumedSlices: 10 });
    await bench.settle();
    expect(calls(bench)).toEqual(['cancel']);
    expect(bench.status()).toBe('completed');
    expect(engine.getProgress()).toMatchObject({ filledBaseAmount: 8, failedBaseAmount: 2 });
    expect(bench.tracked('strategy.engine.completed')[0]).toMatchObject({ filledBase: 8, failedBase: 2, totalBase: 10, elapsedMs: 50_000 });
  });

  it('a cancel at the end that fails leaves the order resting and tries again 10 s later', async () => {
    const bench = new EngineBench();
    bench.prices.index = null;
    bench.failNext.cancel = new Error('busy');
    const resting = bench.rest(makeOrder({ order_id: '7', initial: 1, price: 2999 }));
    run(bench, config({ totalSize: 10, sliceCount: 10, sizeJitter: 0, intervalJitter: 0 }), bench.now - 50_000, { ...resumeWith(resting, 8), consumedSlices: 10 });
    await bench.settle();
    expect(bench.status()).toBe('running');
    await bench.advance(10_000);
    expect(calls(bench)).toEqual(['cancel', 'cancel']);
    expect(bench.status()).toBe('completed');
  });

  it('runs a randomized 10-minute buy to completion: all filled, nothing failed, nothing resting, slices at the schedule', async () => {
    const bench = new EngineBench();
    const c = config();
    const createdAt = bench.now;
    const engine = run(bench, c);
    await bench.advance(700_000);
    expect(bench.status()).toBe('completed');
    expect(engine.getProgress()).toMatchObject({ filledBaseAmount: 1, failedBaseAmount: 0 });
    expect(engine.getWorkingOrders()).toEqual({});
    const { slots, nominalEnd } = buildTwapSchedule(c, createdAt, 4);
    // every order went out at a slot of the schedule (small slots join the next ones) or at the end
    const times = new Set([...slots.map((s) => s.at), nominalEnd]);
    expect(bench.submits().every((s) => times.has(s.at))).toBe(true);
    expect(bench.submits().filter((s) => s.at === nominalEnd).length).toBeLessThanOrEqual(1);
    // nothing was sent as market orders beyond the total
    expect(sum(bench.submits().filter((s) => s.input.orderType === 1).map((s) => s.size))).toBeLessThanOrEqual(1);
  });

  it('a submit that fails counts its size as failed and the strategy carries on', async () => {
    const bench = new EngineBench();
    bench.failNext.submit = new Error('network');
    const engine = run(bench, config({ totalSize: 10, sliceCount: 10, sizeJitter: 0, intervalJitter: 0 }));
    await bench.settle();
    expect(engine.getProgress().failedBaseAmount).toBe(0.1);
    expect(bench.status()).toBe('running');
    expect(bench.events.some((e) => e.type === 'sentry')).toBe(true);
  });

  it('refuses a resume with two working orders', () => {
    const bench = new EngineBench();
    const two = { a: makeOrder({ order_id: '1', initial: 1, price: 1 }), b: makeOrder({ order_id: '2', initial: 1, price: 1 }) };
    const engine = new AdvancedTwapEngine({ id: 's', config: config(), resume: { ...resumeWith(null), workingOrders: two } }, bench.deps());
    expect([engine.isAborted(), engine.constructorAbortReason()]).toEqual([true, 'Too many working orders']);
  });
});
