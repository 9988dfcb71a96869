import { describe, expect, it } from 'vitest';
import { cardContent, type ContentDeps } from './content';
import { DESKTOP_LAYOUT, MOBILE_LAYOUT, CARD_COLORS } from './layout';
import { drawCard, type CardDrawing } from './renderer';
import { recordingEnv } from './testing/recording_context';
import type { SharableCard } from '../../services/share/cards';

const deps: ContentDeps = {
  market: (id) => (id === 1 ? { symbol: 'ETH', backendSymbol: 'ETH', priceDecimals: 2 } : id === 2048 ? { symbol: 'ETH/USDC', backendSymbol: 'ETH', priceDecimals: 2 } : null),
  t: (_key, fallback) => fallback,
};

function draw(card: SharableCard, over: Partial<CardDrawing> = {}, showAmount = false) {
  const rec = recordingEnv();
  const content = cardContent(card, deps, { showAmount });
  const url = drawCard({ layout: DESKTOP_LAYOUT, mobile: false, background: null, icon: null, content, toneValue: 0, useAlternativeFont: false, referralText: '', qrText: null, ...over }, rec.env);
  return { ...rec, url, texts: rec.ctx.texts() };
}

const shortLoss: SharableCard = { marketId: 1, isShort: true, pnl: -120.5, gainLossPercentage: '-24.1%', entryPrice: 3000, markPrice: '3100.456', size: '1.5', initialMarginFraction: 1000 };

describe('card drawing', () => {
  it('draws a short position: symbol rows, side in red with the leverage, value, two stats, PNG at twice the size', () => {
    const { texts, canvas, url, ctx } = draw(shortLoss, { toneValue: -120.5 });
    expect(canvas.width).toBe(1400);
    expect(canvas.height).toBe(750);
    expect(url).toMatch(/^data:image\/png/);
    expect(ctx.ops[0]).toMatchObject({ op: 'scale', args: [2, 2] });
    const by = (t: string) => texts.find((x) => x.text === t);
    expect(by('ETH')).toMatchObject({ fillStyle: CARD_COLORS.gray0 });
    expect(by('SHORT')).toMatchObject({ fillStyle: CARD_COLORS.red4, y: by('ETH')!.y + 16 });
    expect(by('10X')).toMatchObject({ fillStyle: CARD_COLORS.red10 });
    expect(by('10X')!.x).toBeGreaterThan(by('SHORT')!.x);
    expect(by('-24.1%')).toMatchObject({ x: 24, y: 148, fillStyle: CARD_COLORS.red5 });
    expect(texts.map((t) => t.text)).toEqual(expect.arrayContaining(['ENTRY PRICE', '3,000.00', 'MARK PRICE', '3,100.46']));
    expect(texts.some((t) => t.text === 'SIZE')).toBe(false);
  });

  it('adds size and pnl with the amount option, and shows capitals only on desktop', () => {
    const { texts } = draw(shortLoss, {}, true);
    expect(texts.filter((t) => t.y === 250).map((t) => t.text)).toEqual(['ENTRY PRICE', 'MARK PRICE', 'SIZE', 'PNL']);
    expect(texts.find((t) => t.y === 276 && t.text.startsWith('-$'))?.text).toBe('-$120.50');
    const rec = recordingEnv();
    drawCard({ layout: MOBILE_LAYOUT, mobile: true, background: null, icon: null, content: cardContent(shortLoss, deps, { showAmount: true }), toneValue: 0, useAlternativeFont: false, referralText: '', qrText: null }, rec.env);
    expect(rec.ctx.texts().filter((t) => t.y === 266).map((t) => t.text)).toEqual(['Entry price', 'Mark Price', 'Size', 'PnL']);
  });

  it('reads a spot card as SPOT in gray with the symbol before "/" and the price titled Price', () => {
    const { texts } = draw({ marketId: 2048, isShort: false, isSpot: true, pnl: 5, gainLossPercentage: '5%', entryPrice: 1, markPrice: 2, size: 1 });
    expect(texts.find((t) => t.text === 'ETH')).toBeTruthy();
    expect(texts.find((t) => t.text === 'SPOT')?.fillStyle).toBe(CARD_COLORS.gray3);
    expect(texts.find((t) => t.text === '+5%')).toBeTruthy();
    expect(texts.map((t) => t.text)).toContain('PRICE');
  });

  it('uses the mid price on real-world-asset cards when one exists', () => {
    const mid = draw({ ...shortLoss, priceType: 'mid', midPrice: 3050 }).texts.map((t) => t.text);
    expect(mid).toEqual(expect.arrayContaining(['MID PRICE', '3,050.00']));
    const noMid = draw({ ...shortLoss, priceType: 'mid', midPrice: null }).texts.map((t) => t.text);
    expect(noMid).toContain('MARK PRICE');
  });

  it('draws exactly 3 stats in 3 columns and only the first 4 of 5', () => {
    const stats = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `s${i}`, title: `T${i}`, value: `$${i}` }));
    const three = draw({ stats: stats(4), statId: 's0' }).texts.filter((t) => t.y === 250);
    expect(three.map((t) => t.x)).toEqual([24, 24 + 700 / 3, 24 + 1400 / 3].map((x) => expect.closeTo(x, 9)));
    const five = draw({ stats: stats(6), statId: 's0' }).texts.filter((t) => t.y === 250);
    expect(five.map((t) => t.text)).toEqual(['T1', 'T2', 'T3', 'T4']);
  });

  it('shrinks a wide value but never below 60 % of its start', () => {
    const { ctx } = draw({ performanceTitle: 'PnL', pnl: 123456789012345, gainLossPercentage: null, volume: 0 });
    const value = ctx.ops.find((o) => o.op === 'fillText' && o.args[1] === 24 && o.args[2] === 148)!;
    expect(value.font).toBe("500 50.4px 'Inter Variable', Inter, sans-serif");
    expect(value.letterSpacing).toBe('-1.51px');
  });

  it.each([
    ['$1,234', { performanceTitle: 'PnL', pnl: 1234, gainLossPercentage: null, volume: 0 } as SharableCard, "400 92px 'Gloock', Didot, serif"],
    ['12 ETH', { performanceTitle: 'PnL', pnl: 12, gainLossPercentage: null, volume: 0 } as SharableCard, "500 84px 'Inter Variable', Inter, sans-serif"],
  ])('with the alternative font, %s is drawn in %s', (text, card, font) => {
    const content = { ...cardContent(card, deps, { showAmount: false }), value: text };
    const { ctx } = draw(card, { useAlternativeFont: true, content });
    const value = ctx.ops.find((o) => o.op === 'fillText' && o.args[2] === 148)!;
    expect(value.font).toBe(font);
  });

  it('draws the QR on a light rounded square only when asked, and the referral line at 62 %', () => {
    const withQr = draw(shortLoss, { qrText: 'https://app.example/?referral=A&source=pnl_card', referralText: 'app.example/?referral=A' });
    const square = withQr.ctx.ops.find((o) => o.op === 'roundRect')!;
    expect(square.args).toEqual([600, 24, 64, 64, 8]);
    expect(withQr.ctx.ops.filter((o) => o.op === 'fillRect' && o.fillStyle === CARD_COLORS.black)).toHaveLength(3 * 49);
    expect(withQr.texts.find((t) => t.text === 'app.example/?referral=A')).toMatchObject({ x: 24, y: 345, alpha: 0.62 });
    const without = draw(shortLoss, { referralText: '' });
    expect(without.ctx.ops.some((o) => o.op === 'roundRect')).toBe(false);
    expect(without.texts.some((t) => t.y === 345)).toBe(false);
  });

  it('fails without a 2-d context', () => {
    const { env } = recordingEnv();
    const broken = { ...env, createCanvas: () => ({ width: 0, height: 0, getContext: () => null, toDataURL: () => '' }) };
    expect(() => drawCard({ layout: DESKTOP_LAYOUT, mobile: false, background: null, icon: null, content: cardContent(shortLoss, deps, { showAmount: false }), toneValue: 0, useAlternativeFont: false, referralText: '', qrText: null }, broken)).toThrow('Could not get canvas context');
  });
});

describe('card texts', () => {
  it.each<[string, SharableCard, { title: string | null; value: string; stats: string[] }]>([
    ['performance with a return', { performanceTitle: 'PnL (1W)', pnl: -5.5, gainLossPercentage: 12.3456, volume: 1000 }, { title: 'PnL (1W)', value: '-$5.50', stats: ['Volume=$1,000.00', 'Return=+12.35%'] }],
    ['performance at zero return', { performanceTitle: 'PnL', pnl: 0, gainLossPercentage: 0, volume: null }, { title: 'PnL', value: '$0.00', stats: ['Volume=$0.00', 'Return=0.00%'] }],
    ['statistic in money', { stats: [{ id: 'pnl', title: 'PnL', value: '-$1,234.50' }, { id: 'v', title: 'Vol', value: '3%' }], statId: 'pnl' }, { title: 'PnL', value: '-$1,234.50', stats: ['Vol=3%'] }],
    ['statistic as a number', { stats: [{ id: 's', title: 'Sharpe', value: '1.25' }], statId: 's' }, { title: 'Sharpe', value: '1.25', stats: [] }],
    ['pool', { equity: 130, returnValue: 30, deposit: 100, publicPoolName: 'Alpha' }, { title: 'Alpha', value: '+30.00%', stats: ['Your deposit=$100.00', 'Your equity=$130.00'] }],
    ['leaderboard', { leaderboardTitle: 'Weekly', timeframe: '7D', pnl: 50, roi: 12.3456, rank: 4, accountValue: 99 }, { title: 'Weekly', value: '$50.00', stats: ['7D PnL Rank=#4', '7D ROI=+12.35%', 'Account value=$99.00'] }],
  ])('%s', (_name, card, want) => {
    const c = cardContent(card, deps, { showAmount: false });
    expect({ title: c.title, value: c.value, stats: c.stats.map((s) => `${s.title}=${s.value}`) }).toEqual(want);
  });

  it('binary options show their side, window and price title', () => {
    const c = cardContent(
      { marketId: 99, isShort: false, pnl: 3, gainLossPercentage: '30%', entryPrice: 0, markPrice: 0, size: 0, binaryOptions: { marketSlug: 'BTC', sideText: 'up', window: '15m', entryPrice: '0.42', priceTitle: 'Price', price: '0.55', shares: '10' } },
      deps,
      { showAmount: true },
    );
    expect(c.symbol).toMatchObject({ symbol: 'BTC', sideText: 'UP', leverage: '15M' });
    expect(c.stats.map((s) => `${s.title}=${s.value}`)).toEqual(['Avg entry=0.42', 'Price=0.55', 'Shares=10', 'PnL=$3.00']);
  });
});
