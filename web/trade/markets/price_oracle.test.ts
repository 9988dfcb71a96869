import { describe, expect, it } from 'vitest';
import { priceExplanation } from './MarketHeader';
import { capPercentText, oracleFigures } from './price_oracle';

describe('price oracle figures', () => {
  it.each([
    ['the index side\'s cap', { index: { price_cap_bps: '50' }, mark: { price_cap_bps: '80' } }, 50],
    ['the mark side\'s cap when the index has none', { index: { price_cap_bps: '0' }, mark: { price_cap_bps: '80' } }, 80],
    ['no cap from unreadable or negative figures', { index: { price_cap_bps: 'x' }, mark: { price_cap_bps: '-5' } }, 0],
    ['no cap from a record without sides', {}, 0],
  ])('%s', (_name, record, cap) => {
    expect(oracleFigures([{ symbol: 'XAU', ...record }]).XAU.capBps).toBe(cap);
  });

  it('keeps the source and the named median sources; the cap as a percentage', () => {
    const figures = oracleFigures([{ symbol: 'XAU', index: { source: 'median', using_median: true, median_sources: ['a', '', 7, 'b'] } }]).XAU;
    expect(figures.index).toEqual({ source: 'median', usingMedian: true, medianSources: ['a', 'b'] });
    expect(figures.mark).toEqual({ source: '', usingMedian: false, medianSources: [] });
    expect([capPercentText(50), capPercentText(125), capPercentText(1)]).toEqual(['0.5%', '1.25%', '0.01%']);
  });

  it('explains a price with its source, median sources and cap only when the oracle reports them', () => {
    expect(priceExplanation('Base.', { source: 'median', usingMedian: true, medianSources: ['a', 'b'] }, 50).split('\n')).toEqual([
      'Base.',
      'Price source: median',
      'Price sources: a, b',
      'Index price is frozen at the last external price. Mark price can move at most ±0.5% from it until the market reopens.',
    ]);
    // median sources listed only while the median is used
    expect(priceExplanation('Base.', { source: 'oracle', usingMedian: false, medianSources: ['a'] }, 0)).toBe('Base.\nPrice source: oracle');
    expect(priceExplanation('Base.', undefined, 0)).toBe('Base.');
  });
});
