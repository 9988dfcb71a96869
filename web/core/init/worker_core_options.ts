// The services the strategy worker hands to the shared core. The worker has no storage and no
// toasts: those accessors refuse with a clear text, and its REST requests carry the account's
// auth token.
import type { Middleware } from '../rest/runtime';
import type { AuthTokenProvider } from '../rest/setup/auth_tokens';
import { createWorkerMiddleware } from '../rest/setup/worker_client';
import {
  Platform,
  type ApiClientRegistry,
  type CommonPackageOptions,
  type CoreCaptureException,
  type SigningFacade,
} from './init_common_package';
import { webCryptoSha256 } from './web_crypto_sha256';

export const NOT_AUTHENTICATED = 'The strategy worker is not authenticated';

export function notInWorker(name: string): Error {
  return new Error(`${name} is not implemented in the strategy worker`);
}

export interface WorkerAccount {
  accountIndex: number;
  apiKeyIndex: number;
}

export interface WorkerCoreDeps {
  env: string;
  restApiBase: string;
  /** Builds the REST operation groups on a base address with the given middleware. */
  buildApiClients: (restApiBase: string, middleware: Middleware[]) => Partial<ApiClientRegistry>;
  /** `customServer` of the worker's configuration; used only when it is a plain server name. */
  customServer: string | null;
  /** The account and key the worker signs for, or null before authentication. */
  getAuthenticatedAccount: () => WorkerAccount | null;
  /** The worker's own auth-token provider (its own cache and signing facade). */
  tokens: Pick<AuthTokenProvider, 'getAuthToken'>;
  /** The worker's report, which posts the error to the page. */
  captureException: CoreCaptureException;
  /** The worker's unguarded signing facade. */
  signers: SigningFacade;
  crypto?: () => Crypto | undefined;
}

export function createWorkerCoreOptions(deps: WorkerCoreDeps): CommonPackageOptions {
  const middleware = createWorkerMiddleware({
    customServer: deps.customServer,
    getSelectedAccountIndex: () => deps.getAuthenticatedAccount()?.accountIndex,
    tokens: deps.tokens,
    captureException: deps.captureException,
  });
  return {
    apiClients: deps.buildApiClients(deps.restApiBase, middleware),
    setItem: () => {
      throw notInWorker('setItem');
    },
    getItem: () => {
      throw notInWorker('getItem');
    },
    sha256: webCryptoSha256(deps.crypto),
    env: deps.env,
    restApiBase: deps.restApiBase,
    websocketConfigParam: { flushInterval: 250, throttleInterval: null, accountThrottleInterval: null },
    captureException: deps.captureException,
    showToastFromError: () => {
      throw notInWorker('showToastFromError');
    },
    signers: deps.signers,
    getApiKeyIndex: () => {
      const account = deps.getAuthenticatedAccount();
      if (!account) throw new Error(NOT_AUTHENTICATED);
      return account.apiKeyIndex;
    },
    getPlatform: () => Platform.PlatformWeb,
    isRegistered: (accountIndex) => deps.getAuthenticatedAccount()?.accountIndex === accountIndex,
    rpcToken: null,
    skipNonce: true,
  };
}
