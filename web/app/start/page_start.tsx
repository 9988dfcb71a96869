// The page's own start steps, in the order of runStartSequence.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { toast } from 'sonner';
import { isMainEdition, isWendmarkEdition } from '../../core/editions/edition';
import { captureException } from '../../core/errors/capture_exception';
import { createPageCoreOptions } from '../../core/init/page_core_options';
import { initCommonPackage, type SigningFacade } from '../../core/init/init_common_package';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { tr } from '../../ui/i18n';
import { App } from '../App';
import { provideAppParts } from '../../services/app_parts';
import { pageParts } from './page_parts';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { linkPageApi, pageApi, pageApiClients } from '../../services/rest/page_registry';
import { pageSigning } from '../../services/signing/page_signing';
import { startAnalytics } from '../content/page_content';
import { startErrorReporting } from './error_reporting';
import { registerStaleBuildRecovery } from '../../services/loading/chunk_reload';
import { setLinkAccessLoader } from '../routes/route_table';
import { createLinkAccessLoader, linkAccessToken } from '../../wallet';
import type { StartSteps } from './start_sequence';
import { captureXCallback } from '../../social';
import {
  applyUrlParameters,
  installEscapeFocusRule,
  isReadOnlySession,
  moveDismissedPaidActionFeeTerms,
  purgeLegacyStorage,
  storedAuthToken,
  syncTheme,
} from '../../services/start/start_steps';

export function pageStartSteps(): StartSteps {
  return {
    isReadOnlySession: () => isReadOnlySession(),
    startErrorReporting: () => startErrorReporting({ dsn: buildSettings.errorReportingDsn }),
    registerStaleBuildRecovery: () => registerStaleBuildRecovery(),
    syncTheme: () => {
      syncTheme(layoutPreferencesStore);
    },
    buildSigners: () => pageSigning.guardedSigners,
    purgeLegacyStorage: () => purgeLegacyStorage(),
    initAnalytics: () => startAnalytics(),
    installEscapeFocusRule: () => {
      installEscapeFocusRule();
    },
    setReadOnlyTokenHook: () => {
      const marker = buildSettings.readOnlyTokenMarker;
      pageApi.tokens.getReadOnlyLinkToken = () => storedAuthToken() ?? linkAccessToken(marker, Date.now() / 1000);
      setLinkAccessLoader(createLinkAccessLoader({ enabled: () => isWendmarkEdition(buildSettings.env), marker, nowSec: () => Date.now() / 1000 }));
      // the sign-in hand-off's receiving routine, loaded with its first use
      provideAppParts({ receiveHandOff: async (input) => (await import('../../wallet/tokens/page_handoff')).pageReceiveHandoff(input) });
    },
    initCommonPackage: (signers) => {
      linkPageApi({
        getSelectedAccountIndex: () => useAppState.getState().accountIndex,
        queryCache: () => queryClient,
        showErrorToast: (key, options) => {
          toast.error(tr(key, key), options);
        },
      });
      initCommonPackage(
        createPageCoreOptions({
          env: buildSettings.env,
          restApiBase: buildSettings.restBaseUrl,
          apiClients: pageApiClients,
          signers: signers as SigningFacade,
          boEnabled: isMainEdition(buildSettings.env),
          getMobileLoginL1Address: () => useAppState.getState().preferences.mobileLoginL1Address,
          getCachedQueryData: (key) => queryClient.getQueryData(key),
          showToastFromError,
          tokenImageBase: buildSettings.tokenImageBase,
          depositNetworkConfig: buildSettings.depositNetworks,
        }),
      );
    },
    loadPreferences: () => useAppState.getState().loadPreferences(),
    moveDismissedPaidActionFeeTerms: () =>
      moveDismissedPaidActionFeeTerms({
        storage: localStorage,
        setPreference: (key, value) => useAppState.getState().setPreference(key, value),
        capture: (error) => captureException(error),
      }),
    applyUrlParameters: () => {
      // the X sign-in's return values are taken out of the address before routing
      captureXCallback(window.location, window.history);
      applyUrlParameters(window.location.search, {
        setUrlEnabledMarketIds: (ids) => useAppState.setState({ urlEnabledMarketIds: ids }),
        setUrlEnabledAssetIds: (ids) => useAppState.setState({ urlEnabledAssetIds: ids }),
      });
    },
    render: () => {
      provideAppParts(pageParts());
      const root = document.getElementById('root');
      if (!root) throw new Error('missing #root element');
      createRoot(root).render(
        <StrictMode>
          <App />
        </StrictMode>,
      );
    },
  };
}
