import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { BUILT_TESTBED_PORT, E2E, TESTBED } from './ports';

// The end-to-end build: translations and error reports go to the testbed, whose scripted answers
// stand in for the outside services.
const PROJECT = '7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91';
const SETTINGS_PATH = `/i18n-cdn/${PROJECT}/prod/en/settings`;
const TRANSLATIONS_PATH = `/i18n-cdn/${PROJECT}/prod/en/translations`;
const COLLECTOR_PATH = '/api/7/envelope/';
const SHOTS = 'test-results/screenshots';

async function control(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
  return response.json();
}

/** Answers a path of the testbed with a JSON body from now on (after an optional delay). */
const answer = (path: string, body: unknown, delayMs?: number) =>
  control('POST', '/faults', { path, status: 200, body, count: 0, ...(delayMs ? { delay_ms: delayMs } : {}) });

async function journal(path: string): Promise<unknown[]> {
  const result = (await control('GET', `/journal?path=${encodeURIComponent(path)}`)) as { entries: unknown[] };
  return result.entries;
}

async function useTheme(page: Page, theme: 'dark' | 'light', extra: Record<string, string> = {}) {
  await page.addInitScript(
    ([value, more]) => {
      if (sessionStorage.getItem('e2e-seeded')) return;
      sessionStorage.setItem('e2e-seeded', '1');
      localStorage.setItem('layoutPreferences', JSON.stringify({ theme: value }));
      for (const [k, v] of Object.entries(more)) localStorage.setItem(k, v);
    },
    [theme, extra] as const,
  );
}

test.beforeEach(async () => {
  await control('DELETE', '/faults');
  await control('DELETE', '/journal');
});
// the scripted maintenance texts would otherwise greet the next spec file of this worker's testbed
test.afterAll(async () => {
  await control('DELETE', '/faults');
});

test('the stored light theme applies before the entry module runs', async ({ page }) => {
  await useTheme(page, 'light');
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  let entryRequested = false;
  await page.route(/\/assets\/index-[\w-]+\.js$/, async (route) => {
    entryRequested = true;
    await held;
    await route.continue();
  });
  await page.goto('/', { waitUntil: 'commit' });
  await expect.poll(() => entryRequested).toBe(true);
  expect(await page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe('light');
  expect(await page.evaluate(() => document.getElementById('root')!.childElementCount)).toBe(0);
  release();
  await expect(page.getByTestId('app-root')).toBeVisible();
  expect(await page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe('light');
});

// When the app first rendered, on the page's clock. The footer's poll reads the build record again
// when it mounts, as its reference, which can come before the root shows to the test: the start read
// is the one that ended before the root first showed.
async function noteFirstRender(page: Page) {
  await page.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (!document.querySelector('[data-testid="app-root"]')) return;
      (window as unknown as { __rendered: number }).__rendered = performance.now();
      observer.disconnect();
    }).observe(document, { subtree: true, childList: true });
  });
}

/** The build-record reads that ended before the app first rendered. */
async function buildRecordReadsAtStart(page: Page): Promise<number> {
  return page.evaluate(() => {
    const rendered = (window as unknown as { __rendered: number }).__rendered;
    return performance
      .getEntriesByType('resource')
      .filter((e) => e.name.endsWith('/version.json') && (e as PerformanceResourceTiming).responseEnd <= rendered).length;
  });
}

test('a read-only session reads no build record at start and sends no error report', async ({ page }) => {
  await useTheme(page, 'dark', { auth_token: 'ro-token' });
  await noteFirstRender(page);
  const requests: string[] = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(`${E2E}/`);
  await expect(page.getByTestId('app-root')).toBeVisible();
  expect(await buildRecordReadsAtStart(page)).toBe(0);
  // a started reporter sends its first envelope before the first render: a request the page makes
  // now, to the same testbed, comes after it in the page's requests and in the testbed's journal
  const barrier = `http://127.0.0.1:${BUILT_TESTBED_PORT}/start-check-barrier`;
  await page.evaluate((url) => fetch(url).catch(() => undefined), barrier);
  await expect.poll(async () => [requests.includes(barrier), (await journal('/start-check-barrier')).length]).toEqual([true, 1]);
  expect(requests.filter((u) => u.includes(COLLECTOR_PATH))).toEqual([]);
  expect(await journal(COLLECTOR_PATH)).toEqual([]);
});

test('a normal session reads the build record without the cache before it renders', async ({ page }) => {
  await noteFirstRender(page);
  await page.goto(`${E2E}/`);
  await expect(page.getByTestId('app-root')).toBeVisible();
  expect(await buildRecordReadsAtStart(page)).toBe(1);
});

test('a hanging translation service shows only the loader, then English after 5 s', async ({ page }) => {
  await answer(TRANSLATIONS_PATH, { reload: 'Reload' }, 15_000);
  await answer(SETTINGS_PATH, { maintenance_scheduled_body: ' ' }, 15_000);
  // the pages' clock runs as the machine's; the case moves it past the 5 s once both requests are out
  await page.context().clock.install();
  // each tab notes, on its own clock, when it started and when the app first rendered
  await page.context().addInitScript(() => {
    const w = window as unknown as { __started: number; __rendered?: number };
    w.__started = Date.now();
    new MutationObserver((_, observer) => {
      if (!document.querySelector('[data-testid="app-root"]')) return;
      w.__rendered = Date.now();
      observer.disconnect();
    }).observe(document, { subtree: true, childList: true });
  });
  for (const [i, theme] of (['dark', 'light'] as const).entries()) {
    const tab = await page.context().newPage();
    await useTheme(tab, theme);
    await tab.goto(`${E2E}/`);
    await expect(tab.getByRole('status', { name: 'Loading' })).toBeVisible();
    await expect(tab.getByTestId('app-root')).toHaveCount(0);
    await tab.screenshot({ path: `${SHOTS}/start-gate-${theme}.png` });
    await expect.poll(async () => [(await journal(TRANSLATIONS_PATH)).length, (await journal(SETTINGS_PATH)).length]).toEqual([i + 1, i + 1]);
    await tab.clock.fastForward(5_000);
    await expect(tab.getByTestId('app-root')).toBeVisible();
    const { started, rendered } = await tab.evaluate(() => {
      const w = window as unknown as { __started: number; __rendered: number };
      return { started: w.__started, rendered: w.__rendered };
    });
    expect(rendered - started).toBeGreaterThanOrEqual(4_500);
    await expect(tab.getByRole('status', { name: 'Loading' })).toHaveCount(0);
    await tab.close();
  }
});

test('a maintenance text shows the maintenance page, except on the gateway, until it is blanked', async ({ page }) => {
  await answer(SETTINGS_PATH, { maintenance_scheduled_body: 'Upgrading the matching engine.\n\n- orders stay on the book\n- back at 12:00 UTC' });
  for (const theme of ['dark', 'light'] as const) {
    const tab = await page.context().newPage();
    await useTheme(tab, theme);
    await tab.goto(`${E2E}/trade`);
    const maintenance = tab.getByTestId('maintenance-page');
    await expect(maintenance).toBeVisible();
    await expect(maintenance.getByRole('heading', { name: 'Ongoing scheduled maintenance' })).toBeVisible();
    await expect(maintenance.getByRole('listitem')).toHaveCount(2);
    await tab.screenshot({ path: `${SHOTS}/maintenance-${theme}.png` });
    await tab.close();
  }
  // the page's own clock, stepped past the settings' next read below
  await page.clock.install();
  await page.goto(`${E2E}/ethereum-gateway`);
  await expect(page.getByTestId('app-root')).toBeVisible();
  await page.goto(`${E2E}/trade`);
  await expect(page.getByTestId('maintenance-page')).toBeVisible();
  await control('DELETE', '/faults');
  await answer(SETTINGS_PATH, { maintenance_scheduled_body: ' ' });
  // the settings are read again every 30 s; the page then starts, which takes a few seconds on a busy machine
  await page.clock.fastForward(30_000);
  await expect(page.getByTestId('app-root')).toBeVisible({ timeout: 20_000 });
});

test('a render error shows the error page, is reported, and "Reload" reloads', async ({ page }) => {
  await answer(SETTINGS_PATH, { maintenance_scheduled_body: 'Down for an upgrade' });
  // the maintenance page's own module fails to load: a render error below the boundary
  let failChunk = true;
  await page.route(/\/assets\/Maintenance-[\w-]+\.js$/, (route) => (failChunk ? route.abort() : route.continue()));
  await page.goto(`${E2E}/trade`);
  await expect(page.getByRole('heading', { name: 'Something unexpected happened' })).toBeVisible();
  await expect(page.getByText('Our engineering team has been notified and is looking into it.')).toBeVisible();
  await expect.poll(async () => (await journal(COLLECTOR_PATH)).length, { timeout: 10_000 }).toBeGreaterThan(0);
  failChunk = false;
  const navigation = page.waitForEvent('framenavigated');
  await page.getByRole('button', { name: 'Reload' }).click();
  await navigation;
  await expect(page.getByTestId('maintenance-page')).toBeVisible();
});
