// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import {
  ceilTo,
  exactInteger,
  floorTo,
  fromDisplayPrice,
  fromDisplaySize,
  fromInteger,
  isValid48BitInteger,
  isValidPriceInteger,
  multiplierDecimals,
  pageDisplayMultiplier,
  percentOf,
  resetPageDisplayMultiplierForTests,
  roundTo,
  sanitizeNumericInput,
  toDisplayPrice,
  toDisplaySize,
  toInteger,
} from './amounts';

afterEach(() => resetPageDisplayMultiplierForTests());

describe('rounding to d decimals', () => {
  it.each([
    // rule, x, d, expected
    ['floor', 4.35, 2, 4.35],
    ['floor', 1.005, 2, 1],
    ['floor', -1.001, 2, -1.01],
    ['floor', 0.1 + 0.2, 1, 0.3],
    ['ceil', 1.001, 2, 1.01],
    ['ceil', 4.35, 2, 4.35],
    ['ceil', -1.019, 2, -1.01],
    ['round', 2.675, 2, 2.68],
    ['round', -2.675, 2, -2.68],
    ['round', 1.005, 2, 1.01],
    ['round', 0.5, 0, 1],
    ['round', -0.5, 0, -1],
    ['floor', 1.23456789, 7, 1.2345678],
    ['ceil', 1.23456781, 7, 1.2345679],
    ['round', 1.00000005, 7, 1.0000001],
    ['floor', 1e-7, 8, 1e-7],
    ['floor', 2.5, 1.9, 2.5],
    ['floor', Number.NaN, 2, 0],
    ['floor', Number.POSITIVE_INFINITY, 2, 0],
    ['round', '2.675', 2, 2.68],
  ] as const)('%s(%s, %s) = %s', (rule, x, d, expected) => {
    const fn = rule === 'floor' ? floorTo : rule === 'ceil' ? ceilTo : roundTo;
    expect(fn(x, d)).toBe(expected);
  });

  it('gives 0, never -0', () => {
    expect(Object.is(roundTo(-0.001, 2), 0)).toBe(true);
    expect(Object.is(ceilTo(-0.001, 2), 0)).toBe(true);
  });

  it('takes a percent of an amount floored, on decimals', () => {
    expect(percentOf(4.35, 100, 2)).toBe(4.35);
    expect(percentOf(10, 33.33, 2)).toBe(3.33);
    expect(percentOf(0.3, 50, 1)).toBe(0.1);
    expect(percentOf(1e308, 1e10, 2)).toBe(0);
  });
});

describe('exchange integer units', () => {
  it.each([
    [2.3, 1, 23],
    [0.29, 2, 29],
    [4.35, 2, 435],
    [1.1, 1, 11],
    [0.07, 2, 7],
    [65000.5, 1, 650005],
    [0.000001, 6, 1],
    ['0.58', 2, 58],
    [1.238, 2, 123],
    [1.239, 2, 124], // a tenth of a unit short counts as the unit
    [0, 4, 0],
  ])('toInteger(%s, %s) = %s', (x, d, expected) => {
    expect(toInteger(x, d)).toBe(expected);
  });

  it('agrees with pure decimal arithmetic on random values and on every boundary', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 48271) % 2147483647) / 2147483647);
    const mismatches: [number, number][] = [];
    for (let i = 0; i < 3000; i++) {
      const d = Math.floor(random() * 7);
      const digits = Math.floor(random() * 10 ** Math.min(12, d + 6));
      // values with up to d + 1 decimals, so a tenth of a unit below the next integer is common
      const x = Number((digits / 10 ** (d + 1)).toFixed(d + 1));
      if (toInteger(x, d) !== exactInteger(x, d)) mismatches.push([x, d]);
    }
    expect(mismatches).toEqual([]);
    for (const [x, d] of [[1.239, 2], [0.9, 0], [4.35, 2], [12345678.9, 0], [2 ** 40 + 0.9, 0], [-1.239, 2]] as const) {
      expect(toInteger(x, d)).toBe(exactInteger(x, d));
    }
  });

  it('reads a value that is not a number as NaN, which no range check accepts', () => {
    expect(toInteger('abc', 2)).toBeNaN();
    expect(isValidPriceInteger(toInteger('abc', 2))).toBe(false);
  });

  it('converts back', () => {
    expect(fromInteger(23, 1)).toBe(2.3);
    expect(fromInteger(435, 2)).toBe(4.35);
    expect(fromInteger('1000000', 6)).toBe(1);
  });

  it.each([
    [isValidPriceInteger, 2 ** 32 - 1, true],
    [isValidPriceInteger, 2 ** 32, false],
    [isValidPriceInteger, 0, true],
    [isValidPriceInteger, -1, false],
    [isValidPriceInteger, 1.5, false],
    [isValid48BitInteger, 2 ** 48 - 1, true],
    [isValid48BitInteger, 2 ** 48, false],
  ])('range check %#: %s -> %s', (check, n, expected) => {
    expect(check(n)).toBe(expected);
  });
});

describe('display conversions', () => {
  const thousand = { multiplier: '1000', price_decimals: 1, size_decimals: 2, display_price_decimals: 2, display_size_decimals: 2 };
  const plain = { multiplier: '1', price_decimals: 2, size_decimals: 3, display_price_decimals: 2, display_size_decimals: 3 };
  const milli = { multiplier: '0.001', price_decimals: 4, size_decimals: 0, display_price_decimals: 4, display_size_decimals: 1 };

  it('shows 65000.5 at multiplier 1000 as 65.00 and reads 65.00 back as 65000.0', () => {
    expect(toDisplayPrice(65000.5, thousand)).toBe(65);
    expect(fromDisplayPrice(65, thousand)).toBe(65000);
    expect(fromDisplayPrice(65, thousand, true)).toBe(65000);
  });

  it.each([
    // price, market, display
    [4.35, plain, 4.35],
    [4.351, plain, 4.35], // within a tenth of a display unit
    [4.3511, plain, 4.36],
    [0, plain, 0],
    [65012.3, thousand, 65.02],
    [0.0123, milli, 12.3],
  ])('display price of %s', (price, market, expected) => {
    expect(toDisplayPrice(price, market)).toBe(expected);
  });

  it.each([
    [1.2345, plain, 1.235],
    [1.235, plain, 1.235],
    [3, thousand, 3000],
    [7, milli, 0.1], // 0.007 rounds up to the one display decimal
    [0, plain, 0],
  ])('display size of %s', (size, market, expected) => {
    expect(toDisplaySize(size, market)).toBe(expected);
  });

  it.each([
    [1.2348, plain, 1.234],
    [1.2349, plain, 1.235], // within a tenth of a unit
    [3000, thousand, 3],
    [3001.999, thousand, 3],
    [12.3, milli, 12300],
    [0, plain, 0],
  ])('size of display size %s', (v, market, expected) => {
    expect(fromDisplaySize(v, market)).toBe(expected);
  });

  it('rounds a seller price up one tick when the floored price would show lower', () => {
    // 65.03 x 1000 = 65030 -> floored at 1 decimal 65030.0 shows as 65.03: no tick
    expect(fromDisplayPrice(65.03, thousand, true)).toBe(65030);
    const fine = { multiplier: '3', price_decimals: 1, display_price_decimals: 2 };
    // 1.11 x 3 = 3.33 -> 3.3, which shows as 1.10: the seller gets 3.4 (shows 1.14 >= 1.11)
    expect(fromDisplayPrice(1.11, fine)).toBe(3.3);
    expect(fromDisplayPrice(1.11, fine, true)).toBe(3.4);
  });

  it('counts the multiplier decimals without trailing zeros', () => {
    expect(multiplierDecimals('1000')).toBe(0);
    expect(multiplierDecimals('0.0010')).toBe(3);
    expect(multiplierDecimals('1.0')).toBe(0);
  });

  it('reads ui_multiplier once, refusing what is not a positive number', () => {
    const original = window.location.href;
    window.history.replaceState(null, '', '/?ui_multiplier=1000');
    expect(pageDisplayMultiplier()).toBe('1000');
    window.history.replaceState(null, '', '/?ui_multiplier=5');
    expect(pageDisplayMultiplier()).toBe('1000');
    resetPageDisplayMultiplierForTests();
    window.history.replaceState(null, '', '/?ui_multiplier=-3');
    expect(pageDisplayMultiplier()).toBe('1');
    resetPageDisplayMultiplierForTests();
    window.history.replaceState(null, '', original);
    expect(toDisplayPrice(65000.5, { price_decimals: 1, display_price_decimals: 2 })).toBe(65000.5);
    resetPageDisplayMultiplierForTests('1000');
    expect(toDisplayPrice(65000.5, { price_decimals: 1, display_price_decimals: 2 })).toBe(65);
  });
});

describe('the input sanitiser', () => {
  it.each([
    ['1,5', 2, false, '1.5'],
    ['1.2.3', 2, false, '12.3'],
    ['1.000.5', 2, false, '1000.5'],
    ['1.2..', 2, false, '1.2'],
    ['00.5', 2, false, '0.5'],
    ['007', 0, false, '7'],
    ['.', 2, false, '0.'],
    ['', 2, false, ''],
    ['1.234', 2, false, null],
    ['12345678901234567', 2, false, null],
    ['1234567890123456', 2, false, '1234567890123456'],
    ['12345678901234567', 0, false, null],
    ['1.5', 0, false, null],
    ['1e5', 2, false, null],
    ['-1.5', 2, false, null],
    ['-01,5', 2, true, '-1.5'],
    [' 1', 2, false, null],
  ] as const)('%j with %s decimals (negatives %s) -> %j', (text, d, negatives, expected) => {
    expect(sanitizeNumericInput(text, d, negatives)).toBe(expected);
  });
});
