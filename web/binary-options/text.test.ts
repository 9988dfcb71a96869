import { describe, expect, it } from 'vitest';
import { BODirection } from './state';
import { midCheckWarning, usd } from './text';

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

describe('far-from-mid warning', () => {
  it.each([
    ['near the mid', { bestPrice: 0.52, midPrice: 0.5, farFromMid: false }, BODirection.Long, null],
    ['no mid', { bestPrice: 0.52, midPrice: null, farFromMid: true }, BODirection.Long, 'A fair price is not available for this market right now.'],
    ['no price', { bestPrice: null, midPrice: 0.5, farFromMid: true }, BODirection.Long, 'The spread is unusually wide.'],
    ['Up above its mid', { bestPrice: 0.61, midPrice: 0.5, farFromMid: true }, BODirection.Long, 'The price is 11\u00a2 above the mid price of 50\u00a2.'],
    // Down in its own terms: an Up mid of 0.70 is a Down mid of 30 cents
    ['Down below its mid', { bestPrice: 0.2, midPrice: 0.7, farFromMid: true }, BODirection.Short, 'The price is 10\u00a2 below the mid price of 30\u00a2.'],
  ])('%s', (_, check, direction, text) => {
    expect(midCheckWarning(check, direction)).toBe(text);
  });
});
