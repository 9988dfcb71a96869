// The page of an unknown address (and of pages hidden in this edition).
import { Link } from 'react-router';
import { ErrorState } from '../../ui/components/page';
import { tr } from '../../ui/i18n';
import { PageContainer } from './PageContainer';

export function NotFoundPage() {
  return (
    <PageContainer>
      <div data-testid="not-found-page">
        <ErrorState
          statusCode="404"
          title={tr('page_not_found', 'Page not found')}
          body={tr('page_not_found_description', 'We are sorry but the page you are looking for does not exist.')}
          actions={
            <Link to="/trade" className="inline-flex h-8 select-none items-center justify-center rounded-control bg-fill px-3.5 text-base font-medium text-ink shadow-[inset_0_var(--hl-y)_0_var(--hl-top),0_0_0_0.5px_var(--ring-crisp)] hover:bg-elevated">
              {tr('back_to_trade', 'Back to Trade')}
            </Link>
          }
        />
      </div>
    </PageContainer>
  );
}
NotFoundPage.displayName = 'NotFoundPage';
