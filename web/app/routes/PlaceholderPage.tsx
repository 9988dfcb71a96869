// What a page shows until its real module is registered in the route table.
import { PageShell } from '../frame/PageShell';

export function PlaceholderPage({ name }: { name: string }) {
  return (
    <PageShell title={name}>
      <div data-testid={`page-placeholder-${name}`} className="text-sm text-neutral-400">
        {name}
      </div>
    </PageShell>
  );
}
PlaceholderPage.displayName = 'PlaceholderPage';
