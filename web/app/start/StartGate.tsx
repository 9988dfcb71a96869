// Holds the pages back until the translations (and, in partner editions and non-mainnet builds,
// the market and asset metadata) are there, and shows the maintenance page while the operators'
// switch is on. It re-evaluates on every store and query change.
import { lazy, Suspense, useMemo, type ReactNode } from 'react';
import { useQuery } from '@tanstack/react-query';
import { environmentName } from '../../core/editions/edition';
import { useReferenceDataWriters } from '../../core/state/data_hooks';
import { useAppState } from '../../core/state/app_state';
import { gateView } from './gate';
import { LoadingIndicator } from '../../ui/components/loaders';
import { ignoresMaintenance, maintenanceText, usePathname } from './maintenance_switch';
import { i18nQuery } from './translations';
import { loadPage } from '../../services/loading/load_page';

const Maintenance = lazy(() => loadPage(() => import('./Maintenance')));

export function StartGate({ children }: { children: ReactNode }) {
  useReferenceDataWriters();
  const translations = useQuery(i18nQuery);
  const orderBookMetasLoaded = useAppState((s) => s.orderBookMetasLoaded);
  const assetMetasLoaded = useAppState((s) => s.assetMetasLoaded);
  const path = usePathname();
  // the first load only: a reload keeps the data of the previous one
  const translationsLoaded = translations.data !== undefined;
  // each reload changes the time of the data, not the data (the same text function)
  const loadedAt = translations.dataUpdatedAt;
  const text = useMemo(() => (translationsLoaded && loadedAt >= 0 ? maintenanceText() : ''), [translationsLoaded, loadedAt]);
  const view = gateView({
    translationsLoaded,
    maintenanceText: text,
    ignoreMaintenance: ignoresMaintenance(),
    path,
    env: environmentName(),
    orderBookMetasLoaded,
    assetMetasLoaded,
  });
  if (view === 'maintenance') {
    return (
      <Suspense fallback={<LoadingIndicator />}>
        <Maintenance />
      </Suspense>
    );
  }
  if (view === 'loading') return <LoadingIndicator />;
  return <>{children}</>;
}
StartGate.displayName = 'StartGate';
