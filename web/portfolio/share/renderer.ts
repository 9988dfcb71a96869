// Draws a share card with the Canvas 2D API and answers a PNG data address.
import QRCode from 'qrcode';
import { toneOf, type Tone } from '../../services/share/cards';
import type { CardContent } from './content';
import {
  BODY_FONT,
  CARD_COLORS,
  CARD_SCALE,
  DARKEN_STOPS,
  DISPLAY_FONT,
  OVERLAY_COLOR,
  fitIcon,
  fitValueSize,
  qrModules,
  statCells,
  symbolRows,
  usesDisplayFont,
  type CardLayout,
} from './layout';
import { WORDMARK_PATHS, WORDMARK_VIEW_BOX } from './wordmark';

export interface CardCanvas {
  width: number;
  height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
  toDataURL(type: string): string;
}

export interface CardRenderEnv {
  createCanvas: () => CardCanvas;
  path: (d: string) => Path2D;
  /** the module matrix of a code at error-correction level L */
  qr: (text: string) => { size: number; isDark: (row: number, col: number) => boolean };
}

export interface CardDrawing {
  layout: CardLayout;
  mobile: boolean;
  background: CanvasImageSource | null;
  icon: HTMLImageElement | null;
  content: CardContent;
  /** the number that sets the tone */
  toneValue: number;
  useAlternativeFont: boolean;
  /** the shown referral link or the application's address ('' draws no line) */
  referralText: string;
  /** the text of the QR code, or null for none */
  qrText: string | null;
}

export const pageRenderEnv = (): CardRenderEnv => ({
  createCanvas: () => document.createElement('canvas'),
  path: (d) => new Path2D(d),
  qr: (text) => {
    const { modules } = QRCode.create(text, { errorCorrectionLevel: 'L' });
    return { size: modules.size, isDark: (row, col) => Boolean(modules.get(row, col)) };
  },
});

const font = (weight: number, px: number, family = BODY_FONT) => `${weight} ${px}px ${family}`;
const spacing = (em: number, px: number) => `${Math.round(em * px * 100) / 100}px`;

function valueColor(tone: Tone): string {
  return tone === 'green' ? CARD_COLORS.green4 : tone === 'red' ? CARD_COLORS.red5 : CARD_COLORS.gray0;
}

function hexAlpha(hex: string, alpha: number): string {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

function drawSymbol(ctx: CanvasRenderingContext2D, d: CardDrawing): void {
  const s = d.content.symbol;
  if (!s) return;
  const { layout } = d;
  if (d.icon && d.icon.naturalWidth > 0) {
    const box = fitIcon(d.icon.naturalWidth, d.icon.naturalHeight, layout.logoX, layout.logoY, layout.logoR);
    ctx.drawImage(d.icon, box.x, box.y, box.w, box.h);
  }
  ctx.font = font(485, layout.metaPx);
  ctx.letterSpacing = '0px';
  const h = ctx.measureText('H');
  const { tickerY, sideY } = symbolRows(layout, h.actualBoundingBoxAscent, h.actualBoundingBoxDescent);
  const x = layout.logoX + layout.logoR + layout.symbolGap;
  ctx.fillStyle = CARD_COLORS.gray0;
  ctx.fillText(s.symbol, x, tickerY);
  if (s.isSpot) {
    ctx.fillStyle = CARD_COLORS.gray3;
    ctx.fillText('SPOT', x, sideY);
    return;
  }
  ctx.fillStyle = s.isShort ? CARD_COLORS.red4 : CARD_COLORS.green4;
  ctx.fillText(s.sideText, x, sideY);
  if (s.leverage) {
    const after = x + ctx.measureText(`${s.sideText} `).width;
    ctx.fillStyle = s.isShort ? CARD_COLORS.red10 : CARD_COLORS.green10;
    ctx.fillText(s.leverage, after, sideY);
  }
}

function drawQr(ctx: CanvasRenderingContext2D, env: CardRenderEnv, layout: CardLayout, text: string): void {
  ctx.fillStyle = CARD_COLORS.gray0;
  ctx.beginPath();
  ctx.roundRect(layout.qrX, layout.qrY, layout.qrSize, layout.qrSize, layout.qrRadius);
  ctx.fill();
  const code = env.qr(text);
  ctx.fillStyle = CARD_COLORS.black;
  for (const m of qrModules(code.size, code.isDark, layout, CARD_SCALE)) {
    if (m.finder) {
      ctx.fillRect(m.x, m.y, m.w, m.h);
    } else {
      ctx.beginPath();
      ctx.roundRect(m.x, m.y, m.w, m.h, m.radius);
      ctx.fill();
    }
  }
}

function drawWordmark(ctx: CanvasRenderingContext2D, env: CardRenderEnv, layout: CardLayout): void {
  const scale = layout.markH / WORDMARK_VIEW_BOX.height;
  const width = WORDMARK_VIEW_BOX.width * scale;
  ctx.save();
  ctx.translate(layout.width - layout.xStart - width, layout.markY);
  ctx.scale(scale, scale);
  ctx.fillStyle = CARD_COLORS.gray0;
  for (const p of WORDMARK_PATHS) {
    ctx.globalAlpha = p.opacity;
    ctx.fill(env.path(p.d));
  }
  ctx.restore();
}

/** Draws the card; throws "Could not get canvas context" without a 2-d context. */
export function drawCard(d: CardDrawing, env: CardRenderEnv): string {
  const { layout } = d;
  const canvas = env.createCanvas();
  canvas.width = layout.width * CARD_SCALE;
  canvas.height = layout.height * CARD_SCALE;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Could not get canvas context');
  ctx.scale(CARD_SCALE, CARD_SCALE);
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';

  if (d.background) ctx.drawImage(d.background, 0, 0, layout.width, layout.height);
  const gradient = ctx.createLinearGradient(0, 0, 0, layout.height);
  for (const [offset, alpha] of DARKEN_STOPS) gradient.addColorStop(offset, hexAlpha(OVERLAY_COLOR, alpha));
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, layout.width, layout.height);

  if (d.qrText) drawQr(ctx, env, layout, d.qrText);
  drawSymbol(ctx, d);

  const { title, value, stats } = d.content;
  if (title) {
    ctx.font = font(400, layout.titlePx);
    ctx.letterSpacing = '0px';
    ctx.fillStyle = CARD_COLORS.gray0;
    ctx.fillText(title, layout.xStart, layout.titleY);
  }

  const display = usesDisplayFont(value, d.useAlternativeFont);
  const family = display ? DISPLAY_FONT : BODY_FONT;
  const weight = display ? 400 : layout.valueWeight;
  const measure = (px: number) => {
    ctx.font = font(weight, px, family);
    ctx.letterSpacing = spacing(-0.03, px);
    return ctx.measureText(value).width;
  };
  const px = fitValueSize(measure, display ? layout.displayPx : layout.valuePx, layout.width - 2 * layout.xStart);
  measure(px);
  ctx.fillStyle = valueColor(toneOf(d.toneValue));
  ctx.fillText(value, layout.xStart, layout.valueY);

  for (const cell of statCells(stats, layout)) {
    ctx.globalAlpha = 0.82;
    ctx.fillStyle = CARD_COLORS.gray0;
    ctx.font = font(485, layout.labelPx);
    ctx.letterSpacing = spacing(0.04, layout.labelPx);
    ctx.fillText(d.mobile ? cell.title : cell.title.toUpperCase(), cell.x, layout.statTitleY);
    ctx.globalAlpha = 1;
    ctx.font = font(585, layout.statPx);
    ctx.letterSpacing = spacing(-0.02, layout.statPx);
    ctx.fillText(cell.value, cell.x, layout.statValueY);
  }

  if (d.referralText) {
    ctx.globalAlpha = 0.62;
    ctx.fillStyle = CARD_COLORS.gray0;
    ctx.font = font(400, layout.refPx);
    ctx.letterSpacing = '0px';
    ctx.fillText(d.referralText, layout.xStart, layout.refY);
    ctx.globalAlpha = 1;
  }

  drawWordmark(ctx, env, layout);
  return canvas.toDataURL('image/png');
}

let displayFontLoad: Promise<void> | null = null;

/** The document's fonts, then one shared load of the display face at 400 and 92 px (failures ignored). */
export async function cardFontsReady(fonts: FontFaceSet | undefined = typeof document === 'undefined' ? undefined : document.fonts): Promise<void> {
  if (!fonts) return;
  try {
    await fonts.ready;
  } catch {
    // drawn with what is there
  }
  displayFontLoad ??= fonts.load(`400 92px ${DISPLAY_FONT}`).then(
    () => undefined,
    () => undefined,
  );
  await displayFontLoad;
}
