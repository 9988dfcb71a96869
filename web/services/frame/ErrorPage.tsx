import { Component, type ErrorInfo, type ReactNode } from 'react';
import { captureException } from '../../core/errors/capture_exception';
import { tr } from '../../ui/i18n';
import { Button } from '../../ui/components/Button';
import { ErrorState } from '../../ui/components/page';

export interface ErrorPageActions {
  reload: () => void;
  openTrade: () => void;
}

const browserActions: ErrorPageActions = {
  reload: () => window.location.reload(),
  openTrade: () => window.location.assign('/trade'),
};

/** The page shown for a render error: reload, or open the trade page as a new document. */
export function ErrorPage({ actions = browserActions }: { actions?: ErrorPageActions }) {
  return (
    <div className="flex min-h-[100dvh] items-center" data-testid="error-page">
      <ErrorState
        statusCode="500"
        title={tr('error_page_header', 'Something unexpected happened')}
        body={tr('error_page_body', 'Our engineering team has been notified and is looking into it.')}
        actions={
          <>
            <Button variant="primary" text={tr('reload', 'Reload')} onClick={actions.reload} />
            <Button variant="neutral" text={tr('back_to_trade', 'Back to Trade')} onClick={actions.openTrade} />
          </>
        }
      />
    </div>
  );
}
ErrorPage.displayName = 'ErrorPage';

interface BoundaryProps {
  /** A change of this value (the route path) clears the error and renders the tree again. */
  resetKey: string;
  fallback: ReactNode;
  children: ReactNode;
  report?: (error: unknown, info: ErrorInfo) => void;
}

interface BoundaryState {
  failedAt: string | null;
}

/** Reports a render error below it and shows the fallback until the route path changes. */
export class ReportingErrorBoundary extends Component<BoundaryProps, BoundaryState> {
  override state: BoundaryState = { failedAt: null };

  static getDerivedStateFromError(): Partial<BoundaryState> {
    return { failedAt: '' };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    if (state.failedAt === '') return { failedAt: props.resetKey };
    if (state.failedAt !== null && state.failedAt !== props.resetKey) return { failedAt: null };
    return null;
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    (this.props.report ?? ((e) => captureException(e, { contexts: { react: { componentStack: info.componentStack ?? '' } } })))(error, info);
  }

  override render() {
    return this.state.failedAt !== null ? this.props.fallback : this.props.children;
  }
}
