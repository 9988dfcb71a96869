import { describe, expect, it } from 'vitest';
import { fillMarkers } from './fill_markers';

const format = { isSpot: true, baseSymbol: 'ETH', formatSize: (n: number) => n.toFixed(1), formatPrice: (n: number) => n.toFixed(0) };
const group = (barTime: number, isAsk: boolean) => ({ barTime, isAsk, count: 2, totalBase: 3, totalQuote: 300, average: 100 });

describe('fill markers', () => {
  it('stack a sell and a buy on one bar with the sell lowest, and drop groups off the loaded bars', () => {
    const markers = fillMarkers(7, [group(60_000, false), group(60_000, true), group(999_000, true)], [{ timestamp: 60_000, high: 105 }], format);
    expect(markers.map((m) => [m.id, m.label, m.stackIndex, m.price])).toEqual([
      ['fill-7-60000_ask', 'S', 0, 105],
      ['fill-7-60000_bid', 'B', 1, 105],
    ]);
    expect(markers[0].tooltip).toBe('Sell  3.0 ETH at avg 100 (2 orders)');
  });
});
