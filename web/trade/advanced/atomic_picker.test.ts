import { describe, expect, it } from 'vitest';
import { DEFAULT_PICKER_SORT, atomicPickerRows, choosePickerColumn, type PickerMarket, type PickerSort, type PickerTab } from './atomic_picker';

const market = (marketId: number, symbol: string, price: number | null, patch: Partial<PickerMarket> = {}): PickerMarket => ({
  marketId,
  symbol,
  isSpot: symbol.includes('/'),
  isFavorite: false,
  isRwa: false,
  price,
  change: 0,
  ...patch,
});

const MARKETS = [
  market(1, 'SOL', 150),
  market(2, 'ETH', 3000, { isFavorite: true }),
  market(3, 'BTC', 90000),
  market(4, 'ETH/USDC', 2990),
  market(5, 'XAU', 2400, { isRwa: true }),
  market(6, 'DOGE', null),
  market(7, 'BETH', 2800),
];

const rows = (o: { tab?: PickerTab; query?: string; sort?: PickerSort; reduceOnly?: boolean; reducible?: (id: number) => boolean }) =>
  atomicPickerRows(MARKETS, { tab: 'ALL', query: '', sort: DEFAULT_PICKER_SORT, reduceOnly: false, reducible: () => true, ...o }).map((m) => m.symbol);

describe('atomic market picker', () => {
  it.each([
    ['ALL', ['BETH', 'BTC', 'ETH', 'ETH/USDC', 'SOL', 'XAU']],
    ['FAVORITES', ['ETH']],
    ['PERPS', ['BETH', 'BTC', 'ETH', 'SOL', 'XAU']],
    ['SPOT', ['ETH/USDC']],
    ['RWA', ['XAU']],
  ] as const)('tab %s lists the priced markets by symbol', (tab, expected) => {
    // DOGE has no statistics and is never offered
    expect(rows({ tab })).toEqual(expected);
  });

  it('a typed search keeps its ranking until a column is chosen for that text', () => {
    // every symbol containing "eth" ranks alike and keeps the listing order, whatever column was last chosen
    expect(rows({ query: 'eth', sort: { column: 'price', desc: true, query: '' } })).toEqual(['ETH', 'ETH/USDC', 'BETH']);
    const byPrice = choosePickerColumn(DEFAULT_PICKER_SORT, 'price', 'eth');
    expect(byPrice).toEqual({ column: 'price', desc: false, query: 'eth' });
    expect(rows({ query: 'eth', sort: byPrice })).toEqual(['BETH', 'ETH/USDC', 'ETH']);
    // a new text goes back to the ranking
    expect(rows({ query: 'et', sort: byPrice })[0]).toBe('ETH');
  });

  it('clicking the active column flips it; another column starts ascending', () => {
    const desc = choosePickerColumn(DEFAULT_PICKER_SORT, 'market', '');
    expect(desc).toEqual({ column: 'market', desc: true, query: '' });
    expect(rows({ sort: desc })).toEqual(['XAU', 'SOL', 'ETH/USDC', 'ETH', 'BTC', 'BETH']);
    const price = choosePickerColumn(desc, 'price', '');
    expect(rows({ sort: price })).toEqual(['SOL', 'XAU', 'BETH', 'ETH/USDC', 'ETH', 'BTC']);
    expect(rows({ sort: choosePickerColumn(price, 'price', '') })[0]).toBe('BTC');
  });

  it('in reduce-only mode only the markets with a position or holding remain', () => {
    expect(rows({ reduceOnly: true, reducible: (id) => id === 3 || id === 4 })).toEqual(['BTC', 'ETH/USDC']);
  });
});
