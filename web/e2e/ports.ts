// Where the end-to-end run listens. The one build (web/dist) is served on a port per settings profile
// (e2e/page_server.ts). Defaults: the page as built on 4173, with the end-to-end settings on 4174,
// with the test-network settings on the port after that (4175) and with the chart-library settings on
// the one after that (4176), the testbeds from 8790 up; E2E_WEB_PORT, E2E_WEB_E2E_PORT,
// E2E_WEB_TESTNET_PORT, E2E_WEB_CHARTLIB_PORT and E2E_TESTBED_PORT move them (a run on private ports
// needs no shared lock), E2E_WORKERS sets the number of workers. See README.md.
//
// Every worker has a testbed of its own on E2E_TESTBED_PORT + its parallel index, so that a case
// that moves the testbed's clock, prices, news or geo-block only ever meets the cases of its own
// worker, in file order, as in a run with one worker. The built page keeps the address it was built
// with (http://127.0.0.1:8790), as do the profiles' stand-ins: each worker's browser maps that address
// to its own testbed.

function port(name: string, fallback: number): number {
  const raw = process.env[name];
  if (raw === undefined || raw.trim() === '') return fallback;
  if (!/^\d{1,5}$/.test(raw.trim()) || Number(raw) < 1 || Number(raw) > 65535) throw new Error(`${name} must be a port number, got "${raw}"`);
  return Number(raw);
}

function count(name: string, fallback: number): number {
  const raw = process.env[name];
  if (raw === undefined || raw.trim() === '') return fallback;
  if (!/^\d{1,2}$/.test(raw.trim()) || Number(raw) < 1) throw new Error(`${name} must be a number of workers (1 to 99), got "${raw}"`);
  return Number(raw);
}

/** The address the built page (and the profiles' stand-ins) talk to. */
export const BUILT_TESTBED_PORT = 8790;

export const WEB_PORT = port('E2E_WEB_PORT', 4173);
export const E2E_BUILD_PORT = port('E2E_WEB_E2E_PORT', 4174);
// follow the end-to-end profile's port, so that a run moved to private ports moves them too
export const TESTNET_BUILD_PORT = port('E2E_WEB_TESTNET_PORT', E2E_BUILD_PORT + 1);
export const CHARTLIB_BUILD_PORT = port('E2E_WEB_CHARTLIB_PORT', E2E_BUILD_PORT + 2);
export const TESTBED_BASE_PORT = port('E2E_TESTBED_PORT', BUILT_TESTBED_PORT);
export const WORKERS = count('E2E_WORKERS', 1);

/** The page as built. */
export const WEB = `http://127.0.0.1:${WEB_PORT}`;
/** The page with the end-to-end settings: outside services pointed at the testbed's stand-ins. */
export const E2E = `http://127.0.0.1:${E2E_BUILD_PORT}`;
/** The page with the test-network settings: what only a test network offers (test funds), on the testbed. */
export const TESTNET = `http://127.0.0.1:${TESTNET_BUILD_PORT}`;
/** The page with the chart-library settings: the advanced chart's library taken from the testbed (its stand-in). */
export const CHARTLIB = `http://127.0.0.1:${CHARTLIB_BUILD_PORT}`;

/** Testbed ports, one per worker. */
export const TESTBED_PORTS = Array.from({ length: WORKERS }, (_, i) => TESTBED_BASE_PORT + i);

// Playwright sets TEST_PARALLEL_INDEX (0 .. workers-1) in each worker process; a worker that
// replaces a failed one takes over its index and so its testbed.
const parallelIndex = Number(process.env.TEST_PARALLEL_INDEX ?? 0);
if (!Number.isInteger(parallelIndex) || parallelIndex < 0 || parallelIndex >= WORKERS) {
  throw new Error(`worker index ${process.env.TEST_PARALLEL_INDEX} has no testbed (E2E_WORKERS=${WORKERS})`);
}

/** This worker's testbed port and address (what the specs' Node side talks to). */
export const TESTBED_PORT = TESTBED_BASE_PORT + parallelIndex;
export const TESTBED = `http://127.0.0.1:${TESTBED_PORT}`;

/**
 * The browser's host rules: the built page's testbed address goes to this worker's testbed, loopback
 * names resolve as they are, and every other name fails to resolve, so that no request leaves the
 * machine. In the browser's resolver, not by intercepting requests: an intercepted request makes a
 * round trip through the test process, and a page load makes about 170 of them.
 */
export function browserHostRules(): string[] {
  const target = `127.0.0.1:${TESTBED_PORT}`;
  const testbed = TESTBED_PORT === BUILT_TESTBED_PORT ? [] : [`MAP 127.0.0.1:${BUILT_TESTBED_PORT} ${target}`, `MAP localhost:${BUILT_TESTBED_PORT} ${target}`];
  // the first rule whose name matches applies; the loopback names map to themselves
  return [`--host-resolver-rules=${[...testbed, 'MAP 127.0.0.1 127.0.0.1', 'MAP localhost localhost', 'MAP * ~NOTFOUND'].join(', ')}`];
}
