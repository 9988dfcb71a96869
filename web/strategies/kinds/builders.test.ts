import { describe, expect, it } from 'vitest';
import {
  buildAdvancedTwapConfig,
  buildChaseLimitConfig,
  buildIcebergConfig,
  chunkBase,
  icebergChunkBounds,
  twapSlices,
  type AdvancedTwapForm,
  type ChaseLimitForm,
  type IcebergForm,
  type KindMarket,
} from './builders';

const ETH: KindMarket = {
  market_id: 0,
  symbol: 'ETH',
  market_type: 'perp',
  size_decimals: 4,
  price_decimals: 2,
  display_price_decimals: 2,
  min_base_amount: '0.1',
  min_quote_amount: '10',
  order_quote_limit: '1000000',
};

const MIN = 60_000;

describe('buildAdvancedTwapConfig', () => {
  const form = (over: Partial<AdvancedTwapForm> = {}): AdvancedTwapForm => ({
    accountIndex: 7,
    market: { ...ETH, min_base_amount: '0.001' },
    size: 1,
    durationMs: 10 * MIN,
    frequencySec: 5,
    isShort: false,
    reduceOnly: false,
    referencePrice: 3000,
    ...over,
  });

  it.each([
    ['10 minutes at 5 s', { durationMs: 10 * MIN }, 121, 5_000],
    ['24 hours at 5 s is capped at 5,000 slices', { durationMs: 1_440 * MIN }, 5_000, 17_283],
    ['1 minute at 60 s gives at least 2 slices', { durationMs: MIN, frequencySec: 60 }, 2, 60_000],
    ['1 hour at 7 s', { durationMs: 60 * MIN, frequencySec: 7 }, 515, 7_000],
  ])('%s', (_, over, sliceCount, baseIntervalMs) => {
    const r = buildAdvancedTwapConfig(form(over));
    expect(r.ok && [r.config.sliceCount, r.config.baseIntervalMs]).toEqual([sliceCount, baseIntervalMs]);
  });

  it.each([
    ['59 s', { durationMs: 59_000 }, 'invalid-runtime', 'Invalid running time', 'min_duration_in_minutes'],
    ['more than 24 h', { durationMs: 1_440 * MIN + 1 }, 'invalid-runtime', 'Invalid running time', 'min_duration_in_minutes'],
    ['59 s and 4 s: the runtime is checked first', { durationMs: 59_000, frequencySec: 4 }, 'invalid-runtime', 'Invalid running time', 'min_duration_in_minutes'],
    ['frequency 4 s', { frequencySec: 4 }, 'invalid-frequency', 'Invalid frequency', 'min_frequency_in_seconds'],
    ['frequency above an hour', { durationMs: 120 * MIN, frequencySec: 3_601 }, 'invalid-frequency', 'Invalid frequency', 'min_frequency_in_seconds'],
    ['frequency above the runtime', { durationMs: 2 * MIN, frequencySec: 121 }, 'frequency-exceeds-runtime', 'Invalid frequency', 'invalid_frequency'],
    ['wick 5.01', { wickPercentage: '5.01' }, 'invalid-wick-percentage', 'Wick protection must be at most 5%', 'invalid_max_index_price_distance'],
    ['size below the minimum at the reference price', { size: 0.0034 }, 'order-size-below-minimum', 'Order size is below the market minimum', 'order_size_below_minimum'],
  ])('refuses %s', (_, over, reason, error, key) => {
    const r = buildAdvancedTwapConfig(form(over));
    expect(r.ok).toBe(false);
    if (!r.ok) expect([r.reason, r.error, r.panel?.key]).toEqual([reason, error, key]);
  });

  it('the minimum at the reference price: 10 x 1.05 / 3000 = 0.0035 passes', () => {
    expect(buildAdvancedTwapConfig(form({ size: 0.0035 })).ok).toBe(true);
  });

  it('builds the configuration: jitters by randomize, the bound by side in price units, the wick when set', () => {
    const buy = buildAdvancedTwapConfig(form({ priceBound: '3100.5', wickPercentage: '2' }));
    expect(buy).toEqual({
      ok: true,
      config: {
        accountIndex: 7,
        marketId: 0,
        isAsk: 0,
        totalSize: 1,
        reduceOnly: false,
        sliceCount: 121,
        baseIntervalMs: 5_000,
        sizeJitter: 0.3,
        intervalJitter: 0.4,
        maxSlippagePct: 3,
        executionStyle: 'aggressive',
        maxPrice: 3100.5,
        maxIndexPriceDistancePercent: 2,
      },
    });
    const sell = buildAdvancedTwapConfig(form({ isShort: true, randomize: false, priceBound: 2900, executionStyle: 'passive', wickPercentage: '' }));
    expect(sell.ok && sell.config).toMatchObject({ isAsk: 1, sizeJitter: 0, intervalJitter: 0, minPrice: 2900, executionStyle: 'passive' });
    expect(sell.ok && ('maxPrice' in sell.config || 'maxIndexPriceDistancePercent' in sell.config)).toBe(false);
  });
  it.each([
    // runtime ms, frequency s, wanted, slices, interval
    [86_400_000, 5, 17_281, 5000, 17_283],
    [3_600_000, 5, 721, 721, 5000],
    [60_000, 60, 2, 2, 60_000],
    [60_000, 3600, 2, 2, 3_600_000],
  ])('slices of %i ms at %i s: %i wanted, %i slices of %i ms', (runtime, freq, natural, sliceCount, baseIntervalMs) => {
    expect(twapSlices(runtime, freq)).toEqual({ natural, sliceCount, baseIntervalMs });
  });

  it.each([
    ['wick protection of exactly 5 %', { wickPercentage: 5 }],
    ['an empty wick field', { wickPercentage: '' }],
  ])('passes %s', (_, over) => {
    expect(buildAdvancedTwapConfig(form(over)).ok).toBe(true);
  });

  it('a sell floor typed between ticks rounds up, a buy ceiling down; a 24 h neutral sell as tabled', () => {
    const m = { ...ETH, min_base_amount: '0.001' };
    const sell = buildAdvancedTwapConfig(form({ market: m, isShort: true, priceBound: '2900.123' }));
    const buy = buildAdvancedTwapConfig(form({ market: m, priceBound: '2900.123' }));
    expect([sell.ok && sell.config.minPrice, buy.ok && buy.config.maxPrice]).toEqual([2900.13, 2900.12]);
    expect(buildAdvancedTwapConfig(form({ size: 2, durationMs: 1_440 * MIN, isShort: true, executionStyle: 'neutral', priceBound: '95.5', wickPercentage: '1' }))).toEqual({
      ok: true,
      config: {
        accountIndex: 7,
        marketId: 0,
        isAsk: 1,
        totalSize: 2,
        reduceOnly: false,
        sliceCount: 5000,
        baseIntervalMs: 17_283,
        intervalJitter: 0.4,
        sizeJitter: 0.3,
        maxSlippagePct: 3,
        executionStyle: 'neutral',
        minPrice: 95.5,
        maxIndexPriceDistancePercent: 1,
      },
    });
  });
});

describe('buildChaseLimitConfig', () => {
  const form = (over: Partial<ChaseLimitForm> = {}): ChaseLimitForm => ({
    accountIndex: 7,
    market: ETH,
    size: 2,
    isShort: false,
    reduceOnly: false,
    price: 3000,
    availableSize: 5,
    maxDistancePercent: 0,
    indexDistanceEnabled: false,
    ...over,
  });

  it.each([
    ['size 0', { size: 0 }, 'Enter a size greater than 0'],
    ['size above the margin', { size: 6 }, 'Size exceeds available margin'],
    ['below the minimum size', { size: 0.05 }, 'Order must have a minimum value of $10.00 and a minimum size of 0.1 ETH'],
    ['above the maximum value', { size: 400, availableSize: 1_000 }, 'Size exceeds maximum order of $1,000,000.00'],
    ['chase distance 5.01', { maxDistancePercent: '5.01' }, 'Max chase distance must be between 0% and 5%'],
    ['chase distance below 0', { maxDistancePercent: -1 }, 'Max chase distance must be between 0% and 5%'],
    ['index distance 5.01 when enabled', { indexDistanceEnabled: true, maxIndexPriceDistancePercent: 5.01 }, 'Max index price distance must be between 0% and 5%'],
    ['a base chunk below the minimum', { chunk: { unit: 'base', value: '0.09' } }, 'Chunk size must be at least 0.1 ETH'],
    ['a quote chunk below the minimum (floored 299.99 / 3000)', { chunk: { unit: 'quote', value: '299.99' } }, 'Chunk size must be at least 0.1 ETH'],
    ['a chunk above the size', { chunk: { unit: 'base', value: '2.0001' } }, 'Chunk size must be at most 2 ETH'],
    ['a percent chunk below 0.01 %', { chunk: { unit: 'percent', value: '0.009' } }, 'Chunk size must be at least 0.01%'],
    ['a percent chunk above 100 %', { chunk: { unit: 'percent', value: '100.5' } }, 'Chunk size must be at most 100%'],
  ])('refuses %s', (_, over, error) => {
    const r = buildChaseLimitConfig(form(over as Partial<ChaseLimitForm>));
    expect(!r.ok && r.error).toBe(error);
  });

  it('a reduce-only order short of margin reads "Reduce Only Too Large" on the panel', () => {
    const r = buildChaseLimitConfig(form({ size: 6, reduceOnly: true }));
    expect(!r.ok && [r.reason, r.panel?.key]).toEqual(['not-enough-margin', 'reduce_only_too_large']);
  });

  it.each([
    ['no chunk: the whole size rests', {}, 2, undefined],
    ['a quote chunk floored at size decimals', { chunk: { unit: 'quote', value: '1000' } }, 0.3333, undefined],
    ['a percent chunk', { chunk: { unit: 'percent', value: '12.5' } }, 0.25, undefined],
    ['an index distance only when enabled', { indexDistanceEnabled: false, maxIndexPriceDistancePercent: 9 }, 2, undefined],
    ['an enabled index distance', { indexDistanceEnabled: true, maxIndexPriceDistancePercent: '1.5' }, 2, 1.5],
  ])('builds %s', (_, over, chunk, indexDistance) => {
    const r = buildChaseLimitConfig(form(over as Partial<ChaseLimitForm>));
    expect(r.ok && r.config).toMatchObject({ marketId: 0, isAsk: 0, totalSize: 2, maxDistancePercent: 0, restingChunkBaseAmount: chunk, repriceIntervalMs: 5_000 });
    expect(r.ok && r.config.maxIndexPriceDistancePercent).toBe(indexDistance);
  });
});

describe('buildIcebergConfig', () => {
  const form = (over: Partial<IcebergForm> = {}): IcebergForm => ({
    accountIndex: 7,
    market: ETH,
    size: 10,
    isShort: true,
    reduceOnly: false,
    limitPrice: 3000,
    availableSize: null,
    chunk: { unit: 'base', value: '1' },
    postOnly: true,
    ...over,
  });

  it.each([
    ['size 0', { size: 0 }, 'Enter a size greater than 0'],
    ['reduce-only above the position', { reduceOnly: true, positionSize: 9.9999 }, 'Reduce-only size exceeds the open position'],
    ['no limit price', { limitPrice: 0 }, 'Enter a limit price'],
    ['size above the margin', { availableSize: 9 }, 'Size exceeds available margin'],
    ['0.5 with a minimum of 0.1 (ten times the minimum is required)', { size: 0.5 }, 'Min order size is 1 ETH'],
    ['a value below ten times the minimum value', { size: 1, limitPrice: 50 }, 'Min order size is 2 ETH'],
    ['a value above the order limit', { size: 400 }, 'Size exceeds maximum order of $1,000,000.00'],
    ['no chunk', { chunk: null }, 'Chunk size must be at least 0.2 ETH'],
    ['a base chunk below the minimum', { chunk: { unit: 'base', value: '0.19' } }, 'Chunk size must be at least 0.2 ETH'],
    ['a quote chunk below the minimum ($ rounded up)', { limitPrice: 3000.37, chunk: { unit: 'quote', value: '300' } }, 'Chunk size must be at least $600.08'],
    ['a percent chunk below the minimum (2 decimals rounded up)', { size: 7, chunk: { unit: 'percent', value: '1' } }, 'Chunk size must be at least 2.86%'],
    ['a base chunk above 33.33 %', { chunk: { unit: 'base', value: '3.34' } }, 'Chunk size must be at most 3.333 ETH'],
    ['a percent chunk above 33.33 %', { chunk: { unit: 'percent', value: '34' } }, 'Chunk size must be at most 33.33%'],
    ['reduce-only checked before the limit price', { reduceOnly: true, positionSize: 1, limitPrice: 0 }, 'Reduce-only size exceeds the open position'],
  ])('refuses %s', (_, over, error) => {
    const r = buildIcebergConfig(form(over as Partial<IcebergForm>));
    expect(!r.ok && r.error).toBe(error);
  });

  it('a chunk of 33.33 % passes; the minimum shown in percent', () => {
    expect(buildIcebergConfig(form({ chunk: { unit: 'percent', value: '33.33' } })).ok).toBe(true);
    const r = buildIcebergConfig(form({ limitPrice: 100, chunk: { unit: 'percent', value: '1' } }));
    expect(!r.ok && r.panel).toEqual({ key: 'chase_chunk_out_of_range', values: { percent: '2%' } });
  });

  it('chunk bounds floor at size decimals; 2 x the minimum value over the price dominates at a low price', () => {
    expect(icebergChunkBounds(10, 100, ETH)).toEqual({ min: 0.2, max: 3.333 });
    expect(icebergChunkBounds(1000, 3, ETH).min).toBe(6.6666);
  });

  it('10 at a minimum of 0.1 passes with the configuration as tabled', () => {
    expect(buildIcebergConfig(form())).toEqual({
      ok: true,
      config: { accountIndex: 7, marketId: 0, isAsk: 1, totalSize: 10, reduceOnly: false, limitPrice: 3000, postOnly: true, restingChunkBaseAmount: 1, repriceIntervalMs: 5_000, maxRestingOrders: 10 },
    });
    const r = buildIcebergConfig(form({ chunk: { unit: 'percent', value: '2' }, postOnly: false, reduceOnly: true, positionSize: 10 }));
    expect(r.ok && r.config).toMatchObject({ restingChunkBaseAmount: 0.2, postOnly: false, reduceOnly: true });
  });
});

describe('chunk in base', () => {
  it.each([
    ['percent floors at size decimals', { unit: 'percent', value: '33.333' }, 1, 100, 0.3333],
    ['quote floors at size decimals', { unit: 'quote', value: 100 }, 10, 3, 33.3333],
    ['base as typed, floored', { unit: 'base', value: '0.12345' }, 1, 100, 0.1234],
    ['quote without a price is nothing', { unit: 'quote', value: 100 }, 10, 0, 0],
  ] as const)('%s', (_, chunk, size, price, out) => {
    expect(chunkBase(chunk, size, price, 4)).toBe(out);
  });
});
