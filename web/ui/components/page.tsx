import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { tr } from '../i18n';
import { Icon } from '../icons/Icon';
import { tickOnSecondBoundaries } from './hooks';

export interface BreadcrumbItem {
  label: ReactNode;
  onClick?: () => void;
}

export function Breadcrumbs({ items, className }: { items: readonly BreadcrumbItem[]; className?: string }) {
  return (
    <nav aria-label="breadcrumbs" className={`flex min-w-0 items-center gap-1.5 font-mono text-xs uppercase tracking-caps text-muted ${className ?? ''}`}>
      {items.map((item, i) => (
        <span key={i} className="flex min-w-0 items-center gap-1.5">
          {i > 0 && <span className="text-muted/60">/</span>}
          {item.onClick ? (
            <button type="button" onClick={item.onClick} className="uppercase hover:text-ink">
              {item.label}
            </button>
          ) : (
            <span className="line-clamp-1">{item.label}</span>
          )}
        </span>
      ))}
    </nav>
  );
}
Breadcrumbs.displayName = 'Breadcrumbs';

/** Rises 10 px and fades in over 450 ms, delayed by d x 60 ms. */
export function PageSection({ d = 0, className, children }: { d?: number; className?: string; children?: ReactNode }) {
  const style: CSSProperties | undefined = d ? { animationDelay: `${d * 60}ms` } : undefined;
  return (
    <section className={`section-in ${className ?? ''}`} style={style}>
      {children}
    </section>
  );
}
PageSection.displayName = 'PageSection';

export function ErrorState({ statusCode, label, title, body, actions }: { statusCode: number | string; label?: ReactNode; title: ReactNode; body?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="mx-auto flex max-w-[720px] flex-col items-start gap-3 py-16" data-testid="error-state">
      <div className="font-mono text-xs uppercase tracking-caps text-muted">{label ?? `${tr('error', 'error')} ${statusCode}`}</div>
      <h1 className="text-5xl font-semibold tracking-heading">{title}</h1>
      {body && <div className="text-md text-dim">{body}</div>}
      {actions && <div className="mt-2 flex gap-2">{actions}</div>}
    </div>
  );
}
ErrorState.displayName = 'ErrorState';

// ------------------------------------------------------------------ countdowns

const pad = (n: number) => String(n).padStart(2, '0');

/** Below one day a clock text (h:mm:ss or m:ss); from one day on a date text. */
export function remainingText(remainingMs: number, endMs: number): string {
  const total = Math.max(0, Math.ceil(remainingMs / 1000));
  if (total < 86_400) {
    const h = Math.floor(total / 3600);
    const m = Math.floor((total % 3600) / 60);
    const s = total % 60;
    return h > 0 ? `${h}:${pad(m)}:${pad(s)}` : `${m}:${pad(s)}`;
  }
  return new Date(endMs).toLocaleString('en-US', { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

function useNowOnSeconds(endMs: number, now: () => number = Date.now): number {
  const [current, setCurrent] = useState(now);
  useEffect(() => {
    setCurrent(now());
    return tickOnSecondBoundaries(endMs, setCurrent, now);
  }, [endMs, now]);
  return current;
}

export function CountdownStamp({ endMs, label }: { endMs: number; label?: ReactNode }) {
  const now = useNowOnSeconds(endMs);
  const remaining = endMs - now;
  if (remaining <= 0) return <span data-testid="countdown-stamp">{tr('closed', 'Closed')}</span>;
  return (
    <span data-testid="countdown-stamp" className="inline-flex gap-1">
      <span className="text-muted">{label ?? tr('closes_in', 'Closes in')}</span>
      <span className="font-mono tabular-nums">{remainingText(remaining, endMs)}</span>
    </span>
  );
}
CountdownStamp.displayName = 'CountdownStamp';

/** Hours, minutes and seconds as two-digit groups; each new digit slides in. */
export function CountdownTicker({ endMs, label }: { endMs: number; label?: ReactNode }) {
  const now = useNowOnSeconds(endMs);
  const total = Math.max(0, Math.ceil((endMs - now) / 1000));
  const groups = [Math.floor(total / 3600), Math.floor((total % 3600) / 60), total % 60].map(pad);
  const urgent = total <= 300;
  return (
    <span data-testid="countdown-ticker" data-urgent={urgent || undefined} className={`inline-flex items-center gap-1 font-mono tabular-nums ${urgent ? 'text-down' : 'text-ink'}`}>
      {label && <span className="mr-1 font-sans text-muted">{label}</span>}
      {groups.map((g, i) => (
        <span key={i} className="inline-flex">
          {i > 0 && <span className="text-muted">:</span>}
          {[...g].map((digit, j) => (
            <RollingDigit key={j} digit={digit} />
          ))}
        </span>
      ))}
    </span>
  );
}
CountdownTicker.displayName = 'CountdownTicker';

function RollingDigit({ digit }: { digit: string }) {
  return (
    <span className="relative inline-block overflow-hidden" style={{ width: '1ch' }}>
      <span key={digit} className="kit-digit-in inline-block">
        {digit}
      </span>
    </span>
  );
}

export function PageSelector({ page, setPage, totalPages, hasNextPage }: { page: number; setPage: (page: number) => void; totalPages: number; hasNextPage: boolean }) {
  return (
    <div className="inline-flex items-center gap-2 text-sm">
      <button type="button" aria-label={tr('prev', 'Previous')} disabled={page <= 0} onClick={() => setPage(page - 1)} className="text-dim hover:text-ink disabled:opacity-40">
        <Icon name="chevron" className="h-3.5 w-3.5 rotate-180" />
      </button>
      <span className="tabular-nums">
        {page + 1} / {totalPages}
      </span>
      <button type="button" aria-label={tr('next', 'Next')} disabled={!hasNextPage} onClick={() => setPage(page + 1)} className="text-dim hover:text-ink disabled:opacity-40">
        <Icon name="chevron" className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
PageSelector.displayName = 'PageSelector';
