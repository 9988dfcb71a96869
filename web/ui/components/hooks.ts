// Small hooks and helpers of the kit: viewport, copied flag, debounced value, second ticks.
import { createContext, createElement, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';

export const MOBILE_BELOW_PX = 768;
export const TABLET_BELOW_PX = 1170;

export interface Viewport {
  isMobile: boolean;
  isTablet: boolean;
}

export function viewportOf(width: number): Viewport {
  return { isMobile: width < MOBILE_BELOW_PX, isTablet: width < TABLET_BELOW_PX };
}

const readViewport = () => viewportOf(typeof window === 'undefined' ? 1440 : window.innerWidth);

const ViewportContext = createContext<Viewport | null>(null);

/** Mounted at the root: one resize listener for the whole page. */
export function ViewportProvider({ children }: { children: ReactNode }) {
  const viewport = useViewportState();
  return createElement(ViewportContext.Provider, { value: viewport }, children);
}
ViewportProvider.displayName = 'ViewportProvider';

function useViewportState(): Viewport {
  const [viewport, setViewport] = useState(readViewport);
  useEffect(() => {
    const onResize = () =>
      setViewport((current) => {
        const next = readViewport();
        return next.isMobile === current.isMobile && next.isTablet === current.isTablet ? current : next;
      });
    window.addEventListener('resize', onResize);
    onResize();
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return viewport;
}

/** {isMobile: width < 768 px, isTablet: width < 1,170 px}; the provider's value, or a listener of its own. */
export function useViewport(): Viewport {
  const provided = useContext(ViewportContext);
  const own = useViewportState();
  return provided ?? own;
}

/** {copied, markCopied}: `copied` holds the marked value for `duration` ms; a new mark restarts the timer. */
export function useCopiedFlag<T = true>(duration = 1200): { copied: T | null; markCopied: (value: T) => void } {
  const [copied, setCopied] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const markCopied = useCallback(
    (value: T) => {
      clearTimeout(timer.current);
      setCopied(() => value);
      timer.current = setTimeout(() => setCopied(null), duration);
    },
    [duration],
  );
  return { copied, markCopied };
}

const isEmpty = (value: unknown) => value === '' || value === null || value === undefined;

/** The value once it has stayed unchanged for `delay` ms; an emptied value passes at once. */
/**
 * Whether `open` has been true at any render so far: a dialog mounts on its first opening and then
 * stays mounted, so that it closes with its animation and opens again at once.
 */
export function useEverOpened(open: boolean): boolean {
  const [everOpened, setEverOpened] = useState(open);
  if (open && !everOpened) setEverOpened(true);
  return everOpened || open;
}

export function useDebouncedValue<T>(value: T, delay = 300): T {
  const [debounced, setDebounced] = useState(value);
  const empty = isEmpty(value);
  if (empty && !Object.is(debounced, value)) setDebounced(value);
  useEffect(() => {
    if (empty) return;
    const id = setTimeout(() => setDebounced(value), delay);
    return () => clearTimeout(id);
  }, [value, delay, empty]);
  return empty ? value : debounced;
}

/**
 * Calls back at each whole second counted back from `targetMs` (target - 1000 k) until the target
 * has passed; the callback gets the current time. Returns a cancel function.
 */
export function tickOnSecondBoundaries(targetMs: number, callback: (nowMs: number) => void, now: () => number = Date.now): () => void {
  let handle: ReturnType<typeof setTimeout> | undefined;
  let cancelled = false;
  const schedule = () => {
    if (cancelled) return;
    const t = now();
    if (t >= targetMs) return;
    const remaining = targetMs - t;
    // the next boundary: the remaining time rounded down to whole seconds (or the target itself)
    const wait = remaining % 1000 === 0 ? 1000 : remaining % 1000;
    handle = setTimeout(() => {
      if (cancelled) return;
      callback(now());
      schedule();
    }, wait);
  };
  schedule();
  return () => {
    cancelled = true;
    clearTimeout(handle);
  };
}
