import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

export interface InfiniteScrollQueryResult {
  isFetchingNextPage: boolean;
  hasNextPage: boolean | undefined;
  fetchNextPage: () => unknown;
}

/**
 * Watches the element given to the returned ref (the last row): when it comes into view, a next
 * page exists and none is being fetched, the next page is requested. The observer is replaced
 * whenever the query state changes.
 */
export function useInfiniteScrollSentinel(query: InfiniteScrollQueryResult | undefined): (element: Element | null) => void {
  const [element, setElement] = useState<Element | null>(null);
  const hasNextPage = query?.hasNextPage ?? false;
  const isFetching = query?.isFetchingNextPage ?? false;
  const fetchNextPage = query?.fetchNextPage;
  useEffect(() => {
    if (!element || !fetchNextPage || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting) && hasNextPage && !isFetching) fetchNextPage();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, hasNextPage, isFetching, fetchNextPage]);
  return useCallback((el: Element | null) => setElement(el), []);
}

/** True while the content is wider than the container by more than 1 px and not scrolled to its right edge. */
export function isScrolledSideways(el: Pick<HTMLElement, 'scrollWidth' | 'clientWidth' | 'scrollLeft'>): boolean {
  const overflow = el.scrollWidth - el.clientWidth;
  return overflow > 1 && overflow - el.scrollLeft > 1;
}

/**
 * The sideways-scroll state of a scroll container, checked on scroll, on resize and one animation
 * frame after the container is attached. Kept in a reference: only a change re-renders.
 */
export function useSidewaysScroll(container: RefObject<HTMLElement | null>): { sideways: boolean; check: () => void } {
  const state = useRef(false);
  const [sideways, setSideways] = useState(false);
  const check = useCallback(() => {
    const el = container.current;
    if (!el) return;
    const next = isScrolledSideways(el);
    if (next !== state.current) {
      state.current = next;
      setSideways(next);
    }
  }, [container]);
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const frame = requestAnimationFrame(check);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(check);
    observer?.observe(el);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
    };
  }, [container, check]);
  return { sideways, check };
}

/** Rows the account tables budget for a window: max(12, floor((inner height - 360) / row height)). */
export const maxVisibleRows = (innerHeight: number, rowHeight: number) => Math.max(12, Math.floor((innerHeight - 360) / rowHeight));

export function useMaxVisibleRows(rowHeight: number): number {
  const [rows, setRows] = useState(() => maxVisibleRows(typeof window === 'undefined' ? 0 : window.innerHeight, rowHeight));
  useEffect(() => {
    const update = () => setRows(maxVisibleRows(window.innerHeight, rowHeight));
    update();
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, [rowHeight]);
  return rows;
}

/** Row measurement thrashes layout in Firefox; there the estimate is used. */
export const isFirefox = () => typeof navigator !== 'undefined' && /firefox/i.test(navigator.userAgent);
