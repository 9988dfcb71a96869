// Test settings: the browser checks serve the one production build (web/dist) under a few settings
// profiles (outside services played by the testbed's stand-ins, a test network, the charting library
// from the testbed). Their page server answers `/test-settings.json` beside index.html with the
// profile's values, and the page lays them over its build settings before any module reads those
// (build_settings.ts waits for this module, whose top-level await holds every reader back).
//
// What a product page reads stays what its build fixed:
// - only a build on the local testbed (no QUARVEL_REST_URL) ever asks for the file; in a build for a
//   real exchange the condition is fixed when the page is built and the loader is left out of it;
// - only a page served over plain http from a loopback host asks;
// - only the keys of TEST_SETTING_KEYS are taken, all of them outside services' addresses, the
//   network name, the charting library's host and the strategy worker's clock (a clock the check
//   steps, read by the worker alone), and each passes the same rule as at build time; the
//   exchange's address, chain id, contracts and keys are never among them, and a file with any other
//   key is refused (the page does not start);
// - the file is never part of web/dist, so the desktop shell, which embeds web/dist, has none to
//   give (its asset server answers index.html for the path, which is not JSON and is ignored).

type Env = Record<string, string | boolean | undefined>;

/** Where the page looks for its test settings, beside index.html. */
export const TEST_SETTINGS_PATH = '/test-settings.json';

/** The query parameter that hands the page's test settings to the strategy worker. */
export const TEST_SETTINGS_PARAM = 'test_settings';

/** The only settings a test profile may give. */
export const TEST_SETTING_KEYS: readonly string[] = [
  // outside services pointed at the testbed's stand-ins
  'QUARVEL_TRANSLATION_URL',
  'QUARVEL_ERROR_REPORTING_DSN',
  'QUARVEL_CAPTCHA_URL',
  'QUARVEL_CAPTCHA_API_KEY',
  'QUARVEL_NETWORK_PROBE_URLS',
  'QUARVEL_PLAY_STORE_URL',
  'QUARVEL_CARD_IMAGE_HOST',
  'QUARVEL_X_HANDLE',
  'QUARVEL_X_POST_URL',
  'QUARVEL_L1_EXPLORER_URL',
  'QUARVEL_REFERRAL_PAYER_ACCOUNTS',
  'QUARVEL_DOCS_URL',
  'QUARVEL_X_AUTH_ORIGIN',
  'QUARVEL_X_PROFILE_URL',
  'QUARVEL_SUPPORT_BOT_URL',
  // the network (what only a test network offers)
  'QUARVEL_ENV',
  // the charting library's host
  'QUARVEL_CHARTING_LIBRARY_HOST',
  // the strategy worker's clock: "stepped" lets a check step it (strategies/worker/test_clock.ts)
  'QUARVEL_STRATEGY_CLOCK',
];

export type TestSettings = Readonly<Record<string, string>>;

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/** Whether a build takes test settings at all: only one on the local testbed (no exchange address set). */
export function takesTestSettings(env: Env): boolean {
  const rest = env.QUARVEL_REST_URL;
  return !(typeof rest === 'string' && rest.trim() !== '');
}

/** Test settings checked for shape: an object of allowed keys with text values; anything else is refused. */
export function parseTestSettings(raw: unknown): TestSettings {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) throw new Error('test settings must be an object of settings');
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(raw)) {
    if (!TEST_SETTING_KEYS.includes(key)) throw new Error(`test settings: ${key} is not a test setting`);
    if (typeof value !== 'string') throw new Error(`test settings: ${key} must be text`);
    out[key] = value;
  }
  return out;
}

/**
 * The build's environment with the test settings laid over it (readBuildSettings then applies every
 * setting's rule to them); a build for a real exchange keeps its own, whatever it is given.
 */
export function withTestSettings(env: Env, settings: TestSettings): Env {
  if (!takesTestSettings(env) || Object.keys(settings).length === 0) return env;
  return { ...env, ...parseTestSettings(settings) };
}

export interface PageScope {
  location: { protocol: string; hostname: string; href: string };
  fetch: (input: URL, init: RequestInit) => Promise<Response>;
}

/**
 * The test settings served beside the page, for a testbed build on a loopback page; none when there
 * is no such file (an answer that is not JSON, such as a server's index.html fallback, is no file).
 * A file that is there but malformed or carries another key throws: the checks' setup is broken.
 */
export async function fetchTestSettings(env: Env, scope: PageScope): Promise<TestSettings> {
  if (!takesTestSettings(env)) return {};
  const { protocol, hostname, href } = scope.location;
  if (protocol !== 'http:' || !LOOPBACK_HOSTS.has(hostname)) return {};
  let response: Response;
  try {
    response = await scope.fetch(new URL(TEST_SETTINGS_PATH, href), { cache: 'no-store', credentials: 'omit' });
  } catch {
    return {};
  }
  if (!response.ok || !/^application\/json\b/i.test(response.headers.get('content-type') ?? '')) return {};
  return parseTestSettings(await response.json());
}

/** The test settings a page handed its worker in the worker's address; none when it handed none. */
export function testSettingsFromAddress(env: Env, href: string): TestSettings {
  if (!takesTestSettings(env)) return {};
  const raw = new URL(href).searchParams.get(TEST_SETTINGS_PARAM);
  return raw === null ? {} : parseTestSettings(JSON.parse(raw));
}

/** The strategy worker's test settings (from its address); a build for a real exchange leaves this out. */
export function workerTestSettings(href: string): TestSettings {
  return import.meta.env.QUARVEL_REST_URL ? {} : testSettingsFromAddress(import.meta.env as Env, href);
}

/**
 * This page's test settings. The condition is replaced when the page is built: a build for a real
 * exchange, and every run outside a production build (development server, unit tests), reads none.
 */
export const testSettings: TestSettings =
  !import.meta.env.QUARVEL_REST_URL && import.meta.env.PROD && typeof window !== 'undefined'
    ? await fetchTestSettings(import.meta.env as Env, { location: window.location, fetch: (input, init) => window.fetch(input, init) })
    : {};
