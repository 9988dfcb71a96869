// The desktop shell's global component: the update loop, loaded lazily behind an error boundary
// that renders nothing. Outside the shell nothing is loaded.
import { lazy, Suspense } from 'react';
import { ReportingErrorBoundary } from '../start/ErrorPage';
import { isDesktop } from './bridge';

const DesktopUpdater = lazy(() => import('./DesktopUpdater'));

export function DesktopGlobals() {
  if (!isDesktop) return null;
  return (
    <ReportingErrorBoundary resetKey="desktop" fallback={null}>
      <Suspense fallback={null}>
        <DesktopUpdater />
      </Suspense>
    </ReportingErrorBoundary>
  );
}
DesktopGlobals.displayName = 'DesktopGlobals';
