import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { Tooltip } from './Tooltip';
import { animateSprings, ENTER_SPRING, MOVE_SPRING } from './spring';

export interface PillTabItem<T extends string> {
  id: T;
  label: ReactNode;
  count?: number;
  dataTestId?: string;
}

export interface PillTabsProps<T extends string> {
  items: readonly PillTabItem<T>[];
  value: T;
  onChange: (id: T) => void;
  variant?: 'pill' | 'solid' | 'modal';
  bordered?: boolean;
  full?: boolean;
  gap?: number;
  tooltipOf?: (id: T) => ReactNode;
  tapHalo?: boolean;
  className?: string;
}

const reducedMotion = () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

function scrollableAncestor(list: HTMLElement): HTMLElement | null {
  for (const node of [list.parentElement, list.parentElement?.parentElement]) {
    if (node && node.scrollWidth > node.clientWidth) {
      const overflow = getComputedStyle(node).overflowX;
      if (overflow === 'auto' || overflow === 'scroll') return node;
    }
  }
  return null;
}

export function PillTabs<T extends string>({ items, value, onChange, variant = 'pill', bordered, full, gap = 2, tooltipOf, tapHalo, className }: PillTabsProps<T>) {
  const list = useRef<HTMLDivElement>(null);
  const indicator = useRef<HTMLSpanElement>(null);
  const placed = useRef<{ x: number; w: number } | null>(null);
  const stop = useRef<(() => void) | null>(null);
  // the indicator is placed again when the tabs' ids, texts or counts change, not for every new list
  // object of a parent's render (placing reads the layout, which a live page would pay many times a second)
  const itemsKey = items.map((i) => `${i.id}\u0000${typeof i.label === 'string' || typeof i.label === 'number' ? i.label : ''}\u0000${i.count ?? ''}`).join('\u0001');

  useLayoutEffect(() => {
    const root = list.current;
    const mark = indicator.current;
    const active = root?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(value)}"]`);
    if (!root || !mark) return;
    if (!active) {
      mark.style.opacity = '0';
      placed.current = null;
      return;
    }
    const x = active.offsetLeft;
    const w = active.offsetWidth;
    const place = (px: number, pw: number, sx = 1, sy = 1) => {
      mark.style.opacity = '1';
      mark.style.width = `${pw}px`;
      mark.style.transform = `translateX(${px}px) scale(${sx}, ${sy})`;
    };
    stop.current?.();
    const previous = placed.current;
    placed.current = { x, w };
    if (reducedMotion()) {
      place(x, w);
      mark.style.filter = 'none';
    } else if (previous) {
      stop.current = animateSprings([previous.x, previous.w], [x, w], MOVE_SPRING, ([px, pw]) => place(px!, pw!));
    } else {
      // a newly shown indicator grows into place from a squashed, blurred shape
      mark.style.transition = 'filter 260ms ease-out';
      mark.style.filter = 'blur(5px)';
      requestAnimationFrame(() => (mark.style.filter = 'blur(0px)'));
      stop.current = animateSprings([1.16, 0.86], [1, 1], ENTER_SPRING, ([sx, sy]) => place(x, w, sx!, sy!));
    }
    const scroller = scrollableAncestor(root);
    if (scroller) {
      const left = root.offsetLeft + x + w / 2 - scroller.clientWidth / 2;
      scroller.scrollTo({ left: Math.max(0, Math.min(left, scroller.scrollWidth - scroller.clientWidth)), behavior: 'smooth' });
    }
  }, [value, itemsKey]);

  useLayoutEffect(() => () => stop.current?.(), []);

  const indicatorClass =
    variant === 'modal'
      ? 'bottom-0 h-0.5 bg-ink'
      : variant === 'solid'
        ? 'inset-y-0 rounded-pill bg-elevated'
        : 'inset-y-0 rounded-pill bg-fill shadow-[inset_0_0_0_0.5px_var(--color-line)]';

  return (
    <div
      ref={list}
      role="tablist"
      className={`relative inline-flex items-center ${full ? 'flex w-full [&>*]:flex-1' : ''} ${bordered ? 'rounded-card border-[0.5px] border-line p-0.5' : ''} ${className ?? ''}`}
      style={{ gap: gap * 2 }}
    >
      <span ref={indicator} aria-hidden className={`pointer-events-none absolute left-0 opacity-0 ${indicatorClass}`} style={{ transformOrigin: 'center' }} />
      {items.map((item) => {
        const selected = item.id === value;
        const button = (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-pressed={selected}
            aria-selected={selected}
            data-tab-id={item.id}
            data-testid={item.dataTestId}
            onClick={() => {
              if (!selected) onChange(item.id);
            }}
            className={`relative z-[1] inline-flex h-7 items-center justify-center gap-1 px-2.5 text-base ${selected ? 'font-semibold text-ink' : 'text-muted hover:text-dim'} ${
              tapHalo ? 'active:bg-fill' : ''
            }`}
          >
            <span className="inline-grid">
              <span className="invisible col-start-1 row-start-1 font-semibold" aria-hidden>
                {item.label}
              </span>
              <span className="col-start-1 row-start-1">{item.label}</span>
            </span>
            {item.count !== undefined && <span className="text-xs text-muted">{item.count}</span>}
          </button>
        );
        const tip = tooltipOf?.(item.id);
        return tip ? (
          <Tooltip key={item.id} title={tip} side="top">
            {button}
          </Tooltip>
        ) : (
          button
        );
      })}
    </div>
  );
}
PillTabs.displayName = 'PillTabs';
