// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLayoutPreferencesStore } from '../layout/layout_preferences';
import { fetchBuildRecord } from '../../app/start/build_record';
import {
  applyUrlParameters,
  FOCUS_RING_HIDDEN,
  installEscapeFocusRule,
  isReadOnlySession,
  LEGACY_STORAGE_KEYS,
  moveDismissedPaidActionFeeTerms,
  purgeLegacyStorage,
  syncTheme,
} from './start_steps';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('the theme before the first paint', () => {
  const html = readFileSync(join(process.cwd(), 'index.html'), 'utf8');
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)![1]!;
  const cases: [string | null, string][] = [
    [JSON.stringify({ theme: 'light' }), 'light'],
    [JSON.stringify({ theme: 'dark' }), 'dark'],
    [JSON.stringify({ theme: 'blue' }), 'dark'],
    ['not json', 'dark'],
    ['null', 'dark'],
    [null, 'dark'],
  ];
  it.each(cases)('stored %s gives %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('layoutPreferences', stored);
    document.documentElement.removeAttribute('data-theme');
    new Function(script)();
    expect(document.documentElement.getAttribute('data-theme')).toBe(expected);
  });

  it('runs before any style sheet or module of the page', () => {
    expect(html.indexOf('<script>')).toBeLessThan(html.indexOf('type="module"'));
    expect(html).not.toMatch(/<link[^>]+stylesheet[\s\S]*<script>/);
  });

  it('syncTheme applies the store theme and follows its changes', () => {
    localStorage.setItem('layoutPreferences', 'not json');
    const store = createLayoutPreferencesStore();
    store.getState().loadLayoutPreferences();
    const stop = syncTheme(store);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    store.getState().setLayoutPreference('theme', 'light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(JSON.parse(localStorage.getItem('layoutPreferences')!)).toMatchObject({ theme: 'light' });
    stop();
    store.getState().setLayoutPreference('theme', 'dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});

describe('read-only sessions', () => {
  it('are sessions with a stored auth token of any value', () => {
    expect(isReadOnlySession()).toBe(false);
    localStorage.setItem('auth_token', '');
    expect(isReadOnlySession()).toBe(true);
  });
});

describe('the purge of old keys', () => {
  it('removes the 18 keys in order and stops silently at a storage error', () => {
    const removed: string[] = [];
    purgeLegacyStorage({ removeItem: (key) => void removed.push(key) });
    expect(removed).toEqual([...LEGACY_STORAGE_KEYS]);
    expect(removed).toHaveLength(18);
    const partial: string[] = [];
    expect(() =>
      purgeLegacyStorage({
        removeItem: (key) => {
          if (key === 'lastdepos') throw new Error('denied');
          partial.push(key);
        },
      }),
    ).not.toThrow();
    expect(partial).toEqual(LEGACY_STORAGE_KEYS.slice(0, 7));
  });
});

describe('the Escape focus rule', () => {
  let uninstall: () => void = () => {};
  afterEach(() => uninstall());

  function setup(focusVisible = true) {
    document.body.innerHTML = '<button id="a">a</button><button id="b">b</button>';
    uninstall = installEscapeFocusRule(document, () => focusVisible);
    const a = document.getElementById('a')!;
    const b = document.getElementById('b')!;
    return { a, b };
  }
  const press = (key: string, handled = false) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    if (handled) event.preventDefault();
    document.activeElement!.dispatchEvent(event);
  };

  it('hides the ring of the focused element on Escape until the next key', () => {
    const { a, b } = setup();
    a.focus();
    press('Escape');
    expect(a.getAttribute(FOCUS_RING_HIDDEN)).toBe('');
    b.focus();
    press('Tab');
    expect(a.hasAttribute(FOCUS_RING_HIDDEN)).toBe(false);
    expect(b.hasAttribute(FOCUS_RING_HIDDEN)).toBe(false);
  });

  it('leaves handled Escapes, the body and elements without a visible focus alone', () => {
    const { a } = setup();
    a.focus();
    press('Escape', true);
    expect(a.hasAttribute(FOCUS_RING_HIDDEN)).toBe(false);
    a.blur();
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(document.body.hasAttribute(FOCUS_RING_HIDDEN)).toBe(false);
    uninstall();
    const { a: other } = setup(false);
    other.focus();
    press('Escape');
    expect(other.hasAttribute(FOCUS_RING_HIDDEN)).toBe(false);
  });
});

describe('address parameters', () => {
  const old = { fun_flow_enabled: 'old', as_mobile_app_enabled: 'old' };
  const cases: [string, Record<string, string>, Record<string, string>][] = [
    ['?ignore_scheduled_maintenance=0', { ...old, ignore_scheduled_maintenance: 'true' }, { tier_naming: 'old' }],
    ['?ignore_scheduled_maintenance', { ...old, ignore_scheduled_maintenance: 'true' }, { tier_naming: 'old' }],
    ['?enable_fun=true&as_mobile_app=true', { fun_flow_enabled: 'true', as_mobile_app_enabled: 'true' }, { tier_naming: 'old' }],
    ['?enable_fun=yes&as_mobile_app=1', old, { tier_naming: 'old' }],
    ['?enable_fun=false&as_mobile_app=false', {}, { tier_naming: 'old' }],
    ['?tier_naming=premium', old, { tier_naming: 'premium' }],
    ['?tier_naming=advanced', old, { tier_naming: 'advanced' }],
    ['?tier_naming=gold', old, {}],
    ['?tier_naming=', old, {}],
    ['?other=1', old, { tier_naming: 'old' }],
  ];
  it.each(cases)('%s', (search, local, session) => {
    localStorage.setItem('fun_flow_enabled', 'old');
    localStorage.setItem('as_mobile_app_enabled', 'old');
    sessionStorage.setItem('tier_naming', 'old');
    applyUrlParameters(search);
    const read = (s: Storage) => Object.fromEntries(Array.from({ length: s.length }, (_, i) => s.key(i)!).map((k) => [k, s.getItem(k)!]));
    expect(read(localStorage)).toEqual(local);
    expect(read(sessionStorage)).toEqual(session);
  });

  const sets: [string, number[] | undefined, number[] | undefined][] = [
    ['?enableMarkets=1,2,40', [1, 2, 40], undefined],
    ['?enableMarkets=', [0], undefined],
    ['?enabledAssets=3,3,x', undefined, [3, NaN]],
    ['?x=1', undefined, undefined],
  ];
  it.each(sets)('%s sets the enabled ids', (search, markets, assets) => {
    const setMarkets = vi.fn();
    const setAssets = vi.fn();
    applyUrlParameters(search, { setUrlEnabledMarketIds: setMarkets, setUrlEnabledAssetIds: setAssets });
    expect(setMarkets.mock.calls[0]?.[0]).toEqual(markets && new Set(markets));
    expect(setAssets.mock.calls[0]?.[0]).toEqual(assets && new Set(assets));
  });

  it('ignores storage errors', () => {
    const broken = {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota');
      },
      removeItem: () => {
        throw new Error('quota');
      },
    };
    const setMarkets = vi.fn();
    expect(() => applyUrlParameters('?ignore_scheduled_maintenance=1&enable_fun=false&tier_naming=x&enableMarkets=5', { local: broken, session: broken, setUrlEnabledMarketIds: setMarkets })).not.toThrow();
    expect(setMarkets).toHaveBeenCalledWith(new Set([5]));
  });
});

describe('moving dismissedPaidActionFeeTerms to the preferences', () => {
  const run = (stored: string | null) => {
    if (stored !== null) localStorage.setItem('layoutPreferences', stored);
    const setPreference = vi.fn();
    const capture = vi.fn();
    moveDismissedPaidActionFeeTerms({ storage: localStorage, setPreference, capture });
    return { setPreference, capture, layout: localStorage.getItem('layoutPreferences') };
  };

  it('moves the stored key the layout schema does not know', () => {
    const { setPreference, capture, layout } = run(JSON.stringify({ theme: 'light', dismissedPaidActionFeeTerms: true }));
    expect(setPreference).toHaveBeenCalledWith('dismissedPaidActionFeeTerms', true);
    expect(JSON.parse(layout!)).toEqual({ theme: 'light' });
    expect(capture).not.toHaveBeenCalled();
  });

  it('does nothing without the key or a record, and reports bad JSON', () => {
    expect(run(JSON.stringify({ theme: 'dark' })).setPreference).not.toHaveBeenCalled();
    localStorage.clear();
    expect(run(null).setPreference).not.toHaveBeenCalled();
    const bad = run('{');
    expect(bad.setPreference).not.toHaveBeenCalled();
    expect(bad.capture).toHaveBeenCalledTimes(1);
    expect(bad.layout).toBe('{');
  });
});

describe('the build record', () => {
  it('is read without the HTTP cache; a failure gives the fallback record and logs it', async () => {
    const record = { commitHash: 'abc', buildDate: '2026-01-01T00:00:00.000Z', version: 'v6.0.75', breakingVersion: 'v6.0.50' };
    const fetcher = vi.fn(async () => new Response(JSON.stringify(record)));
    expect(await fetchBuildRecord(fetcher)).toEqual(record);
    expect(fetcher).toHaveBeenCalledWith('/version.json', { cache: 'no-store' });
    for (const failing of [async () => new Response('nope', { status: 404 }), async () => new Response('{"commitHash":1}'), async () => Promise.reject(new TypeError('offline'))]) {
      const log = vi.fn();
      const fallback = await fetchBuildRecord(failing as typeof fetch, log);
      expect(fallback).toMatchObject({ commitHash: 'unknown', version: 'unknown', breakingVersion: 'unknown' });
      expect(log).toHaveBeenCalledWith('Failed to fetch version');
    }
  });
});
