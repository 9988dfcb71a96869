import { test as base, expect } from '@playwright/test';
import { TESTBED } from './ports';

// Every browser request stays on loopback. "localhost" is admitted for pages that need it as their
// host name (WebAuthn refuses IP addresses as relying-party ids).
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);
const offLoopback = (u: URL) => !LOOPBACK_HOSTS.has(u.hostname);

/** Requests the fixture stopped because they left loopback (a spec asserts none were made). */
const abortedByContext = new WeakMap<object, string[]>();

/**
 * Lets the worker's testbed clock run again when a case before (of this file or another, finished
 * or failed) left it stepped: held, it would keep every later case waiting on the exchange. A clock
 * held behind the machine's (the time it stood still) catches up with it, as if that time had passed.
 */
async function runningTestbedClock(): Promise<void> {
  const info = await (await fetch(`${TESTBED}/__testbed/info`)).json();
  if (!info.clock?.stepped) return;
  const release = info.clock_offset_ms < 0 ? { stepped: false, offset_ms: 0 } : { stepped: false };
  const res = await fetch(`${TESTBED}/__testbed/clock`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(release) });
  if (!res.ok) throw new Error(`testbed clock not released: ${res.status} ${await res.text()}`);
}

export const test = base.extend<{ abortedRequests: string[]; runningClock: void }>({
  runningClock: [
    // Playwright reads the fixtures a fixture needs from the pattern of its first parameter: none here
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      await runningTestbedClock();
      await use();
    },
    { auto: true },
  ],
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
