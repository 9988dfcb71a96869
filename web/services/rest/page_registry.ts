// The page's REST registry, built once when this module loads and handed to initCommonPackage.
// What it needs from other subsystems is read at request time: the signing facade, the API key
// index and the registration check from the initialised core; the selected account, the data
// cache and toasts through links that those subsystems set when they start.
import { core } from '../../core/init/init_common_package';
import type { AuthTokenSigner } from '../../core/rest/setup/auth_tokens';
import { createPageApiClient, type PageApiClientDeps, type RegistrationQueryCache } from '../../core/rest/setup/page_client';
import { createPartnerOrderApi } from '../../core/rest/setup/registry';
import { buildSettings } from '../build_settings';
import { earlyReads } from '../start/early_reads';

export interface PageApiLinks {
  getSelectedAccountIndex: () => number | null | undefined;
  queryCache: () => RegistrationQueryCache | null;
  showErrorToast: PageApiClientDeps['showErrorToast'];
}

const links: PageApiLinks = {
  getSelectedAccountIndex: () => null,
  queryCache: () => null,
  showErrorToast: () => {},
};

/** Connects the page registry to the store, the data cache and the toasts. */
export function linkPageApi(next: Partial<PageApiLinks>): void {
  Object.assign(links, next);
}

function coreSigner(): AuthTokenSigner | null {
  const facade = core.signers as Partial<AuthTokenSigner> | null;
  return facade && typeof facade.createAuthToken === 'function' ? (facade as AuthTokenSigner) : null;
}

export const pageApi = createPageApiClient({
  basePath: buildSettings.restBaseUrl,
  getSelectedAccountIndex: () => links.getSelectedAccountIndex(),
  getSigner: coreSigner,
  getApiKeyIndex: () => core.getApiKeyIndex?.() ?? 0,
  isRegistered: (accountIndex) => core.isRegistered?.(accountIndex) ?? false,
  queryCache: () => links.queryCache(),
  showErrorToast: (key, options) => links.showErrorToast(key, options),
  // the reads the entry module started are answered from there
  fetchApi: earlyReads.fetch,
});

/** The page's 24 operation groups with the page hooks. */
export const pageApiClients = pageApi.apiClients;

/** The partner chain's order group (its metrics for the exchange statistics page); null when the build reads no partner chain. */
export const partnerOrderApi = buildSettings.partnerRestBaseUrl === '' ? null : createPartnerOrderApi(buildSettings.partnerRestBaseUrl);
