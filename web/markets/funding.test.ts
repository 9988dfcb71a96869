import { describe, expect, it } from 'vitest';
import { eightHourFundingText, fundingPercentText, fundingRows, fundingTone, hourlyPercentOfRate, scaleFunding } from './funding';

describe('funding texts', () => {
  it.each([
    // hourly rate, period, own venue, text
    [0.0012, '8h', true, '0.0100%'],
    [0.0012, '8h', false, '0.0096%'],
    [0.0012, '1h', true, '0.0012%'],
    [0.00375, '1h', true, '0.0038%'],
    [0.00375, '8h', true, '0.0300%'],
    [-0.00001, '1h', true, '0.0000%'],
    [0.001, 'year', false, '8.7600%'],
  ] as const)('%s per hour over %s (own %s) -> %s', (hourly, period, own, text) => {
    expect(fundingPercentText(scaleFunding(hourly, period, own))).toBe(text);
  });

  it('a rate per 8 hours becomes an hourly percentage; 0.0012 survives the floating noise of x100/8', () => {
    expect(hourlyPercentOfRate('0.0003')).toBe(0.00375);
    expect(fundingPercentText(hourlyPercentOfRate('0.0003'))).toBe('0.0038%');
    const noisy = (0.000096 * 100) / 8;
    expect(noisy).not.toBe(0.0012);
    expect(eightHourFundingText(noisy)).toBe('0.0100%');
    expect(hourlyPercentOfRate('abc')).toBeNull();
    expect(fundingPercentText(undefined)).toBe('-');
  });

  it.each([
    [-0.0001, true, 'down'],
    [0, true, 'neutral'],
    [0.00001, true, 'neutral'],
    [0.0001, true, 'up'],
    [0.01, false, 'neutral'],
    [0.0101, false, 'up'],
  ] as const)('tone of %s (own %s) is %s', (value, own, tone) => {
    expect(fundingTone(value, own)).toBe(tone);
  });
});

describe('comparison rows', () => {
  it('keeps each venue per market and spreads only where both sides exist; unknown venues are ignored', () => {
    const rows = fundingRows([
      { market_id: 0, exchange: 'quarvel', symbol: 'ETH', rate: '0.0008' },
      { market_id: 0, exchange: 'binance', symbol: 'ETH', rate: '0.0004' },
      { market_id: 0, exchange: 'okx', symbol: 'ETH', rate: '0.0100' },
      { market_id: 1, exchange: 'bybit', symbol: 'BTC', rate: '0.0008' },
    ]);
    expect(rows).toEqual([
      { marketId: 0, market: 'ETH', createdAt: null, quarvel: 0.01, binance: 0.005, quarvel_binance: 0.005 },
      { marketId: 1, market: 'BTC', createdAt: null, bybit: 0.01 },
    ]);
  });
});
