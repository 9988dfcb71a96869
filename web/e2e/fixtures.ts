import { test as base, expect } from '@playwright/test';

// Every browser request stays on loopback. "localhost" is admitted for pages that need it as their
// host name (WebAuthn refuses IP addresses as relying-party ids).
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);
const offLoopback = (u: URL) => !LOOPBACK_HOSTS.has(u.hostname);

export const test = base.extend({
  context: async ({ context }, use) => {
    await context.route(offLoopback, (r) => r.abort());
    await context.routeWebSocket(offLoopback, (ws) => ws.close());
    await use(context);
  },
});
export { expect };
