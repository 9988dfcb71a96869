// The top banner: one item at a time at the height of the tallest, rotating every 6 s with a slide
// (still for one item, with reduced motion or on mobile, and while pointed at or focused), and
// collapsing when the list becomes empty.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { useViewport } from '../../ui/components/hooks';
import { tr } from '../../ui/i18n';
import { BILLBOARD_COLLAPSE_MS, BILLBOARD_ROTATE_MS, BILLBOARD_SLIDE_MS, billboardHeight, type BillboardVariant } from './billboard';
import './frame.css';

export interface BillboardItem {
  id: string;
  variant?: BillboardVariant;
  text: ReactNode;
  /** shows the dismiss button */
  onClose?: () => void;
  className?: string;
}

export interface Rotation {
  index: number;
  /** the pair (current, next) is sliding up */
  sliding: boolean;
}

/**
 * The current index: every 6 s the next item, after a 500 ms slide when animated; a tick while
 * paused is skipped; the index restarts at 0 whenever the number of items changes.
 */
export function useBillboardRotation(count: number, { animate, paused }: { animate: boolean; paused: boolean }): Rotation {
  const [rotation, setRotation] = useState<Rotation>({ index: 0, sliding: false });
  const [seenCount, setSeenCount] = useState(count);
  if (seenCount !== count) {
    setSeenCount(count);
    setRotation({ index: 0, sliding: false });
  }
  const pausedRef = useRef(paused);
  pausedRef.current = paused;
  useEffect(() => {
    if (count < 2) return;
    let slide: ReturnType<typeof setTimeout> | null = null;
    const timer = setInterval(() => {
      if (!animate) {
        setRotation((r) => ({ index: (r.index + 1) % count, sliding: false }));
        return;
      }
      if (pausedRef.current) return;
      setRotation((r) => ({ ...r, sliding: true }));
      slide = setTimeout(() => {
        slide = null;
        setRotation((r) => ({ index: (r.index + 1) % count, sliding: false }));
      }, BILLBOARD_SLIDE_MS);
    }, BILLBOARD_ROTATE_MS);
    return () => {
      clearInterval(timer);
      if (slide !== null) clearTimeout(slide);
    };
  }, [count, animate]);
  return rotation.index < count ? rotation : { index: 0, sliding: false };
}

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

/** Measures every item off screen and answers the banner's height. */
function useMeasuredHeight(items: readonly BillboardItem[]): { height: number; measurer: ReactNode } {
  const ref = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(32);
  useLayoutEffect(() => {
    const host = ref.current;
    if (!host) return;
    const measure = () => {
      const texts = Array.from(host.querySelectorAll<HTMLElement>('[data-billboard-text]'));
      const measures = texts.map((el) => {
        const lineHeight = parseFloat(getComputedStyle(el).lineHeight);
        return { height: el.getBoundingClientRect().height, lineHeight: Number.isFinite(lineHeight) ? lineHeight : 18 };
      });
      setHeight(billboardHeight(measures));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(host);
    return () => observer.disconnect();
  }, [items]);
  const measurer = (
    <div ref={ref} aria-hidden className="billboard-measurer">
      {items.map((item) => (
        <div key={item.id} className="billboard-item">
          <div data-billboard-text className="billboard-text">
            {item.text}
          </div>
          {item.onClose && <span className="billboard-close-space" />}
        </div>
      ))}
    </div>
  );
  return { height, measurer };
}

function ItemRow({ item, style }: { item: BillboardItem; style?: CSSProperties }) {
  return (
    <div className={`billboard-item ${item.className ?? ''}`} data-testid={`billboard-item-${item.id}`} data-variant={item.variant ?? 'primary'} style={style}>
      <div className="billboard-text">{item.text}</div>
      {item.onClose && (
        <button type="button" className="billboard-close" aria-label={tr('dismiss_announcement', 'Dismiss announcement')} data-testid={`billboard-close-${item.id}`} onClick={item.onClose}>
          ×
        </button>
      )}
    </div>
  );
}

export function Billboard({ items, scrolled = false }: { items: readonly BillboardItem[]; scrolled?: boolean }) {
  const { isMobile } = useViewport();
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const animate = items.length > 1 && !isMobile && !prefersReducedMotion();
  const { index, sliding } = useBillboardRotation(items.length, { animate, paused: hovered || focused });
  const { height, measurer } = useMeasuredHeight(items);
  // the last items stay drawn while the banner collapses
  const [kept, setKept] = useState<readonly BillboardItem[]>(items);
  const [open, setOpen] = useState(items.length > 0);
  if (items.length > 0 && (kept !== items || !open)) {
    setKept(items);
    setOpen(true);
  }
  const empty = items.length === 0;
  useEffect(() => {
    if (!empty) return;
    const timer = setTimeout(() => setOpen(false), BILLBOARD_COLLAPSE_MS);
    return () => clearTimeout(timer);
  }, [empty]);
  if (!open) return null;
  const shown = empty ? kept : items;
  const current = shown[Math.min(index, shown.length - 1)];
  const next = shown[(index + 1) % shown.length];
  return (
    <div
      className="billboard"
      data-testid="billboard"
      data-collapsed={empty || undefined}
      data-scrolled={scrolled || undefined}
      data-index={index}
      data-count={items.length}
      style={{ gridTemplateRows: empty ? '0fr' : '1fr', transition: `grid-template-rows ${BILLBOARD_COLLAPSE_MS}ms ease` }}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <div className="billboard-clip">
        {measurer}
        <div className="billboard-window" style={{ height }}>
          <div className="billboard-track" data-sliding={sliding || undefined} style={sliding ? { transform: `translateY(-${height}px)`, transition: `transform ${BILLBOARD_SLIDE_MS}ms ease` } : undefined}>
            {current && <ItemRow item={current} style={{ height }} />}
            {sliding && next && next !== current && <ItemRow item={next} style={{ height }} />}
          </div>
        </div>
      </div>
    </div>
  );
}
Billboard.displayName = 'Billboard';
