import { describe, expect, it } from 'vitest';
import { cardValue, toneOf } from './cards';
import { leaderboardStandingCard, poolHoldingCard } from './caller_cards';

describe('pool holding cards', () => {
  it.each([
    { name: 'a gain', principal: 1000, equity: 1150.5, returnValue: 150.5, tone: 'green' },
    { name: 'a loss', principal: 1000, equity: 800, returnValue: -200, tone: 'red' },
    // the operator's own shares have no recorded deposit: no return to divide, neutral
    { name: 'no deposit', principal: 0, equity: 500, returnValue: 500, tone: 'neutral' },
  ])('$name: the return is the equity above the deposit', ({ principal, equity, returnValue, tone }) => {
    const card = poolHoldingCard({ publicPoolName: 'Momentum Fund', principal, equity })!;
    expect(card).toEqual({ publicPoolName: 'Momentum Fund', deposit: principal, equity, returnValue });
    expect(toneOf(cardValue(card))).toBe(tone);
  });

  it('a holding whose value is not known yet has no card', () => {
    expect(poolHoldingCard({ publicPoolName: 'P', principal: 100, equity: Number.NaN })).toBeNull();
  });
});

describe('leaderboard standing cards', () => {
  it('reads the standing’s texts as numbers and titles the card with the window’s PnL', () => {
    expect(leaderboardStandingCard({ pnl: '-1234.5', roi: '-12.5', rank: 17, account_value: '9000' }, 'alice.eth', '7D')).toEqual({
      leaderboardTitle: 'alice.eth · 7D PnL',
      timeframe: '7D',
      pnl: -1234.5,
      roi: -12.5,
      rank: 17,
      accountValue: 9000,
    });
  });

  it.each([
    { name: 'no rank', standing: { pnl: 1, roi: 1, rank: 0, account_value: 1 } },
    { name: 'an unreadable PnL', standing: { pnl: 'n/a', roi: 1, rank: 3, account_value: 1 } },
  ])('$name: no card', ({ standing }) => {
    expect(leaderboardStandingCard(standing, 'me', '24H')).toBeNull();
  });
});
