import { describe, expect, it } from 'vitest';
import { liqPriceCalc, marginFractionOfLeverage, pnlCalc, readLeverage, readNumber, targetPriceCalc } from './calculator';

describe('calculator', () => {
  it('long 1 at 100 exiting at 110 with 10x: margin 10, PnL +10, ROI 100 %', () => {
    expect(pnlCalc('long', 10, 100, 110, 1)).toEqual({ margin: 10, pnl: 10, roi: 1 });
    expect(pnlCalc('short', 10, 100, 110, 1)).toEqual({ margin: 10, pnl: -10, roi: -1 });
    expect(pnlCalc('long', 10, 100, 0, 1)).toEqual({ margin: 10, pnl: null, roi: null });
  });

  it.each([
    ['long', 50, 105],
    ['short', 50, 95],
    ['short', 1500, null], // the price would fall below zero
    ['long', 0, null],
  ] as const)('%s with target ROI %s %% at 10x from 100 -> %s', (side, roi, target) => {
    expect(targetPriceCalc(side, 10, 100, roi)?.target ?? null).toBe(target);
  });

  it('the liquidation estimate of a fresh position lies a margin less maintenance away from entry', () => {
    // 10x, maintenance 3 %: long liquidates at 100 - (10 - 3) / (1 x (0.03 - 1)) ... = 92.78
    const long = liqPriceCalc('long', 10, 100, 1, 300);
    expect(long.margin).toBe(10);
    expect(long.estimate).toBeCloseTo(100 - 7 / 0.97, 8);
    expect(long.distance).toBeCloseTo(7 / 0.97 / 100, 8);
    const short = liqPriceCalc('short', 10, 100, 1, 300);
    expect(short.estimate).toBeCloseTo(100 + 7 / 1.03, 8);
    expect(liqPriceCalc('long', 10, 100, 0, 300).estimate).toBeNull();
  });

  it.each([
    ['1,5', 15],
    ['', 0],
    ['abc', 0],
    ['0.123456', 0.123456],
    ['.', 0],
  ])('reads %j as %s', (text, value) => {
    expect(readNumber(text)).toBe(value);
  });

  it('leverage is whole and at least 1; its margin fraction rounds to the fraction base', () => {
    expect([readLeverage('0'), readLeverage('7.9'), readLeverage('')]).toEqual([1, 7, 1]);
    expect(marginFractionOfLeverage(3)).toBe(0.3333);
  });
});
