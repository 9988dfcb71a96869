// The markets page's highlight cards: which perpetual markets each card lists.
import type { MarketRow } from '../trade';

export type HighlightKind = 'top_open_interest' | 'top_gainers' | 'top_losers';

/** markets per card */
export const HIGHLIGHT_ROWS = 3;

/**
 * The rows of a card, best first: open interest from the largest; gainers only markets whose 24 h
 * change is above 0, the largest first; losers only those below 0, the largest fall first. A card
 * may list fewer than three, or none.
 */
export function highlightRows(kind: HighlightKind, rows: readonly MarketRow[]): MarketRow[] {
  const picked =
    kind === 'top_open_interest'
      ? rows.filter((r) => r.openInterest !== null).sort((a, b) => (b.openInterest ?? 0) - (a.openInterest ?? 0))
      : kind === 'top_gainers'
        ? rows.filter((r) => r.change !== null && r.change > 0).sort((a, b) => (b.change ?? 0) - (a.change ?? 0))
        : rows.filter((r) => r.change !== null && r.change < 0).sort((a, b) => (a.change ?? 0) - (b.change ?? 0));
  return picked.slice(0, HIGHLIGHT_ROWS);
}
