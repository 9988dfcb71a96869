import { describe, expect, it } from 'vitest';
import { newStrategyRecord, type StrategyConfig } from './records';
import { formatDuration, strategyToastView } from './strategy_toast';

const market = { symbol: 'ETH', market_type: 'perp', display_size_decimals: 4, display_price_decimals: 2, size_decimals: 4, price_decimals: 2 } as never;

function record(kind: string, config: Partial<StrategyConfig>, progress = {}) {
  const r = newStrategyRecord('s', kind, { accountIndex: 1, marketId: 0, isAsk: 0, totalSize: 2, reduceOnly: false, ...config }, 0);
  return { ...r, progress: { ...r.progress, ...progress } };
}

describe('strategy toast', () => {
  it.each([
    [3_723_000, '1h 2m 3s'],
    [3_600_000, '1h'],
    [3_605_000, '1h 0m 5s'],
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
  });

  it('shows the schedule of an advanced TWAP and the chase settings of a chase-limit', () => {
    const twap = strategyToastView(record('advanced-twap', { baseIntervalMs: 30_000, sliceCount: 121 }), 'running', market);
    expect(twap.rows.slice(-2).map((r) => r.value)).toEqual(['1h', '30s']);
    const chase = strategyToastView(record('chase-limit', { maxDistancePercent: 0.5 }), 'aborted', market);
    expect(chase.variant).toBe('error');
    expect(chase.rows.slice(-2).map((r) => r.value)).toEqual(['Best bid', '0.5%']);
  });
});
