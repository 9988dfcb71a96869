// The page's signing services, built once when this module loads. The guarded facade is the one
// the page hands to initCommonPackage (through createPageCoreOptions); the REST client's auth
// tokens are then signed with it.
import { captureException } from '../../core/errors/capture_exception';
import { core } from '../../core/init/init_common_package';
import { apiKeyPublicKeyFetcher, createPageSigning, type PageSigning, type PageSigningDeps } from '../../core/signing/page_signing';
import { buildSettings } from '../build_settings';

export function createPageSigningFromCore(overrides: Partial<PageSigningDeps> = {}): PageSigning {
  return createPageSigning({
    chainId: buildSettings.l2ChainId,
    capture: captureException,
    getApiKeyIndex: () => core.getApiKeyIndex?.() ?? 0,
    isRegistered: (accountIndex) => core.isRegistered?.(accountIndex) ?? false,
    fetchPublicKey: apiKeyPublicKeyFetcher(() => core.apiClients.accountApi),
    ...overrides,
  });
}

export const pageSigning: PageSigning = createPageSigningFromCore();
