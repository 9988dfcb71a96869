import { useCallback, useEffect, useState, type RefObject } from 'react';
import { fadeState, scrollerStep } from './display_rules';

export type FadeAxis = 'x' | 'y';

/** Writes a region's fade variables and `data-fade` for its current scroll position. */
export function applyScrollFade(el: HTMLElement, axis: FadeAxis, width: number): { start: number; end: number; overflows: boolean } {
  const state =
    axis === 'y'
      ? fadeState(el.scrollTop, el.scrollHeight, el.clientHeight, width)
      : fadeState(el.scrollLeft, el.scrollWidth, el.clientWidth, width);
  const [startVar, endVar] = axis === 'y' ? ['--fade-t', '--fade-b'] : ['--fade-l', '--fade-r'];
  el.style.setProperty(startVar, `${state.start}px`);
  el.style.setProperty(endVar, `${state.end}px`);
  if (state.overflows) el.setAttribute('data-fade', axis);
  else el.removeAttribute('data-fade');
  return state;
}

/**
 * Scroll fades of a region: recomputed on scroll (at most once per animation frame), when the
 * region or one of its children changes size, and when children are added or removed. The style
 * sheet turns the variables into a mask gradient.
 */
export function useScrollFade(
  ref: RefObject<HTMLElement | null>,
  { axis = 'y', width = 24, onChange }: { axis?: FadeAxis; width?: number; onChange?: (state: { start: number; end: number; overflows: boolean }) => void } = {},
): void {
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    let frame: number | null = null;
    const update = () => {
      frame = null;
      const state = applyScrollFade(el, axis, width);
      onChange?.(state);
    };
    const schedule = () => {
      if (frame === null) frame = requestAnimationFrame(update);
    };
    update();
    el.addEventListener('scroll', schedule, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    resize?.observe(el);
    for (const child of Array.from(el.children)) resize?.observe(child);
    const mutation = new MutationObserver((records) => {
      for (const r of records) {
        r.addedNodes.forEach((n) => n instanceof Element && resize?.observe(n));
        r.removedNodes.forEach((n) => n instanceof Element && resize?.unobserve(n));
      }
      schedule();
    });
    mutation.observe(el, { childList: true });
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      el.removeEventListener('scroll', schedule);
      resize?.disconnect();
      mutation.disconnect();
    };
  }, [ref, axis, width, onChange]);
}

const prefersReducedMotion = () => typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

/**
 * A sideways scroller: fades at the edges with more content, whether it can go back or on, and
 * steps of max(120 px, 80% of the visible width), smooth unless reduced motion is asked for.
 */
export function useHorizontalScroller(ref: RefObject<HTMLElement | null>, fadeWidth = 24) {
  const [can, setCan] = useState({ back: false, next: false });
  const onChange = useCallback((s: { start: number; end: number }) => {
    const next = { back: s.start > 0, next: s.end > 0 };
    setCan((old) => (old.back === next.back && old.next === next.next ? old : next));
  }, []);
  useScrollFade(ref, { axis: 'x', width: fadeWidth, onChange });
  const go = useCallback(
    (direction: 1 | -1) => {
      const el = ref.current;
      if (!el) return;
      el.scrollBy({ left: direction * scrollerStep(el.clientWidth), behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
    },
    [ref],
  );
  return { canBack: can.back, canNext: can.next, back: () => go(-1), next: () => go(1) };
}
