import { afterEach, describe, expect, it, vi } from 'vitest';
import en from '../../content/i18n/resources/en/translations.json';
import type { StoredOrder } from '../../core/state/types';
import { alsoCancelDefault, alsoCancelText, closeCancelCandidates, closeCleanup, reverseSize } from './close';
import { createMaxLeverageRun, crossRiskLevel, largestCrossMarginPosition, nextCrossRisk, type MaxLeverageItem } from './risk';
import { childChange, childOrderSpec, tpSlPlan, triggerCheck, type PositionChild, type TiedOrder } from './tpsl';

const market = { market_id: 1, size_decimals: 4, price_decimals: 2 };

/** The English texts with their plural forms, as the page resolves them. */
function translate(key: string, values: Record<string, unknown> = {}): string {
  const texts = en as unknown as Record<string, string>;
  const count = values.count;
  const plural = typeof count === 'number' ? `${key}_${count === 1 ? 'one' : 'other'}` : null;
  const text = (plural && texts[plural]) || texts[key] || key;
  return text.replace(/\{\{(\w+)\}\}/g, (_m, n: string) => String(values[n]));
}

describe('reverse size', () => {
  it.each([
    ['long of 3, plenty of margin', 3, 100, 6, false],
    ['long of 3, margin for 4', 3, 4, 4, true],
    ['maximum floored at the size decimals', 3, 4.56789, 4.5678, true],
    ['twice 0.00015 rounds at 4 decimals', 0.00015, 100, 0.0003, false],
    ['no margin', 1, 0, 0, true],
  ])('%s', (_name, position, max, size, limited) => {
    expect(reverseSize(position, max, 4)).toEqual({ size, limited });
  });
});

describe('close', () => {
  it.each([
    ['partial 0.5 of 2', 0.5, 2, undefined, false],
    ['full 2 of 2', 2, 2, undefined, true],
    ['full of a short (-2)', 2, -2, undefined, true],
    ['nothing typed', 0, 2, undefined, false],
    ['person chose off for a full close', 2, 2, false, false],
    ['person chose on for a partial one', 0.1, 2, true, true],
  ])('also-cancel starts: %s', (_name, size, position, chosen, on) => {
    expect(alsoCancelDefault(size, position, chosen)).toBe(on);
  });

  it('the clean-up gets what remains (never below 0) and the limit order id', () => {
    expect(closeCleanup(1, 2, 0.7, '55')).toEqual({ marketId: 1, remainingSize: 1.3, closeOrderId: '55' });
    expect(closeCleanup(1, -2, 3, null).remainingSize).toBe(0);
  });

  it('leaves strategy orders and position-tied TP/SL out of what it cancels', () => {
    const o = (id: string, type: string, extra: Partial<StoredOrder> = {}) =>
      ({ order_id: id, type, trigger_status: 'na', initial_base_amount: 1, ...extra }) as StoredOrder;
    const orders = [
      o('1', 'limit'),
      o('2', 'take-profit', { trigger_status: 'mark-price', initial_base_amount: 0 }),
      o('3', 'stop-loss', { trigger_status: 'mark-price', initial_base_amount: 5 }),
      o('4', 'limit'),
      o('5', 'twap'),
    ];
    const r = closeCancelCandidates(orders, new Set(['4']));
    expect([r.orders.map((x) => x.order_id), r.twaps]).toEqual([['1', '3', '5'], 1]);
  });

  it.each([
    [{ twaps: 0, strategies: 0, orders: 0 }, null],
    [{ twaps: 0, strategies: 0, orders: 1 }, 'Also cancel 1 open order'],
    [{ twaps: 2, strategies: 0, orders: 3 }, 'Also cancel 2 running TWAPs and 3 open orders'],
    [{ twaps: 1, strategies: 1, orders: 2 }, 'Also cancel 1 running TWAP, 1 running strategy and 2 open orders'],
  ])('switch text for %j', (counts, text) => {
    expect(alsoCancelText(counts, translate)?.label ?? null).toBe(text);
  });
});

describe('position TP/SL', () => {
  const check = (kind: 'tp' | 'sl', text: string, isLong = true) =>
    triggerCheck({ kind, triggerText: text, trigger: Number(text) || 0, priceDecimals: 2, isLong, mark: 100, liqPrice: isLong ? 80 : 130, liqPriceText: isLong ? '80.00' : '130.00' });

  it.each([
    ['sl', '', true, null, null],
    ['sl', '0', true, 'sl_price_above_zero', true],
    ['tp', '-1', true, 'tp_price_above_zero', true],
    ['tp', '50000000', true, 'tp_price_too_high', true],
    // below the liquidation price only warns (and comes before the mark rule)
    ['sl', '79', true, 'sl_price_below_liq_price', false],
    ['sl', '100', true, 'sl_trigger_price_below_mark_price', true],
    ['sl', '90', true, null, null],
    ['sl', '80', false, 'sl_trigger_price_above_mark_price', true],
    ['sl', '120', false, null, null],
    ['sl', '130', false, 'sl_price_above_liq_price', false],
    ['tp', '100', true, 'tp_trigger_price_above_mark_price', true],
    ['tp', '101', false, 'tp_trigger_price_below_mark_price', true],
    ['tp', '90', false, null, null],
  ] as const)('%s trigger %j on a %s long position -> %s', (kind, text, isLong, key, blocking) => {
    const m = check(kind, text, isLong);
    expect(m ? [m.key, m.blocking] : [null, null]).toEqual([key, blocking]);
  });

  it('the liquidation warning names the price', () => {
    expect(check('sl', '79')?.values).toEqual({ price: '80.00' });
  });

  const now = 1_000_000;
  const spec = (child: PositionChild, isLong = true, size = 0) => childOrderSpec(child, { isLong, size, maxSLTPSlippage: 3, now });

  it('a child closes the position: the closing side, limit or the trigger slipped against the close, 28 days', () => {
    expect(spec({ kind: 'sl', trigger: 90, limit: 0 })).toMatchObject({ orderType: 2, isAsk: true, price: 87.3, timeInForce: 0, expiry: now + 28 * 86_400_000 });
    expect(spec({ kind: 'tp', trigger: 90, limit: 0 }, false)).toMatchObject({ orderType: 4, isAsk: false, price: 92.7 });
    expect(spec({ kind: 'tp', trigger: 120, limit: 119 })).toMatchObject({ orderType: 5, price: 119, timeInForce: 1 });
  });

  const tied = (type: string, price: number, trigger: number): TiedOrder => ({ order_id: '77', type, price, trigger_price: trigger });
  const change = (child: PositionChild, existing: TiedOrder | null) => childChange(child, existing, spec(child), market);

  it.each([
    ['an unchanged take-profit-limit sends nothing', { kind: 'tp', trigger: 120, limit: 119 }, tied('take-profit-limit', 119, 120), 'none', []],
    ['a cleared trigger cancels', { kind: 'tp', trigger: 0, limit: 0 }, tied('take-profit', 116.4, 120), 'cancel', ['cancel']],
    ['a new trigger of the same type modifies with size 0', { kind: 'tp', trigger: 125, limit: 124 }, tied('take-profit-limit', 119, 120), 'modify', ['modify']],
    ['stop-loss from market to limit type: create, then cancel', { kind: 'sl', trigger: 90, limit: 89 }, tied('stop-loss', 87.3, 90), 'replace', ['create', 'cancel']],
    ['none existing and a trigger creates', { kind: 'sl', trigger: 90, limit: 0 }, null, 'create', ['create']],
    ['none existing and no trigger: nothing', { kind: 'sl', trigger: 0, limit: 0 }, null, 'none', []],
  ] as const)('%s', (_name, child, existing, action, types) => {
    const c = change(child, existing);
    expect([c.action, c.requests.map((r) => r.type)]).toEqual([action, types]);
  });

  it('a modify keeps the order tied (size 0) at the new wire price and trigger', () => {
    const c = change({ kind: 'tp', trigger: 125, limit: 124.5 }, tied('take-profit-limit', 119, 120));
    expect(c.requests[0]).toEqual({ type: 'modify', params: { marketId: 1, orderId: '77', baseAmount: 0, price: 12450, triggerPrice: 12500 } });
  });

  it('a new TP and a new SL go as one OCO group of two tied orders; any other mix as groups', () => {
    const tp = change({ kind: 'tp', trigger: 120, limit: 0 }, null);
    const sl = change({ kind: 'sl', trigger: 90, limit: 0 }, null);
    const plan = tpSlPlan([sl, tp]);
    expect(plan.kind).toBe('oco');
    if (plan.kind !== 'oco') return;
    expect(plan.groupingType).toBe(2);
    expect(plan.orders.map((o) => [o.orderType, o.baseAmount, o.reduceOnly, o.isAsk, o.triggerPrice])).toEqual([
      [2, 0, 1, 1, 9000],
      [4, 0, 1, 1, 12000],
    ]);
    const replace = change({ kind: 'sl', trigger: 90, limit: 89 }, tied('stop-loss', 87.3, 90));
    const groups = tpSlPlan([replace, tp]);
    expect(groups.kind === 'groups' && groups.groups.map((g) => g.map((r) => r.type))).toEqual([['create', 'cancel'], ['create']]);
    expect(tpSlPlan([change({ kind: 'tp', trigger: 0, limit: 0 }, null)]).kind).toBe('nothing');
  });
});

describe('cross-margin risk', () => {
  it('101 % is critical, then 99 % keeps it with the near-limit text, 97 % removes it', () => {
    let shown = false;
    const seen: unknown[] = [];
    for (const u of [99, 101, 99, 98, 97, 99]) {
      shown = nextCrossRisk(shown, u);
      seen.push(crossRiskLevel(shown, u));
    }
    expect(seen).toEqual([null, 'critical', 'near-limit', 'near-limit', null, null]);
    expect(nextCrossRisk(true, null)).toBe(true);
    expect(crossRiskLevel(nextCrossRisk(false, Number.POSITIVE_INFINITY), Number.POSITIVE_INFINITY)).toBe('critical');
  });

  it('the close action names the cross position with the largest margin', () => {
    const p = (market_id: number, position: number, imf: number, margin_mode = 0) => ({ market_id, position, margin_mode, initial_margin_fraction: imf });
    // 1: 2 x 100 x 10 % = 20; 2: 1 x 150 x 20 % = 30; 3 is isolated (60)
    expect(largestCrossMarginPosition([p(1, 2, 1000), p(2, 1, 2000), p(3, 4, 1000, 1)], { 1: 100, 2: 150, 3: 150 })).toEqual({ marketId: 2, margin: 30 });
    expect(largestCrossMarginPosition([p(1, 0, 1000)], { 1: 100 })).toBeNull();
  });
});

describe('max leverage for all', () => {
  afterEach(() => vi.useRealTimers());
  const items: MaxLeverageItem[] = [1, 2, 3].map((marketId) => ({ marketId, initialMarginFraction: 200, marginMode: 0 }));

  function setup(fail: (call: number) => boolean) {
    vi.useFakeTimers();
    const starts: [number, number][] = [];
    const statuses: string[] = [];
    let call = 0;
    const run = createMaxLeverageRun(items, {
      send: async (item) => {
        starts.push([item.marketId, Date.now()]);
        const n = call++;
        await new Promise((r) => setTimeout(r, 300));
        if (fail(n)) throw new Error('refused');
      },
      now: () => Date.now(),
      sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
      onStatus: (id, s) => statuses.push(`${id}:${s}`),
      onError: vi.fn(),
    });
    return { run, starts, statuses };
  }

  it('starts the three requests at 0, 1,100 and 2,200 ms', async () => {
    vi.setSystemTime(0);
    const { run, starts } = setup(() => false);
    const done = run.run();
    await vi.runAllTimersAsync();
    expect(await done).toBe(true);
    expect(starts).toEqual([
      [1, 0],
      [2, 1100],
      [3, 2200],
    ]);
    expect(run.confirmedCount()).toBe(3);
  });

  it('a failure of the second stops the run; Retry sends only the unconfirmed, still 1,100 ms apart', async () => {
    vi.setSystemTime(0);
    const { run, starts, statuses } = setup((n) => n === 1);
    const first = run.run();
    await vi.runAllTimersAsync();
    expect(await first).toBe(false);
    expect(starts.map((s) => s[0])).toEqual([1, 2]);
    expect([run.status(1), run.status(2), run.status(3)]).toEqual(['confirmed', 'failed', 'queued']);
    const retry = run.run();
    await vi.runAllTimersAsync();
    expect(await retry).toBe(true);
    expect(starts.map((s) => s[0])).toEqual([1, 2, 2, 3]);
    for (let i = 1; i < starts.length; i++) expect(starts[i][1] - starts[i - 1][1]).toBeGreaterThanOrEqual(1100);
    expect(statuses.filter((s) => s.startsWith('2:'))).toEqual(['2:pending', '2:failed', '2:queued', '2:pending', '2:confirmed']);
  });
});
