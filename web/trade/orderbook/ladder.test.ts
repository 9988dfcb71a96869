import { describe, expect, it } from 'vitest';
import type { DisplayLevel } from '../../core/state';
import { bidAskRatio, groupByLabel, hoverFigures, newLevelPrices, quoteCellText, rowsPerSide, sameLadderRowProps, skeletonLines, spreadPercentText } from './ladder';

const level = (price: number, extra: Partial<DisplayLevel> = {}): DisplayLevel => ({
  price,
  size: 1,
  quote: price,
  userOrderSize: 0,
  userOrderPrice: 0,
  totalBase: 1,
  totalQuote: price,
  totalPercentageBase: 0,
  totalPercentageQuote: 0,
  progressBase: 0,
  progressQuote: 0,
  ...extra,
});

describe('ladder geometry', () => {
  it.each([
    // area, probe row, spread row, both sides -> rows per side
    [400, 18, 22, true, 10],
    [400, 18, 22, false, 22],
    [400, 0, 22, true, 10], // an unmeasured probe row counts as 18 px
    [400, Number.NaN, 22, true, 10],
    [30, 18, 22, true, 1], // never below one row
    [0, 20, 0, false, 1],
  ])('area %d, row %d, spread %d, both %s -> %d', (area, row, spreadRow, both, expected) => {
    expect(rowsPerSide(area, row, spreadRow, both)).toBe(expected);
  });

  it('draws ceil(height / 21) skeleton lines, 12 on mobile', () => {
    expect(skeletonLines(400, false)).toBe(20);
    expect(skeletonLines(421, false)).toBe(21);
    expect(skeletonLines(400, true)).toBe(12);
  });
});

describe('spread and ratio', () => {
  it.each([
    [100.1, 100, '0.100%'],
    [3000.5, 3000, '0.017%'],
    [100, 101, '0.000%'], // crossed
    [100, 0, '0.000%'],
  ])('ask %d bid %d -> %s', (ask, bid, text) => {
    expect(spreadPercentText(ask, bid)).toBe(text);
  });

  it.each([
    [3, 1, 75, 25],
    [0, 0, 50, 50],
    [1, 2, 33, 67],
    [2, 1, 67, 33],
    [0, 5, 0, 100],
  ])('bids %d asks %d -> %d %% / %d %%', (bids, asks, b, a) => {
    expect(bidAskRatio(bids, asks)).toEqual({ bids: b, asks: a });
  });
});

describe('hover figures', () => {
  it('measures from the mid, else from the best price of the side, and averages the cumulative depth', () => {
    const row = level(101, { totalBase: 4, totalQuote: 402, userOrderSize: 0.5 });
    expect(hoverFigures(row, 100, 100.5, 2)).toMatchObject({ distanceFromMid: '1.0000%', avgPrice: 100.5, ordersCount: 2, ownSize: 0.5 });
    expect(hoverFigures(row, 0, 100, 0)).toMatchObject({ distanceFromMid: '1.0000%', ordersCount: 1 });
    expect(hoverFigures(level(99), 100, 99, 3).ordersCount).toBe(0);
  });
});

describe('new-level flash', () => {
  it('flashes nothing on the first rendering and then only prices the last rendering lacked', () => {
    const first = [level(100), level(101)];
    expect(newLevelPrices(null, first).size).toBe(0);
    const seen = new Set(first.map((r) => r.price));
    expect([...newLevelPrices(seen, [level(100), level(100.5), level(101)])]).toEqual([100.5]);
  });
});

describe('row redraws', () => {
  const row = (extra: Partial<DisplayLevel> = {}): DisplayLevel => ({
    price: 100.1,
    size: 2,
    quote: 200.2,
    userOrderSize: 0,
    userOrderPrice: 0,
    totalBase: 5,
    totalQuote: 500,
    totalPercentageBase: 40,
    totalPercentageQuote: 41,
    progressBase: 40,
    progressQuote: 40,
    ...extra,
  });
  const market = { market_id: 0 };
  const props = (extra: Record<string, unknown> = {}) => ({ row: row(), isAsk: true, market, unit: 'base', flash: false, index: 3, ...extra });

  it('a row rebuilt with the same figures is not drawn again', () => {
    expect(sameLadderRowProps(props(), props())).toBe(true);
  });

  it.each<[string, Record<string, unknown>]>([
    ['its size', { row: row({ size: 2.5 }) }],
    ['its price', { row: row({ price: 100.2 }) }],
    ['the depth bar only', { row: row({ totalPercentageBase: 41 }) }],
    ['the own-order size (the dot)', { row: row({ userOrderSize: 1 }) }],
    ['the flash', { flash: true }],
    ['the size unit', { unit: 'quote' }],
    ['the market record', { market: { market_id: 0 } }],
  ])('a change of %s draws it again', (_name, change) => {
    expect(sameLadderRowProps(props(), props(change))).toBe(false);
  });
});

describe('controls', () => {
  it.each([
    [1, 2, '0.01'],
    [10, 2, '0.1'],
    [1000, 2, '10'],
    [10000, 0, '10000'],
    [1, 4, '0.0001'],
  ])('group by %d at %d decimals reads %s', (m, d, label) => {
    expect(groupByLabel(m, d)).toBe(label);
  });

  it('prints quote sizes as whole numbers, with 2 decimals below 1', () => {
    expect(quoteCellText(12345.6)).toBe('12,346');
    expect(quoteCellText(0.456)).toBe('0.46');
  });
});
