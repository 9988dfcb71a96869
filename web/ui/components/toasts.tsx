// Level toasts and the parts of custom toast cards, drawn into the page's toast host.
import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { toast as host } from 'sonner';
import { tr } from '../i18n';
import { Icon } from '../icons/Icon';
import { MatrixLoader, type DotColor, type MatrixPattern } from './loaders';

export type ToastLevel = 'success' | 'warning' | 'error' | 'loading';

export interface ToastOptions {
  title: ReactNode;
  subtitle?: ReactNode;
  id?: string | number;
  duration?: number;
}

/** The state of a toast element in the stack, as the host marks it. */
export interface ToastLayoutState {
  mounted: boolean;
  removed: boolean;
  front: boolean;
  expanded: boolean;
  animating: boolean;
  measuredHeight: number;
  recordedHeight: number;
}

/** A toast re-lays the stack when it is shown, in view, still and its height moved by more than 1 px. */
export function toastNeedsRelayout(s: ToastLayoutState): boolean {
  return s.mounted && !s.removed && (s.front || s.expanded) && !s.animating && Math.abs(s.measuredHeight - s.recordedHeight) > 1;
}

function layoutStateOf(element: HTMLElement, content: HTMLElement): ToastLayoutState {
  const recorded = parseFloat(element.style.getPropertyValue('--initial-height'));
  return {
    mounted: element.dataset.mounted === 'true',
    removed: element.dataset.removed === 'true',
    front: element.dataset.front === 'true',
    expanded: element.dataset.expanded === 'true',
    animating: element.dataset.swiping === 'true' || element.getAnimations?.().some((a) => a.playState === 'running') === true,
    measuredHeight: content.getBoundingClientRect().height,
    recordedHeight: Number.isFinite(recorded) ? recorded : content.getBoundingClientRect().height,
  };
}

/** Watches a custom toast's content and hands it to the host again when its height changes. */
function useToastRelayout(id: string | number, rerender: () => void) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const content = ref.current;
    if (!content || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const element = content.closest<HTMLElement>('[data-sonner-toast]');
      if (element && toastNeedsRelayout(layoutStateOf(element, content))) rerender();
    });
    observer.observe(content);
    return () => observer.disconnect();
  }, [id, rerender]);
  return ref;
}

const BADGE: Record<Exclude<ToastLevel, 'loading'>, { icon: string; tone: string }> = {
  success: { icon: 'check', tone: 'bg-success-fill text-success' },
  warning: { icon: 'warning', tone: 'bg-warn-fill text-warn' },
  error: { icon: 'x', tone: 'bg-danger-fill text-danger' },
};

const SHADOW: Record<ToastLevel, string> = {
  success: 'shadow-[var(--shadow-notif-success)]',
  warning: 'shadow-[var(--shadow-notif-warning)]',
  error: 'shadow-[var(--shadow-notif-error)]',
  loading: 'shadow-[var(--shadow-notif)]',
};

export function LevelToast({
  level,
  title,
  subtitle,
  id,
  onClose,
  children,
}: {
  level: ToastLevel;
  title: ReactNode;
  subtitle?: ReactNode;
  id?: string | number;
  onClose?: () => void;
  /** rows under the subtitle, inside the card */
  children?: ReactNode;
}) {
  return (
    <div data-level={level} className={`flex w-[340px] max-w-full items-start gap-2.5 rounded-panel bg-overlay p-3 text-ink ${SHADOW[level]}`}>
      <span className={`flex h-5 w-5 shrink-0 items-center justify-center rounded-full ${level === 'loading' ? 'bg-fill' : BADGE[level].tone}`}>
        {level === 'loading' ? <MatrixLoader pattern="pending" color="white" /> : <Icon name={BADGE[level].icon} className="h-3 w-3" />}
      </span>
      <div className="min-w-0 flex-1">
        <div className="text-base font-medium">{title}</div>
        {subtitle && <div className="mt-0.5 text-sm text-ink/70">{subtitle}</div>}
        {children}
      </div>
      <button
        type="button"
        aria-label={tr('close', 'Close')}
        data-testid="notification-close-button"
        onClick={() => {
          if (id !== undefined) host.dismiss(id);
          onClose?.();
        }}
        className="text-muted hover:text-ink"
      >
        <Icon name="x" className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
LevelToast.displayName = 'LevelToast';

function showLevel(level: ToastLevel, { title, subtitle, id, duration }: ToastOptions): string | number {
  return host.custom((toastId) => <LevelToast level={level} title={title} subtitle={subtitle} id={id ?? toastId} />, {
    id,
    duration: level === 'loading' ? (duration ?? Infinity) : duration,
  });
}

export const toastSuccess = (options: ToastOptions) => showLevel('success', options);
export const toastWarning = (options: ToastOptions) => showLevel('warning', options);
export const toastError = (options: ToastOptions) => showLevel('error', options);
export const toastLoading = (options: ToastOptions) => showLevel('loading', options);
export const dismissToast = (id: string | number) => host.dismiss(id);

// ------------------------------------------------------------------ custom cards

export type ToastCardVariant = 'default' | 'success' | 'error' | 'warning';

const CARD_SHADOW: Record<ToastCardVariant, string> = {
  default: 'shadow-[var(--shadow-notif)]',
  success: 'shadow-[var(--shadow-notif-success)]',
  error: 'shadow-[var(--shadow-notif-error)]',
  warning: 'shadow-[var(--shadow-notif-warning)]',
};

/**
 * A custom toast card. `id` and `render` (the function that draws it, handed to the host) let it
 * re-lay the stack when its content changes height.
 */
export function ToastCard({ variant = 'default', size = 'md', id, rerender, children }: { variant?: ToastCardVariant; size?: 'sm' | 'md'; id?: string | number; rerender?: () => void; children: ReactNode }) {
  const ref = useToastRelayout(id ?? '', rerender ?? noop);
  return (
    <div ref={ref} data-variant={variant} className={`flex flex-col gap-2 rounded-panel bg-overlay p-3 text-ink ${size === 'sm' ? 'w-[220px]' : 'w-[340px]'} max-w-full ${CARD_SHADOW[variant]}`}>
      {children}
    </div>
  );
}
ToastCard.displayName = 'ToastCard';
const noop = () => {};

export function ToastHeader({ title, startIcon, onClose }: { title: ReactNode; startIcon?: string; onClose?: () => void }) {
  return (
    <div className="flex items-center gap-2">
      {startIcon && <Icon name={startIcon} className="h-3.5 w-3.5" />}
      <div className="min-w-0 flex-1 truncate text-base font-medium">{title}</div>
      {onClose && (
        <button type="button" aria-label={tr('close', 'Close')} data-testid="notification-close-button" onClick={onClose} className="text-muted hover:text-ink">
          <Icon name="x" className="h-3.5 w-3.5" />
        </button>
      )}
    </div>
  );
}
ToastHeader.displayName = 'ToastHeader';

export function ToastRow({ label, value }: { label: ReactNode; value: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 text-sm">
      <span className="text-muted">{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}
ToastRow.displayName = 'ToastRow';

export function ToastFooter({ children }: { children: ReactNode }) {
  return <div className="flex items-center justify-end gap-2 border-t-[0.5px] border-line pt-2 text-sm">{children}</div>;
}
ToastFooter.displayName = 'ToastFooter';

export function ToastSide({ side, children }: { side: string; children: ReactNode }) {
  return <span className={side === 'long' ? 'text-up' : 'text-down'}>{children}</span>;
}
ToastSide.displayName = 'ToastSide';

export type ToastStatus = 'pending' | 'success' | 'open' | 'fail' | 'partial';

const STATUS_LOADER: Record<ToastStatus, [DotColor, MatrixPattern]> = {
  pending: ['white', 'pending'],
  success: ['green', 'filled'],
  open: ['green', 'open'],
  fail: ['red', 'failed'],
  partial: ['green', 'partial'],
};

export function ToastStatusLine({ status, children }: { status: ToastStatus; children: ReactNode }) {
  const [color, pattern] = STATUS_LOADER[status];
  return (
    <div className="flex items-center gap-2 text-sm" data-status={status}>
      <MatrixLoader pattern={pattern} color={color} />
      <span>{children}</span>
    </div>
  );
}
ToastStatusLine.displayName = 'ToastStatusLine';
