import { describe, expect, it } from 'vitest';
import { fitBar, type BarFit, type BarWidths } from './bar_fit';

// eight tabs of 60 px (a 2 px gap between items), tools 50 px, more 50 px: 8 x 60 + 50 + 50 + 9 x 2 = 598 px for all
const bar = (available: number, over: Partial<BarWidths> = {}): BarWidths => ({
  available,
  tabs: [60, 60, 60, 60, 60, 60, 60, 60],
  tools: 50,
  more: 50,
  moreHasLinks: true,
  gap: 2,
  ...over,
});

describe('fitBar', () => {
  it.each<[string, BarWidths, BarFit]>([
    ['everything fits exactly', bar(598), { tabs: 8, toolsInline: true, moreShown: true }],
    ['one pixel short: the last tab moves into more', bar(597), { tabs: 7, toolsInline: true, moreShown: true }],
    // the links area the wallet leaves at 1,440 px
    ['451 px: five tabs, tools and more', bar(451), { tabs: 5, toolsInline: true, moreShown: true }],
    ['room for tools and more only', bar(102), { tabs: 0, toolsInline: true, moreShown: true }],
    ['not even tools beside more: its links move into more too', bar(101), { tabs: 0, toolsInline: false, moreShown: true }],
    ['a bar with no width keeps the more menu', bar(0), { tabs: 0, toolsInline: false, moreShown: true }],
    ['more without links of its own appears only when tabs move into it', bar(546, { moreHasLinks: false }), { tabs: 8, toolsInline: true, moreShown: false }],
    ['more without links of its own, too narrow', bar(545, { moreHasLinks: false }), { tabs: 7, toolsInline: true, moreShown: true }],
    ['no tools links', bar(546, { tools: 0 }), { tabs: 8, toolsInline: false, moreShown: true }],
    ['wide tabs of another language', bar(451, { tabs: [120, 120, 120, 120] }), { tabs: 2, toolsInline: true, moreShown: true }],
  ])('%s', (_name, widths, expected) => {
    expect(fitBar(widths)).toEqual(expected);
  });

  it('never hides a tab that would fit: each extra pixel shows at most one more', () => {
    let previous = -1;
    for (let available = 0; available <= 700; available += 1) {
      const { tabs } = fitBar(bar(available));
      expect(tabs).toBeGreaterThanOrEqual(previous);
      expect(tabs - Math.max(previous, 0)).toBeLessThanOrEqual(1);
      previous = tabs;
    }
  });
});
