// The volume heatmap: tiles sized by 24-hour volume on a squarified treemap, coloured by the
// 24-hour change, with the largest label that fits.

export interface HeatmapInput {
  marketId: number;
  symbol: string;
  volume: number | null;
  change: number | null;
  isSpot: boolean;
}

export interface HeatmapTile extends HeatmapInput {
  /** the volume rounded to 4 significant digits */
  size: number;
}

/** Markets with a finite positive volume, largest first (ties by market id). */
export function heatmapTiles(rows: readonly HeatmapInput[]): HeatmapTile[] {
  return rows
    .filter((r) => typeof r.volume === 'number' && Number.isFinite(r.volume) && r.volume > 0)
    .map((r) => ({ ...r, size: Number((r.volume as number).toPrecision(4)) }))
    .sort((a, b) => b.size - a.size || a.marketId - b.marketId);
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Worst aspect ratio of a row of areas laid along a side of the given length. */
function worst(areas: readonly number[], side: number): number {
  const sum = areas.reduce((s, a) => s + a, 0);
  if (sum <= 0 || side <= 0) return Number.POSITIVE_INFINITY;
  const max = Math.max(...areas);
  const min = Math.min(...areas);
  return Math.max((side * side * max) / (sum * sum), (sum * sum) / (side * side * min));
}

/**
 * Squarified treemap: each value gets a rectangle of area proportional to it inside width x height.
 * Values must be sorted largest first; the rectangles come back in the same order.
 */
export function squarify(values: readonly number[], width: number, height: number): Rect[] {
  const total = values.reduce((s, v) => s + v, 0);
  if (total <= 0 || width <= 0 || height <= 0) return values.map(() => ({ x: 0, y: 0, w: 0, h: 0 }));
  const scale = (width * height) / total;
  const areas = values.map((v) => v * scale);
  const out: Rect[] = [];
  let free: Rect = { x: 0, y: 0, w: width, h: height };
  let i = 0;
  while (i < areas.length) {
    const side = Math.min(free.w, free.h);
    const row: number[] = [areas[i]];
    let j = i + 1;
    while (j < areas.length && worst([...row, areas[j]], side) <= worst(row, side)) {
      row.push(areas[j]);
      j += 1;
    }
    const sum = row.reduce((s, a) => s + a, 0);
    if (free.w >= free.h) {
      // a column on the left
      const w = sum / free.h;
      let y = free.y;
      for (const a of row) {
        const h = a / w;
        out.push({ x: free.x, y, w, h });
        y += h;
      }
      free = { x: free.x + w, y: free.y, w: free.w - w, h: free.h };
    } else {
      const h = sum / free.w;
      let x = free.x;
      for (const a of row) {
        const w = a / h;
        out.push({ x, y: free.y, w, h });
        x += w;
      }
      free = { x: free.x, y: free.y + h, w: free.w, h: free.h - h };
    }
    i = j;
  }
  return out;
}

export type Theme = 'dark' | 'light';

const PALETTE: Record<Theme, { canvas: string; buy: string; sell: string }> = {
  dark: { canvas: '#06060C', buy: '#3CFFB2', sell: '#FF0040' },
  light: { canvas: '#FFFFFF', buy: '#1DEA99', sell: '#FF1144' },
};
const WEIGHTS: Record<Theme, { up: [number, number]; down: [number, number] }> = {
  light: { up: [0.1404, 0.258], down: [0.1812, 0.324] },
  dark: { up: [0.32, 0.5], down: [0.32, 0.5] },
};

const channels = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const toHex = (rgb: readonly number[]) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('').toUpperCase()}`;

/** The weight of the buy or sell colour over the canvas for a change. */
export function changeWeight(change: number, theme: Theme): number {
  const [a, b] = change > 0 ? WEIGHTS[theme].up : WEIGHTS[theme].down;
  return a + Math.min(Math.abs(change) / 0.1, 1) * (b - a);
}

/** A tile's colour; null for no change (the crosshair background is used). Hover brightens by 4 %. */
export function tileColour(change: number | null, theme: Theme, hover = false): string | null {
  if (change === null || change === 0 || !Number.isFinite(change)) return null;
  const palette = PALETTE[theme];
  const w = changeWeight(change, theme);
  const top = channels(change > 0 ? palette.buy : palette.sell);
  const base = channels(palette.canvas);
  const mixed = top.map((c, i) => c * w + base[i] * (1 - w));
  return toHex(hover ? mixed.map((c) => Math.min(255, c * 1.04)) : mixed);
}

/** The font size of a tile's label before fitting. */
export function labelFontSize(w: number, h: number): number {
  if (w >= 210 && h >= 155) return Math.min(48, Math.max(22, Math.round(0.14 * Math.min(w, h))));
  if (w >= 130 && h >= 105) return 16;
  if (w < 72 || h < 64) return 11;
  return 13;
}

/** Text width estimate of a line at a font size (average glyph 0.6 em). */
const lineWidth = (text: string, font: number) => text.length * font * 0.6;
const LINE_HEIGHT = 1.2;
const MIN_FONT = 5;

export interface TileLabel {
  lines: string[];
  fontSize: number;
}

/**
 * The first candidate (four lines, two lines, the symbol) that fits into 70 % of the tile at a
 * scale keeping the font at 5 px or more; tiles under 16 x 12 get none.
 */
export function tileLabel(w: number, h: number, candidates: readonly (readonly string[])[], measure: (text: string, font: number) => number = lineWidth): TileLabel | null {
  if (w < 16 || h < 12) return null;
  const font = labelFontSize(w, h);
  for (const lines of candidates) {
    const textW = Math.max(...lines.map((l) => measure(l, font)));
    const textH = lines.length * font * LINE_HEIGHT;
    const scale = Math.min(1, (0.7 * w) / textW, (0.7 * h) / textH);
    if (font * scale >= MIN_FONT) return { lines: [...lines], fontSize: font * scale };
  }
  return null;
}
