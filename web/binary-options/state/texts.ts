// Which text a binary-options screen shows for a market's state, a side and a result.
import { EventOrderBookStatus } from '../../core/rest/enumerations';
import type { BOPhase } from './events';
import { BODirection } from './prices';
import { isRefunded, winningSide } from './valuation';

export type BOSideKey = 'up' | 'down' | 'yes' | 'no';

/** Up/Down for up/down markets, Yes/No for the others. */
export function sideKey(direction: BODirection, upDown = true): BOSideKey {
  if (upDown) return direction === BODirection.Long ? 'up' : 'down';
  return direction === BODirection.Long ? 'yes' : 'no';
}

export interface BOStateText {
  key: string;
  side?: BOSideKey;
}

/** What stands in place of the book once it is not trading: upcoming, closed, in settlement, settled, resolved or refunded. */
export function bookStateText(phase: BOPhase, stats: { status?: unknown; outcome?: unknown } | null | undefined, upDown = true): BOStateText | null {
  if (phase === 'upcoming') return { key: 'upcoming' };
  if (phase === 'active') return null;
  if (isRefunded(stats)) return { key: 'refunded' };
  const winner = winningSide(stats);
  if (stats?.status === EventOrderBookStatus.Settled) return winner === null ? { key: 'market_settled_book_closed' } : { key: 'resolved_side_settlement', side: sideKey(winner, upDown) };
  if (stats?.status === EventOrderBookStatus.InSettlement) return { key: 'in_settlement_trading_stopped' };
  return { key: 'market_closed_awaiting_resolution' };
}
