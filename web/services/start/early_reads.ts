// The exchange reads the trade page needs first, started by the entry module before the page's
// own code is fetched: the page's REST client takes each answer for its first request of the same
// address instead of asking again. An answer is taken once; a read that failed, one the page makes
// for an account (with its authorisation), or one it asks for again later, goes out as usual.

/** Paths under the REST base that the trade page reads at start, as its REST client writes them. */
export const START_READ_PATHS: readonly string[] = [
  '/api/v1/tokenlist',
  '/api/v1/orderBookDetails',
  '/api/v1/assetDetails',
  '/api/v1/systemConfig',
  '/api/v1/feeTiers?filter=all',
  '/api/v1/layer1BasicInfo',
];

type Fetch = (url: string, init?: RequestInit) => Promise<Response>;

export interface EarlyReads {
  /** Starts a GET of each path under `base`. */
  start(base: string, paths: readonly string[]): void;
  /** A fetch that answers the first GET of a started address with its early answer. */
  fetch: Fetch;
}

function aborted(signal: AbortSignal): Promise<never> {
  return new Promise((_, reject) => {
    const stop = () => reject(signal.reason instanceof Error ? signal.reason : new DOMException('The user aborted a request.', 'AbortError'));
    if (signal.aborted) stop();
    else signal.addEventListener('abort', stop, { once: true });
  });
}

export function createEarlyReads(send: Fetch): EarlyReads {
  const pending = new Map<string, Promise<Response | null>>();
  return {
    start(base, paths) {
      const root = base.replace(/\/+$/, '');
      for (const path of paths) {
        const url = root + path;
        if (!pending.has(url)) pending.set(url, send(url, { method: 'GET' }).then((r) => (r.ok ? r : null), () => null));
      }
    },
    fetch(url, init) {
      const method = (init?.method ?? 'GET').toUpperCase();
      const early = method === 'GET' ? pending.get(url) : undefined;
      if (early === undefined) return send(url, init);
      pending.delete(url);
      // an early read is anonymous: a request made for an account gets its own answer
      if (new Headers(init?.headers).has('Authorization')) return send(url, init);
      const answer = early.then((response) => response ?? send(url, init));
      return init?.signal ? Promise.race([answer, aborted(init.signal)]) : answer;
    },
  };
}

/** The page's early reads; the entry module starts them, the REST client reads through them. */
export const earlyReads: EarlyReads = createEarlyReads((url, init) => globalThis.fetch(url, init));
