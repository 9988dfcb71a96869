import { describe, expect, it } from 'vitest';
import { boAssetsOffered, boCostRows, boSizesOffered, costTone, costUsdText, latestSlippage, perpCostRows, type SlippageEntry } from './cost_comparison';

const slip = (exchange: string, market: string, size: number, avg: string | number): SlippageEntry => ({ exchange, market, size_usd: String(size), avg_slippage: avg });

describe('perpetual cost comparison', () => {
  const entries = [
    slip('bybit', 'BTC', 100_000, '1.0'),
    slip('aster', 'BTC', 100_000, '0.1'),
    slip('lighthouse', 'BTC', 100_000, '2'),
    slip('quarvel', 'BTC', 100_000, '0.5'),
    slip('hyperliquid', 'BTC', 100_000, '1.5'),
    slip('hyperliquid', 'XAU', 100_000, '1'),
    slip('quarvel', 'XAU', 100_000, 'n/a'),
    slip('binance', 'BTC', 10_000, '0.3'),
  ];

  it('adds each venue base fee, lists the own venue first, hides aster and names unknown venues', () => {
    expect(perpCostRows(entries, 'BTC', 100_000).map((r) => [r.label, r.bps, r.usd, r.hasData])).toEqual([
      ['Quarvel', 0.5, 5, true],
      ['Hyperliquid', 6, 60, true],
      // data only at another size: shown with 0
      ['Binance', 0, 0, false],
      ['Bybit', 6.5, 65, true],
      ['Lighthouse', 2, 20, true],
    ]);
  });

  it('prices gold on the builder-deployed market at 9 bps; an unreadable slippage is no data', () => {
    const rows = perpCostRows(entries, 'XAU', 100_000);
    expect(rows.map((r) => [r.label, r.baseFeeBps, r.bps, r.hasData])).toEqual([
      ['Quarvel', 0, 0, false],
      ['Hyperliquid (HIP-3)', 9, 10, true],
    ]);
  });

  it('reads the slippage of the latest result only', () => {
    const body = { result: [{ slippage: [slip('quarvel', 'BTC', 10_000, 9)] }, { slippage: [slip('quarvel', 'BTC', 10_000, 1)] }] };
    expect(latestSlippage(body).map((e) => e.avg_slippage)).toEqual([1]);
    expect(latestSlippage({ result: [] })).toEqual([]);
    expect(latestSlippage(null)).toEqual([]);
  });

  it.each([
    [0.5, false, '$0.5'],
    [99.94, true, '$99.9'],
    [123.4, false, '$123.4'],
    [123.4, true, '$123'],
    [1_234, false, '$1.2K'],
    [12_345, true, '$12K'],
  ])('writes %d dollars (compact %s) as %s', (usd, compact, text) => {
    expect(costUsdText(usd, compact)).toBe(text);
  });

  it('colours by the cost in bps at 1.5, 3, 5 and 8', () => {
    expect([0, 1.49, 1.5, 2.99, 3, 4.99, 5, 7.99, 8, 20].map(costTone)).toEqual(['upBright', 'upBright', 'up', 'up', 'warn', 'warn', 'warnDown', 'warnDown', 'down', 'down']);
  });
});

describe('up/down cost comparison', () => {
  const side = { slippage_c: '0.3', fee_c: '0.1' };
  const ok = (usd: number, extra: object = {}) => ({ size_usd: String(usd), status: 'ok', up: side, down: side, total_pct: '2.0', cost_usd: String(usd * 0.02), ...extra });
  const stats = {
    symbols: [
      { symbol: 'BTC', venues: [{ venue: 'quarvel', sizes: [ok(100), ok(1_000), { size_usd: '10000', status: 'not_enough_data' }] }, { venue: 'hyperliquid', sizes: [ok(100, { cost_usd: '' })] }] },
      { symbol: 'ETH', venues: [{ venue: 'quarvel', sizes: [ok(100, { up: { slippage_c: '0.3' } })] }, { venue: 'polymarket', sizes: [ok(100)] }] },
    ],
  };

  it('offers only sizes and assets the own venue has full figures for', () => {
    expect(boSizesOffered(stats, 'BTC')).toEqual([100, 1_000]);
    // a missing fee makes the only ETH size unusable
    expect(boSizesOffered(stats, 'ETH')).toEqual([]);
    expect(boAssetsOffered(stats)).toEqual(['BTC']);
    expect(boAssetsOffered({})).toEqual([]);
  });

  it('splits the total between slippage and fee by their cents; a missing figure or size reads "not enough data"', () => {
    const [own, other] = boCostRows(stats, 'BTC', 100);
    expect(own.label).toBe('Quarvel');
    expect(own.cost).toMatchObject({ status: 'ok', totalPct: 2, costUsd: 2 });
    if (own.cost.status === 'ok') {
      expect(own.cost.slippagePct).toBeCloseTo(1.5, 10);
      expect(own.cost.feePct).toBeCloseTo(0.5, 10);
    }
    expect(other).toMatchObject({ label: 'Hyperliquid', cost: { status: 'not_enough_data' } });
    expect(boCostRows(stats, 'BTC', 1_000)[1].cost.status).toBe('not_enough_data');
  });
});
