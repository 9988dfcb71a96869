import { describe, expect, it } from 'vitest';
import { scaleLevels } from '../order/sizing';
import {
  clampScaleCountText,
  clampScaleSkewText,
  scaleMaxOrderCount,
  scalePreview,
  twapSummary,
  typedRuntimeHours,
  typedRuntimeMinutes,
} from './spread_orders';

const market = { size_decimals: 4, price_decimals: 2 };

describe('scale ladder', () => {
  it.each([
    [3, [100, 100.5, 101]],
    [4, [100, 100.33, 100.67, 101]],
  ])('100.00 to 101.00 in %i levels', (count, prices) => {
    const levels = scaleLevels({ startPrice: 100, endPrice: 101, count, skew: 1, baseAmount: 1, isBuy: false, market });
    expect(levels.map((l) => l.price)).toEqual(prices);
  });

  it('skew 2 over 3 levels splits 9 units 2, 3, 4 with nothing left over; a buy lists the highest price first', () => {
    const m = { size_decimals: 0, price_decimals: 2 };
    const sell = scaleLevels({ startPrice: 100, endPrice: 101, count: 3, skew: 2, baseAmount: 9, isBuy: false, market: m });
    expect(sell).toEqual([
      { price: 100, size: 2 },
      { price: 100.5, size: 3 },
      { price: 101, size: 4 },
    ]);
    const buy = scaleLevels({ startPrice: 100, endPrice: 101, count: 3, skew: 2, baseAmount: 9, isBuy: true, market: m });
    expect(buy[0]).toEqual({ price: 101, size: 4 });
  });

  it('the remainder of 10 units goes to the second level in price order, never the one nearest the market', () => {
    const m = { size_decimals: 0, price_decimals: 2 };
    const levels = scaleLevels({ startPrice: 100, endPrice: 101, count: 3, skew: 1, baseAmount: 10, isBuy: false, market: m });
    expect(levels.map((l) => l.size)).toEqual([3, 4, 3]);
  });

  it.each([
    ['250', '100'],
    ['100.01', '100'],
    ['1.5', '1.5'],
    ['1.234', null],
    ['abc', null],
    ['', ''],
  ])('skew typed %j -> %j', (typed, stored) => {
    expect(clampScaleSkewText(typed)).toBe(stored);
  });

  it('order count: whole numbers, capped at the tier maximum (20 standard or unknown, 50 paid)', () => {
    expect([scaleMaxOrderCount('standard'), scaleMaxOrderCount(null), scaleMaxOrderCount('plus'), scaleMaxOrderCount('premium')]).toEqual([20, 20, 50, 50]);
    expect(clampScaleCountText('35', 20)).toBe('20');
    expect(clampScaleCountText('35', 50)).toBe('35');
    expect(clampScaleCountText('3.5', 20)).toBeNull();
  });

  it('preview rows run from the start price to the end price with proportions of the total', () => {
    const levels = [
      { price: 101, size: 4 },
      { price: 100.5, size: 3 },
      { price: 100, size: 2 },
    ];
    expect(scalePreview(levels, 100, 101).map((r) => [r.price, r.proportion])).toEqual([
      [100, '22.22'],
      [100.5, '33.33'],
      [101, '44.44'],
    ]);
    expect(scalePreview(levels, 101, 100)[0].price).toBe(101);
  });
});

describe('exchange TWAP', () => {
  it.each([
    [1, 241, 7200],
    [0.01, 100, 2970],
  ])('2 h on %d units at 4 size decimals -> %i suborders over %i s', (size, orders, runtime) => {
    const s = twapSummary(7200, size, 4, { taker: 0.0005, maker: 0.0002, twap: 0.0001 });
    expect(s.orderCount).toBe(orders);
    expect(s.runtimeSeconds).toBe(runtime);
    expect(s.frequencySeconds).toBe(30);
  });

  it('fees are at least the tier TWAP fee', () => {
    const s = twapSummary(3600, 1, 4, { taker: 0.0005, maker: 0, twap: 0.0001 });
    expect([s.takerFee, s.makerFee]).toEqual([0.0005, 0.0001]);
  });

  it('running time fields: 720 hours empties the minutes and locks them; minutes above 59 become 59', () => {
    const start = { runtimeHours: '', runtimeMinutes: '30' };
    const max = typedRuntimeHours('800', start);
    expect(max).toEqual({ runtimeHours: '720', runtimeMinutes: '' });
    expect(typedRuntimeMinutes('5', max!)).toBeNull();
    expect(typedRuntimeMinutes('75', start)).toEqual({ runtimeHours: '', runtimeMinutes: '59' });
    expect(typedRuntimeHours('30', start, 24)).toEqual({ runtimeHours: '24', runtimeMinutes: '' });
    expect(typedRuntimeHours('1.5', start)).toBeNull();
  });
});
