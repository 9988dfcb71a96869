// The REST runtime shared by every exchange operation group: configuration, request building,
// the middleware chain, the response wrapper and the error classes.

/** Address of the local testbed exchange; the page passes the build's own address. */
export const DEFAULT_BASE_PATH = 'http://127.0.0.1:8790';

/**
 * A request that has not answered (headers) within this time is aborted and fails like a dropped
 * connection, so no caller waits forever.
 */
export const DEFAULT_REQUEST_TIMEOUT_MS = 60_000;

export type FetchAPI = (input: string, init?: RequestInit) => Promise<Response>;

/** A scalar operation parameter; it travels in its string form. */
export type ParamValue = string | number | boolean;
/** An array operation parameter (joined with "," or repeated, as the operation declares). */
export type ParamList = ReadonlyArray<string | number>;

export type HTTPMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE' | 'OPTIONS' | 'HEAD';
export type HTTPHeaders = Record<string, string | undefined>;
export type HTTPQuery = { [key: string]: unknown };
export type HTTPBody = unknown;

export interface HTTPRequestInit {
  method: HTTPMethod;
  headers: Record<string, string>;
  body?: unknown;
  credentials?: RequestCredentials;
}

export interface RequestOpts {
  path: string;
  method: HTTPMethod;
  headers: HTTPHeaders;
  query?: HTTPQuery;
  body?: HTTPBody;
}

export type InitOverrideFunction = (requestContext: {
  init: HTTPRequestInit;
  context: RequestOpts;
}) => Promise<RequestInit>;

export type InitOverrides = RequestInit | InitOverrideFunction;

export interface FetchParams {
  url: string;
  init: RequestInit;
}

export interface RequestContext {
  fetch: FetchAPI;
  url: string;
  init: RequestInit;
}

export interface ResponseContext extends RequestContext {
  response: Response;
}

export interface ErrorContext extends RequestContext {
  error: unknown;
  response?: Response;
}

export interface Middleware {
  pre?(context: RequestContext): Promise<FetchParams | void>;
  post?(context: ResponseContext): Promise<Response | void>;
  onError?(context: ErrorContext): Promise<Response | void>;
}

export interface ConfigurationParameters {
  basePath?: string;
  fetchApi?: FetchAPI;
  middleware?: Middleware[];
  queryParamsStringify?: (params: HTTPQuery) => string;
  username?: string;
  password?: string;
  apiKey?: string | ((name: string) => string | Promise<string>);
  accessToken?: string | ((name?: string, scopes?: string[]) => string | Promise<string>);
  headers?: HTTPHeaders;
  credentials?: RequestCredentials;
  /** Abort a request whose answer has not begun within this many milliseconds (0: never). */
  requestTimeoutMs?: number;
}

export class ClientConfiguration {
  constructor(private readonly configuration: ConfigurationParameters = {}) {}

  get basePath(): string {
    return (this.configuration.basePath ?? DEFAULT_BASE_PATH).replace(/\/+$/, '');
  }

  get fetchApi(): FetchAPI | undefined {
    return this.configuration.fetchApi;
  }

  get middleware(): Middleware[] {
    return this.configuration.middleware ?? [];
  }

  get queryParamsStringify(): (params: HTTPQuery) => string {
    return this.configuration.queryParamsStringify ?? querystring;
  }

  get username(): string | undefined {
    return this.configuration.username;
  }

  get password(): string | undefined {
    return this.configuration.password;
  }

  get apiKey(): ((name: string) => string | Promise<string>) | undefined {
    const apiKey = this.configuration.apiKey;
    if (apiKey === undefined) return undefined;
    return typeof apiKey === 'function' ? apiKey : () => apiKey;
  }

  get accessToken(): ((name?: string, scopes?: string[]) => string | Promise<string>) | undefined {
    const accessToken = this.configuration.accessToken;
    if (accessToken === undefined) return undefined;
    return typeof accessToken === 'function' ? accessToken : async () => accessToken;
  }

  get headers(): HTTPHeaders | undefined {
    return this.configuration.headers;
  }

  get credentials(): RequestCredentials | undefined {
    return this.configuration.credentials;
  }

  get requestTimeoutMs(): number {
    return this.configuration.requestTimeoutMs ?? DEFAULT_REQUEST_TIMEOUT_MS;
  }
}

export class ResponseError extends Error {
  override name = 'ResponseError' as const;
  constructor(
    public response: Response,
    msg?: string,
  ) {
    super(msg ?? 'Response returned an error code');
  }
}

export class FetchError extends Error {
  override name = 'FetchError' as const;
  constructor(
    public override cause: Error,
    msg?: string,
  ) {
    super(msg ?? 'The request failed and the interceptors did not return an alternative response');
  }
}

export class RequiredError extends Error {
  override name = 'RequiredError' as const;
  constructor(
    public field: string,
    msg?: string,
  ) {
    super(msg);
  }
}

/** The error raised when `field` is missing in a call of `operation`. */
export function requiredError(field: string, operation: string): RequiredError {
  return new RequiredError(
    field,
    `Required parameter "${field}" was null or undefined when calling ${operation}().`,
  );
}

const JSON_MIME = /^(application\/json|[^;/ \t]+\/[^;/ \t]+[+]json)[ \t]*(;.*)?$/i;

export function isJsonMime(mime: string | null | undefined): boolean {
  if (!mime) return false;
  return JSON_MIME.test(mime);
}

function isBodyPassedAsIs(body: unknown): boolean {
  return (
    (typeof FormData !== 'undefined' && body instanceof FormData) ||
    body instanceof URLSearchParams ||
    (typeof Blob !== 'undefined' && body instanceof Blob)
  );
}

/** Query encoder: nested keys as parent[child], arrays and Sets as repeated keys, Dates as ISO text. */
export function querystring(params: HTTPQuery, prefix = ''): string {
  return Object.keys(params)
    .map((key) => querystringSingleKey(key, params[key], prefix))
    .filter((part) => part.length > 0)
    .join('&');
}

function querystringSingleKey(key: string, value: unknown, keyPrefix = ''): string {
  const fullKey = keyPrefix + (keyPrefix.length ? `[${key}]` : key);
  if (value instanceof Set) value = Array.from(value);
  if (Array.isArray(value)) {
    const encodedKey = encodeURIComponent(fullKey);
    if (value.length === 0) return `${encodedKey}=`;
    return value.map((v) => `${encodedKey}=${encodeURIComponent(String(v))}`).join('&');
  }
  if (value instanceof Date) {
    return `${encodeURIComponent(fullKey)}=${encodeURIComponent(value.toISOString())}`;
  }
  if (value !== null && typeof value === 'object') {
    return querystring(value as HTTPQuery, fullKey);
  }
  return `${encodeURIComponent(fullKey)}=${encodeURIComponent(String(value))}`;
}

/** Turns a flat record into a multipart body, one field per entry in entry order. */
export function toMultipartBody(values: Record<string, unknown>): FormData {
  const form = new FormData();
  for (const [key, value] of Object.entries(values)) {
    if (value === undefined || value === null) continue;
    form.append(key, String(value));
  }
  return form;
}

export class ApiResponse<T> {
  constructor(
    public raw: Response,
    private transformer: (json: unknown) => T,
  ) {}

  async value(): Promise<T> {
    return this.transformer(await this.raw.json());
  }
}

/** Description of one catalogue operation, interpreted by `BaseApi.invokeOperation`. */
export interface OperationSpec {
  name: string;
  method: HTTPMethod;
  /** Fixed path; `{name}` marks a path parameter. */
  path: string;
  /** Path parameters, percent-encoded; an empty or dot-segment value is refused. */
  pathParams?: ReadonlyArray<ParamSpec>;
  /** Query parameters in wire order; csv ones are joined with "," into one value. */
  query?: ReadonlyArray<ParamSpec>;
  /** Header parameters (the lower-case `authorization` header). */
  header?: ReadonlyArray<ParamSpec>;
  /** URL-encoded form fields in wire order. */
  form?: ReadonlyArray<ParamSpec>;
}

export interface ParamSpec {
  name: string;
  required?: boolean;
  csv?: boolean;
}

/**
 * Whether a path parameter, once percent-encoded, still names its own segment: every text does
 * except the empty one and the dot segments "." and "..", which a URL resolves away (encodeURIComponent
 * leaves "." as it is).
 */
export function isPathSegmentValue(text: string): boolean {
  return text !== '' && text !== '.' && text !== '..';
}

/** A parameter whose text would not stay inside its own path segment. */
export class InvalidParameterError extends Error {
  override name = 'InvalidParameterError' as const;
  constructor(
    public field: string,
    msg?: string,
  ) {
    super(msg);
  }
}

function linkSignals(timeoutMs: number, outer?: AbortSignal | null) {
  const controller = new AbortController();
  const timer =
    timeoutMs > 0
      ? setTimeout(
          () => controller.abort(new DOMException(`No answer within ${timeoutMs} ms`, 'TimeoutError')),
          timeoutMs,
        )
      : undefined;
  const onOuterAbort = () => controller.abort(outer?.reason);
  if (outer) {
    if (outer.aborted) controller.abort(outer.reason);
    else outer.addEventListener('abort', onOuterAbort, { once: true });
  }
  return {
    signal: controller.signal,
    done() {
      if (timer !== undefined) clearTimeout(timer);
      outer?.removeEventListener('abort', onOuterAbort);
    },
  };
}

export class BaseApi {
  protected middleware: Middleware[];

  constructor(protected configuration: ClientConfiguration = new ClientConfiguration()) {
    this.middleware = configuration.middleware.slice();
  }

  withMiddleware<T extends BaseApi>(this: T, ...middlewares: Middleware[]): T {
    const next = this.clone<T>();
    next.middleware = next.middleware.concat(...middlewares);
    return next;
  }

  withPreMiddleware<T extends BaseApi>(this: T, ...preMiddlewares: Array<Middleware['pre']>): T {
    return this.withMiddleware<T>(...preMiddlewares.map((pre) => ({ pre })));
  }

  withPostMiddleware<T extends BaseApi>(this: T, ...postMiddlewares: Array<Middleware['post']>): T {
    return this.withMiddleware<T>(...postMiddlewares.map((post) => ({ post })));
  }

  protected isJsonMime(mime: string | null | undefined): boolean {
    return isJsonMime(mime);
  }

  protected async request(context: RequestOpts, initOverrides?: InitOverrides): Promise<Response> {
    const { url, init } = await this.createFetchParams(context, initOverrides);
    const response = await this.fetchApi(url, init);
    if (response && response.status >= 200 && response.status < 300) return response;
    throw new ResponseError(response);
  }

  /** Builds and sends one catalogue operation (required checks, query, header, form body). */
  protected async invokeOperation<T>(
    spec: OperationSpec,
    params: object | undefined,
    initOverrides: InitOverrides | undefined,
    reader: (json: unknown) => T,
  ): Promise<ApiResponse<T>> {
    const values = (params ?? {}) as Record<string, unknown>;
    for (const group of [spec.pathParams, spec.query, spec.header, spec.form]) {
      for (const param of group ?? []) {
        if (param.required && values[param.name] == null) throw requiredError(param.name, spec.name);
      }
    }
    let path = spec.path;
    for (const param of spec.pathParams ?? []) {
      const text = values[param.name] == null ? '' : String(values[param.name]);
      if (!isPathSegmentValue(text)) {
        throw new InvalidParameterError(
          param.name,
          `Parameter "${param.name}" of ${spec.name}() must not be empty, "." or "..".`,
        );
      }
      path = path.replace(`{${param.name}}`, encodeURIComponent(text));
    }
    const query: HTTPQuery = {};
    for (const param of spec.query ?? []) {
      const value = values[param.name];
      if (value == null) continue;
      query[param.name] = param.csv && Array.isArray(value) ? value.join(',') : value;
    }
    const headers: HTTPHeaders = {};
    for (const param of spec.header ?? []) {
      const value = values[param.name];
      if (value != null) headers[param.name] = String(value);
    }
    let body: URLSearchParams | undefined;
    if (spec.form) {
      // Declared as multipart, sent URL-encoded. No Content-Type is set here: the platform derives
      // it from the body (and its boundary, when an override swaps in a FormData).
      body = new URLSearchParams();
      for (const param of spec.form) {
        const value = values[param.name];
        if (value == null) continue;
        body.append(param.name, param.csv && Array.isArray(value) ? value.join(',') : String(value));
      }
    }
    const response = await this.request(
      { path, method: spec.method, headers, query, body },
      initOverrides,
    );
    return new ApiResponse(response, reader);
  }

  private async createFetchParams(
    context: RequestOpts,
    initOverrides?: InitOverrides,
  ): Promise<FetchParams> {
    let url = this.configuration.basePath + context.path;
    if (context.query !== undefined && Object.keys(context.query).length !== 0) {
      url += '?' + this.configuration.queryParamsStringify(context.query);
    }
    const merged: HTTPHeaders = { ...this.configuration.headers, ...context.headers };
    const headers: Record<string, string> = {};
    for (const [key, value] of Object.entries(merged)) {
      if (value !== undefined) headers[key] = value;
    }
    const initParams: HTTPRequestInit = {
      method: context.method,
      headers,
      body: context.body,
      credentials: this.configuration.credentials,
    };
    const overridden: Omit<RequestInit, 'body'> & { body?: unknown } = {
      ...initParams,
      ...(typeof initOverrides === 'function'
        ? await initOverrides({ init: initParams, context })
        : initOverrides),
    };
    const finalHeaders = overridden.headers;
    let body = overridden.body;
    if (
      body !== undefined &&
      !isBodyPassedAsIs(body) &&
      this.isJsonMime(headerValue(finalHeaders, 'Content-Type'))
    ) {
      body = JSON.stringify(body);
    }
    return { url, init: { ...overridden, body: body as BodyInit | null | undefined } };
  }

  private fetchApi: FetchAPI = async (url, init = {}) => {
    let fetchParams: FetchParams = { url, init };
    for (const middleware of this.middleware) {
      if (middleware.pre) {
        fetchParams = (await middleware.pre({ fetch: this.fetchApi, ...fetchParams })) || fetchParams;
      }
    }
    let response: Response | undefined;
    try {
      response = await this.sendWithTimeout(fetchParams.url, fetchParams.init);
    } catch (e) {
      for (const middleware of this.middleware) {
        if (middleware.onError) {
          response =
            (await middleware.onError({
              fetch: this.fetchApi,
              url: fetchParams.url,
              init: fetchParams.init,
              error: e,
              response: response ? response.clone() : undefined,
            })) || response;
        }
      }
      if (response === undefined) {
        if (e instanceof Error) throw new FetchError(e);
        throw e;
      }
    }
    for (const middleware of this.middleware) {
      if (middleware.post) {
        response =
          (await middleware.post({
            fetch: this.fetchApi,
            url: fetchParams.url,
            init: fetchParams.init,
            response: response.clone(),
          })) || response;
      }
    }
    return response;
  };

  private async sendWithTimeout(url: string, init: RequestInit): Promise<Response> {
    const send = this.configuration.fetchApi ?? ((u: string, i?: RequestInit) => fetch(u, i));
    const linked = linkSignals(this.configuration.requestTimeoutMs, init.signal);
    try {
      return await send(url, { ...init, signal: linked.signal });
    } finally {
      linked.done();
    }
  }

  /** A new instance of the same class on the same configuration with a copy of the middleware. */
  clone<T extends BaseApi>(this: T): T {
    const constructor = this.constructor as new (configuration: ClientConfiguration) => T;
    const next = new constructor(this.configuration);
    next.middleware = this.middleware.slice();
    return next;
  }
}

function headerValue(headers: HeadersInit | HTTPHeaders | undefined, name: string): string | undefined {
  if (!headers) return undefined;
  if (headers instanceof Headers) return headers.get(name) ?? undefined;
  if (Array.isArray(headers)) {
    const hit = headers.find(([key]) => key.toLowerCase() === name.toLowerCase());
    return hit?.[1];
  }
  for (const [key, value] of Object.entries(headers)) {
    if (key.toLowerCase() === name.toLowerCase()) return value ?? undefined;
  }
  return undefined;
}

// ---- error bodies of failed requests (shared by the transaction pipeline and the client set-up)

interface ResponseCarrier {
  response?: { status?: number; json?: () => Promise<unknown> };
  status?: number;
}

/** True for values that carry an HTTP answer: ResponseError and look-alikes with a `response`. */
export function isApiClientError(value: unknown): value is ResponseCarrier {
  if (value instanceof ResponseError) return true;
  if (value === null || typeof value !== 'object') return false;
  const response = (value as ResponseCarrier).response;
  if (response === null || typeof response !== 'object') return false;
  return (
    (typeof Response !== 'undefined' && response instanceof Response) ||
    typeof response.json === 'function'
  );
}

/** HTTP status of a client error, or undefined. */
export function apiErrorStatus(value: unknown): number | undefined {
  if (!isApiClientError(value)) return undefined;
  const status = value.response?.status ?? value.status;
  return typeof status === 'number' ? status : undefined;
}

/** Reads the JSON body ({code, message}) of a client error; any other value is rethrown. */
export async function readApiErrorBody(value: unknown): Promise<unknown> {
  if (isApiClientError(value) && typeof value.response?.json === 'function') {
    return value.response.json();
  }
  console.error('Unknown codegen error', value);
  throw value;
}
