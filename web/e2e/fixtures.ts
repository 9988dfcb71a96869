import { test as base, expect, type Page } from '@playwright/test';
import { TESTBED } from './ports';

// Every browser request stays on loopback: the browser resolves no other name (its host rules,
// ports.ts). "localhost" is admitted for pages that need it as their host name (WebAuthn refuses IP
// addresses as relying-party ids).
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);
const NETWORK_SCHEMES = new Set(['http:', 'https:', 'ws:', 'wss:']);
function leavesLoopback(url: string): boolean {
  try {
    const u = new URL(url);
    return NETWORK_SCHEMES.has(u.protocol) && !LOOPBACK_HOSTS.has(u.hostname);
  } catch {
    return false;
  }
}

/** Requests a case's pages made for addresses off loopback, which failed (a spec asserts none were made). */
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

/**
 * The machine's time again on the worker's testbed: it runs on from the machine's present, or, when a
 * held clock was stepped past that, the testbed starts afresh (time never runs back on the up/down
 * books: the occurrences settled on the way would stay settled).
 */
async function machineTestbedClock(): Promise<void> {
  const post = async (path: string, body: unknown) => {
    const res = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`testbed ${path}: ${res.status} ${await res.text()}`);
  };
  const { clock } = await (await fetch(`${TESTBED}/__testbed/info`)).json();
  if (clock.offset_ms > 0) await post('/reset', {});
  else if (clock.stepped || clock.offset_ms < 0) await post('/clock', { offset_ms: 0, stepped: false });
}

export interface ClockOptions {
  /**
   * What a case leaves of the testbed clock it held. `held`: the next case (of any file) lets it run
   * on from where it stands. `machine`: the machine's time again, right after the case (the up/down
   * checks, whose steps move the exchange across occurrences).
   */
  testbedClockAfterCase: 'held' | 'machine';
}

export const test = base.extend<{ abortedRequests: string[]; runningClock: void } & ClockOptions>({
  testbedClockAfterCase: ['held', { option: true }],
  runningClock: [
    async ({ testbedClockAfterCase }, use) => {
      await runningTestbedClock();
      await use();
      if (testbedClockAfterCase === 'machine') await machineTestbedClock();
    },
    { auto: true },
  ],
  context: async ({ context }, use) => {
    const aborted: string[] = [];
    abortedByContext.set(context, aborted);
    const note = (url: string) => {
      if (leavesLoopback(url)) aborted.push(url);
    };
    context.on('request', (r) => note(r.url()));
    const watch = (page: Page) => page.on('websocket', (ws) => note(ws.url()));
    context.pages().forEach(watch);
    context.on('page', watch);
    await use(context);
  },
  abortedRequests: async ({ context }, use) => {
    await use(abortedByContext.get(context) ?? []);
  },
});
export { expect };
