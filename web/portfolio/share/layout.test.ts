import { describe, expect, it } from 'vitest';
import { DESKTOP_LAYOUT, MOBILE_LAYOUT, fitValueSize, isFinderModule, qrModules, statCells, symbolRows, usesDisplayFont } from './layout';

describe('value size', () => {
  const measureAt = (perPx: number) => (px: number) => px * perPx;
  it.each([
    ['fits at the start', 84, 5, 652, 84],
    ['shrinks 1 px at a time until it fits', 84, 10, 652, 65],
    ['stops at 60 % of the start', 84, 100, 652, 50.4],
    ['display face stops at 60 % of 92', 92, 100, 652, 55.2],
  ])('%s', (_name, start, perPx, width, want) => {
    expect(fitValueSize(measureAt(perPx), start, width)).toBeCloseTo(want, 6);
  });
});

describe('stats', () => {
  const stats = (n: number) => Array.from({ length: n }, (_, i) => ({ title: `t${i}`, value: `v${i}` }));
  it.each([
    [1, [24]],
    [3, [24, 24 + 700 / 3, 24 + 1400 / 3]],
    [4, [24, 199, 374, 549]],
    [5, [24, 199, 374, 549]],
  ])('%i stats draw at x %j', (n, xs) => {
    const cells = statCells(stats(n), DESKTOP_LAYOUT);
    expect(cells.map((c) => c.x)).toEqual(xs.map((x) => expect.closeTo(x, 9)));
    expect(cells.map((c) => c.title)).toEqual(stats(n).slice(0, 4).map((s) => s.title));
  });
});

describe('alternative font', () => {
  it.each([
    ['$1,234', true, true],
    ['+12.5%', true, true],
    ['-$0.50', true, true],
    ['12 ETH', true, false],
    ['$1,234', false, false],
  ])('%j with the option %j uses the display face: %j', (value, option, want) => {
    expect(usesDisplayFont(value, option)).toBe(want);
  });
});

describe('symbol rows', () => {
  it('centres the two rows on the icon, a row gap apart', () => {
    const { tickerY, sideY } = symbolRows(DESKTOP_LAYOUT, 5.4, 5.4);
    expect(tickerY).toBeCloseTo(48 - 8, 9);
    expect(sideY - tickerY).toBe(16);
  });
});

describe('QR modules', () => {
  it.each([
    [0, 0, 21, true],
    [6, 6, 21, true],
    [7, 7, 21, false],
    [0, 14, 21, true],
    [0, 13, 21, false],
    [14, 0, 21, true],
    [14, 14, 21, false],
  ])('(%i, %i) of %i is a finder module: %j', (r, c, n, want) => expect(isFinderModule(r, c, n)).toBe(want));

  it.each([
    ['desktop, 21 modules', DESKTOP_LAYOUT, 21],
    ['desktop, 25 modules', DESKTOP_LAYOUT, 25],
    ['mobile, 29 modules', MOBILE_LAYOUT, 29],
  ])('%s: finder squares sit on whole device pixels and tile without gaps; others are rounded', (_name, layout, n) => {
    const modules = qrModules(n, () => true, layout, 2);
    const finders = modules.filter((m) => m.finder);
    expect(finders).toHaveLength(3 * 49);
    for (const m of finders) {
      for (const v of [m.x, m.y, m.x + m.w, m.y + m.h]) expect(Number.isInteger(v * 2)).toBe(true);
      expect(m.radius).toBe(0);
    }
    // neighbouring finder squares share their edge
    const byPos = new Map(finders.map((m) => [`${m.x},${m.y}`, m]));
    const first = finders[0];
    const right = [...byPos.values()].find((m) => m.y === first.y && m.x > first.x && m.x - first.x < 2 * first.w);
    expect(right?.x).toBe(first.x + first.w);
    const cell = (layout.qrSize - 2 * layout.qrPadding) / n;
    const other = modules.find((m) => !m.finder)!;
    expect(other.w).toBeCloseTo(cell, 9);
    expect(other.radius).toBeCloseTo(0.35 * cell, 9);
    // the last module ends at the far padding
    const last = modules[modules.length - 1];
    expect(last.x + last.w).toBeCloseTo(layout.qrX + layout.qrSize - layout.qrPadding, 9);
  });
});
