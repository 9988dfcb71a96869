import { describe, expect, it } from 'vitest';
import { readChartPreferences, defaultChartPreferences, createChartPreferencesStore } from '../chart_preferences';
import { availableSections, chartElements, effectiveSection, klineStyleOf, moreLabel, orderedTimeframes, screenshotFileName, toggleTimeframe } from './header_model';

const perp = { isSpot: false, isStock: false, isEtf: false, swapLayout: false };

describe('chart header', () => {
  it.each([
    ['perpetual', perp, ['price', 'funding', 'details']],
    ['stock perpetual', { ...perp, isStock: true }, ['price', 'funding', 'details', 'financials']],
    ['stock spot', { ...perp, isSpot: true, isStock: true }, ['price', 'details', 'financials', 'dividends']],
    ['ETF spot', { ...perp, isSpot: true, isEtf: true }, ['price', 'details', 'dividends']],
    ['stock spot in the swap layout', { ...perp, isSpot: true, isStock: true, swapLayout: true }, ['price']],
  ])('tabs of a %s market', (_, c, tabs) => expect(availableSections(c)).toEqual(tabs));

  it('falls back to price when a section is gone, keeping depth', () => {
    expect(effectiveSection('funding', { ...perp, isSpot: true })).toBe('price');
    expect(effectiveSection('depth', { ...perp, isSpot: true })).toBe('depth');
    expect(effectiveSection('funding', perp)).toBe('funding');
  });

  it('orders displayed timeframes by the resolution list with unknown ones last, and names the More button', () => {
    expect(orderedTimeframes(['1D', 'weird', '5', '60'])).toEqual(['5', '60', '1D', 'weird']);
    expect(toggleTimeframe(['5', '60'], '1')).toEqual(['1', '5', '60']);
    expect(toggleTimeframe(['5', '60'], '5')).toEqual(['60']);
    expect(moreLabel('120', ['5', '60'], 'More')).toBe('2h');
    expect(moreLabel('5', ['5', '60'], 'More')).toBe('More');
  });

  it('keeps only display switches without a tradable account, and disables the liquidation line with position lines off', () => {
    expect(chartElements({ isSpot: false, canTrade: false, showPositionLine: false }).map((r) => [r.setting, !!r.disabled])).toEqual([
      ['orderLines', false],
      ['positionLines', false],
      ['liquidationLine', true],
      ['markPriceLine', false],
      ['classicChartLines', false],
      ['rawPrices', false],
      ['markPriceCandles', false],
    ]);
    expect(chartElements({ isSpot: true, canTrade: true, showPositionLine: true }).map((r) => r.label)).toEqual([
      'Quick Market Order',
      'Quick Limit Order',
      'Buy/Sell Marks',
      'Order Lines',
      'Classic Chart Lines',
      'Raw Prices',
      'Index Price Candles',
    ]);
  });

  it('shows unknown stored styles as candles and names screenshots by epoch ms', () => {
    expect([0, 1, 2, 3, 9, -1].map(klineStyleOf)).toEqual([0, 1, 2, 3, 1, 1]);
    expect(screenshotFileName(1_765_000_000_123)).toBe('quarvel-chart-1765000000123.png');
  });
});

describe('chart preferences in the layout record', () => {
  it('falls back key by key and keeps the record\'s other keys when writing', () => {
    expect(readChartPreferences({ chartProvider: 'nope', chartType: 2, displayedTimeframes: ['5', 'x'], showQuickLimitOrder: false })).toEqual({
      ...defaultChartPreferences(),
      chartType: 2,
      displayedTimeframes: ['5'],
      showQuickLimitOrder: false,
    });
    const stored = new Map<string, string>([['layoutPreferences', JSON.stringify({ theme: 'light', chartProvider: 'klinecharts' })]]);
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    const store = createChartPreferencesStore(() => storage);
    expect(store.getState().chart.chartProvider).toBe('klinecharts');
    store.getState().setChartPreference('chartLayout', '2h');
    expect(JSON.parse(stored.get('layoutPreferences') as string)).toEqual({ theme: 'light', chartProvider: 'klinecharts', chartLayout: '2h' });
    expect(readChartPreferences('garbage')).toEqual(defaultChartPreferences());
  });
});
