import { describe, expect, it } from 'vitest';
import { drawSavedFeesCard } from './saved_fees_renderer';
import { recordingEnv } from './testing/recording_context';
import { binaryOptionCard } from '../../services/share/binary_option_card';
import { cardFileName, savedFeesFileName, xPostAddress } from './share_actions';

const bg = {} as CanvasImageSource;
const qr = {} as CanvasImageSource;

describe('saved-fees card', () => {
  it('draws the fee and, with a code, the referral lines and the QR on a white square', () => {
    const { env, ctx, canvas } = recordingEnv();
    drawSavedFeesCard({ background: bg, qr, fee: '$1,234.56', code: 'ALICE', pixelRatio: 2 }, env.createCanvas);
    expect([canvas.width, canvas.height]).toEqual([2160, 2700]);
    const texts = ctx.texts();
    expect(texts.map((t) => [t.text, t.x, t.y])).toEqual([
      ['FEES SAVED', 127, 345],
      ['TRADING ON QUARVEL', 127, 415],
      ['$1,234.56', 127, 545],
      ['TRADE CRYPTO, STOCKS,', 127, 770],
      ['COMMODITIES WITH', 127, 815],
      ['ZERO FEES', 127, 860],
      ['REFERRAL CODE:', 127, 950],
      ['ALICE', 127, 995],
    ]);
    expect(texts[2].font).toMatch(/^700 96px/);
    expect(ctx.ops.find((o) => o.op === 'fillRect')?.args).toEqual([127, 1085, 100, 100]);
    expect(ctx.ops.filter((o) => o.op === 'drawImage').map((o) => o.args.slice(1))).toEqual([
      [0, 0, 1080, 1350],
      [131, 1089, 92, 92],
    ]);
  });

  it('without a code (the wendmark edition) draws no referral lines and no QR', () => {
    const { env, ctx } = recordingEnv();
    drawSavedFeesCard({ background: bg, qr, fee: '$0.00', code: null, pixelRatio: 1 }, env.createCanvas);
    expect(ctx.texts().map((t) => t.text)).not.toContain('REFERRAL CODE:');
    expect(ctx.texts()).toHaveLength(6);
    expect(ctx.ops.some((o) => o.op === 'fillRect')).toBe(false);
    expect(ctx.ops.filter((o) => o.op === 'drawImage')).toHaveLength(1);
  });

  it('fails without a background', () => {
    const { env } = recordingEnv();
    expect(() => drawSavedFeesCard({ background: null, qr: null, fee: '$1', code: null, pixelRatio: 1 }, env.createCanvas)).toThrow('Background image not found');
  });
});

describe('share actions', () => {
  const day = new Date(2026, 2, 10, 12);
  it.each([
    ['ETH', 'M/d/yyyy', 'Quarvel_ETH_3-10.png'],
    ['ETH', 'd/M/yyyy', 'Quarvel_ETH_10-3.png'],
    [null, 'M/d/yyyy', 'Quarvel_3-10.png'],
    ['A/B', 'M/d/yyyy', 'Quarvel_A-B_3-10.png'],
  ] as const)('%j saved on 10 March (%s) is named %s', (symbol, order, name) => {
    expect(cardFileName(symbol, day, order)).toBe(name);
  });

  it('names the saved-fees file day-first on request', () => {
    expect(savedFeesFileName(day, 'd/M/yyyy')).toBe('Quarvel_Saved_Fees_10-3.png');
  });

  it('writes the post address with url, text and empty hashtags, spaces as %20', () => {
    const url = xPostAddress('https://x.example/intent/post', '@quarvel', 'https://app.example', 'ETH');
    expect(url).toBe('https://x.example/intent/post?url=https%3A%2F%2Fapp.example&text=Trade%20%24ETH%20on%20%40quarvel%21%20&hashtags=');
    expect(new URL(url).searchParams.get('text')).toBe('Trade $ETH on @quarvel! ');
    expect(new URL(xPostAddress('https://x.example/p', '@q', '', null)).searchParams.get('text')).toBe('Trade perps on @q! ');
  });
});

describe('binary-option card', () => {
  it('carries the side, the window from the symbol and the gain on the cost', () => {
    const card = binaryOptionCard({ marketId: 7, symbol: 'BTC-UPDOWN-15M-1765700100', up: false, pnl: -2, cost: 8, entryPriceText: '40¢', priceTitle: 'Mid Price', priceText: '20¢', sharesText: '20' });
    expect(card).toMatchObject({ isShort: true, gainLossPercentage: '-25.00%', binaryOptions: { marketSlug: 'BTC', sideText: 'down', window: '15M', shares: '20' } });
  });
});
