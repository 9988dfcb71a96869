// Sharing a trader's standing on the PnL leaderboard as a result card.
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { setSharableCard } from '../../services/share/stores';
import type { LeaderboardCard } from '../../services/share/cards';

export interface Standing {
  rank: number;
  pnl: number | string;
  roi: number | string;
  account_value: number | string;
}

/** The card of a standing: the title, " · ", the window's label and " PnL". */
export function standingCard(entry: Standing, title: string, windowLabel: string): LeaderboardCard {
  return {
    pnl: Number(entry.pnl) || 0,
    roi: Number(entry.roi) || 0,
    rank: entry.rank,
    accountValue: Number(entry.account_value) || 0,
    timeframe: windowLabel,
    leaderboardTitle: `${title} · ${windowLabel} PnL`,
  };
}

export function shareStanding(entry: Standing, title: string, window: string, windowLabel: string, source: 'leaderboard' | 'profile'): void {
  Analytics.track(Events.PNL_LEADERBOARD_SHARE_CARD_OPENED, { window, rank: entry.rank, source });
  setSharableCard(standingCard(entry, title, windowLabel));
}
