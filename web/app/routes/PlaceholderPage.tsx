// What a page shows until its real module is registered in the route table.
import { PageContainer } from '../layout/PageContainer';

export function PlaceholderPage({ name }: { name: string }) {
  return (
    <PageContainer title={name}>
      <div data-testid={`page-placeholder-${name}`} className="p-4 text-sm text-neutral-400">
        {name}
      </div>
    </PageContainer>
  );
}
PlaceholderPage.displayName = 'PlaceholderPage';
