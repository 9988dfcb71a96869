// Small pieces shared by the page's and the strategy worker's request hooks.

/** Paths that never carry an auth token. */
export const AUTH_EXEMPT_PATHS: readonly string[] = ['/api/v1/nextNonce', '/api/v1/apikeys'];
export const CANDLE_PATH_MARKERS: readonly string[] = ['api/v1/candles', 'api/v1/markPriceCandles'];
export const CUSTOM_SERVER_KEY = 'custom_server';
export const CAPTCHA_COOKIE = 'aws-waf-token';
export const CAPTCHA_HEADER = 'x-aws-waf-token';

/**
 * A stored custom server name is used only when it is a plain name: it is added to every
 * authenticated request and to the stream, so anything else is ignored.
 */
const CUSTOM_SERVER_PATTERN = /^[A-Za-z0-9._-]{1,64}$/;

export function validCustomServer(value: string | null | undefined): string | null {
  return typeof value === 'string' && CUSTOM_SERVER_PATTERN.test(value) ? value : null;
}

/** The custom server from storage, or null (also when storage cannot be read). */
export function readCustomServer(getItem: (key: string) => string | null): string | null {
  try {
    return validCustomServer(getItem(CUSTOM_SERVER_KEY));
  } catch {
    return null;
  }
}

/** Value of a cookie in a document.cookie text, or null. */
export function cookieValue(cookieText: string, name: string): string | null {
  for (const part of cookieText.split(';')) {
    const item = part.trim();
    if (item.startsWith(name + '=')) return item.slice(name.length + 1);
  }
  return null;
}

/** A URL that can be edited and written back in the form it came (absolute or path-only). */
export class EditableUrl {
  private readonly url: URL;
  private readonly absolute: boolean;

  constructor(text: string) {
    this.absolute = /^[a-z][a-z0-9+.-]*:/i.test(text);
    this.url = new URL(text, 'http://relative.invalid');
  }

  get pathname(): string {
    return this.url.pathname;
  }

  setQuery(name: string, value: string): void {
    this.url.searchParams.set(name, value);
  }

  toString(): string {
    return this.absolute ? this.url.toString() : this.url.pathname + this.url.search + this.url.hash;
  }
}

export function pathOf(url: string): string {
  try {
    return new EditableUrl(url).pathname;
  } catch {
    return url.split(/[?#]/)[0];
  }
}

/** The headers of a request init as a plain record (a copy). */
export function headerRecord(headers: HeadersInit | undefined): Record<string, string> {
  if (!headers) return {};
  if (typeof Headers !== 'undefined' && headers instanceof Headers) {
    const out: Record<string, string> = {};
    headers.forEach((value, key) => {
      out[key] = value;
    });
    return out;
  }
  if (Array.isArray(headers)) return Object.fromEntries(headers);
  return { ...(headers as Record<string, string>) };
}

/** Whether a header is present, whatever the case of its name. */
export function hasHeader(headers: Record<string, string>, name: string): boolean {
  const wanted = name.toLowerCase();
  return Object.keys(headers).some((key) => key.toLowerCase() === wanted);
}

export function requestMethod(init: RequestInit | undefined): string {
  return (init?.method ?? 'GET').toUpperCase();
}
