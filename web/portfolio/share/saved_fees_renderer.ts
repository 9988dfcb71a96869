// The fixed-layout card of the estimated fees saved: 1080 x 1350 (times the device pixel ratio)
// over the fee-card background, with the referral code and its QR when there is a code.
import { CARD_COLORS } from './layout';
import type { CardCanvas } from './renderer';

export const SAVED_FEES_SIZE = { width: 1080, height: 1350 } as const;
export const SAVED_FEES_BACKGROUND = '/fee_bg.webp';
const X = 127;
const MUTED = '#B9B9C1';
const INTER = "'Inter Variable', Inter, sans-serif";

export interface SavedFeesDrawing {
  background: CanvasImageSource | null;
  /** the QR picture, drawn only with a code */
  qr: CanvasImageSource | null;
  fee: string;
  /** the referral code shown; null: no referral lines */
  code: string | null;
  pixelRatio: number;
}

export function drawSavedFeesCard(d: SavedFeesDrawing, createCanvas: () => CardCanvas): string {
  if (!d.background) throw new Error('Background image not found');
  const ratio = d.pixelRatio > 0 && Number.isFinite(d.pixelRatio) ? d.pixelRatio : 1;
  const canvas = createCanvas();
  canvas.width = SAVED_FEES_SIZE.width * ratio;
  canvas.height = SAVED_FEES_SIZE.height * ratio;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Could not get canvas context');
  ctx.scale(ratio, ratio);
  ctx.drawImage(d.background, 0, 0, SAVED_FEES_SIZE.width, SAVED_FEES_SIZE.height);
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  const text = (t: string, weight: number, px: number, y: number, color: string) => {
    ctx.font = `${weight} ${px}px ${INTER}`;
    ctx.fillStyle = color;
    ctx.fillText(t, X, y);
  };
  text('FEES SAVED', 500, 64, 345, CARD_COLORS.gray0);
  text('TRADING ON QUARVEL', 500, 64, 415, CARD_COLORS.gray0);
  text(d.fee, 700, 96, 545, CARD_COLORS.gray0);
  text('TRADE CRYPTO, STOCKS,', 500, 36, 770, MUTED);
  text('COMMODITIES WITH', 500, 36, 815, MUTED);
  text('ZERO FEES', 500, 36, 860, CARD_COLORS.gray0);
  if (d.code) {
    text('REFERRAL CODE:', 500, 36, 950, MUTED);
    text(d.code, 500, 36, 995, CARD_COLORS.gray0);
    if (d.qr) {
      ctx.fillStyle = '#FFFFFF';
      ctx.fillRect(X, 1085, 100, 100);
      ctx.drawImage(d.qr, 131, 1089, 92, 92);
    }
  }
  return canvas.toDataURL('image/png');
}
