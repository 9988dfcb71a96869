import { describe, expect, it } from 'vitest';
import { newStrategyRecord, type StrategyConfig } from './records';
import { formatDuration, strategyToastView } from './strategy_toast';
import type { StrategyToastState } from './manager';

const market = { symbol: 'ETH', market_type: 'perp', display_size_decimals: 4, display_price_decimals: 2, size_decimals: 4, price_decimals: 2 } as never;
const spot = { symbol: 'ETH/USDC', market_type: 'spot', display_size_decimals: 4, display_price_decimals: 2, size_decimals: 4, price_decimals: 2 } as never;

function record(kind: string, config: Partial<StrategyConfig>, progress = {}) {
  const r = newStrategyRecord('s', kind, { accountIndex: 1, marketId: 0, isAsk: 0, totalSize: 2, reduceOnly: false, ...config }, 0);
  return { ...r, progress: { ...r.progress, ...progress } };
}

describe('strategy toast', () => {
  it.each([
    [3_723_000, '1h 2m 3s'],
    [3_600_000, '1h'],
    [3_605_000, '1h 0m 5s'],
    [600_000, '10m'],
    [0, '0s'],
  ])('formats %i ms as %s', (ms, text) => expect(formatDuration(ms)).toBe(text));

  it('a finished strategy shows its filled size and average price; a running one its total and limit', () => {
    const done = strategyToastView(record('iceberg', { limitPrice: 10 }, { status: 'completed', filledBaseAmount: 1.5, filledQuoteAmount: 30 }), 'completed', market);
    expect(done.variant).toBe('success');
    expect(done.side).toBe('LONG');
    expect(done.rows.map((r) => r.value)).toEqual(['Completed', '1.5000', '20.00']);
    const live = strategyToastView(record('iceberg', { limitPrice: 10, isAsk: 1 }), 'aborting', market);
    expect(live.side).toBe('SHORT');
    expect(live.rows.map((r) => r.value)).toEqual(['Aborting', '2.0000', '10.00']);
    expect(strategyToastView(record('iceberg', { isAsk: 1 }), 'pending', spot).side).toBe('SELL');
  });

  it.each<[string, string, Partial<StrategyConfig>, StrategyToastState, string, [string, string][]]>([
    ['a TWAP of 121 slices at 5 s', 'advanced-twap', { baseIntervalMs: 5_000, sliceCount: 121 }, 'running', 'Advanced TWAP Order', [['Status', 'Running'], ['Size', '2.0000'], ['Runtime', '10m'], ['Frequency', '5s']]],
    ['a TWAP of 2 slices at 17,283 ms', 'advanced-twap', { baseIntervalMs: 17_283, sliceCount: 2 }, 'pending', 'Advanced TWAP Order', [['Status', 'Pending'], ['Size', '2.0000'], ['Runtime', '17s'], ['Frequency', '17.283s']]],
    ['a buy chase at distance 0', 'chase-limit', { maxDistancePercent: 0 }, 'running', 'Chase limit Order', [['Status', 'Running'], ['Size', '2.0000'], ['Chase price', 'Best bid']]],
    ['a sell chase at distance 0', 'chase-limit', { isAsk: 1, maxDistancePercent: 0 }, 'running', 'Chase limit Order', [['Status', 'Running'], ['Size', '2.0000'], ['Chase price', 'Best ask']]],
    [
      'a buy chase 0.5 % away with an index band',
      'chase-limit',
      { maxDistancePercent: 0.5, maxIndexPriceDistancePercent: 1 },
      'aborted',
      'Chase limit Order',
      [['Status', 'Aborted'], ['Size', '0.0000'], ['Chase price', 'Distance from best bid'], ['Max distance', '0.5%'], ['Max Index Price Distance', '1%']],
    ],
    ['a sell chase 2 % away', 'chase-limit', { isAsk: 1, maxDistancePercent: 2 }, 'running', 'Chase limit Order', [['Status', 'Running'], ['Size', '2.0000'], ['Chase price', 'Distance from best ask'], ['Max distance', '2%']]],
  ])('%s', (_name, kind, config, state, title, rows) => {
    const view = strategyToastView(record(kind, config), state, market);
    expect(view.title).toBe(title);
    expect(view.rows.map((r) => [r.label, r.value])).toEqual(rows);
  });

  it.each<[StrategyToastState, string]>([
    ['aborted', 'error'],
    ['completed', 'success'],
    ['running', 'default'],
    ['aborting', 'default'],
    ['pending', 'default'],
  ])('%s has the %s style', (state, variant) => expect(strategyToastView(record('iceberg', {}), state, market).variant).toBe(variant));
});
