// Reads the JSON body ({code, message}) that an exchange error answer carries.
import { isApiClientError } from '../rest/runtime';

/** How long a body read may take before the body counts as unreadable. */
export const ERROR_BODY_TIMEOUT_MS = 10_000;

interface JsonReadable {
  json(): Promise<unknown>;
  clone?: () => JsonReadable;
  bodyUsed?: boolean;
}

function responseOf(error: unknown): JsonReadable | undefined {
  if (!isApiClientError(error)) return undefined;
  const response = error.response as JsonReadable | undefined;
  return typeof response?.json === 'function' ? response : undefined;
}

// One read per error: a body can be consumed only once, and one error is often mapped twice
// (a message for a list and a toast).
const bodies = new WeakMap<object, Promise<unknown>>();

async function readOnce(response: JsonReadable): Promise<unknown> {
  const source = typeof response.clone === 'function' && response.bodyUsed !== true ? response.clone() : response;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error('error body read timed out')), ERROR_BODY_TIMEOUT_MS);
  });
  try {
    return await Promise.race([source.json(), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The parsed body of a client error; null when the body cannot be read or parsed; undefined when
 * the error carries no HTTP answer at all.
 */
export function readErrorBody(error: unknown): Promise<unknown> | undefined {
  const response = responseOf(error);
  if (!response) return undefined;
  const key = error as object;
  let body = bodies.get(key);
  if (!body) {
    body = readOnce(response).catch(() => null);
    bodies.set(key, body);
  }
  return body;
}
