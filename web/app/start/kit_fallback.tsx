// The loader and the status panel of the start pages, until the kit's own replace them.
import type { ReactNode } from 'react';
import { tr } from '../../ui/i18n';

/** Full-screen, centred loader. */
export function LoadingIndicator() {
  return (
    <div role="status" aria-label={tr('loading', 'Loading')} data-testid="loading-indicator" className="fixed inset-0 z-50 flex items-center justify-center bg-bg">
      <div className="h-12 w-12 animate-spin rounded-full border-2 border-current border-t-transparent text-ink" />
    </div>
  );
}
LoadingIndicator.displayName = 'LoadingIndicator';

export function ErrorState({ statusCode, title, body, actions }: { statusCode: number | string; title: ReactNode; body?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="mx-auto flex max-w-[720px] flex-col items-start gap-3 px-6 py-16" data-testid="error-state">
      <div className="font-mono text-xs uppercase text-muted">{`${tr('error', 'error')} ${statusCode}`}</div>
      <h1 className="text-5xl font-semibold">{title}</h1>
      {body && <div className="text-dim">{body}</div>}
      {actions && <div className="mt-2 flex gap-2">{actions}</div>}
    </div>
  );
}
ErrorState.displayName = 'ErrorState';
