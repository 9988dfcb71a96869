import { describe, expect, it } from 'vitest';
import { heatmapTiles, labelFontSize, squarify, tileColour, tileLabel } from './heatmap';

describe('heatmap', () => {
  it('keeps markets with a positive volume, largest first, ties by id, sizes to 4 significant digits', () => {
    const tiles = heatmapTiles([
      { marketId: 3, symbol: 'C', volume: 1234567, change: 0, isSpot: false },
      { marketId: 1, symbol: 'A', volume: 1234999, change: 0, isSpot: false },
      { marketId: 2, symbol: 'B', volume: 0, change: 0, isSpot: false },
      { marketId: 4, symbol: 'D', volume: Number.NaN, change: 0, isSpot: false },
      { marketId: 5, symbol: 'E', volume: 5e6, change: 0, isSpot: true },
    ]);
    expect(tiles.map((t) => [t.marketId, t.size])).toEqual([
      [5, 5e6],
      [1, 1235000],
      [3, 1235000],
    ]);
  });

  it('places tiles in proportion to their sizes, inside the box and without overlap', () => {
    const values = [600, 300, 120, 80, 50, 20, 5];
    const rects = squarify(values, 400, 300);
    const total = values.reduce((s, v) => s + v, 0);
    rects.forEach((r, i) => {
      expect(r.w * r.h).toBeCloseTo((values[i] / total) * 400 * 300, 6);
      expect(r.x).toBeGreaterThanOrEqual(-1e-9);
      expect(r.y).toBeGreaterThanOrEqual(-1e-9);
      expect(r.x + r.w).toBeLessThanOrEqual(400 + 1e-9);
      expect(r.y + r.h).toBeLessThanOrEqual(300 + 1e-9);
    });
    for (let i = 0; i < rects.length; i += 1) {
      for (let j = i + 1; j < rects.length; j += 1) {
        const a = rects[i];
        const b = rects[j];
        const overlapW = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
        const overlapH = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
        expect(overlapW <= 1e-9 || overlapH <= 1e-9).toBe(true);
      }
    }
  });

  it.each([
    [210, 155, 22],
    [400, 400, 48],
    [300, 200, 28],
    [130, 105, 16],
    [71, 63, 11],
    [100, 80, 13],
  ])('font size of a %sx%s tile is %s', (w, h, font) => {
    expect(labelFontSize(w, h)).toBe(font);
  });

  it('falls back to fewer lines, and gives none under 16 x 12', () => {
    const candidates = [['BTC', '+1.20%', 'Perp', '$1.2M'], ['BTC', '+1.20%'], ['BTC']];
    expect(tileLabel(210, 155, candidates)?.lines).toHaveLength(4);
    expect(tileLabel(40, 12, candidates)?.lines).toEqual(['BTC']);
    expect(tileLabel(15, 40, candidates)).toBeNull();
    expect(tileLabel(40, 11, candidates)).toBeNull();
  });

  it('colours rises and falls over the canvas, none for no change; hover brightens', () => {
    expect(tileColour(0, 'dark')).toBeNull();
    expect(tileColour(null, 'light')).toBeNull();
    // +10 % and beyond: full weight 0.5 of #3CFFB2 over #06060C
    expect(tileColour(0.2, 'dark')).toBe('#21835F');
    // -5 %: halfway between 0.1812 and 0.324 of #FF1144 over white
    expect(tileColour(-0.05, 'light')).toBe('#FFC3D0');
    const plain = tileColour(0.05, 'light') as string;
    const lit = tileColour(0.05, 'light', true) as string;
    expect(parseInt(lit.slice(1, 3), 16)).toBeGreaterThanOrEqual(parseInt(plain.slice(1, 3), 16));
  });
});
