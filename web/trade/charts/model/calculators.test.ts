import { describe, expect, it, vi } from 'vitest';
import { OrderType } from '../../../core/rest/enumerations';
import { depthChartData, depthRange } from './depth_data';
import { fetchFillOrders, FillMarksTracker, FillWatcher, fillText, groupFills, mergeFilledOrders, type FillOrder } from './fill_marks';
import { alignedCumulativeBounds, fundingPoints, prettyBounds, rollInProgress, rollSteps } from './funding';
import { earningsMarks, surpriseText } from './earnings_marks';

const T0 = Date.UTC(2026, 0, 8, 10, 0) / 1000; // seconds

function filled(id: string, fields: Partial<FillOrder> = {}): FillOrder {
  return { order_id: id, is_ask: false, type: OrderType.Limit, status: 'filled', updated_at: T0, filled_base_amount: '1', filled_quote_amount: '100', ...fields };
}

describe('fill marks', () => {
  const format = { isSpot: false, baseSymbol: 'BTC', formatSize: (n: number) => n.toFixed(2), formatPrice: (n: number) => n.toFixed(1) };

  it('groups by bar and side; a TWAP parent adds nothing, and a group of TWAPs alone gives no mark', () => {
    const groups = groupFills(
      [
        filled('1', { filled_base_amount: '1', filled_quote_amount: '100' }),
        filled('2', { updated_at: T0 * 1000 + 60_000, filled_base_amount: '3', filled_quote_amount: '330' }), // ms, same 5m bar
        filled('3', { type: OrderType.Twap, filled_base_amount: '50', filled_quote_amount: '1' }),
        filled('4', { is_ask: true, type: OrderType.Twap }),
        filled('5', { is_ask: true, updated_at: T0 + 300 }),
      ],
      '5',
    );
    expect(groups).toHaveLength(2);
    expect(groups[0]).toMatchObject({ barTime: T0 * 1000, isAsk: false, count: 2, totalBase: 4, totalQuote: 430, average: 107.5 });
    expect(fillText(groups[0], format)).toBe('Long 4.00 BTC at avg 107.5 (2 orders)');
    expect(fillText(groups[1], { ...format, isSpot: true })).toBe('Sell 1.00 BTC at avg 100.0 (1 order)');
  });

  it('merges fetched and stored fills by id with the later update winning, inside the window', () => {
    const merged = mergeFilledOrders(
      [
        [filled('1', { filled_base_amount: '1' }), filled('2'), filled('old', { updated_at: T0 - 10_000 }), filled('open', { status: 'open' })],
        [filled('1', { updated_at: T0 + 5, filled_base_amount: '2' })],
      ],
      T0 - 100,
      T0 + 100,
    );
    expect(merged.map((o) => [o.order_id, o.filled_base_amount])).toEqual([
      ['1', '2'],
      ['2', '1'],
    ]);
  });

  it('fetches pages of 100 with the window in seconds and stops after the fifth page', async () => {
    const queries: unknown[] = [];
    const page = (n: number) => ({ orders: Array.from({ length: 100 }, (_, k) => filled(`${n}-${k}`)), next_cursor: `c${n + 1}` });
    let n = 0;
    const result = await fetchFillOrders(
      async (q) => {
        queries.push(q);
        return page(n++);
      },
      7,
      1,
      1000.9,
      2000,
    );
    expect(queries).toHaveLength(5);
    expect(queries[0]).toEqual({ limit: 100, account_index: 7, market_id: 1, ask_filter: -1, between_timestamps: '1000-2000' });
    expect(queries[1]).toMatchObject({ cursor: 'c1' });
    expect(result).toMatchObject({ complete: true });
    expect(result.orders).toHaveLength(500);
  });

  it('keeps what it has and marks the list incomplete when a page fails', async () => {
    let n = 0;
    const result = await fetchFillOrders(
      async () => {
        if (n++ === 1) throw new Error('down');
        return { orders: [filled('a')], next_cursor: 'x' };
      },
      7,
      1,
      0,
      10,
    );
    expect(result).toEqual({ orders: [filled('a')], complete: false });
  });

  it('refreshes after 750 ms and hands out the incremental start once, only when one chart showed the market', () => {
    vi.useFakeTimers();
    try {
      let now = 0;
      const charts = new Map([
        [1, 1],
        [2, 2],
      ]);
      const refreshed: number[] = [];
      const tracker = new FillMarksTracker({ now: () => now, refreshMarket: (m) => (refreshed.push(m), charts.get(m) ?? 0) });
      tracker.recordLoaded(1, '5', 1000, 9000);
      tracker.recordLoaded(2, '5', 1000, 9000);
      tracker.noteFills([
        { marketId: 1, time: 5000 },
        { marketId: 1, time: 4000 },
        { marketId: 2, time: 4000 },
      ]);
      vi.advanceTimersByTime(749);
      expect(refreshed).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(refreshed).toEqual([1, 2]);
      expect(tracker.take(2, '5', 1000, 9000)).toBeUndefined(); // two charts: forgotten
      expect(tracker.take(1, '15', 1000, 9000)).toBeUndefined(); // other resolution: forgotten
      tracker.noteFills([{ marketId: 1, time: 4000 }]);
      vi.advanceTimersByTime(750);
      expect(tracker.take(1, '5', 1000, 9000)).toBe(4000);
      expect(tracker.take(1, '5', 1000, 9000)).toBeUndefined();
      tracker.noteFills([{ marketId: 1, time: 4000 }]);
      vi.advanceTimersByTime(750);
      now += 5000; // expired
      expect(tracker.take(1, '5', 1000, 9000)).toBeUndefined();
    } finally {
      vi.useRealTimers();
    }
  });

  it('watches for fills not seen before and newer than the watch start minus 5 s', () => {
    let now = T0 * 1000;
    const watcher = new FillWatcher(() => now);
    const orders = { 1: [filled('a', { updated_at: T0 - 4 }), filled('b', { updated_at: T0 - 6 }), filled('c', { status: 'canceled' })] };
    expect(watcher.newFills(orders)).toEqual([{ marketId: 1, time: T0 - 4 }]);
    expect(watcher.newFills(orders)).toEqual([]);
    now += 1000;
    expect(watcher.newFills({ 1: [filled('a', { updated_at: T0 + 1 })] })).toEqual([{ marketId: 1, time: T0 + 1 }]);
  });
});

describe('earnings marks', () => {
  const f = { t: (k: string, o?: Record<string, unknown>) => (o ? `${k}:${JSON.stringify(o)}` : k), dayFirst: false };
  it('marks entries in the window, coloured by the EPS surprise', () => {
    const marks = earningsMarks(
      {
        profile: { currency: 'USD' },
        earnings: {
          history: [
            { date: '2026-01-28', eps_estimated: 1, eps_actual: 1.2, revenue_estimated: 2e9, revenue_actual: 2.1e9 },
            { date: '2025-10-28', eps_estimated: 1, eps_actual: 0.5 },
            { date: '2025-07-28', eps_estimated: null, eps_actual: 0.5 },
            { date: '2020-01-01', eps_estimated: 1, eps_actual: 1 },
          ],
        },
      },
      'AAPL',
      Date.UTC(2025, 0, 1) / 1000,
      Date.UTC(2026, 11, 31) / 1000,
      f,
    );
    expect(marks.map((m) => [m.id, m.time, m.color])).toEqual([
      ['earnings-2026-01-28', Date.UTC(2026, 0, 28) / 1000, '#32D695'],
      ['earnings-2025-10-28', Date.UTC(2025, 9, 28) / 1000, '#FF4C61'],
      ['earnings-2025-07-28', Date.UTC(2025, 6, 28) / 1000, '#828285'],
    ]);
    expect(marks[0].tooltip).toContain('• earnings_date: 1/28/2026');
    expect(marks[0].tooltip).toContain('• earnings_surprise: +$0.20 (+20.00%)');
  });

  it.each([
    [1.2, 1, '+0.20 (+20.00%)'],
    [0.8, -1, '+1.80 (+180.00%)'],
    [0.5, 1, '-0.50 (-50.00%)'],
    [1, 0, '+1.00'],
    [1, 1, '0.00 (0.00%)'],
  ])('surprise of %d against %d', (a, e, text) => expect(surpriseText(a, e, (n) => n.toFixed(2))).toBe(text));

  it('answers nothing without a currency', () => {
    expect(earningsMarks({ earnings: { history: [{ date: '2026-01-28' }] } }, 'X', 0, 2e9, f)).toEqual([]);
  });
});

describe('depth data', () => {
  it('draws a single bid out to mid - s', () => {
    const d = depthChartData([{ price: 99, size: 1 }], [{ price: 101, size: 2 }, { price: 102, size: 1 }], 100);
    expect(d.prices).toEqual([98, 99, 100, 101, 102]);
    expect(d.bidsDepth).toEqual([1, 1, null]);
    expect(d.asksDepth).toEqual([null, null, null, 2, 3]);
    expect(d.midPriceIndex).toBe(2);
    expect(d.maxDepth).toBe(3);
  });

  it('keeps only levels within 10 % of the mid and accumulates from the best price outward', () => {
    const d = depthChartData(
      [{ price: 95, size: 0.2 }, { price: 99, size: 0.1 }, { price: 50, size: 100 }],
      [{ price: 103, size: 0.3 }, { price: 200, size: 100 }],
      100,
    );
    // s = max(103 - 100, 100 - 95) = 5
    expect(d.prices).toEqual([95, 99, 100, 103, 105]);
    expect(d.bidsDepth.slice(0, 2).map((x) => Number(x?.toFixed(6)))).toEqual([0.3, 0.1]);
    expect(d.asksDepth.slice(3)).toEqual([0.3, 0.3]);
    expect(d.maxDepth).toBeCloseTo(0.3, 12); // at most 1: not rounded
  });

  it('has no mid point with one side only, and nothing without a mid', () => {
    expect(depthChartData([{ price: 99, size: 1.5 }], [], 100)).toMatchObject({ prices: [99], midPriceIndex: -1, maxDepth: 2 });
    expect(depthChartData([{ price: 99, size: 1 }], [], null).prices).toEqual([]);
  });

  it('writes the range as a signed percentage', () => {
    expect([depthRange(101, 100), depthRange(99, 100), depthRange(100, 100)]).toEqual(['+1.00%', '-1.00%', '0.00%']);
  });
});

describe('funding', () => {
  it.each([
    [0, 0, [-0.0001, 0.0001]],
    [-0.0012, 0.0031, [-0.002, 0.004]],
    [0.00002, 0.00009, [0.00002, 0.00009]],
    [-0.53, 0.31, [-0.6, 0.4]],
  ])('rate axis of [%d, %d] is %j', (min, max, bounds) => expect(prettyBounds(min, max)).toEqual(bounds));

  it.each([
    ['left axis all positive', [0, 0.004], [-1, 5], [0, 5]],
    ['left axis all negative', [-0.004, 0], [-3, 2], [-3, 0]],
    ['zero a quarter up', [-0.001, 0.003], [-1, 6], [-2, 6]],
    ['tiny sums get the minimum span', [-0.001, 0.001], [0, 0], [-0.0001, 0.0001]],
  ] as const)('cumulative axis: %s', (_, left, cumulative, bounds) => expect(alignedCumulativeBounds([...left], [...cumulative])).toEqual(bounds));

  it('negates rates paid by shorts and sorts by time', () => {
    expect(
      fundingPoints([
        { timestamp: 2, rate: '0.01', direction: 'short' },
        { timestamp: 1, rate: '0.02', direction: 'long' },
      ]),
    ).toEqual([
      [1, 0.02],
      [2, -0.01],
    ]);
  });

  it('moves the next contract from 20 % to 40 % in the second of five steps', () => {
    const times = [1, 2, 3, 4, 5].map((d) => Date.UTC(2026, 0, d));
    const { steps, currentStep } = rollSteps(times, 0.6, 0.4, Date.UTC(2026, 0, 1, 12));
    expect(steps[1]).toMatchObject({ state: 'in-progress', beforeNext: 20, afterNext: 40, beforeCurrent: 80, afterCurrent: 60 });
    expect(steps.map((s) => s.state)).toEqual(['completed', 'in-progress', 'pending', 'pending', 'pending']);
    expect(currentStep).toBe(2);
    expect(rollSteps(times, 60, 40, Date.UTC(2027, 0, 1)).currentStep).toBe(5);
    expect(rollInProgress(times, Date.UTC(2026, 0, 5))).toBe(false);
    expect(rollInProgress(times, Date.UTC(2026, 0, 4))).toBe(true);
  });
});
