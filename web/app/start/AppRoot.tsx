// The root route element: the providers in their order, the start gate with the pages inside, and
// the toast host beside the gate so that toasts show while the gate still shows the loader.
import { Suspense, type ReactNode } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { Tooltip } from 'radix-ui';
import { Toaster } from 'sonner';
import { queryClient } from '../../core/state/query_client';
import { ErrorPage, ReportingErrorBoundary } from './ErrorPage';
import { LoadingIndicator } from './kit_fallback';
import { usePathname } from './maintenance_switch';
import { SessionHooks } from './SessionHooks';
import { StartGate } from './StartGate';

export function AppRoot({ children }: { children: ReactNode }) {
  const path = usePathname();
  return (
    <Tooltip.Provider delayDuration={0} skipDelayDuration={0} disableHoverableContent>
      <ReportingErrorBoundary resetKey={path} fallback={<ErrorPage />}>
        <Suspense fallback={<LoadingIndicator />}>
          <QueryClientProvider client={queryClient}>
            <StartGate>
              <SessionHooks />
              {children}
            </StartGate>
            <Toaster />
          </QueryClientProvider>
        </Suspense>
      </ReportingErrorBoundary>
    </Tooltip.Provider>
  );
}
AppRoot.displayName = 'AppRoot';
