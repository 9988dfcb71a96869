// The page's configuration of the exchange REST client: request decoration (custom server,
// captcha token, candle flag, auth token) and response handling (auth-failure recovery,
// rate-limit notices).
import { ClientConfiguration, type Middleware } from '../runtime';
import { AuthSession, AuthTokenProvider, type AuthTokenSigner } from './auth_tokens';
import { createApiRegistry, type ApiRegistry } from './registry';
import {
  AUTH_EXEMPT_PATHS,
  CANDLE_PATH_MARKERS,
  CAPTCHA_COOKIE,
  CAPTCHA_HEADER,
  EditableUrl,
  cookieValue,
  hasHeader,
  headerRecord,
  readCustomServer,
  requestMethod,
} from './request_parts';

export const RATE_LIMIT_TOAST_MS = 5_000;
export const isRegisteredQueryKey = (accountIndex: number) => ['isRegistered', accountIndex] as const;

/** The data-cache operations the recovery needs (a TanStack QueryClient provides them). */
export interface RegistrationQueryCache {
  cancelQueries(filters: { queryKey: readonly unknown[]; exact: boolean }): Promise<unknown>;
  setQueryData(queryKey: readonly unknown[], data: unknown): unknown;
  getQueryData(queryKey: readonly unknown[]): unknown;
  refetchQueries(filters: { queryKey: readonly unknown[]; exact: boolean }): Promise<unknown>;
}

export interface PageApiClientDeps {
  basePath: string;
  /** The account selected in the global store, if any. */
  getSelectedAccountIndex: () => number | null | undefined;
  getSigner: () => AuthTokenSigner | null;
  getApiKeyIndex: () => number;
  isRegistered: (accountIndex: number) => boolean;
  queryCache: () => RegistrationQueryCache | null;
  /** Shows an error toast with a translation key; a toast with the same id replaces the older one. */
  showErrorToast: (messageKey: string, options: { id: string; duration: number }) => void;
  getItem?: (key: string) => string | null;
  getCookies?: () => string;
  fetchApi?: ClientConfiguration['fetchApi'];
  now?: () => number;
}

/** What a request carried when it got its token, so the response can be judged against it. */
export interface AuthContext {
  accountIndex: number;
  generation: number;
  rotating: boolean;
}

/** An invalid-signature answer: 400 with code 29500 or 401 with code 20013. */
export async function isAuthFailure(response: Response): Promise<boolean> {
  if (response.status !== 400 && response.status !== 401) return false;
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    return false;
  }
  if (body === null || typeof body !== 'object') return false;
  const { code, message } = body as { code?: unknown; message?: unknown };
  const expected = response.status === 400 ? 29500 : 20013;
  return code === expected && typeof message === 'string' && message.includes('invalid signature');
}

export interface PageApiClient {
  configuration: ClientConfiguration;
  apiClients: ApiRegistry;
  session: AuthSession;
  tokens: AuthTokenProvider;
  requestHook: Middleware;
  responseHook: Middleware;
  /** The auth context remembered for a request init, if it carried a token. */
  authContextOf(init: RequestInit): AuthContext | undefined;
}

function defaultGetItem(key: string): string | null {
  return typeof localStorage === 'undefined' ? null : localStorage.getItem(key);
}

function defaultCookies(): string {
  return typeof document === 'undefined' ? '' : document.cookie;
}

export function createPageApiClient(deps: PageApiClientDeps): PageApiClient {
  const tokens = new AuthTokenProvider({
    getSigner: deps.getSigner,
    getApiKeyIndex: deps.getApiKeyIndex,
    isRegistered: deps.isRegistered,
    now: deps.now,
  });
  const session = new AuthSession(tokens);
  const contexts = new WeakMap<object, AuthContext>();
  const getItem = deps.getItem ?? defaultGetItem;
  const getCookies = deps.getCookies ?? defaultCookies;

  const requestHook: Middleware = {
    async pre({ url, init }) {
      const next = new EditableUrl(url);
      const headers = headerRecord(init.headers);
      const server = readCustomServer(getItem);
      if (server) next.setQuery('server', server);
      let cookies: string;
      try {
        cookies = getCookies();
      } catch {
        cookies = '';
      }
      const captcha = cookieValue(cookies, CAPTCHA_COOKIE);
      if (captcha !== null) headers[CAPTCHA_HEADER] = captcha;
      if (AUTH_EXEMPT_PATHS.includes(next.pathname)) {
        return { url: next.toString(), init: { ...init, headers } };
      }
      if (CANDLE_PATH_MARKERS.some((marker) => url.includes(marker))) next.setQuery('optimize', 'true');
      const nextInit: RequestInit = { ...init, headers };
      const accountIndex = deps.getSelectedAccountIndex();
      if (!hasHeader(headers, 'Authorization') && accountIndex !== null && accountIndex !== undefined) {
        const context: AuthContext = {
          accountIndex,
          generation: session.generation,
          rotating: session.isRotating(accountIndex),
        };
        const auth = await tokens.getAuthToken(accountIndex);
        if (auth) {
          headers.PreferAuthServer = 'true';
          headers.Authorization = auth.token;
          contexts.set(nextInit, context);
        }
      }
      return { url: next.toString(), init: nextInit };
    },
  };

  /** Answers whether the response was an auth failure; drives the key re-check when it was. */
  async function recover(response: Response, init: RequestInit): Promise<boolean> {
    if (!(await isAuthFailure(response))) return false;
    const context = contexts.get(init);
    if (
      !context ||
      context.rotating ||
      context.generation !== session.generation ||
      session.isRotating(context.accountIndex)
    ) {
      return true;
    }
    const account = context.accountIndex;
    const confirmed = session.confirmations.get(account) === context.generation;
    session.confirmations.delete(account);
    const generation = session.bumpGeneration();
    const cache = deps.queryCache();
    if (!cache) return true;
    const key = isRegisteredQueryKey(account);
    await cache.cancelQueries({ queryKey: key, exact: true });
    if (session.generation !== generation) return true;
    if (confirmed) {
      // The stored key was confirmed and still fails: it is not the registered key.
      cache.setQueryData(key, false);
      return true;
    }
    cache.setQueryData(key, null);
    if (deps.getSelectedAccountIndex() === account) {
      cache
        .refetchQueries({ queryKey: key, exact: true })
        .then(() => {
          if (session.generation === generation && cache.getQueryData(key) === true) {
            session.confirmations.set(account, session.bumpGeneration());
          }
        })
        .catch(() => {});
    }
    return true;
  }

  const responseHook: Middleware = {
    async post({ init, response }) {
      if (response.status >= 200 && response.status < 300) {
        const context = contexts.get(init);
        if (context && session.confirmations.get(context.accountIndex) === context.generation) {
          session.confirmations.delete(context.accountIndex);
        }
        return;
      }
      if (await recover(response, init)) return;
      if (requestMethod(init) === 'GET' && (response.status === 405 || response.status === 429)) {
        deps.showErrorToast(`health_warning_${response.status}`, {
          id: `server-error-${response.status}`,
          duration: RATE_LIMIT_TOAST_MS,
        });
      }
    },
  };

  const configuration = new ClientConfiguration({
    basePath: deps.basePath,
    middleware: [requestHook, responseHook],
    fetchApi: deps.fetchApi,
  });
  return {
    configuration,
    apiClients: createApiRegistry(configuration),
    session,
    tokens,
    requestHook,
    responseHook,
    authContextOf: (init) => contexts.get(init),
  };
}
