import { test as base, expect } from '@playwright/test';
import { TESTBED } from './ports';

// Every browser request stays on loopback. "localhost" is admitted for pages that need it as their
// host name (WebAuthn refuses IP addresses as relying-party ids).
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);
const offLoopback = (u: URL) => !LOOPBACK_HOSTS.has(u.hostname);

/** Requests the fixture stopped because they left loopback (a spec asserts none were made). */
const abortedByContext = new WeakMap<object, string[]>();

// The spec file whose cases this worker last ran (module state: one per worker process).
let lastFile: string | undefined;

/**
 * Resets the worker's testbed before the first case of each spec file this worker runs. Files are
 * spread over the workers in an order that changes from run to run, so without it a file would meet
 * whatever an earlier file of its worker left on the testbed (clock offset, market settings, held
 * quotes, referral codes, ...); with it every file starts as it does when run alone. A retry runs in
 * a fresh worker and so starts from a reset testbed too.
 */
async function resetTestbedForFile(file: string): Promise<void> {
  if (file === lastFile) return;
  lastFile = file;
  const res = await fetch(`${TESTBED}/__testbed/reset`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
  if (!res.ok) throw new Error(`testbed reset before ${file}: HTTP ${res.status}`);
}

export const test = base.extend<{ abortedRequests: string[]; freshTestbedPerFile: void }>({
  freshTestbedPerFile: [
    // eslint-disable-next-line no-empty-pattern -- Playwright reads a fixture's dependencies from this pattern; it has none
    async ({}, use, testInfo) => {
      await resetTestbedForFile(testInfo.file);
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
