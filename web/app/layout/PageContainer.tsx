// The frame of a full page below the navigation bar: its title, its content and the footer (which
// also polls the build record, see AppFooter).
import type { ReactNode } from 'react';
import { AppFooter } from './AppFooter';

export function PageContainer({ title, centered = false, children }: { title?: ReactNode; centered?: boolean; children: ReactNode }) {
  return (
    <div className="flex flex-1 flex-col" data-testid="page-container">
      {title ? <h1 className="px-4 pt-4 text-xl font-display">{title}</h1> : null}
      <main className={centered ? 'flex flex-1 items-center justify-center' : 'flex flex-1 flex-col'}>{children}</main>
      <AppFooter />
    </div>
  );
}
PageContainer.displayName = 'PageContainer';
