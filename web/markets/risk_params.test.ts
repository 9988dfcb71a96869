import { describe, expect, it } from 'vitest';
import { dollarsText, fundingBoundsText, maintenanceMarginText, openInterestCap, openInterestCapText } from './risk_params';

describe('risk parameter texts', () => {
  it.each([
    ['100000000.000000', '100'],
    ['2500000000', '2.5K'],
    ['1234567', '1.23'],
    ['72057594037927935', '-'],
    ['99999999999999999999', '-'],
    ['', '-'],
    [null, '-'],
    ['junk', '-'],
  ])('open interest cap %s -> %s', (limit, text) => {
    expect(openInterestCapText(openInterestCap(limit))).toBe(text);
  });

  it('margin and funding bounds', () => {
    expect(maintenanceMarginText(300)).toBe('3%');
    expect(maintenanceMarginText(125)).toBe('1.25%');
    expect(fundingBoundsText('4.0000')).toEqual({ min: '-0.5000%', max: '0.5000%' });
    expect(fundingBoundsText('0')).toEqual({ min: '0.0000%', max: '0.0000%' });
    expect(fundingBoundsText(undefined)).toEqual({ min: '-', max: '-' });
    expect(dollarsText(3200.5)).toBe('$3,200.50');
  });
});
