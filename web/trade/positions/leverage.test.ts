import { describe, expect, it } from 'vitest';
import { checkLeverageChange, fractionOfLeverageValue, leverageInputText, leverageSnapPoints, marginModeBlock, maxLeverageOf } from './leverage';

describe('leverage values', () => {
  it.each([
    [12.5, 800],
    [10, 1000],
    [3, 3333],
    [1, 10000],
    [0.9, null],
    [Number.POSITIVE_INFINITY, null],
    [Number.NaN, null],
  ])('leverage %s is sent as fraction %s', (leverage, fraction) => {
    expect(fractionOfLeverageValue(leverage)).toBe(fraction);
  });

  it.each([
    [200, 50],
    [300, 33.3],
    [1000, 10],
    [0, 1],
    [null, 1],
  ])('minimum fraction %s allows at most %sx', (min, max) => {
    expect(maxLeverageOf(min)).toBe(max);
  });

  it.each([
    [50, [1, 10, 20, 30, 40, 50]],
    [20, [1, 10, 20]],
    [5, [1, 2, 3, 4, 5]],
    [10, [1, 3, 6, 8, 10]],
    [1, [1]],
  ])('maximum %s snaps at %j', (max, points) => {
    expect(leverageSnapPoints(max)).toEqual(points);
  });

  it.each([
    ['12.5', 20, '12.5'],
    ['12.55', 20, null],
    ['25', 20, '20'],
    ['33.4', 33.3, '33.3'],
    ['', 20, ''],
    ['abc', 20, null],
  ])('typing %j with a maximum of %s gives %j', (text, max, out) => {
    expect(leverageInputText(text, max)).toBe(out);
  });
});

describe('a leverage change against the open position', () => {
  // 2 ETH at a mark of 1000: 10x (fraction 1000) holds 200 of margin, 5x (2000) holds 400
  const isolated = { size: 2, sign: 1, avgEntryPrice: 1000, marginMode: 1, allocatedMargin: 250 };
  const cross = { ...isolated, marginMode: 0, allocatedMargin: 0 };
  const base = { mark: 1000, oldFraction: 1000, crossAccountValue: 1000, crossInitialMarginReq: 200 };

  it.each([
    ['isolated: raising leverage with no spare margin', isolated, 500, { crossAccountValue: 0 }, true],
    ['isolated: lowering to 8x needs 50, 50 spare', isolated, 1250, {}, true],
    ['isolated: lowering to 5x needs 200, 50 spare', isolated, 2000, {}, false],
    ['cross: lowering to 5x needs 200 of 800 free', cross, 2000, {}, true],
    ['cross: lowering to 1x needs 1800 of 800 free', cross, 10000, {}, false],
    ['cross: lowering while the account is unknown', cross, 2000, { crossAccountValue: null }, false],
    ['no position: anything valid', null, 10000, { crossAccountValue: 0 }, true],
  ] as const)('%s -> allowed %s', (_name, position, newFraction, extra, allowed) => {
    const r = checkLeverageChange({ ...base, ...extra, position, newFraction });
    expect(r.allowed).toBe(allowed);
  });

  it.each([
    // cross: the position's margin is its requirement, 200 at 10x and 400 at 5x
    ['cross', cross, [200, 400, 200, 400]],
    // isolated: the 250 allocated stays; the requirement moves from 200 to 400
    ['isolated', isolated, [250, 250, 200, 400]],
  ] as const)('%s: position margin and margin required before and after 10x -> 5x', (_name, position, rows) => {
    const r = checkLeverageChange({ ...base, position, newFraction: 2000 });
    expect([r.positionMarginBefore, r.positionMarginAfter, r.marginBefore, r.marginAfter]).toEqual(rows);
  });

  it('isolated free margin counts the loss at mark: a loss of 40 leaves 10 spare', () => {
    const r = checkLeverageChange({ ...base, mark: 980, position: isolated, newFraction: 1100 });
    // before 196, after 215.6: 19.6 more; free 250 - 40 - 196 = 14
    expect([r.freeMargin, r.extraMargin, r.allowed]).toEqual([14, 19.6, false]);
  });
});

describe('margin mode lock', () => {
  it.each([
    [false, 0, null],
    [true, 0, 'margin_mode_blocked_position'],
    [false, 2, 'margin_mode_blocked_orders'],
    [true, 1, 'margin_mode_blocked_position_and_orders'],
  ] as const)('position %s, %s orders -> %s', (position, orders, block) => {
    expect(marginModeBlock(position, orders)).toBe(block);
  });
});
