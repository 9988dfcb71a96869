// The services the page hands to the shared core at start-up.
import { isRegisteredQueryKey } from '../rest/setup/page_client';
import { captureException } from '../errors/capture_exception';
import { permitsMobileAppMode } from '../editions/edition';
import {
  ApiKeySlot,
  Platform,
  type ApiClientRegistry,
  type CommonPackageOptions,
  type CoreShowToastFromError,
  type DepositNetworkConfig,
  type SigningFacade,
} from './init_common_package';
import { webCryptoSha256 } from './web_crypto_sha256';

export const MOBILE_VIEWPORT_WIDTH = 768;

/** Viewport width when this module was first loaded (the page's load). */
const viewportWidthAtLoad = typeof window !== 'undefined' ? window.innerWidth : Number.POSITIVE_INFINITY;

export interface PageCoreDeps {
  /** The build's backend environment name. */
  env: string;
  restApiBase: string;
  /** The REST operation groups with the page's middlewares. */
  apiClients: Partial<ApiClientRegistry>;
  /** The passkey-guarded signing facade. */
  signers: SigningFacade;
  /** The edition's binary-options switch. */
  boEnabled: boolean;
  /** The preference `mobileLoginL1Address` (empty when not a QR sign-in session). */
  getMobileLoginL1Address: () => string | null | undefined;
  /** Data-cache lookup; the key-verification result lives under ['isRegistered', accountIndex]. */
  getCachedQueryData: (key: readonly unknown[]) => unknown;
  /** The page's toast for an error (its view lives with the page, not in the core). */
  showToastFromError: CoreShowToastFromError;
  /** Base address of the token images (empty or absent: no images). */
  tokenImageBase?: string;
  /** USDC addresses and explorer bases of the deposit networks. */
  depositNetworkConfig?: DepositNetworkConfig;
  storage?: Pick<Storage, 'getItem' | 'setItem'>;
  crypto?: () => Crypto | undefined;
  viewportWidthAtLoad?: number;
}

function readItem(storage: Pick<Storage, 'getItem'>, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** The stored `apiKeyIndex` when it is a JSON number usable as a key index (0 to 254). */
function storedApiKeyIndex(storage: Pick<Storage, 'getItem'>): number | null {
  const raw = readItem(storage, 'apiKeyIndex');
  if (raw === null) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 254 ? value : null;
  } catch {
    return null;
  }
}

export function createPageCoreOptions(deps: PageCoreDeps): CommonPackageOptions {
  const storage = deps.storage ?? globalThis.localStorage;
  const viewportWidth = deps.viewportWidthAtLoad ?? viewportWidthAtLoad;

  const getApiKeyIndex = (): number => {
    const stored = storedApiKeyIndex(storage);
    if (stored !== null) return stored;
    if (deps.getMobileLoginL1Address()) return ApiKeySlot.QR;
    if (viewportWidth < MOBILE_VIEWPORT_WIDTH) return ApiKeySlot.MOBILE_BROWSER;
    return ApiKeySlot.DESKTOP;
  };

  const getPlatform = (): Platform => {
    if (permitsMobileAppMode(deps.env) && readItem(storage, 'as_mobile_app_enabled') === 'true') {
      return Platform.PlatformMobileApp;
    }
    const index = getApiKeyIndex();
    if (index === ApiKeySlot.MOBILE_BROWSER || index === ApiKeySlot.QR) return Platform.PlatformMobileBrowser;
    return Platform.PlatformWeb;
  };

  const isRegistered = (accountIndex: number): boolean =>
    readItem(storage, 'auth_token') !== null || deps.getCachedQueryData(isRegisteredQueryKey(accountIndex)) === true;

  return {
    apiClients: deps.apiClients,
    setItem: (key, value) => storage.setItem(key, value),
    getItem: (key) => storage.getItem(key),
    sha256: webCryptoSha256(deps.crypto),
    env: deps.env,
    restApiBase: deps.restApiBase,
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: deps.boEnabled },
    captureException,
    showToastFromError: deps.showToastFromError,
    signers: deps.signers,
    getApiKeyIndex,
    getPlatform,
    isRegistered,
    rpcToken: null,
    skipNonce: true,
    tokenImageBase: deps.tokenImageBase || null,
    depositNetworkConfig: deps.depositNetworkConfig ?? {},
  };
}
