import { describe, expect, it } from 'vitest';
import { allImageNames, cardKind, cardValue, fullImageAddress, miniImageAddress, offeredBackgrounds, parseStatText, toneOf, type MarketCard, type SharableCard } from './cards';

const market = (over: Partial<MarketCard> = {}): MarketCard => ({
  marketId: 0,
  isShort: false,
  pnl: 10,
  gainLossPercentage: '12.5%',
  entryPrice: 100,
  markPrice: 110,
  size: 1,
  ...over,
});
const stat = (value: string): SharableCard => ({ stats: [{ id: 'volatility', title: 'Volatility', value }, { id: 'sharpe_ratio', title: 'Sharpe', value: '1.2' }], statId: 'volatility' });

describe('card value and tone', () => {
  it.each<[string, SharableCard, number, ReturnType<typeof toneOf>]>([
    ['market pnl 0', market({ pnl: 0 }), 0, 'neutral'],
    ['market loss', market({ pnl: -3, isShort: true }), -3, 'red'],
    ['performance gain', { performanceTitle: 'PnL', pnl: 5, gainLossPercentage: null, volume: 1 }, 5, 'green'],
    ['statistic "-$1,234.50"', stat('-$1,234.50'), -1234.5, 'red'],
    ['statistic "$12,000"', stat('$12,000'), 12000, 'green'],
    ['statistic "-" (unreadable)', stat('-'), 0, 'neutral'],
    ['statistic "N/A" (unreadable)', stat('N/A'), 0, 'neutral'],
    ['statistic ""', stat(''), 0, 'neutral'],
    ['pool with deposit 0', { equity: 10, returnValue: 10, deposit: 0, publicPoolName: 'P' }, 0, 'neutral'],
    ['pool 25 on 100', { equity: 125, returnValue: 25, deposit: 100, publicPoolName: 'P' }, 25, 'green'],
    ['leaderboard loss', { leaderboardTitle: 'W', timeframe: '7D', pnl: -1, roi: -2, rank: 3, accountValue: 9 }, -1, 'red'],
  ])('%s', (_name, card, value, tone) => {
    expect(cardValue(card)).toBe(value);
    expect(toneOf(cardValue(card))).toBe(tone);
  });

  it('reads the kind from the fields', () => {
    expect([market(), stat('1'), { equity: 1, returnValue: 0, deposit: 1, publicPoolName: 'x' }].map((c) => cardKind(c as SharableCard))).toEqual(['market', 'statistic', 'pool']);
  });

  it.each([
    ['1,234.5', 1234.5],
    ['12.5%', 12.5],
    ['abc', 0],
    ['NaN', 0],
  ])('parseStatText(%j) = %j', (text, n) => expect(parseStatText(text)).toBe(n));
});

describe('backgrounds', () => {
  it.each<[string, MarketCard | SharableCard, boolean]>([
    ['long +250 %', market({ pnl: 50, gainLossPercentage: '250%' }), true],
    ['long +1,250.5 %', market({ pnl: 50, gainLossPercentage: '1,250.5%' }), true],
    ['exactly +200 %', market({ pnl: 50, gainLossPercentage: '200.00%' }), true],
    ['long +150 %', market({ pnl: 50, gainLossPercentage: '150%' }), false],
    ['short with a loss', market({ pnl: -50, isShort: true, gainLossPercentage: '-250%' }), false],
    ['performance card', { performanceTitle: 'PnL', pnl: 1e6, gainLossPercentage: 900, volume: 1 }, false],
  ])('%s: gold-tier offered %j', (_name, card, offered) => {
    expect(offeredBackgrounds(card).includes('gold-tier')).toBe(offered);
    expect(offeredBackgrounds(card)[0]).toBe('none');
  });

  it('names images by background and tone, except fuego and gold-tier', () => {
    expect(fullImageAddress('', 'bull', 'green', false)).toBe('/fe/sharable-card/desktop/bull-green.webp');
    expect(fullImageAddress('https://img.example', 'fuego', 'red', true)).toBe('https://img.example/fe/sharable-card/mobile/fuego.webp');
    expect(miniImageAddress('', 'gold-tier', 'green')).toBe('/fe/sharable-card/mini/gold-tier.webp');
    expect(miniImageAddress('', 'none', 'neutral')).toBe('/fe/sharable-card/mini/none-neutral.webp');
    expect(allImageNames()).toHaveLength(14 * 3 + 2);
  });
});
