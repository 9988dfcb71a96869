import { describe, expect, it } from 'vitest';
import { formatUsd } from '../core/state/calc/format';
import { accountsAxis, averageOfShown, boughtSoFar, dayBreakdown, buybackBars, buybackRows, mergeHead, scopedTopOpenInterest, previousPeriods, sumBetween, chainSeries, compactAxis, cumulative, last24hBought, seriesTotal, shouldLoadMore, sumChainSeries, tokenAmountText, topOpenInterest, openInterestUsd, tpsAxis, volumeByMarket, type BuybackRow } from './stats';

describe('chain series', () => {
  it('halves partner fees but not partner volume; a failed partner read is no data', () => {
    const main = [{ timestamp: 1, data: 100 }];
    const partner = [{ timestamp: 1, data: '100' }];
    expect(chainSeries('taker_fee', main, partner)).toEqual([{ timestamp: 1, main: 100, partner: 50 }]);
    expect(chainSeries('volume', main, partner)).toEqual([{ timestamp: 1, main: 100, partner: 100 }]);
    expect(chainSeries('volume', main, null)).toEqual([{ timestamp: 1, main: 100, partner: 0 }]);
  });

  it('a hidden chain leaves the totals and the cumulative line', () => {
    const points = [
      { timestamp: 1, main: 10, partner: 5 },
      { timestamp: 2, main: 20, partner: 5 },
    ];
    expect(seriesTotal(points)).toBe(40);
    expect(seriesTotal(points, new Set(['partner']))).toBe(30);
    expect(cumulative(points)).toEqual([15, 40]);
    expect(cumulative(points, new Set(['partner']))).toEqual([10, 30]);
  });

  it('adds in decimal, so a floored total keeps its last cent', () => {
    // in doubles 0.7 + 0.1 is 0.7999…, which the cent floor shows as $0.79
    expect(formatUsd(seriesTotal([{ timestamp: 1, main: 0.7, partner: 0.1 }]))).toBe('$0.80');
    const summed = sumChainSeries([[{ timestamp: 2, main: 0.7, partner: 0 }, { timestamp: 1, main: 1, partner: 0.1 }], [{ timestamp: 2, main: 0.1, partner: 0.2 }]]);
    expect(summed).toEqual([{ timestamp: 1, main: 1, partner: 0.1 }, { timestamp: 2, main: 0.8, partner: 0.2 }]);
  });

  it('the average line is the mean of the shown daily totals; none without points', () => {
    const points = [
      { timestamp: 1, main: 10, partner: 5 },
      { timestamp: 2, main: 20, partner: 7 },
    ];
    expect(averageOfShown(points)).toBe(21);
    expect(averageOfShown(points, new Set(['partner']))).toBe(15);
    expect(averageOfShown([])).toBeNull();
  });

  describe('revenue tooltip: each chain with its non-zero fees, the day and the running total', () => {
    const byKind = [
      { kind: 'maker_fee', points: [{ timestamp: 1, main: 1, partner: 0 }, { timestamp: 2, main: 2, partner: 0.5 }] },
      { kind: 'taker_fee', points: [{ timestamp: 1, main: 3, partner: 2 }, { timestamp: 2, main: 0, partner: 1 }] },
      { kind: 'withdraw_fee', points: [{ timestamp: 2, main: 0.1, partner: 0 }] },
    ];
    it.each([
      {
        name: 'both chains',
        at: 2,
        hidden: [] as ('main' | 'partner')[],
        chains: [
          { chain: 'main', total: 2.1, kinds: [{ kind: 'maker_fee', value: 2 }, { kind: 'withdraw_fee', value: 0.1 }] },
          { chain: 'partner', total: 1.5, kinds: [{ kind: 'maker_fee', value: 0.5 }, { kind: 'taker_fee', value: 1 }] },
        ],
        total: 3.6,
        cumulative: 9.6,
      },
      {
        name: 'the partner chain hidden',
        at: 2,
        hidden: ['partner' as const],
        chains: [{ chain: 'main', total: 2.1, kinds: [{ kind: 'maker_fee', value: 2 }, { kind: 'withdraw_fee', value: 0.1 }] }],
        total: 2.1,
        cumulative: 6.1,
      },
      {
        name: 'a day whose partner chain earned nothing',
        at: 1,
        hidden: [],
        chains: [
          { chain: 'main', total: 4, kinds: [{ kind: 'maker_fee', value: 1 }, { kind: 'taker_fee', value: 3 }] },
          { chain: 'partner', total: 2, kinds: [{ kind: 'taker_fee', value: 2 }] },
        ],
        total: 6,
        cumulative: 6,
      },
    ])('$name', ({ at, hidden, chains, total, cumulative: running }) => {
      expect(dayBreakdown(byKind, at, new Set(hidden))).toEqual({ timestamp: at, chains, total, cumulative: running });
    });
  });

  it.each([
    [1.5e9, '1.5B'],
    [2.34e6, '2.3M'],
    [12_400, '12K'],
    [12.5, '12.5'],
  ])('axis %s -> %s', (v, text) => {
    expect(compactAxis(v)).toBe(text);
  });

  it('account and TPS axes', () => {
    expect([accountsAxis(1_234_567), accountsAxis(12_345), accountsAxis(5)]).toEqual(['1.23M', '12.35K', '5']);
    expect([tpsAxis(1234), tpsAxis(0.5), tpsAxis(0.005)]).toEqual(['1.2K', '0.50', '0.005']);
  });

  it('volume by market: the 11 largest active markets and the rest as "other"', () => {
    const markets = Array.from({ length: 13 }, (_, i) => ({ symbol: `M${i}`, isActive: i !== 0, volume: { main: (i + 1) * 10, partner: 0 } }));
    const shares = volumeByMarket(markets);
    expect(shares).toHaveLength(12);
    expect(shares[0].symbol).toBe('M12');
    expect(shares[11]).toMatchObject({ symbol: 'other', volume: 20 });
    expect(shares.reduce((s, m) => s + m.share, 0)).toBeCloseTo(100, 10);
  });
});

describe('buybacks', () => {
  const log = (hash: string, market: number, price: unknown, size: unknown, time = 1000) => ({ hash, time, pubdata: { trade_pubdata: { market_index: market, price, size } } });

  it('keeps trades on the buyback market with a finite price and size, once per hash', () => {
    const rows = buybackRows([log('0x1', 2049, '0.5', '100'), log('0x1', 2049, '0.5', '100'), log('0x2', 2, '1', '1'), log('0x3', 2049, 'x', '1'), log('0x4', 2049, '0.25', '8')]);
    expect(rows.map((r) => [r.hash, r.usdValue])).toEqual([
      ['0x1', 50],
      ['0x4', 2],
    ]);
  });

  const now = 10 * 86_400_000;
  const row = (hoursAgo: number, size = 1): BuybackRow => ({ hash: `h${hoursAgo}`, timeMs: now - hoursAgo * 3_600_000, price: 1, size, usdValue: size });

  it('pages on while pages are full, nothing is older than a day and fewer than 30 pages are loaded', () => {
    expect(shouldLoadMore(100, [row(1)], 4, now)).toBe(true);
    expect(shouldLoadMore(99, [row(1)], 4, now)).toBe(false);
    expect(shouldLoadMore(100, [row(25)], 4, now)).toBe(false);
    expect(shouldLoadMore(100, [row(1)], 30, now)).toBe(false);
  });

  it('shows the 24-hour figure once a day is covered or paging stopped (30 pages)', () => {
    expect(last24hBought([row(1, 5), row(2, 7)], false, now)).toBeNull();
    expect(last24hBought([row(1, 5), row(2, 7)], true, now)).toBe(12);
    expect(last24hBought([row(1, 5), row(30, 7)], false, now)).toBe(5);
    expect(tokenAmountText(1_234_567)).toBe('1.23M QRV');
    expect(tokenAmountText(12_999.999, true)).toBe('12.99K QRV');
  });
});

describe('top markets by open interest', () => {
  it('counts both sides at the last price over both chains, keeps ten and scales to the largest', () => {
    expect([openInterestUsd('1.5', '100'), openInterestUsd('x', '100'), openInterestUsd(undefined, '5')]).toEqual([300, 0, 0]);
    const markets = Array.from({ length: 12 }, (_, i) => ({ symbol: `M${i}`, openInterest: { main: i * 10, partner: i === 3 ? 200 : 0 } }));
    const top = topOpenInterest(markets);
    expect(top).toHaveLength(10);
    expect(top[0]).toEqual({ symbol: 'M3', value: 230, width: 1 });
    expect(top.map((m) => m.symbol).slice(1, 3)).toEqual(['M11', 'M10']);
    expect(top[1].width).toBeCloseTo(110 / 230, 10);
    // a market without open interest takes no place
    expect(topOpenInterest([{ symbol: 'A', openInterest: { main: 0, partner: 0 } }])).toEqual([]);
  });

  it('ranks only the kept markets, scaled to the largest kept one', () => {
    const markets = [
      { symbol: 'BTC', openInterest: { main: 900, partner: 0 } },
      { symbol: 'XAU', openInterest: { main: 30, partner: 10 } },
      { symbol: 'SPY', openInterest: { main: 20, partner: 0 } },
    ];
    expect(scopedTopOpenInterest(markets, new Set(['XAU', 'SPY', 'NOT-LISTED']))).toEqual([
      { symbol: 'XAU', value: 40, width: 1 },
      { symbol: 'SPY', value: 20, width: 0.5 },
    ]);
    expect(scopedTopOpenInterest(markets, new Set())).toEqual([]);
  });
});

describe('buyback totals', () => {
  const day = (iso: string) => Date.parse(iso) / 1000;

  it.each([
    ['2026-12-15T10:00:00Z', ['2026-11-01', '2026-12-01'], ['2026-07-01', '2026-10-01']],
    // January: December and the last quarter of the year before
    ['2027-01-01T00:00:00Z', ['2026-12-01', '2027-01-01'], ['2026-10-01', '2027-01-01']],
    ['2026-04-30T23:59:59Z', ['2026-03-01', '2026-04-01'], ['2026-01-01', '2026-04-01']],
  ])('at %s the last month is %j and the last quarter %j', (now, month, quarter) => {
    const p = previousPeriods(Date.parse(now));
    expect(p.month).toEqual(month.map((d) => day(`${d}T00:00:00Z`)));
    expect(p.quarter).toEqual(quarter.map((d) => day(`${d}T00:00:00Z`)));
  });

  it('adds the days before today to today\'s rows; the window ends before its last second', () => {
    const now = Date.parse('2026-12-15T10:00:00Z');
    const daily = [
      { timestamp: day('2026-11-30T00:00:00Z'), main: 5, partner: 0 },
      { timestamp: day('2026-12-14T00:00:00Z'), main: 7, partner: 0 },
      // today's daily figure is partial: the rows stand for it
      { timestamp: day('2026-12-15T00:00:00Z'), main: 100, partner: 0 },
    ];
    const rows = [
      { hash: '0x1', timeMs: Date.parse('2026-12-15T09:00:00Z'), price: 2, size: 3, usdValue: 6 },
      { hash: '0x2', timeMs: Date.parse('2026-12-14T23:00:00Z'), price: 2, size: 50, usdValue: 100 },
    ];
    expect(boughtSoFar(daily, rows, now, 'size')).toBe(15);
    expect(boughtSoFar(daily, rows, now, 'usdValue')).toBe(18);
    expect(sumBetween(daily, previousPeriods(now).month)).toBe(5);
  });
});

describe('buyback chart', () => {
  const day = (iso: string) => Date.parse(`${iso}T00:00:00Z`) / 1000;
  const now = Date.parse('2026-12-15T10:00:00Z');
  const daily = [
    { timestamp: day('2025-12-01'), main: 1000, partner: 0 },
    { timestamp: day('2026-11-15'), main: 4, partner: 0 },
    { timestamp: day('2026-12-08'), main: 2, partner: 0 },
    { timestamp: day('2026-12-14'), main: 3, partner: 0 },
    // today's daily figure is partial: today's trade rows stand for it
    { timestamp: day('2026-12-15'), main: 999, partner: 0 },
  ];
  const rows: BuybackRow[] = [
    { hash: '0x1', timeMs: Date.parse('2026-12-15T09:00:00Z'), price: 2, size: 5, usdValue: 10 },
    { hash: '0x2', timeMs: Date.parse('2026-12-14T23:00:00Z'), price: 2, size: 50, usdValue: 100 },
  ];

  it.each([
    // from today's 00:00 UTC minus the period's days; the first kept day is that midnight itself
    ['1W', 'size', ['2026-12-08', '2026-12-14', '2026-12-15'], [2, 3, 5], 10],
    ['1M', 'size', ['2026-11-15', '2026-12-08', '2026-12-14', '2026-12-15'], [4, 2, 3, 5], 14],
    ['ALL', 'size', ['2025-12-01', '2026-11-15', '2026-12-08', '2026-12-14', '2026-12-15'], [1000, 4, 2, 3, 5], 1014],
    ['1W', 'usdValue', ['2026-12-08', '2026-12-14', '2026-12-15'], [2, 3, 10], 15],
  ] as const)('%s of %s: days %j, bars %j, running total to %d', (period, of, days, values, total) => {
    const bars = buybackBars(daily, rows, now, period, of);
    expect(bars.map((b) => b.timestamp)).toEqual(days.map(day));
    expect(bars.map((b) => b.value)).toEqual(values);
    expect(bars.at(-1)?.cumulative).toBe(total);
  });

  it('has no bar for today without trades today', () => {
    expect(buybackBars(daily, [], now, '1W', 'size').map((b) => b.value)).toEqual([2, 3]);
  });

  it('puts the head page\'s new rows in front, each hash once', () => {
    const row = (hash: string): BuybackRow => ({ hash, timeMs: 0, price: 1, size: 1, usdValue: 1 });
    expect(mergeHead([row('0xc'), row('0xb'), row('0xa')], [row('0xb'), row('0xa'), row('0x9')]).map((r) => r.hash)).toEqual(['0xc', '0xb', '0xa', '0x9']);
    expect(mergeHead([], [row('0x1')]).map((r) => r.hash)).toEqual(['0x1']);
  });
});
