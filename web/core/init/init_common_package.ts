// The shared core (stores, selectors, pipeline, stream client, error mapping) does not know where it
// runs. The page and the strategy worker each hand it their services once, through
// initCommonPackage, before anything else in the core is used. Until then every slot holds a
// harmless default.
import type { API_GROUPS } from '../rest';
import { API_GROUP_ORDER, type ApiGroupName } from '../rest/setup/registry';
import type { CaptureContext } from '../errors/error_services';
import { keepsBuiltInReferenceData, setEnvironmentName } from '../editions/edition';

export const Platform = { PlatformWeb: 0, PlatformMobileApp: 1, PlatformMobileBrowser: 2 } as const;
export type Platform = (typeof Platform)[keyof typeof Platform];

export const ApiKeySlot = { DESKTOP: 0, QR: 1, MOBILE_BROWSER: 2, MOBILE_APP: 3, STRATEGIES_SERVER: 4 } as const;
export type ApiKeySlot = (typeof ApiKeySlot)[keyof typeof ApiKeySlot];

export type { ApiGroupName };
/** REST operation groups by name; a group is null until the core is initialised with it. */
export type ApiClientRegistry = { [K in ApiGroupName]: InstanceType<(typeof API_GROUPS)[K]> | null };

export interface Sha256 {
  /** SHA-256 of the bytes (32 bytes). */
  digest(data: Uint8Array): Promise<Uint8Array>;
}

export interface WebsocketConfig {
  flushInterval: number;
  /** null: no throttling. */
  throttleInterval: number | null;
  accountThrottleInterval: number | null;
  boEnabled: boolean;
}

/** The signing facade's operations by name (each takes one argument object). */
export type SigningFacade = object;

export type CoreCaptureException = (value: unknown, context?: CaptureContext) => string;
export type CoreShowToastFromError = (error: unknown, fallbackKey?: string, toastId?: string) => unknown;

export interface CommonPackageOptions {
  setItem: (key: string, value: string) => void;
  getItem: (key: string) => string | null;
  env: string | null;
  sha256: Sha256;
  apiClients: Partial<ApiClientRegistry>;
  websocketConfigParam: Omit<WebsocketConfig, 'boEnabled'> & { boEnabled?: boolean };
  captureException: CoreCaptureException;
  showToastFromError: CoreShowToastFromError;
  signers: SigningFacade | null;
  getApiKeyIndex: () => number;
  getPlatform: () => Platform;
  isRegistered: (accountIndex: number) => boolean;
  rpcToken: string | null;
  restApiBase?: string | null;
  skipNonce?: boolean;
  /** Base address of the token images; null or empty: no image addresses. */
  tokenImageBase?: string | null;
  /** USDC addresses and explorer bases of the deposit networks. */
  depositNetworkConfig?: DepositNetworkConfig;
}

/** Per chain key ("arbitrum", "base" ...): the USDC token address and the block-explorer base. */
export type DepositNetworkConfig = Readonly<Record<string, { usdcAddress?: string; explorerBase?: string }>>;

export interface CoreSlots {
  setItem: (key: string, value: string) => void;
  getItem: (key: string) => string | null;
  env: string | null;
  sha256: Sha256;
  rpcToken: string | null;
  restApiBase: string | null;
  /** Filled in place, so modules may keep a reference to it. */
  readonly apiClients: ApiClientRegistry;
  websocketConfig: WebsocketConfig;
  captureException: CoreCaptureException;
  showToastFromError: CoreShowToastFromError;
  signers: SigningFacade | null;
  getApiKeyIndex: (() => number) | null;
  getPlatform: (() => Platform) | null;
  isRegistered: ((accountIndex: number) => boolean) | null;
  skipNonce: boolean;
  tokenImageBase: string | null;
  depositNetworkConfig: DepositNetworkConfig;
}

export const SHA256_NOT_INITIALIZED = 'sha256 not initialized — call initCommonPackage with sha256';

function emptyRegistry(): ApiClientRegistry {
  return Object.fromEntries(API_GROUP_ORDER.map((name) => [name, null])) as ApiClientRegistry;
}

function defaultSlots(): CoreSlots {
  return {
    setItem: () => {},
    getItem: () => null,
    env: null,
    sha256: {
      digest: () => Promise.reject(new Error(SHA256_NOT_INITIALIZED)),
    },
    rpcToken: null,
    restApiBase: null,
    apiClients: emptyRegistry(),
    websocketConfig: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: false },
    captureException: () => '',
    showToastFromError: () => {},
    signers: null,
    getApiKeyIndex: null,
    getPlatform: null,
    isRegistered: null,
    skipNonce: false,
    tokenImageBase: null,
    depositNetworkConfig: {},
  };
}

const slots: CoreSlots = defaultSlots();

/** The core's current services; read them at the time of use, never copy them at import time. */
export const core: Readonly<CoreSlots> = slots;

let resetReferenceSnapshots: (() => void) | null = null;
let resetPending = false;

/**
 * The global store registers how its built-in markets, assets and tokens are emptied. When the core
 * was already initialised for a partner edition, the reset runs at once.
 */
export function setReferenceSnapshotReset(reset: (() => void) | null): void {
  resetReferenceSnapshots = reset;
  if (reset && resetPending) {
    resetPending = false;
    reset();
  }
}

export function initCommonPackage(options: CommonPackageOptions): void {
  slots.setItem = options.setItem;
  slots.getItem = options.getItem;
  slots.env = options.env;
  slots.sha256 = options.sha256;
  slots.rpcToken = options.rpcToken;
  slots.restApiBase = options.restApiBase ?? null;
  const registry = slots.apiClients as Record<ApiGroupName, unknown>;
  for (const name of API_GROUP_ORDER) {
    if (name in options.apiClients) registry[name] = options.apiClients[name] ?? null;
  }
  const ws = options.websocketConfigParam;
  slots.websocketConfig = {
    flushInterval: ws.flushInterval,
    throttleInterval: ws.throttleInterval,
    accountThrottleInterval: ws.accountThrottleInterval,
    boEnabled: ws.boEnabled ?? false,
  };
  slots.captureException = options.captureException;
  slots.showToastFromError = options.showToastFromError;
  slots.signers = options.signers;
  slots.getApiKeyIndex = options.getApiKeyIndex;
  slots.getPlatform = options.getPlatform;
  slots.isRegistered = options.isRegistered;
  slots.skipNonce = options.skipNonce ?? false;
  slots.tokenImageBase = options.tokenImageBase ? options.tokenImageBase.replace(/\/+$/, '') : null;
  slots.depositNetworkConfig = options.depositNetworkConfig ?? {};
  setEnvironmentName(options.env);

  if (!keepsBuiltInReferenceData(options.env)) {
    // a partner edition shows only what its own server reports
    if (resetReferenceSnapshots) resetReferenceSnapshots();
    else resetPending = true;
  }
}

/** Back to the defaults (tests only). */
export function resetCommonPackageForTests(): void {
  Object.assign(slots, { ...defaultSlots(), apiClients: slots.apiClients });
  for (const name of API_GROUP_ORDER) (slots.apiClients as Record<ApiGroupName, unknown>)[name] = null;
  resetReferenceSnapshots = null;
  resetPending = false;
  setEnvironmentName(null);
}
