// The desktop shell's global component: the update loop, loaded lazily behind an error boundary
// that renders nothing, and the shell's opener for recent trades. Outside the shell nothing is loaded.
import { lazy, Suspense, useEffect } from 'react';
import { ReportingErrorBoundary } from '../../services/frame/ErrorPage';
import { isDesktop } from '../../services/desktop/bridge';

const DesktopUpdater = lazy(() => import('./DesktopUpdater'));

export function DesktopGlobals() {
  useEffect(() => {
    // the recent trades' links go through the shell's opener (its own chunk, like the trade page)
    if (isDesktop) void import('./trade_links').then((m) => m.installTradeLinkOpener()).catch(() => {});
  }, []);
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
