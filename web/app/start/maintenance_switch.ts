// The maintenance switch of this page: the English text of the gate's settings key.
import { useContext, useSyncExternalStore } from 'react';
import { UNSAFE_LocationContext } from 'react-router';
import { environmentName } from '../../core/editions/edition';
import { isDesktop } from '../../services/desktop/bridge';
import { gateMaintenanceKey, pageHostEnvironment } from './gate';
import { englishSetting } from './translations';

export function maintenanceKeyOfPage(): string {
  return gateMaintenanceKey(environmentName(), pageHostEnvironment(window.location.hostname, isDesktop));
}

/** The maintenance text (untrimmed is never returned: empty means off). */
export function maintenanceText(): string {
  return englishSetting(maintenanceKeyOfPage());
}

export function ignoresMaintenance(): boolean {
  try {
    return localStorage.getItem('ignore_scheduled_maintenance') === 'true';
  } catch {
    return false;
  }
}

const subscribePath = (notify: () => void) => {
  window.addEventListener('popstate', notify);
  return () => window.removeEventListener('popstate', notify);
};

/** The address path: the router's inside a router, else followed through history navigations. */
export function usePathname(): string {
  const routed = useContext(UNSAFE_LocationContext) as { location?: { pathname?: string } } | null;
  const fromWindow = useSyncExternalStore(subscribePath, () => window.location.pathname);
  return routed?.location?.pathname ?? fromWindow;
}
