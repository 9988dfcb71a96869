import { test as base, expect } from '@playwright/test';

// Every browser request stays on loopback. "localhost" is admitted for pages that need it as their
// host name (WebAuthn refuses IP addresses as relying-party ids).
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);
const offLoopback = (u: URL) => !LOOPBACK_HOSTS.has(u.hostname);

/** Requests the fixture stopped because they left loopback (a spec asserts none were made). */
const abortedByContext = new WeakMap<object, string[]>();

export const test = base.extend<{ abortedRequests: string[] }>({
  context: async ({ context }, use) => {
    const aborted: string[] = [];
    abortedByContext.set(context, aborted);
    await context.route(offLoopback, (r) => {
      aborted.push(r.request().url());
      return r.abort();
    });
    await context.routeWebSocket(offLoopback, (ws) => {
      aborted.push(ws.url());
      void ws.close();
    });
    await use(context);
  },
  abortedRequests: async ({ context }, use) => {
    await use(abortedByContext.get(context) ?? []);
  },
});
export { expect };
