// What the error reporter sends and what it leaves out. Every function here is pure over the event
// and what the page tells it (host name, release, build record, the exception object), so the
// rules are tested as tables.
import { InsufficientL1GasError } from '../../core/errors/errors';

/** Substrings of exception values that are never reported: network noise, user refusals, extensions. */
export const IGNORED_ERROR_TEXTS = [
  'The request failed and the interceptors did not return an alternative response',
  'Failed to fetch',
  'NetworkError when attempting to fetch resource',
  'signal is aborted without reason',
  'not found rainbowkit',
  'Load failed',
  'User rejected request',
  'User rejected the request',
  'Canceled sign message',
  'doWhenApiIsReady',
  'getAttribute',
  'WebAssembly.Module',
  'WebAssembly.instantiate()',
  'Value is null',
  'The user aborted a request',
  'Proposal expired',
  'Request expired. Please try again.',
] as const;

export const RESPONSE_ERROR_TEXT = 'Response returned an error code';
const WALLET_REFUSALS = ['OKX Wallet Reject', 'User disconnected.', 'Details: Cancelled', 'A connect request is already pending'];
const WALLET_PROVIDER_CODES = new Set([4001, 4100, 4200, 4900, 4901, -32601, -32603]);
const EXTENSION_SCHEMES = /(chrome-extension|moz-extension|safari-web-extension):\/\//;
const SCRIPT_FILE = /\.(js|cjs|mjs)([?#].*)?$/;
export const FILTERED = '[Filtered]';
/** Query parameters whose values never leave the page: the link-access token and the sign-in hand-off. */
export const SECRET_QUERY_PARAMETERS = ['auth_token', 'd'] as const;

// The parts of the reporter's event model these rules read and write.
export interface ReportFrame {
  filename?: string;
}
export interface ReportException {
  type?: string;
  value?: string;
  stacktrace?: { frames?: ReportFrame[] };
  mechanism?: { handled?: boolean };
}
export interface ReportEvent {
  message?: string;
  transaction?: string;
  exception?: { values?: ReportException[] };
  tags?: Record<string, unknown>;
  extra?: Record<string, unknown>;
  contexts?: Record<string, Record<string, unknown> | undefined>;
  request?: { url?: string };
  release?: string;
}
export interface ReportHint {
  originalException?: unknown;
}

export interface BuildRecordLike {
  commitHash: string;
}

export interface FilterContext {
  hostName: string;
  release: string | undefined;
  buildRecord: BuildRecordLike;
  log: (text: string) => void;
  /** Context and tags of a stale-build failure, when the exception is one. */
  staleBuild?: (exception: unknown) => { context: Record<string, unknown>; tags: Record<string, string> } | null;
  /** The storage figures reported with a quota error. */
  storageReport?: () => Promise<StorageReport>;
}

export interface StorageReport {
  context: Record<string, unknown>;
  tags: Record<string, string>;
}

// ---- URL scrubbing ---------------------------------------------------------------------------

function scrubQuery(query: string): { text: string; changed: boolean } {
  let changed = false;
  const parts = query.split('&').map((part) => {
    const eq = part.indexOf('=');
    const rawKey = eq < 0 ? part : part.slice(0, eq);
    let key: string;
    try {
      key = decodeURIComponent(rawKey.replace(/\+/g, ' '));
    } catch {
      key = rawKey;
    }
    if (!(SECRET_QUERY_PARAMETERS as readonly string[]).includes(key)) return part;
    changed = true;
    return `${rawKey}=${FILTERED}`;
  });
  return { text: parts.join('&'), changed };
}

/**
 * The address with the values of `auth_token` and `d` replaced by "[Filtered]". An absolute address
 * stays absolute, a protocol-relative one protocol-relative, a relative one becomes path, query and
 * fragment; an address that does not parse is left alone.
 */
export function scrubUrl(url: string): string {
  const protocolRelative = url.startsWith('//');
  const absolute = !protocolRelative && /^[a-zA-Z][a-zA-Z\d+.-]*:/.test(url);
  let parsed: URL;
  try {
    parsed = protocolRelative ? new URL(`https:${url}`) : absolute ? new URL(url) : new URL(url, 'https://relative.invalid');
  } catch {
    return url;
  }
  if (parsed.search === '') return url;
  const { text, changed } = scrubQuery(parsed.search.slice(1));
  if (!changed) return url;
  parsed.search = `?${text}`;
  if (absolute) return parsed.href;
  if (protocolRelative) return parsed.href.slice(parsed.protocol.length);
  return `${parsed.pathname}${parsed.search}${parsed.hash}`;
}

// ---- drop rules ------------------------------------------------------------------------------

function exceptions(event: ReportEvent): ReportException[] {
  return event.exception?.values ?? [];
}

function isHealthServerError(event: ReportEvent): boolean {
  const status = Number(event.tags?.statusCode);
  return event.tags?.error === 'health_query_error' && Number.isFinite(status) && status >= 500;
}

function serialisedExtra(event: ReportEvent): Record<string, unknown> | null {
  const value = event.extra?.__serialized__;
  return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : null;
}

/** The reason an event is dropped, or null when it is sent. */
export function dropReason(event: ReportEvent, hint: ReportHint): string | null {
  const all = exceptions(event);
  const values = all.map((e) => e.value ?? '');
  const disconnectFailure = event.tags?.context === 'dynamic_disconnect_failed';

  if (values.some((v) => IGNORED_ERROR_TEXTS.some((text) => v.includes(text)))) return 'ignored text';
  if (values.some((v) => v.includes(RESPONSE_ERROR_TEXT)) && !isHealthServerError(event)) return 'response error';

  const frames = all.flatMap((e) => e.stacktrace?.frames ?? []);
  if (frames.length > 0 && !frames.some((f) => SCRIPT_FILE.test(f.filename ?? ''))) return 'no script frame';

  if (all[0]?.type === 'UnhandledRejection') {
    const extra = serialisedExtra(event);
    if (extra) {
      if (typeof extra.code === 'number' && WALLET_PROVIDER_CODES.has(extra.code)) return 'wallet provider code';
      if (typeof extra.stack === 'string' && EXTENSION_SCHEMES.test(extra.stack)) return 'extension rejection';
    }
  }
  if (!disconnectFailure) {
    if (all.some((e) => e.type === 'UnknownRpcError' && WALLET_REFUSALS.some((text) => (e.value ?? '').includes(text)))) return 'wallet refusal';
    if (values.some((v) => v.includes('Operation cancelled by the user'))) return 'user cancelled';
  }
  if (all.some((e) => e.type === 'AbortError' && e.value === 'Fetch is aborted' && e.mechanism?.handled === false)) return 'aborted fetch';
  if (
    all.some((e) => {
      const list = e.stacktrace?.frames ?? [];
      return e.value === 'Negative offset is not supported' && (list[list.length - 1]?.filename ?? '').includes('/charting_library/');
    })
  ) {
    return 'charting library';
  }
  if (hint.originalException instanceof InsufficientL1GasError) return 'insufficient gas';
  return null;
}

// ---- context added to events -------------------------------------------------------------------

const cut = (text: string, length: number) => text.slice(0, length);

/** The `cause` context of an exception whose cause is not an error object; null when there is none. */
export function causeContext(exception: unknown): Record<string, unknown> | null {
  if (exception === null || typeof exception !== 'object') return null;
  try {
    const cause: unknown = (exception as { cause?: unknown }).cause;
    if (cause === undefined || cause instanceof Error) return null;
    if (cause !== null && typeof cause === 'object') {
      const record = cause as Record<string, unknown>;
      const context: Record<string, unknown> = { keys: Object.keys(record).join(',') };
      if (typeof record.code === 'number' || typeof record.code === 'string') context.code = record.code;
      if (record.message !== undefined) context.message = cut(String(record.message), 500);
      const data = record.data;
      context.dataKeys = data !== null && typeof data === 'object' ? Object.keys(data).join(',') : typeof data;
      return context;
    }
    return { value: cut(String(cause), 500) };
  } catch {
    return { unavailable: true };
  }
}

function isQuotaError(event: ReportEvent, exception: unknown): boolean {
  if (exception !== null && typeof exception === 'object' && (exception as { name?: unknown }).name === 'QuotaExceededError') return true;
  return exceptions(event).some((e) => e.type === 'QuotaExceededError');
}

/** The transaction name with the market after "/trade/" replaced by a placeholder. */
export function transactionPattern(name: string): string {
  return name.replace(/\/trade\/\w+/, '/trade/{coin}');
}

/**
 * The before-send rule: the event to send (possibly with added context), or null to drop it. A
 * quota error waits for the storage figures.
 */
export function beforeSend<E extends ReportEvent>(event: E, hint: ReportHint, ctx: FilterContext): E | null | Promise<E | null> {
  if (ctx.hostName.includes('localhost') && event.exception) {
    ctx.log(JSON.stringify({ exception: event.exception, tags: event.tags, extra: event.extra }, null, 2));
    return null;
  }
  if (dropReason(event, hint) !== null) return null;

  if (event.transaction) event.transaction = transactionPattern(event.transaction);

  const exception = hint.originalException;
  const cause = causeContext(exception);
  if (cause) event.contexts = { ...event.contexts, cause };

  const stale = ctx.staleBuild?.(exception) ?? null;
  if (stale) {
    event.contexts = { ...event.contexts, chunk_reload: stale.context };
    event.tags = { ...event.tags, ...stale.tags, 'chunk_reload.stale': stale.tags['chunk_reload.stale'] ?? 'true' };
  }

  event.tags = {
    ...event.tags,
    'app.version': ctx.release ? cut(ctx.release, 9) : 'unknown',
    'server.version': cut(ctx.buildRecord.commitHash, 9),
  };

  if (event.request?.url) event.request = { ...event.request, url: scrubUrl(event.request.url) };

  if (isQuotaError(event, exception) && ctx.storageReport) {
    return ctx.storageReport().then((report) => {
      event.contexts = { ...event.contexts, storage: report.context };
      event.tags = { ...event.tags, ...report.tags };
      return event;
    });
  }
  return event;
}

export function beforeSendTransaction<E extends ReportEvent>(event: E): E {
  if (event.request?.url) event.request = { ...event.request, url: scrubUrl(event.request.url) };
  return event;
}

export interface BreadcrumbLike {
  data?: Record<string, unknown>;
}

export function beforeBreadcrumb<B extends BreadcrumbLike>(breadcrumb: B): B {
  const data = breadcrumb.data;
  if (!data) return breadcrumb;
  const next = { ...data };
  for (const key of ['from', 'to', 'url']) {
    if (typeof next[key] === 'string') next[key] = scrubUrl(next[key]);
  }
  return { ...breadcrumb, data: next };
}
