import { describe, expect, it } from 'vitest';
import type { MarketRow } from '../trade/markets/listing';
import { marketRow } from '../trade/markets/testing/market_row';
import { highlightRows, type HighlightKind } from './highlights';

const row = (marketId: number, change: number | null, openInterest: number | null = null) => marketRow(marketId, `M${marketId}`, { change, openInterest } as Partial<MarketRow>);

describe('markets page highlight cards', () => {
  const allDown = [row(1, -0.01), row(2, -0.05), row(3, -0.002), row(4, null)];
  const mixed = [row(1, 0.02), row(2, -0.03), row(3, 0), row(4, 0.07), row(5, -0.01), row(6, 0.01), row(7, 0.03)];
  const cases: [string, HighlightKind, MarketRow[], number[]][] = [
    ['no gainers on a day when every market fell', 'top_gainers', allDown, []],
    ['losers, the largest fall first', 'top_losers', allDown, [2, 1, 3]],
    ['gainers, the largest first, three at most', 'top_gainers', mixed, [4, 7, 1]],
    ['an unchanged market is neither', 'top_losers', mixed, [2, 5]],
    ['open interest, the largest first, without markets that have none', 'top_open_interest', [row(1, 0, 5), row(2, 0, null), row(3, 0, 9), row(4, 0, 0)], [3, 1, 4]],
  ];
  it.each(cases)('%s', (_name, kind, rows, want) => {
    expect(highlightRows(kind, rows).map((r) => r.marketId)).toEqual(want);
  });
});
