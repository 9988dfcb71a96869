import { describe, expect, it } from 'vitest';
import {
  FORMATTER_CACHE_SIZE,
  clearFormatterCache,
  clockLength,
  countdownText,
  distinguishingDecimals,
  formatBasisPoints,
  formatDisplayPrice,
  formatDisplaySize,
  formatDisplaySizeTrimmed,
  formatLeverage,
  formatPercent,
  formatQuoteValue,
  formatTwoSidedUsd,
  formatUsd,
  formatValueOrSize,
  formatterCacheSize,
  numberFormatter,
  plainDuration,
  timeAgoText,
} from './format';

const perps = { symbol: 'ETH', market_type: 'perp', price_decimals: 2, size_decimals: 4, display_price_decimals: 2, display_size_decimals: 4, multiplier: '1' };
const spot = { symbol: 'QRV/USDC', market_type: 'spot', price_decimals: 4, size_decimals: 1, display_price_decimals: 4, display_size_decimals: 1, multiplier: '1' };

describe('number texts', () => {
  it.each([
    ['USD floors', () => formatUsd(4.359), '$4.35'],
    ['USD negative floors away from zero', () => formatUsd(-1.001), '-$1.01'],
    ['USD without currency', () => formatUsd(1234.5, { currency: false }), '1,234.50'],
    ['compact USD', () => formatUsd(1_234_567, { compact: true }), '$1.23M'],
    ['percent floors', () => formatPercent(0.123456), '12.34%'],
    ['leverage', () => formatLeverage(12.34), '12.3x'],
    ['leverage below 1 keeps its first significant digit', () => formatLeverage(0.05), '0.05x'],
    ['leverage below 1 with one decimal enough', () => formatLeverage(0.22), '0.2x'],
    ['no leverage', () => formatLeverage(0), '0x'],
    ['display price', () => formatDisplayPrice(1234.5, perps), '1,234.50'],
    ['display price, one fewer digit', () => formatDisplayPrice(1234.56, perps, 1), '1,234.5'],
    ['display price without decimals', () => formatDisplayPrice(1, { multiplier: '1' }), '-'],
    ['display size fixed', () => formatDisplaySize(1.5, perps), '1.5000'],
    ['display size trimmed', () => formatDisplaySizeTrimmed(1.5, perps), '1.5'],
    ['perps quote value', () => formatQuoteValue(10.129, perps), '$10.12'],
    ['spot quote value', () => formatQuoteValue(10.12999, spot), '10.1299 USDC'],
    ['spot size with base symbol', () => formatValueOrSize(2.5, true, spot), '2.5 QRV'],
    ['no value', () => formatValueOrSize(null, true, spot), '-'],
    ['two-sided USD doubles', () => formatTwoSidedUsd(1500), '$3.00K'],
    ['one-sided USD', () => formatTwoSidedUsd(1500, { oneSided: true }), '$1.50K'],
    ['basis points', () => formatBasisPoints(-12.5), '0.125%'],
    ['signed basis points', () => formatBasisPoints(12.5, true), '+0.125%'],
  ])('%s', (_name, format, expected) => {
    expect(format()).toBe(expected);
  });

  it('keeps at most 256 formatters, dropping the oldest', () => {
    clearFormatterCache();
    const first = numberFormatter({ maximumFractionDigits: 0 });
    for (let i = 1; i <= FORMATTER_CACHE_SIZE; i++) numberFormatter({ maximumFractionDigits: 0, minimumIntegerDigits: (i % 21) + 1, maximumSignificantDigits: Math.ceil(i / 21) });
    expect(formatterCacheSize()).toBe(FORMATTER_CACHE_SIZE);
    expect(numberFormatter({ maximumFractionDigits: 0 })).not.toBe(first);
    const latest = numberFormatter({ maximumFractionDigits: 3 });
    expect(numberFormatter({ maximumFractionDigits: 3 })).toBe(latest);
  });

  it('finds the decimals that keep distinct prices distinct', () => {
    expect(distinguishingDecimals([1.5, 1.25], perps)).toBe(2);
    expect(distinguishingDecimals([1.0001, 1.0002], perps)).toBe(4);
    expect(distinguishingDecimals([1, 1.000000001], perps)).toBe(8);
    expect(distinguishingDecimals([1, 1], perps)).toBe(2);
  });
});

describe('time texts', () => {
  const t = (key: string, options?: Record<string, unknown>) => `${key}(${Object.values(options ?? {}).join(',')})`;

  it.each([
    [30_000, 'count_seconds_short(30)'],
    [125_000, 'count_minutes_short(2) count_seconds_short(5)'],
    [3 * 3600_000 + 60_000, 'count_hours_short(3) count_minutes_short(1)'],
    [2 * 86_400_000 + 5, 'count_days_short(2)'],
    [0, ''],
    [-5_000, ''],
  ])('counts down %s ms', (ahead, expected) => {
    expect(countdownText(1_000_000 + ahead, 1_000_000, t)).toBe(expected);
  });

  it('reads a timestamp below 10^12 as seconds for elapsed time', () => {
    const now = 1_700_000_000_000;
    expect(timeAgoText(1_700_000_000 - 7200, now, t)).toBe('time_ago(count_hours_short(2))');
    expect(timeAgoText(now - 30_000, now, t, true)).toBe('time_ago(count_seconds_short(30))');
    expect(timeAgoText(now - 30_000, now, t)).toBe('time_ago(count_minutes_short(0))');
  });

  it.each([
    [59, '00:59'],
    [3661, '01:01:01'],
  ])('clock length of %s s', (s, expected) => expect(clockLength(s)).toBe(expected));

  it.each([
    [0, '0m'],
    [30, '<1m'],
    [90_061, '1 day 1 hour 1 minute'],
    [2 * 86_400 + 120, '2 days 2 minutes'],
  ])('plain duration of %s s', (s, expected) => expect(plainDuration(s)).toBe(expected));
});
