// The page's translations and analytics, built from the build settings. With the default build
// both outside services are off: the texts are the built-in English ones and no event is sent.
import { configureErrorServices } from '../../core/errors/error_services';
import { Analytics, createAnalytics, READ_ONLY_TOKEN_STORAGE_KEY, setAnalytics } from '../../services/analytics';
import { deferredAnalyticsClient } from '../../services/analytics/deferred_client';
import { createTranslationEngine } from '../../content';
import { buildSettings, type BuildSettings } from '../../services/build_settings';

export const pageTranslations = createTranslationEngine({ serviceUrl: buildSettings.translationServiceUrl });

function readOnlySession(): boolean {
  try {
    return globalThis.localStorage?.getItem(READ_ONLY_TOKEN_STORAGE_KEY) != null;
  } catch {
    return false;
  }
}

/** Installs the analytics facade, starts it unless the session is read-only, and hands `track` to the core. */
export function startAnalytics(settings: Pick<BuildSettings, 'analyticsToken' | 'analyticsApiHost' | 'analyticsBlockedIds'> = buildSettings): void {
  setAnalytics(
    createAnalytics({
      token: settings.analyticsToken,
      apiHost: settings.analyticsApiHost,
      // the library is fetched only when this build sends events
      createClient: () => deferredAnalyticsClient(async () => (await import('../../services/analytics/mixpanel_client')).createMixpanelClient()),
      blockedDistinctIds: settings.analyticsBlockedIds,
    }),
  );
  if (!readOnlySession()) Analytics.init();
  configureErrorServices({ track: (event, properties) => Analytics.track(event, properties) });
}
