import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { parseEnv } from 'node:util';
import { loadEnv } from 'vite';
import { describe, expect, it, vi } from 'vitest';
import { readBuildSettings } from './build_settings';
import {
  TEST_SETTINGS_PARAM,
  TEST_SETTING_KEYS,
  fetchTestSettings,
  parseTestSettings,
  testSettings,
  testSettingsFromAddress,
  withTestSettings,
  type PageScope,
} from './test_settings';

const REAL_EXCHANGE = { QUARVEL_REST_URL: 'https://exchange.example' };
// the strategy clock is read by the strategy worker alone (strategies/worker/test_clock.ts)
const PROFILE = { QUARVEL_ENV: 'testnet', QUARVEL_CAPTCHA_URL: 'http://127.0.0.1:8790/__testbed/captcha.js', QUARVEL_CHARTING_LIBRARY_HOST: 'http://127.0.0.1:8790', QUARVEL_STRATEGY_CLOCK: 'stepped' };

function answer(body: string, contentType: string, status = 200): Response {
  return new Response(body, { status, headers: { 'content-type': contentType } });
}

function page(href: string, respond: () => Promise<Response>) {
  const url = new URL(href);
  const fetch = vi.fn<PageScope['fetch']>(respond);
  return { scope: { location: { protocol: url.protocol, hostname: url.hostname, href }, fetch } satisfies PageScope, fetch };
}

describe('test settings', () => {
  it('take only the allowed keys, as text', () => {
    expect(parseTestSettings(PROFILE)).toEqual(PROFILE);
    const refused: [unknown, RegExp][] = [
      // the exchange, its chain and the page's own switches are never test settings
      [{ QUARVEL_REST_URL: 'http://127.0.0.1:9000' }, /QUARVEL_REST_URL is not a test setting/],
      [{ QUARVEL_STREAM_URL: 'ws://127.0.0.1:9000/stream' }, /QUARVEL_STREAM_URL/],
      [{ QUARVEL_L2_CHAIN_ID: '1' }, /QUARVEL_L2_CHAIN_ID/],
      [{ QUARVEL_SELECTOR_DIAGNOSTICS: 'true' }, /QUARVEL_SELECTOR_DIAGNOSTICS/],
      [JSON.parse('{"__proto__": {"QUARVEL_REST_URL": "x"}}'), /__proto__ is not a test setting/],
      [{ QUARVEL_ENV: 1 }, /QUARVEL_ENV must be text/],
      [['QUARVEL_ENV'], /object/],
      [null, /object/],
    ];
    for (const [raw, error] of refused) expect(() => parseTestSettings(raw), JSON.stringify(raw)).toThrow(error);
  });

  it("are laid over a testbed build's settings, each still under its build-time rule", () => {
    const s = readBuildSettings(withTestSettings({}, PROFILE));
    expect([s.env, s.captchaScriptUrl, s.chartingLibraryHost]).toEqual(['testnet', PROFILE.QUARVEL_CAPTCHA_URL, 'http://127.0.0.1:8790']);
    expect(s.restBaseUrl).toBe('http://127.0.0.1:8790');
    const broken: [Record<string, string>, RegExp][] = [
      [{ QUARVEL_CHARTING_LIBRARY_HOST: 'http://assets.example' }, /QUARVEL_CHARTING_LIBRARY_HOST/],
      [{ QUARVEL_CAPTCHA_URL: 'javascript:alert(1)' }, /QUARVEL_CAPTCHA_URL/],
      [{ QUARVEL_ENV: 'devnet' }, /QUARVEL_ENV/],
      [{ QUARVEL_X_AUTH_ORIGIN: 'http://x-auth.example' }, /QUARVEL_X_AUTH_ORIGIN/],
    ];
    for (const [settings, error] of broken) expect(() => readBuildSettings(withTestSettings({}, settings))).toThrow(error);
  });

  it('never reach a build for a real exchange', async () => {
    const env = { ...REAL_EXCHANGE, QUARVEL_ENV: 'mainnet' };
    expect(withTestSettings(env, PROFILE)).toBe(env);
    // not even a malformed file is looked at
    expect(withTestSettings(env, { QUARVEL_REST_URL: 'http://127.0.0.1:1' })).toBe(env);
    const s = readBuildSettings(withTestSettings(env, PROFILE));
    expect([s.env, s.captchaScriptUrl, s.chartingLibraryHost, s.restBaseUrl]).toEqual(['mainnet', '', '', 'https://exchange.example']);
    // such a page never asks for the file, and its worker ignores what its address says
    const { scope, fetch } = page('http://127.0.0.1:4174/trade', async () => answer(JSON.stringify(PROFILE), 'application/json'));
    expect(await fetchTestSettings(REAL_EXCHANGE, scope)).toEqual({});
    expect(fetch).not.toHaveBeenCalled();
    const worker = `http://127.0.0.1:4174/assets/entry.js?${TEST_SETTINGS_PARAM}=${encodeURIComponent(JSON.stringify(PROFILE))}`;
    expect(testSettingsFromAddress(REAL_EXCHANGE, worker)).toEqual({});
  });

  it('are read from the file beside a loopback page, and only from a JSON answer there', async () => {
    const json = async () => answer(JSON.stringify(PROFILE), 'application/json; charset=utf-8');
    const cases: [string, string, () => Promise<Response>, Record<string, string>][] = [
      ['the profile', 'http://127.0.0.1:4174/trade/ETH', json, PROFILE],
      ['localhost', 'http://localhost:4174/', json, PROFILE],
      ['no file (the server answers 404)', 'http://127.0.0.1:4173/', async () => answer('', 'text/plain', 404), {}],
      ["a server's index.html fallback", 'http://localhost:1430/', async () => answer('<!doctype html>', 'text/html'), {}],
      ['no answer', 'http://127.0.0.1:4173/', async () => Promise.reject(new TypeError('Failed to fetch')), {}],
    ];
    for (const [name, href, respond, expected] of cases) {
      const { scope, fetch } = page(href, respond);
      expect(await fetchTestSettings({}, scope), name).toEqual(expected);
      expect(fetch, name).toHaveBeenCalledTimes(1);
      expect(fetch.mock.calls[0][0].href, name).toBe(`${new URL(href).origin}/test-settings.json`);
    }
    // a page that is not plain http on loopback never asks
    for (const href of ['https://app.example/', 'http://app.example/', 'https://127.0.0.1:4174/', 'file:///index.html']) {
      const { scope, fetch } = page(href, json);
      expect(await fetchTestSettings({}, scope), href).toEqual({});
      expect(fetch, href).not.toHaveBeenCalled();
    }
    // a file that is there but wrong stops the page instead of running it half-configured
    await expect(fetchTestSettings({}, page('http://127.0.0.1:4174/', async () => answer('{"QUARVEL_REST_URL":"x"}', 'application/json')).scope)).rejects.toThrow(/QUARVEL_REST_URL/);
    await expect(fetchTestSettings({}, page('http://127.0.0.1:4174/', async () => answer('{', 'application/json')).scope)).rejects.toThrow();
  });

  it("reach the strategy worker through its address, as the page's", () => {
    const worker = new URL('http://127.0.0.1:4174/assets/entry.js?encoding=json');
    expect(testSettingsFromAddress({}, worker.href)).toEqual({});
    worker.searchParams.set(TEST_SETTINGS_PARAM, JSON.stringify(PROFILE));
    expect(testSettingsFromAddress({}, worker.href)).toEqual(PROFILE);
    worker.searchParams.set(TEST_SETTINGS_PARAM, JSON.stringify({ QUARVEL_REST_URL: 'http://127.0.0.1:1' }));
    expect(() => testSettingsFromAddress({}, worker.href)).toThrow(/QUARVEL_REST_URL/);
  });

  it('are none outside a production build (unit tests, the development server)', () => {
    expect(testSettings).toEqual({});
  });
});

describe('the browser checks’ settings profiles', () => {
  const webDir = resolve(__dirname, '..');
  it.each(['e2e', 'testnet', 'chartlib'])('%s: allowed keys only, giving the settings the build of that mode gave', (mode) => {
    const profile = parseEnv(readFileSync(resolve(webDir, `.env.${mode}`), 'utf8')) as Record<string, string>;
    expect(Object.keys(profile).length).toBeGreaterThan(0);
    expect(Object.keys(profile).filter((key) => !TEST_SETTING_KEYS.includes(key))).toEqual([]);
    expect(readBuildSettings(withTestSettings({}, parseTestSettings(profile)))).toEqual(readBuildSettings(loadEnv(mode, webDir, ['QUARVEL_'])));
  });
});
