import { describe, expect, it } from 'vitest';
import type { Order } from '../../core/rest';
import type { ResumeState } from '../protocol';
import { EngineBench, makeOrder } from '../testing/engine_bench';
import { IcebergEngine } from './iceberg';
import type { IcebergConfig } from './limits';
import { icebergConfig } from './testing/configs';

const config = icebergConfig;

const resume = (orders: Order[], filled = 0): ResumeState => ({
  filledBaseAmount: filled,
  filledQuoteAmount: 0,
  makerBaseAmount: filled,
  workingOrders: Object.fromEntries(orders.map((o) => [o.order_id, o])),
});

function run(bench: EngineBench, c: IcebergConfig, r?: ResumeState) {
  const engine = bench.engine((init, deps) => new IcebergEngine(init, deps), { id: 'i', config: c, resume: r });
  engine.start();
  return engine;
}

const calls = (bench: EngineBench) =>
  bench.calls.map((c) => (c.op === 'cancel' ? 'cancel' : c.op === 'modify' ? `modify ${c.input.orderId} ${c.size} @${c.input.price}` : `${c.input.orderType === 1 ? 'market' : 'limit'} ${c.size} @${c.input.price} tif ${c.input.timeInForce}`));

describe('IcebergEngine', () => {
  it('chunk 10 with ten resting orders of 1 posts nothing until 1 fills', async () => {
    const bench = new EngineBench();
    const orders = Array.from({ length: 10 }, (_, i) => bench.rest(makeOrder({ order_id: String(i + 1), initial: 1, price: 3000, is_ask: true })));
    const engine = run(bench, config(), resume(orders));
    await bench.advance(15_000);
    expect(bench.calls).toEqual([]);
    engine.onFillUpdate({ restingOrder: bench.fill('3', 1) });
    await bench.advance(5_000);
    expect(calls(bench)).toEqual(['limit 1 @300000 tif 1']);
    expect(engine.getProgress()).toMatchObject({ filledBaseAmount: 1, makerBaseAmount: 1 });
  });

  it('fills the chunk one order a step, never more than the maximum resting, then completes', async () => {
    const bench = new EngineBench();
    const engine = run(bench, config({ totalSize: 3, restingChunkBaseAmount: 1, maxRestingOrders: 2 }));
    await bench.settle();
    // the whole chunk at once: 1 reaches the threshold 1 / 2
    expect(calls(bench)).toEqual(['limit 1 @300000 tif 1']);
    const first = bench.submits()[0];
    expect([first.input.orderExpiry - first.at, first.input.strategyOrderKind]).toEqual([3_600_000, 3]);
    for (const order of [...bench.orders.values()]) engine.onFillUpdate({ restingOrder: bench.fill(order.order_id, 0.6) });
    await bench.advance(5_000);
    // 0.6 of room reaches the threshold 0.5: a second order
    expect(calls(bench).slice(1)).toEqual(['limit 0.6 @300000 tif 1']);
    for (const order of [...bench.orders.values()]) engine.onFillUpdate({ restingOrder: bench.fill(order.order_id, Number(order.remaining_base_amount)) });
    await bench.advance(5_000);
    expect(calls(bench).slice(2)).toEqual(['limit 1 @300000 tif 1']);
    for (const order of [...bench.orders.values()].filter((o) => o.status === 'open')) engine.onFillUpdate({ restingOrder: bench.fill(order.order_id, Number(order.remaining_base_amount)) });
    await bench.advance(5_000);
    expect(engine.getProgress().filledBaseAmount).toBe(2.6);
    expect(calls(bench).slice(3)).toEqual(['limit 0.4 @300000 tif 1']);
  });

  it('a last amount below the minimum with nothing resting goes as one market order 3 % through the best bid', async () => {
    const bench = new EngineBench();
    run(bench, config({ totalSize: 10 }), resume([], 9.995));
    await bench.settle();
    // 2999.5 x 0.97 = 2909.515, held to the band 2910 and rounded up for a sell
    expect(calls(bench)).toEqual(['market 0.005 @291000 tif 0']);
    expect(bench.status()).toBe('running');
    await bench.advance(5_000);
    expect(bench.status()).toBe('completed');
  });

  it('a sell above the target is re-priced before anything is added', async () => {
    const bench = new EngineBench();
    const high = bench.rest(makeOrder({ order_id: '5', initial: 2, price: 3100, is_ask: true }));
    run(bench, config({ limitPrice: 3050 }), resume([high]));
    await bench.settle();
    expect(calls(bench)).toEqual(['modify 5 2 @305000', 'limit 8 @305000 tif 1']);
  });

  it.each([
    ['post-only rests at the best ask when it is above the limit', { postOnly: true, limitPrice: 2990 }, {}, 'limit 10 @300050 tif 2'],
    ['the limit when above the best ask', { postOnly: true, limitPrice: 3010 }, {}, 'limit 10 @301000 tif 2'],
    ['a buy never above the 3 % band', { isAsk: 0, limitPrice: 3200 }, {}, 'limit 10 @309000 tif 1'],
    ['a sell never below the 3 % band', { limitPrice: 2800 }, {}, 'limit 10 @291000 tif 1'],
  ])('target price: %s', async (_, over, prices, expected) => {
    const bench = new EngineBench();
    Object.assign(bench.prices, prices);
    run(bench, config(over));
    await bench.settle();
    expect(calls(bench)).toEqual([expected]);
  });

  it('without an index price it waits; a failed submit is retried at the next step', async () => {
    const bench = new EngineBench();
    bench.prices.index = null;
    run(bench, config());
    await bench.advance(5_000);
    expect(bench.calls).toEqual([]);
    bench.prices.index = 3000;
    bench.failNext.submit = new Error('network');
    await bench.advance(5_000);
    await bench.advance(5_000);
    expect(calls(bench)).toEqual(['limit 10 @300000 tif 1', 'limit 10 @300000 tif 1']);
    expect(bench.status()).toBe('running');
  });

  it('a stop cancels every resting order', async () => {
    const bench = new EngineBench();
    const orders = [1, 2].map((i) => bench.rest(makeOrder({ order_id: String(i), initial: 1, price: 3000, is_ask: true })));
    const engine = run(bench, config({ restingChunkBaseAmount: 2 }), resume(orders));
    await bench.settle();
    engine.stop();
    await bench.settle();
    expect(calls(bench)).toEqual(['cancel', 'cancel']);
    expect([bench.status(), engine.getWorkingOrders()]).toEqual(['aborted', {}]);
  });
});
