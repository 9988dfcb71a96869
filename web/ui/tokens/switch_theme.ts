// Theme switch with a circular reveal spreading from the point the user clicked.
import type { Theme } from './palettes';

export interface Point {
  x: number;
  y: number;
}

/** Above this many device pixels the reveal costs too much; the theme then changes at once. */
export const REVEAL_PIXEL_LIMIT = 8_294_400;

export const THEMING_CLASS = 'mp-theming';

/** Whether a viewport is small enough for the reveal: width x height x dpr². */
export function revealFits(width: number, height: number, devicePixelRatio: number): boolean {
  return width * height * devicePixelRatio * devicePixelRatio <= REVEAL_PIXEL_LIMIT;
}

export interface RevealGeometry {
  /** ms */
  duration: number;
  /** the origin as percentages of the viewport's width and height */
  originXPercent: number;
  originYPercent: number;
  /** final circle radius, percent (CSS circle() percentages refer to diagonal / √2) */
  radiusPercent: number;
}

export function revealGeometry(width: number, height: number, origin?: Point): RevealGeometry {
  const o = origin ?? { x: width / 2, y: height / 2 };
  const d = Math.max(Math.hypot(o.x, o.y), Math.hypot(width - o.x, o.y), Math.hypot(o.x, height - o.y), Math.hypot(width - o.x, height - o.y));
  const reference = Math.hypot(width, height) / Math.SQRT2;
  return {
    duration: Math.min(450, Math.max(250, d / 9)),
    originXPercent: width > 0 ? (o.x / width) * 100 : 50,
    originYPercent: height > 0 ? (o.y / height) * 100 : 50,
    radiusPercent: reference > 0 ? (102 * d) / reference : 102,
  };
}

// Switches in progress. The class stays while any of them runs.
let inProgress = 0;
let currentReveal: Animation | null = null;
let currentTransition: ViewTransition | null = null;
// The theme the latest switch goes to; a view transition applies it only after a frame or two.
let target: Theme | null = null;

/** The theme the running switch goes to, or null when none runs. */
export const switchTarget = (): Theme | null => (inProgress > 0 ? target : null);

function beginSwitch(root: HTMLElement): () => void {
  inProgress += 1;
  root.classList.add(THEMING_CLASS);
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    inProgress -= 1;
    if (inProgress <= 0) {
      inProgress = 0;
      root.classList.remove(THEMING_CLASS);
    }
  };
}

const prefersReducedMotion = () =>
  typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

/**
 * Sets `data-theme`, stores the theme through `setTheme`, and reveals the new theme from `origin`
 * (viewport pixels; the centre when absent) when the browser can afford it.
 */
export function switchTheme(theme: Theme, setTheme: (theme: Theme) => void, origin?: Point): void {
  const root = document.documentElement;
  const change = () => {
    root.setAttribute('data-theme', theme);
    setTheme(theme);
  };
  const end = beginSwitch(root);
  target = theme;
  const width = window.innerWidth;
  const height = window.innerHeight;
  const dpr = window.devicePixelRatio || 1;

  if (typeof document.startViewTransition !== 'function' || prefersReducedMotion() || !revealFits(width, height, dpr)) {
    change();
    requestAnimationFrame(() => requestAnimationFrame(end));
    return;
  }

  const { duration, originXPercent: p, originYPercent: q, radiusPercent: r } = revealGeometry(width, height, origin);
  currentReveal?.cancel();
  currentReveal = null;
  currentTransition?.skipTransition();
  const transition = document.startViewTransition(change);
  currentTransition = transition;
  transition.ready
    .then(() => {
      if (currentTransition !== transition) return;
      currentReveal = root.animate(
        { clipPath: [`circle(0% at ${p}% ${q}%)`, `circle(${r}% at ${p}% ${q}%)`] },
        { duration, easing: 'linear', fill: 'both', pseudoElement: '::view-transition-new(root)' },
      );
    })
    .catch(() => {
      // skipped by a later switch, or the browser refused the transition: the change still ran
    });
  transition.finished.finally(() => {
    if (currentTransition === transition) {
      currentTransition = null;
      currentReveal = null;
    }
    end();
  }).catch(() => {});
}

/** For tests: the number of switches still running. */
export const switchesInProgress = () => inProgress;
