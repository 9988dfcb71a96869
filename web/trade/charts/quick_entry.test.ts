import { describe, expect, it } from 'vitest';
import { quickEntryAllowed, type QuickEntryContext } from './quick_entry';

const open: QuickEntryContext = { canAct: true, isMobile: false, reduceOnlyMarket: false, chartLoading: false };

describe('quickEntryAllowed', () => {
  it.each<[string, Partial<QuickEntryContext>, boolean]>([
    ['a trading account on desktop over a loaded chart', {}, true],
    ['no account that may trade', { canAct: false }, false],
    ['on mobile', { isMobile: true }, false],
    ['a reduce-only market', { reduceOnlyMarket: true }, false],
    ['while the built-in chart loads its first data', { chartLoading: true }, false],
    ['a reduce-only market even once loaded on desktop', { reduceOnlyMarket: true, chartLoading: false }, false],
    ['while the widget shows one of its own dialogs or menus', { widgetOverlayOpen: true }, false],
  ])('%s', (_name, change, allowed) => {
    expect(quickEntryAllowed({ ...open, ...change })).toBe(allowed);
  });
});
