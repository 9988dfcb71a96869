// The services the strategy worker hands to the shared core. The worker has no storage and no
// toasts: those accessors refuse with a clear text, and its REST requests carry the account's
// auth token.
import type { ErrorContext, FetchParams, Middleware, RequestContext, ResponseContext } from '../rest/runtime';
import type { CaptureContext } from './error_services';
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

/** Request hooks of the worker's REST client. */
export interface WorkerMiddleware extends Middleware {
  pre(context: RequestContext): Promise<FetchParams>;
  post(context: ResponseContext): Promise<void>;
  onError(context: ErrorContext): Promise<void>;
}

export interface WorkerAccount {
  accountIndex: number;
  apiKeyIndex: number;
}

export interface WorkerCoreDeps {
  env: string;
  restApiBase: string;
  /** Builds the REST operation groups on a base address with extra middlewares. */
  buildApiClients: (restApiBase: string, middleware: WorkerMiddleware[]) => Partial<ApiClientRegistry>;
  /** The custom exchange server, when one is configured. */
  getCustomServer: () => string | null;
  /** The account and key the worker signs for, or null before authentication. */
  getAuthenticatedAccount: () => WorkerAccount | null;
  /** The worker's own auth-token cache. */
  getAuthToken: (accountIndex: number, apiKeyIndex: number) => Promise<string>;
  /** The worker's report, which posts the error to the page. */
  captureException: CoreCaptureException;
  /** The worker's unguarded signing facade. */
  signers: SigningFacade;
  crypto?: () => Crypto | undefined;
}

const UNAUTHENTICATED_PATHS = ['/api/v1/nextNonce', '/api/v1/apikeys'];

function pathOf(url: string): string {
  try {
    return new URL(url, 'http://localhost').pathname;
  } catch {
    return url.split(/[?#]/)[0];
  }
}

function withQueryParam(url: string, name: string, value: string): string {
  const hashAt = url.indexOf('#');
  const head = hashAt < 0 ? url : url.slice(0, hashAt);
  const hash = hashAt < 0 ? '' : url.slice(hashAt);
  const separator = head.includes('?') ? '&' : '?';
  return `${head}${separator}${encodeURIComponent(name)}=${encodeURIComponent(value)}${hash}`;
}

/** The headers with the given ones added, in the form they came in (record, Headers or pairs). */
function withHeaders(headers: HeadersInit | undefined, added: Record<string, string>): HeadersInit {
  if (headers instanceof Headers) {
    const copy = new Headers(headers);
    for (const [name, value] of Object.entries(added)) copy.set(name, value);
    return copy;
  }
  if (Array.isArray(headers)) return [...headers, ...Object.entries(added)];
  return { ...headers, ...added };
}

export function createWorkerMiddleware(deps: Pick<WorkerCoreDeps, 'getCustomServer' | 'getAuthenticatedAccount' | 'getAuthToken' | 'captureException'>): WorkerMiddleware {
  const tagsFor = (url: string): CaptureContext => ({ tags: { feature: 'strategy-worker-api', endpoint: pathOf(url) } });
  return {
    async pre({ url, init }) {
      const server = deps.getCustomServer();
      const nextUrl = server ? withQueryParam(url, 'server', server) : url;
      const account = deps.getAuthenticatedAccount();
      const path = pathOf(nextUrl);
      if (!account || new Headers(init.headers).has('Authorization') || UNAUTHENTICATED_PATHS.includes(path)) {
        return { url: nextUrl, init };
      }
      const token = await deps.getAuthToken(account.accountIndex, account.apiKeyIndex);
      return { url: nextUrl, init: { ...init, headers: withHeaders(init.headers, { Authorization: token, PreferAuthServer: 'true' }) } };
    },
    async post({ url, response }) {
      if (response.status < 200 || response.status > 299) {
        deps.captureException(new Error(`Request failed with status ${response.status}`), tagsFor(url));
      }
    },
    async onError({ url, error }) {
      deps.captureException(error, tagsFor(url));
    },
  };
}

export function createWorkerCoreOptions(deps: WorkerCoreDeps): CommonPackageOptions {
  const middleware = createWorkerMiddleware(deps);
  return {
    apiClients: deps.buildApiClients(deps.restApiBase, [middleware]),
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
