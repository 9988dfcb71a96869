import { describe, expect, it } from 'vitest';
import { FakeWidget } from '../testing/fake_widget';
import { addCompare, addedSymbols, compareCandidates, indicatorList, insertIndicator, toggleFavorite } from './widget_tools';

describe('widget tools', () => {
  it.each<[string, string[], string, string[]]>([
    ['favourites first, each group alphabetical, compare studies left out', ['Volume'], '', ['Volume', 'Moving Average', 'Relative Strength Index']],
    ['the search text in any case', [], 'ave', ['Moving Average']],
    ['a favourite that does not match the search stays out', ['Volume'], 'rel', ['Relative Strength Index']],
    ['nothing found', [], 'zzz', []],
  ])('indicators: %s', (_name, favorites, search, expected) => {
    expect(indicatorList(['Compare', 'Overlay', 'Volume', 'Relative Strength Index', 'Moving Average'], favorites, search)).toEqual(expected);
  });

  it('toggles a favourite in and out', () => {
    expect(toggleFavorite(['Volume'], 'Moving Average')).toEqual(['Volume', 'Moving Average']);
    expect(toggleFavorite(['Volume', 'Moving Average'], 'Volume')).toEqual(['Moving Average']);
  });

  it('offers markets to compare by symbol, never hidden ones', () => {
    const markets = [
      { market_id: 1, symbol: 'BTC' },
      { market_id: 2, symbol: 'WBTC', hidden: true },
      { market_id: 3, symbol: 'ETH' },
    ];
    expect(compareCandidates(markets, 'bt').map((m) => m.symbol)).toEqual(['BTC']);
  });

  it('adds a Compare study of the market\'s closes by chart ticker and lists it under added symbols', async () => {
    const fake = new FakeWidget();
    const chart = fake.api().activeChart();
    await addCompare(chart, { market_id: 0, symbol: 'ETH', display_price_decimals: 2 });
    expect(fake.calls('createStudy')).toEqual([[0, 'Compare', { source: 'close', symbol: '0-2-ETH' }]]);
    fake.charts[0].studies.push({ id: 'vol', name: 'Volume', inputs: [], values: {} });
    expect(addedSymbols(chart)).toEqual([{ studyId: 'study-1', symbol: 'ETH' }]);
  });

  it('fills a new study\'s required symbol with the chart\'s symbol, or opens its properties when an input asks for confirmation', async () => {
    const fake = new FakeWidget([['1-2-BTC', '5']]);
    const chart = fake.api().activeChart();
    await insertIndicator(chart, 'Correlation');
    expect(fake.calls('setInputValues')).toEqual([[0, 'study-1', [{ id: 'symbol', value: '1-2-BTC' }]]]);
    await insertIndicator(chart, 'Spread');
    expect(fake.calls('showPropertiesDialog')).toEqual([[0, 'study-2']]);
    await insertIndicator(chart, 'Volume');
    expect(fake.calls('setInputValues')).toHaveLength(1);
  });
});
