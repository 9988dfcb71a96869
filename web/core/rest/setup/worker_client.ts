// The strategy worker's configuration of the exchange REST client: its own token cache, the
// custom server, and a report hook that sends every failed request to error capture without
// replacing the answer (so the caller still gets ResponseError or FetchError).
import type { Middleware } from '../runtime';
import type { AuthTokenProvider } from './auth_tokens';
import { buildApiClients, type ApiRegistry } from './registry';
import { AUTH_EXEMPT_PATHS, EditableUrl, hasHeader, headerRecord, pathOf, validCustomServer } from './request_parts';

export const WORKER_API_FEATURE = 'strategy-worker-api';

export interface WorkerCaptureContext {
  tags: { feature: string; endpoint: string };
}

export interface WorkerApiClientDeps {
  /** `restApiBase` of the worker's configuration record. */
  restApiBase: string;
  /** The configured custom server; used only when it is a plain server name. */
  customServer: string | null | undefined;
  getSelectedAccountIndex: () => number | null | undefined;
  /** The worker's own token provider (own cache, own signing facade). */
  tokens: Pick<AuthTokenProvider, 'getAuthToken'>;
  captureException: (error: unknown, context: WorkerCaptureContext) => unknown;
  fetchApi?: (input: string, init?: RequestInit) => Promise<Response>;
}

export function createWorkerRequestHook(
  deps: Pick<WorkerApiClientDeps, 'customServer' | 'getSelectedAccountIndex' | 'tokens'>,
): Middleware {
  const server = validCustomServer(deps.customServer);
  return {
    async pre({ url, init }) {
      const next = new EditableUrl(url);
      if (server) next.setQuery('server', server);
      const headers = headerRecord(init.headers);
      const accountIndex = deps.getSelectedAccountIndex();
      if (
        accountIndex !== null &&
        accountIndex !== undefined &&
        !hasHeader(headers, 'Authorization') &&
        !AUTH_EXEMPT_PATHS.includes(next.pathname)
      ) {
        const auth = await deps.tokens.getAuthToken(accountIndex);
        if (auth) {
          headers.PreferAuthServer = 'true';
          headers.Authorization = auth.token;
        }
      }
      return { url: next.toString(), init: { ...init, headers } };
    },
  };
}

export function createWorkerReportHook(deps: Pick<WorkerApiClientDeps, 'captureException'>): Middleware {
  const context = (url: string): WorkerCaptureContext => ({
    tags: { feature: WORKER_API_FEATURE, endpoint: pathOf(url) },
  });
  return {
    async post({ url, response }) {
      if (response.status < 200 || response.status > 299) {
        deps.captureException(new Error(`Request failed with status ${response.status}`), context(url));
      }
    },
    async onError({ url, error }) {
      deps.captureException(error, context(url));
    },
  };
}

/** The worker's middleware, in order: [request hook, report hook]. */
export function createWorkerMiddleware(
  deps: Pick<WorkerApiClientDeps, 'customServer' | 'getSelectedAccountIndex' | 'tokens' | 'captureException'>,
): Middleware[] {
  return [createWorkerRequestHook(deps), createWorkerReportHook(deps)];
}

export function createWorkerApiClients(deps: WorkerApiClientDeps): ApiRegistry {
  return buildApiClients(deps.restApiBase, createWorkerMiddleware(deps), { fetchApi: deps.fetchApi });
}
