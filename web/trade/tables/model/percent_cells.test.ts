import { describe, expect, it } from 'vitest';
import { fundingRateText, ltvText } from './percent_cells';

describe('percent cells of exchange fractions', () => {
  it.each<[string, string | number | null | undefined, boolean, string]>([
    ['USDC at full value', '1.0000', true, '100%'],
    ['a collateral at 80 %', '0.8000', true, '80%'],
    ['a fractional percent', '0.825', true, '82.5%'],
    ['a number rather than text', 0.5, true, '50%'],
    ['zero loan-to-value', '0', true, '0%'],
    ['margin not enabled', '0.8000', false, '-'],
    ['no value', undefined, true, '-'],
    ['unreadable value', 'n/a', true, '-'],
  ])('LTV: %s', (_n, value, enabled, text) => {
    expect(ltvText(value, enabled)).toBe(text);
  });

  it.each([
    ['0.0001', '0.0100%'],
    ['-0.00125', '-0.1250%'],
    ['0.000012345', '0.0012%'],
    ['0', '0.0000%'],
  ])('funding rate %s reads %s', (rate, text) => {
    expect(fundingRateText(rate)).toBe(text);
  });
});
