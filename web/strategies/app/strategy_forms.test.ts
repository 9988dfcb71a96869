import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildAdvancedTwapConfig, buildChaseLimitConfig, type KindMarket } from '../kinds';
import { advancedTwapSummary, checkOf, chunkFromBase, convertChunkText, launchStrategy, newStrategyId, typedFrequency, type LaunchDeps } from './strategy_forms';

const market: KindMarket = { market_id: 1, size_decimals: 4, price_decimals: 2, min_base_amount: '0.1', min_quote_amount: '10', order_quote_limit: '1000000' };

describe('advanced TWAP', () => {
  it('summary counts one suborder per size unit at most and shows the jitters only when randomised', () => {
    expect(advancedTwapSummary(86_400_000, 5, 1, 4, true)).toMatchObject({ orderCount: 10_000, sizePerSuborder: 0.0001, intervalJitterPercent: 40, sizeJitterPercent: 30 });
    expect(advancedTwapSummary(3_600_000, 5, 0.01, 4, false)).toMatchObject({ orderCount: 100, intervalJitterPercent: null, sizeJitterPercent: null });
  });

  it.each([
    ['7200', 3600],
    ['-3', 0],
    ['abc', 0],
    ['12', 12],
  ])('frequency typed as %s reads %i', (text, out) => {
    expect(typedFrequency(text)).toBe(out);
  });
});

describe('a builder answer on the button', () => {
  const twap = { accountIndex: 7, market, size: 1, durationMs: 3_600_000, frequencySec: 5, isShort: false, reduceOnly: false, referencePrice: 100 };
  it.each([
    ['a configuration shows nothing', buildAdvancedTwapConfig(twap), null],
    ['the panel text with its banner', buildAdvancedTwapConfig({ ...twap, wickPercentage: '5.1' }), { key: 'invalid_max_index_price_distance', banner: { key: 'index_price_distance_out_of_range', values: { min: 0, max: 5 } } }],
    ['the size minimum with its banner', buildAdvancedTwapConfig({ ...twap, size: 0.104 }), { key: 'order_size_below_minimum', banner: { key: 'order_size_below_market_minimum' } }],
    [
      'a chunk bound with its value',
      buildChaseLimitConfig({ accountIndex: 7, market, size: 2, isShort: false, reduceOnly: false, price: 100, availableSize: 5, maxDistancePercent: 1, indexDistanceEnabled: false, chunk: { unit: 'percent', value: '0.005' } }),
      { key: 'chase_chunk_out_of_range', values: { percent: '0.01%' } },
    ],
  ])('%s', (_name, built, check) => {
    expect(checkOf(built)).toEqual(check);
  });
});

describe('chunk shown in a unit', () => {
  it.each([
    ['base -> quote floors at price decimals', () => chunkFromBase(0.3333, 'quote', 1, 3.337, 2), 1.11],
    ['base -> percent of the size', () => chunkFromBase(0.25, 'percent', 2, 100, 2), 12.5],
  ])('%s', (_name, run, out) => {
    expect(run()).toBe(out);
  });
});

describe('a typed chunk converted to another unit', () => {
  // size 2.5 at 3,150.25; base at 4 decimals, quote at 2, percent at 2
  const c = { size: 2.5, price: 3150.25, sizeDecimals: 4, fieldDecimals: { base: 4, quote: 2, percent: 2 } };
  it.each([
    ['base -> quote floors at the quote decimals', '0.1', 'base', 'quote', c, '315.02'],
    ['base -> percent of the size', '0.5', 'base', 'percent', c, '20'],
    ['percent -> base floors at size decimals', '33.33', 'percent', 'base', c, '0.8332'],
    ['quote -> base floors at size decimals', '1000', 'quote', 'base', c, '0.3174'],
    ['quote -> percent goes through the floored base', '1000', 'quote', 'percent', c, '12.69'],
    ['percent -> quote', '10', 'percent', 'quote', c, '787.56'],
    ['the same unit keeps the text as typed', '0.10', 'base', 'base', c, '0.10'],
    ['nothing typed stays empty', '', 'base', 'quote', c, ''],
    ['a half-typed number is kept in its own unit only', '.', 'base', 'quote', c, ''],
    ['percent without a size cannot convert', '0.5', 'base', 'percent', { ...c, size: 0 }, ''],
    ['quote without a price cannot convert', '100', 'quote', 'base', { ...c, price: 0 }, ''],
  ] as const)('%s', (_name, text, from, to, conversion, out) => {
    expect(convertChunkText(text, from, to, conversion)).toBe(out);
  });
});

describe('launch', () => {
  const common = { accountIndex: 7, marketId: 1, totalSize: 2, reduceOnly: false };

  function deps(start: LaunchDeps['manager']['start']) {
    return {
      manager: { start: vi.fn(start) },
      newId: () => 'id-1',
      showPending: vi.fn(),
      showStarted: vi.fn(),
      showLimitError: vi.fn(),
      showTxError: vi.fn(),
      showMessage: vi.fn(),
      dismiss: vi.fn(),
      track: vi.fn(),
    } satisfies LaunchDeps;
  }

  it('the manager receives (kind, config, id) after a 6 s pending toast', async () => {
    const d = deps(async () => {});
    const config = { ...common, isAsk: 0 };
    expect(await launchStrategy('iceberg', config, d)).toEqual({ id: 'id-1', config });
    expect(d.manager.start).toHaveBeenCalledWith('iceberg', config, 'id-1');
    expect(d.showPending).toHaveBeenCalledWith('id-1', 'iceberg', config, 6000);
    expect(d.showStarted).toHaveBeenCalledWith('id-1');
    expect(d.track).not.toHaveBeenCalled();
  });

  it.each([
    ['the standard-tier limit', new Error('strategy_plus_tier_required'), 'showLimitError'],
    ['an exchange error', Object.assign(new Error('nonce'), { code: 21104 }), 'showTxError'],
    ['anything else', new Error('Strategies need Web Locks in this browser.'), 'showMessage'],
  ] as const)('%s is shown and recorded', async (_name, error, shown) => {
    const d = deps(async () => {
      throw error;
    });
    expect(await launchStrategy('chase-limit', { ...common, isAsk: 1 }, d)).toBeNull();
    expect(d[shown]).toHaveBeenCalledTimes(1);
    expect(d.showStarted).not.toHaveBeenCalled();
    expect(d.track).toHaveBeenCalledWith('Strategy Launch Failed', { kind: 'chase-limit', error: error.message });
  });

  afterEach(() => vi.unstubAllGlobals());
  it('ids fall back to kind-time-random when the platform has no UUIDs', () => {
    vi.stubGlobal('crypto', {});
    expect(newStrategyId('iceberg', 1234, () => 0.5)).toBe('iceberg-1234-i');
  });
});
