// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ThemeToggle } from './ThemeToggle';
import { candleCanvasColors, chartPalette, currentTheme, hexToRgba, statisticsPalette } from './palettes';
import { REVEAL_PIXEL_LIMIT, revealFits, revealGeometry, switchTheme, switchesInProgress, THEMING_CLASS } from './switch_theme';

describe('hexToRgba', () => {
  it.each([
    ['#fff', 1, 'rgba(255, 255, 255, 1)'],
    ['#1DEA99', 0.5, 'rgba(29, 234, 153, 0.5)'],
    ['0a0b0c', 0, 'rgba(10, 11, 12, 0)'],
    ['#abc', 0.25, 'rgba(170, 187, 204, 0.25)'],
  ])('%s at %s -> %s', (hex, opacity, out) => expect(hexToRgba(hex, opacity)).toBe(out));

  it.each(['#ffff', '#12345g', '', '#1234567'])('refuses %j', (hex) => expect(() => hexToRgba(hex, 1)).toThrow(RangeError));
});

describe('palettes follow data-theme', () => {
  afterEach(() => document.documentElement.removeAttribute('data-theme'));
  it.each([
    [null, 'dark', '#121218', '#06060C'],
    ['light', 'light', '#F8F8F9', '#FFFFFF'],
    ['sepia', 'dark', '#121218', '#06060C'],
  ])('attribute %s reads as %s', (attr, theme, paneBg, canvas) => {
    if (attr) document.documentElement.setAttribute('data-theme', attr);
    expect(currentTheme()).toBe(theme);
    expect(chartPalette().paneBg).toBe(paneBg);
    expect(candleCanvasColors().canvas).toBe(canvas);
  });
  it('statistics colours rest at 85 % opacity and hover at full', () => {
    expect(statisticsPalette('dark').up).toBe('#1DEA99D9');
    expect(statisticsPalette('dark').upHover).toBe('#1DEA99');
    expect(statisticsPalette('light').down).toBe('#DE0031D9');
    expect(statisticsPalette('light').partnerSeries).toHaveLength(10);
  });
});

describe('reveal geometry', () => {
  it('duration is d/9 clamped to 250..450 ms', () => {
    // centre of 1000 x 800: d = hypot(500, 400) = 640.3 -> 71 ms -> 250
    expect(revealGeometry(1000, 800).duration).toBe(250);
    // corner of 3000 x 2000: d = hypot(3000, 2000) = 3605.6 -> 400.6 ms
    expect(revealGeometry(3000, 2000, { x: 0, y: 0 }).duration).toBeCloseTo(400.62, 2);
    // corner of 4000 x 3000: d = 5000 -> 555 -> 450
    expect(revealGeometry(4000, 3000, { x: 4000, y: 3000 }).duration).toBe(450);
  });
  it('radius is 102 d / (diagonal / sqrt 2) percent from the farthest corner', () => {
    // from a corner d is the diagonal: 102 * sqrt(2)
    expect(revealGeometry(1200, 900, { x: 0, y: 0 }).radiusPercent).toBeCloseTo(102 * Math.SQRT2, 6);
    // from the centre d is half the diagonal
    expect(revealGeometry(1200, 900).radiusPercent).toBeCloseTo(51 * Math.SQRT2, 6);
    // an off-centre point: farthest corner is (1200, 900) from (300, 100)
    const g = revealGeometry(1200, 900, { x: 300, y: 100 });
    expect(g.radiusPercent).toBeCloseTo((102 * Math.hypot(900, 800)) / (1500 / Math.SQRT2), 6);
    expect([g.originXPercent, g.originYPercent]).toEqual([25, 100 / 9]);
  });
  it('a 4K viewport at ratio 1 still animates; one pixel more does not; the ratio counts squared', () => {
    expect(REVEAL_PIXEL_LIMIT).toBe(3840 * 2160);
    expect(revealFits(3840, 2160, 1)).toBe(true);
    expect(revealFits(8_294_401, 1, 1)).toBe(false);
    expect(revealFits(1920, 1080, 2)).toBe(true);
    expect(revealFits(1921, 1080, 2)).toBe(false);
  });
});

describe('switchTheme', () => {
  const root = document.documentElement;
  let frames: FrameRequestCallback[];

  beforeEach(() => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    Object.defineProperty(window, 'innerWidth', { value: 1280, configurable: true });
    Object.defineProperty(window, 'innerHeight', { value: 800, configurable: true });
    root.removeAttribute('data-theme');
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    delete (document as { startViewTransition?: unknown }).startViewTransition;
    root.classList.remove(THEMING_CLASS);
  });
  const flushFrames = () => {
    const now = frames.splice(0);
    now.forEach((cb) => cb(0));
  };

  it('without view transitions changes at once and ends two frames later', () => {
    const setTheme = vi.fn();
    switchTheme('light', setTheme);
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(setTheme).toHaveBeenCalledWith('light');
    expect(root.classList.contains(THEMING_CLASS)).toBe(true);
    flushFrames();
    expect(root.classList.contains(THEMING_CLASS)).toBe(true);
    flushFrames();
    expect(root.classList.contains(THEMING_CLASS)).toBe(false);
    expect(switchesInProgress()).toBe(0);
  });

  it('with reduced motion skips the view transition', () => {
    const start = vi.fn();
    (document as unknown as { startViewTransition: unknown }).startViewTransition = start;
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('reduce') }));
    switchTheme('light', () => {});
    expect(start).not.toHaveBeenCalled();
    expect(root.getAttribute('data-theme')).toBe('light');
    flushFrames();
    flushFrames();
    expect(switchesInProgress()).toBe(0);
  });

  it('a second switch skips the first transition and the class stays until both have finished', async () => {
    vi.stubGlobal('matchMedia', () => ({ matches: false }));
    const transitions: { finish: () => void; skipTransition: ReturnType<typeof vi.fn> }[] = [];
    const animate = vi.fn(() => ({ cancel: vi.fn() }));
    root.animate = animate as unknown as typeof root.animate;
    (document as unknown as { startViewTransition: unknown }).startViewTransition = (update: () => void) => {
      update();
      let finish!: () => void;
      const finished = new Promise<void>((resolve) => (finish = resolve));
      const t = { ready: Promise.resolve(), finished, skipTransition: vi.fn(), finish };
      transitions.push(t);
      return t;
    };
    const setTheme = vi.fn();
    switchTheme('light', setTheme, { x: 10, y: 10 });
    await Promise.resolve();
    switchTheme('dark', setTheme, { x: 20, y: 20 });
    expect(transitions[0]!.skipTransition).toHaveBeenCalled();
    expect(root.getAttribute('data-theme')).toBe('dark');
    expect(setTheme.mock.calls).toEqual([['light'], ['dark']]);
    await Promise.resolve();
    const [keyframes, options] = animate.mock.calls.at(-1) as unknown as [{ clipPath: string[] }, KeyframeAnimationOptions];
    expect(keyframes.clipPath[0]).toBe('circle(0% at 1.5625% 2.5%)');
    expect(options).toMatchObject({ easing: 'linear', fill: 'both', pseudoElement: '::view-transition-new(root)' });

    transitions[0]!.finish();
    await new Promise((r) => setTimeout(r, 0));
    expect(root.classList.contains(THEMING_CLASS)).toBe(true);
    transitions[1]!.finish();
    await new Promise((r) => setTimeout(r, 0));
    expect(root.classList.contains(THEMING_CLASS)).toBe(false);
  });
});

describe('ThemeToggle', () => {
  afterEach(() => {
    cleanup();
    delete (document as { startViewTransition?: unknown }).startViewTransition;
    document.documentElement.classList.remove(THEMING_CLASS);
  });

  it('a second click during a reveal goes back to the first theme, though the page has not changed yet', () => {
    vi.stubGlobal('matchMedia', () => ({ matches: false }));
    Object.defineProperty(window, 'innerWidth', { value: 1280, configurable: true });
    Object.defineProperty(window, 'innerHeight', { value: 800, configurable: true });
    const updates: (() => void)[] = [];
    (document as unknown as { startViewTransition: unknown }).startViewTransition = (update: () => void) => {
      updates.push(update);
      return { ready: new Promise(() => {}), finished: new Promise(() => {}), skipTransition: () => {} };
    };
    const setTheme = vi.fn();
    render(<ThemeToggle theme="dark" setTheme={setTheme} />);
    const button = screen.getByTestId('theme-toggle');
    expect(button.getAttribute('aria-label')).toBe('Switch to light mode');
    fireEvent.click(button, { clientX: 5, clientY: 5 });
    fireEvent.click(button, { clientX: 5, clientY: 5 });
    updates.forEach((u) => u());
    expect(setTheme.mock.calls).toEqual([['light'], ['dark']]);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    vi.unstubAllGlobals();
  });
});
