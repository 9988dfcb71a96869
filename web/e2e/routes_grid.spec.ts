// Routes and the trade grid on the built page against the testbed (markets ETH, BTC, SOL and
// ETH/USDC; no QRV): redirects, the not-found page, the country check of binary options, recovery
// from a page module that is gone, and editing the grid; screenshots of the grid in both themes.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { TESTBED } from './ports';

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

/** Seeds storage once per tab (reloads keep what the page wrote). */
async function seed(page: Page, items: Record<string, unknown>) {
  await page.addInitScript((entries) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, typeof v === 'string' ? v : JSON.stringify(v));
  }, items);
}

const storedLayout = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}'));

test.beforeEach(async () => {
  await control('DELETE', '/faults');
  await control('POST', '/location', { country: null });
});

test.describe('routes', () => {
  test('"/trade" goes to ETH (no QRV market) keeping the query; ETH_USDC opens the spot market', async ({ page }) => {
    await page.goto('/trade?utm=e2e');
    await expect(page).toHaveURL(/\/trade\/ETH\?utm=e2e$/);
    await expect(page.getByTestId('trade-grid')).toBeVisible({ timeout: 20_000 });
    await page.goto('/trade/ETH_USDC');
    await expect(page.getByTestId('trade-grid')).toBeVisible({ timeout: 20_000 });
    await expect(page).toHaveURL(/\/trade\/ETH_USDC$/);
    await expect.poll(() => page.evaluate(() => localStorage.getItem('lastSymbol'))).toBe('ETH_USDC');
  });

  test('a stored last symbol of a market that is gone leads to ETH; a known one is kept', async ({ page }) => {
    await seed(page, { lastSymbol: 'DOGE' });
    await page.goto('/trade');
    await expect(page).toHaveURL(/\/trade\/ETH$/, { timeout: 20_000 });
    await expect(page.getByTestId('trade-grid')).toBeVisible({ timeout: 20_000 });
    await expect.poll(() => page.evaluate(() => localStorage.getItem('lastSymbol'))).toBe('ETH');
    await page.evaluate(() => localStorage.setItem('lastSymbol', 'SOL'));
    await page.goto('/');
    await expect(page).toHaveURL(/\/trade\/SOL$/, { timeout: 20_000 });
  });

  test('an unknown path shows the not-found page with a way back to trading', async ({ page }) => {
    await page.goto('/nope');
    await expect(page.getByRole('heading', { name: 'Page not found' })).toBeVisible({ timeout: 20_000 });
    await page.getByRole('link', { name: 'Back to Trade' }).click();
    await expect(page).toHaveURL(/\/trade\/ETH$/);
  });

  test('binary options are not found for a visitor in KR and shown otherwise', async ({ page }) => {
    await control('POST', '/location', { country: 'KR' });
    await page.goto('/binary-options');
    await expect(page.getByRole('heading', { name: 'Page not found' })).toBeVisible({ timeout: 20_000 });
    await control('POST', '/location', { country: 'US' });
    const tab = await page.context().newPage();
    await tab.goto('/binary-options');
    await expect(tab.getByTestId('bo-list-page')).toBeVisible({ timeout: 20_000 });
  });

  test('a page module answered 404 reloads the page once, and the reloaded page works', async ({ page }) => {
    let failures = 0;
    await page.route(/\/assets\/ExplorerPage-[\w-]+\.js$/, async (route) => {
      if (failures === 0) {
        failures++;
        await route.fulfill({ status: 404, body: 'gone' });
      } else await route.continue();
    });
    let loads = 0;
    page.on('load', () => loads++);
    // a page whose module is its own chunk and needs no account
    await page.goto('/explorer');
    await expect(page.getByTestId('explorer-page')).toBeVisible({ timeout: 30_000 });
    expect(failures).toBe(1);
    expect(loads).toBe(2);
    expect(Number(await page.evaluate(() => sessionStorage.getItem('chunkErrorReloadAt')))).toBeGreaterThan(0);
  });
});

test.describe('trade grid', () => {
  const box = async (page: Page, id: string) => (await page.getByTestId(`grid-item-${id}`).boundingBox())!;

  test('a panel dragged in edit mode keeps its place after a reload, as the custom preset', async ({ page }) => {
    // every real panel loads behind the grid twice, before and after a reload: up to 20 s, on two cores or a busy machine
    test.setTimeout(40_000);
    await page.setViewportSize({ width: 1600, height: 1000 });
    await seed(page, { preferences: { customizableEditMode: true } });
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('edit-layout-toolbar')).toBeVisible({ timeout: 20_000 });
    const pill = page.getByTestId('panel-pill-PlaceOrder');
    // the pointer rests on the pill once it stands still and takes pointer events
    await pill.hover();
    const before = await box(page, 'PlaceOrder');
    const book = await box(page, 'OrderBook');
    const start = (await pill.boundingBox())!;
    await page.mouse.down();
    await page.mouse.move(start.x + start.width / 2 - 4, start.y + start.height / 2);
    await expect(page.locator('.react-grid-placeholder')).toBeVisible();
    for (let step = 1; step <= 12; step++) await page.mouse.move(start.x + start.width / 2 - ((before.x - book.x) * step) / 12, start.y + start.height / 2, { steps: 2 });
    await page.mouse.up();
    await expect.poll(async () => (await storedLayout(page)).tradeLayoutPreset).toBe('custom');
    const moved = await box(page, 'PlaceOrder');
    expect(moved.x).toBeLessThan(before.x - 10);
    await page.reload();
    await expect(page.getByTestId('trade-grid')).toBeVisible({ timeout: 20_000 });
    await expect.poll(async () => Math.round((await box(page, 'PlaceOrder')).x)).toBe(Math.round(moved.x));
    expect((await storedLayout(page)).tradeLayoutPreset).toBe('custom');
  });

  test('a panel whose code is still loading waits in its own frame while the others show', async ({ page }) => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route(/\/assets\/TradeChartArea-[\w-]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('order-book')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('grid-item-TvAndCharts').locator('[data-skeleton]').first()).toBeVisible();
    await expect(page.getByRole('status', { name: 'Loading' })).toHaveCount(0);
    release();
    await expect(page.getByTestId('grid-item-TvAndCharts').locator('[data-skeleton]')).toHaveCount(0, { timeout: 20_000 });
    await expect(page.getByTestId('chart-header')).toBeVisible();
  });

  test('a removed panel comes back through the enabled panels menu at its place', async ({ page }) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
    await seed(page, { preferences: { customizableEditMode: true } });
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('grid-item-AccountOverview')).toBeVisible({ timeout: 20_000 });
    const before = await box(page, 'AccountOverview');
    await expect(page.getByTestId('panel-size-AccountOverview')).toHaveText('6×13');
    await page.getByTestId('remove-panel-AccountOverview').click();
    await expect(page.getByTestId('grid-item-AccountOverview')).toHaveCount(0);
    expect((await storedLayout(page)).hiddenTradePanels).toEqual(['AccountOverview']);
    await page.getByTestId('enabled-panels').click();
    const item = page.getByTestId('enabled-panel-AccountOverview');
    await expect(item).toHaveAttribute('aria-checked', 'false');
    await item.click();
    await expect(item).toHaveAttribute('aria-checked', 'true');
    await expect(page.getByTestId('grid-item-AccountOverview')).toBeVisible();
    const after = await box(page, 'AccountOverview');
    expect([Math.round(after.x), Math.round(after.y)]).toEqual([Math.round(before.x), Math.round(before.y)]);
  });

  test('screenshots: normal and editing, both themes, at 1,259, 1,600 and 1,920 px', async ({ page }) => {
    // twelve full-page screenshots of the real panels: up to 37 s, on two cores or a busy machine
    test.setTimeout(80_000);
    for (const theme of ['dark', 'light'] as const) {
      for (const editing of [false, true]) {
        const tab = await page.context().newPage();
        await tab.setViewportSize({ width: 1259, height: 1000 });
        await seed(tab, { layoutPreferences: { theme }, preferences: { customizableEditMode: editing } });
        await tab.goto('/trade/ETH');
        for (const [width, widthClass] of [[1259, 'smallDesktop'], [1600, 'desktop'], [1920, 'wideDesktop']] as const) {
          await tab.setViewportSize({ width, height: 1000 });
          await expect(tab.getByTestId('trade-grid')).toHaveAttribute('data-width-class', widthClass, { timeout: 20_000 });
          await expect(tab.getByTestId('edit-layout-toolbar')).toHaveCount(editing ? 1 : 0);
          // the panels have settled at the new width: their transitions have ended (the endless
          // animations of loading marks aside) and a frame is drawn
          await tab.evaluate(async () => {
            const ending = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
            await Promise.all(ending.map((a) => a.finished.catch(() => undefined)));
            await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          });
          await tab.screenshot({ path: `${SHOTS}/trade-grid-${theme}-${editing ? 'editing' : 'normal'}-${width}.png` });
        }
        await tab.close();
      }
    }
  });
});
