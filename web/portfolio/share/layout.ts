// Layout of the share card: the two layout tables (pixels; the canvas is drawn at twice these sizes)
// and the arithmetic of the drawing: value size, stat columns, the symbol rows and the QR modules.

export interface CardLayout {
  width: number;
  height: number;
  xStart: number;
  logoX: number;
  logoY: number;
  logoR: number;
  symbolGap: number;
  metaPx: number;
  rowGap: number;
  titleY: number;
  titlePx: number;
  valuePx: number;
  valueWeight: number;
  displayPx: number;
  valueY: number;
  statTitleY: number;
  statValueY: number;
  labelPx: number;
  statPx: number;
  refPx: number;
  refY: number;
  markY: number;
  markH: number;
  qrX: number;
  qrY: number;
  qrSize: number;
  qrPadding: number;
  qrRadius: number;
}

export const DESKTOP_LAYOUT: CardLayout = {
  width: 700, height: 375, xStart: 24,
  logoX: 40, logoY: 48, logoR: 16, symbolGap: 10, metaPx: 15, rowGap: 16,
  titleY: 48, titlePx: 14,
  valuePx: 84, valueWeight: 500, displayPx: 92, valueY: 148,
  statTitleY: 250, statValueY: 276, labelPx: 11, statPx: 16,
  refPx: 12, refY: 345, markY: 331, markH: 20,
  qrX: 600, qrY: 24, qrSize: 64, qrPadding: 4, qrRadius: 8,
};

export const MOBILE_LAYOUT: CardLayout = {
  width: 366, height: 320, xStart: 12,
  logoX: 26, logoY: 117, logoR: 14, symbolGap: 7, metaPx: 13, rowGap: 14,
  titleY: 124, titlePx: 12,
  valuePx: 36, valueWeight: 500, displayPx: 40, valueY: 168,
  statTitleY: 266, statValueY: 282, labelPx: 9, statPx: 13,
  refPx: 10, refY: 310, markY: 12, markH: 16,
  qrX: 300, qrY: 34, qrSize: 48, qrPadding: 3, qrRadius: 6,
};

/** The canvas is drawn at this multiple of the layout. */
export const CARD_SCALE = 2;

export const BODY_FONT = "'Inter Variable', Inter, sans-serif";
export const DISPLAY_FONT = "'Gloock', Didot, serif";
export const OVERLAY_COLOR = '#08080D';
/** The darkening gradient over the background: [offset, opacity]. */
export const DARKEN_STOPS: readonly (readonly [number, number])[] = [
  [0, 0],
  [0.32, 0.12],
  [0.55, 0.58],
  [0.78, 0.86],
  [1, 0.88],
];

/** Colours of the card (the picture is the same in both themes). */
export const CARD_COLORS = {
  gray0: '#F3F3F3',
  gray3: '#A9ABAE',
  green4: '#1DEA99',
  green10: '#86FFCC',
  red4: '#F05562',
  red5: '#FF384F',
  red10: '#FFC8C8',
  black: '#000000',
} as const;

/** Values without letters may use the display face ("$1,234", "+12.5%"); "12 ETH" may not. */
export function usesDisplayFont(value: string, useAlternativeFont: boolean): boolean {
  return useAlternativeFont && !/\p{L}/u.test(value);
}

/**
 * The value's font size: from the starting size down by 1 px until the text fits the width or the
 * size reaches 60 % of the start (never below it).
 */
export function fitValueSize(measure: (px: number) => number, startPx: number, maxWidth: number): number {
  const floor = startPx * 0.6;
  let px = startPx;
  while (px > floor && measure(px) > maxWidth) px = Math.max(floor, px - 1);
  return px;
}

export interface StatCell {
  title: string;
  value: string;
  x: number;
}

/** At most the first 4 stats; 3 columns for exactly 3, else 4; column i at i x width / columns + xStart. */
export function statCells<T extends { title: string; value: string }>(stats: readonly T[], layout: Pick<CardLayout, 'width' | 'xStart'>): StatCell[] {
  const shown = stats.slice(0, 4);
  const columns = shown.length === 3 ? 3 : 4;
  return shown.map((s, i) => ({ title: s.title, value: s.value, x: (i * layout.width) / columns + layout.xStart }));
}

/** Rows of the symbol block from the measured capital "H". */
export function symbolRows(layout: Pick<CardLayout, 'logoY' | 'rowGap'>, ascent: number, descent: number): { tickerY: number; sideY: number } {
  const r = layout.rowGap + ascent + descent;
  const tickerY = layout.logoY - r / 2 + ascent;
  return { tickerY, sideY: tickerY + layout.rowGap };
}

/** The drawn size and position of an icon scaled to fit a 2r square centred on (x, y). */
export function fitIcon(naturalWidth: number, naturalHeight: number, x: number, y: number, r: number): { x: number; y: number; w: number; h: number } {
  const side = 2 * r;
  const scale = naturalWidth > 0 && naturalHeight > 0 ? Math.min(side / naturalWidth, side / naturalHeight) : 0;
  const w = naturalWidth * scale;
  const h = naturalHeight * scale;
  return { x: x - w / 2, y: y - h / 2, w, h };
}

/** Whether module (row, col) of an n x n code lies in one of the three 7 x 7 finder corners. */
export function isFinderModule(row: number, col: number, n: number): boolean {
  const top = row < 7;
  const left = col < 7;
  return (top && left) || (top && col >= n - 7) || (left && row >= n - 7);
}

export interface QrModule {
  x: number;
  y: number;
  w: number;
  h: number;
  /** finder modules are plain squares on whole device pixels; the others are rounded */
  finder: boolean;
  radius: number;
}

/**
 * The dark modules of a code in card pixels. Finder modules have their edges rounded to whole device
 * pixels (device pixel = 1 / scale), so neighbouring squares meet without seams.
 */
export function qrModules(
  n: number,
  isDark: (row: number, col: number) => boolean,
  layout: Pick<CardLayout, 'qrX' | 'qrY' | 'qrSize' | 'qrPadding'>,
  scale: number = CARD_SCALE,
): QrModule[] {
  const cell = (layout.qrSize - 2 * layout.qrPadding) / n;
  const x0 = layout.qrX + layout.qrPadding;
  const y0 = layout.qrY + layout.qrPadding;
  const snap = (v: number) => Math.round(v * scale) / scale;
  const out: QrModule[] = [];
  for (let row = 0; row < n; row++) {
    for (let col = 0; col < n; col++) {
      if (!isDark(row, col)) continue;
      const x = x0 + col * cell;
      const y = y0 + row * cell;
      if (isFinderModule(row, col, n)) {
        const left = snap(x);
        const top = snap(y);
        // both edges snapped: the size is the difference of the snapped edges
        out.push({ x: left, y: top, w: snap(x + cell) - left, h: snap(y + cell) - top, finder: true, radius: 0 });
      } else {
        out.push({ x, y, w: cell, h: cell, finder: false, radius: 0.35 * cell });
      }
    }
  }
  return out;
}
