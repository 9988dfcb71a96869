// The page's one analytics facade. Until the page configures it (at start-up, with the build's
// token and API host) it sends nothing; features import `Analytics` and call it at any time.
import { createAnalytics, type AnalyticsFacade } from './analytics';

export * from './analytics';
export * from '../../core/analytics/events';

let current: AnalyticsFacade = createAnalytics({ token: '', apiHost: '', createClient: () => {
  throw new Error('analytics is off');
} });

/** Installs the facade the page built from its settings. */
export function setAnalytics(facade: AnalyticsFacade): void {
  current = facade;
}

export const Analytics: AnalyticsFacade = {
  get Constants() {
    return current.Constants;
  },
  get blocked() {
    return current.blocked;
  },
  get sends() {
    return current.sends ?? false;
  },
  init: () => current.init(),
  identify: (address, accountType, accountIndex, userPreferences) => current.identify(address, accountType, accountIndex, userPreferences),
  track: (eventName, properties) => current.track(eventName, properties),
  setBlockedDistinctIds: (ids) => current.setBlockedDistinctIds(ids),
};
