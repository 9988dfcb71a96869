// The cards other pages hand to the share dialog: a public-pool holding and a leaderboard standing.
import Decimal from 'decimal.js';
import type { LeaderboardCard, PoolCard } from './cards';

export interface PoolHolding {
  publicPoolName: string;
  /** what the holder put in (USDC) */
  principal: number;
  /** the holding's value now (USDC) */
  equity: number;
}

/** A pool holding: its return is the equity above the deposit. Null while either is unknown. */
export function poolHoldingCard({ publicPoolName, principal, equity }: PoolHolding): PoolCard | null {
  if (!Number.isFinite(principal) || !Number.isFinite(equity) || principal < 0) return null;
  return { publicPoolName, deposit: principal, equity, returnValue: new Decimal(equity).minus(principal).toNumber() };
}

export interface Standing {
  pnl: number | string;
  /** percent */
  roi: number | string;
  rank: number;
  account_value: number | string;
}

/** A leaderboard standing: titled with the given title, " · " and the window's PnL. Null without a rank. */
export function leaderboardStandingCard(standing: Standing, title: string, windowLabel: string): LeaderboardCard | null {
  const pnl = Number(standing.pnl);
  const roi = Number(standing.roi);
  const accountValue = Number(standing.account_value);
  if (!(standing.rank > 0) || ![pnl, roi, accountValue].every(Number.isFinite)) return null;
  return { leaderboardTitle: `${title} · ${windowLabel} PnL`, timeframe: windowLabel, pnl, roi, rank: standing.rank, accountValue };
}
