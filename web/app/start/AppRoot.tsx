// The root route element: the providers in their order, the start gate with the pages inside, and
// the toast host beside the gate so that toasts show while the gate still shows the loader.
import { Suspense, type ReactNode } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { queryClient } from '../../core/state/query_client';
import { NoticeToaster } from '../notices/notices';
import { PageWatchers } from '../notices/PageWatchers';
import { ErrorPage, ReportingErrorBoundary } from '../../services/frame/ErrorPage';
import { ViewportProvider } from '../../ui/components/hooks';
import { LoadingIndicator } from '../../ui/components/loaders';
import { KitTooltipProvider } from '../../ui/components/Tooltip';
import { usePathname } from './maintenance_switch';
import { SessionHooks } from './SessionHooks';
import { StartGate } from './StartGate';

export function AppRoot({ children }: { children: ReactNode }) {
  const path = usePathname();
  return (
    <ViewportProvider>
      <KitTooltipProvider>
        <ReportingErrorBoundary resetKey={path} fallback={<ErrorPage />}>
          <Suspense fallback={<LoadingIndicator />}>
            <QueryClientProvider client={queryClient}>
              <StartGate>
                <SessionHooks />
                {children}
              </StartGate>
              <NoticeToaster />
              <PageWatchers />
            </QueryClientProvider>
          </Suspense>
        </ReportingErrorBoundary>
      </KitTooltipProvider>
    </ViewportProvider>
  );
}
AppRoot.displayName = 'AppRoot';
