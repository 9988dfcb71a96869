import { describe, expect, it } from 'vitest';
import { usd } from './text';

describe('binary-options amounts', () => {
  it.each([
    [9713.55, 2, '$9,713.55'],
    [1_000_000, 2, '$1,000,000.00'],
    // floored, as every amount of the shared formatter
    [12.349, 2, '$12.34'],
    [0.5, 0, '$0'],
    // a loss puts its sign before the currency
    [-0.23, 2, '-$0.23'],
    [null, 2, '\u2014'],
    [Number.NaN, 2, '\u2014'],
  ])('%s with %s decimals reads %s', (value, decimals, text) => {
    expect(usd(value, decimals)).toBe(text);
  });
});
