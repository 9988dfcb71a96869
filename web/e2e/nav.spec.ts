// The navigation bar, side menu, settings panel and footer on the built page against the testbed:
// the bar at desktop and phone widths in both themes (screenshots), the side menu's delayed
// navigation, settings that survive a reload, the language in the address, and the footer that
// draws only on the trade page while its build-record poll keeps running.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';

const SHOTS = 'test-results/screenshots';


async function open(page: Page, path: string, width: number, theme: 'dark' | 'light' = 'dark') {
  await page.setViewportSize({ width, height: width > 800 ? 900 : 844 });
  await page.addInitScript((t) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    localStorage.setItem('layoutPreferences', JSON.stringify({ theme: t }));
  }, theme);
  await page.goto(path);
  await expect(page.getByTestId('navbar')).toBeVisible({ timeout: 20_000 });
}

test.describe('navigation bar', () => {
  for (const theme of ['dark', 'light'] as const) {
    test(`at 1,440 px (${theme}): tabs and menus, the current tab, the tools menu's hints`, async ({ page }) => {
      await open(page, '/portfolio', 1440, theme);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await expect(page.getByTestId('navbar-trade-link')).toBeVisible();
      await expect(page.getByTestId('navbar-portfolio-link')).toHaveAttribute('aria-current', 'page');
      await expect(page.getByTestId('mobile-sidebar-trigger')).toHaveCount(0);
      await expect(page.getByTestId('account-NoWallet')).toBeAttached({ timeout: 20_000 });
      await page.screenshot({ path: `${SHOTS}/navbar-1440-${theme}.png`, clip: { x: 0, y: 0, width: 1440, height: 64 } });
      await page.getByTestId('navbar-tools-link').click();
      const explorer = page.getByTestId('navbar-explorer-link');
      await expect(explorer).toContainText('Browse blocks, transactions and accounts');
      await page.screenshot({ path: `${SHOTS}/navbar-tools-${theme}.png` });
      await explorer.click();
      await expect(page).toHaveURL(/\/explorer$/);
    });

    test(`at 390 px (${theme}): the side menu navigates 550 ms after a choice`, async ({ page }) => {
      await open(page, '/trade', 390, theme);
      await expect(page.getByTestId('navbar-trade-link')).toHaveCount(0);
      await page.screenshot({ path: `${SHOTS}/navbar-390-${theme}.png`, clip: { x: 0, y: 0, width: 390, height: 64 } });
      await page.getByTestId('mobile-sidebar-trigger').click();
      const drawer = page.getByTestId('mobile-sidebar');
      await expect(drawer).toBeVisible();
      await expect(drawer.getByTestId('sidebar-ws-status')).toBeVisible();
      await expect(drawer.getByTestId('sidebar-server-status')).toContainText(/online/i);
      await page.screenshot({ path: `${SHOTS}/side-menu-390-${theme}.png` });
      const before = page.url();
      const clicked = Date.now();
      await drawer.getByTestId('sidebar-navbar-portfolio-link').click();
      // still here right after the choice (the drawer's close may outlast the delay on a loaded machine)
      expect(page.url()).toBe(before);
      await expect(drawer).toBeHidden();
      await expect(page).toHaveURL(/\/portfolio$/);
      expect(Date.now() - clicked).toBeGreaterThanOrEqual(500);
      // the address changes before the page's code has come: the menu is opened on the new page's bar
      await expect(page.getByTestId('portfolio-page')).toBeVisible();

      // the newest release's version opens the release notes the same way
      await page.getByTestId('mobile-sidebar-trigger').click();
      await expect(drawer.getByTestId('sidebar-version-text')).toHaveText(/^v\d+\.\d+\.\d+$/);
      await drawer.getByTestId('sidebar-version-text').click();
      await expect(page).toHaveURL(/\/changelog$/);
    });
  }
});

test.describe('settings panel', () => {
  test('settings survive a reload', async ({ page }) => {
    await open(page, '/trade', 1440);
    await page.getByTestId('customization-dropdown-trigger').click();
    const panel = page.getByTestId('settings-panel');
    await expect(panel).toBeVisible();
    await expect(panel.getByTestId('settings-section-trading')).toHaveCount(0);
    await page.screenshot({ path: `${SHOTS}/settings-panel.png` });
    await panel.getByTestId('settings-toggle-order_book_set_size').click();
    await panel.getByRole('button', { name: 'Layout' }).click();
    await panel.getByTestId('settings-toggle-show_footer').click();
    await page.reload();
    await page.getByTestId('customization-dropdown-trigger').click();
    await expect(page.getByTestId('settings-toggle-order_book_set_size')).toHaveAttribute('aria-checked', 'true');
    await page.getByTestId('settings-panel').getByRole('button', { name: 'Layout' }).click();
    await expect(page.getByTestId('settings-toggle-show_footer')).toHaveAttribute('aria-checked', 'false');
    const stored = await page.evaluate(() => ({
      prefs: JSON.parse(localStorage.getItem('preferences') ?? '{}'),
      layout: JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}'),
    }));
    expect(JSON.stringify(stored.prefs)).toContain('"obSetSize":true');
    expect(stored.layout.showFooter).toBe(false);
  });

  test('a language writes selected_locale and ?locale=ja', async ({ page }) => {
    await open(page, '/trade', 1440);
    await page.getByTestId('localization-picker-trigger-navbar').click();
    await page.getByTestId('language-ja').click();
    await expect(page).toHaveURL(/[?&]locale=ja(&|$)/);
    expect(await page.evaluate(() => localStorage.getItem('selected_locale'))).toBe('ja');
    await page.reload();
    await expect(page).toHaveURL(/[?&]locale=ja(&|$)/);
    await page.getByTestId('localization-picker-trigger-navbar').click();
    await page.getByTestId('language-en').click();
    await expect(page).not.toHaveURL(/locale=/);
  });
});

test.describe('footer', () => {
  test('only on the trade page; gone with show_footer off, yet a new build still toasts', async ({ page }) => {
    let newBuild = false;
    await page.route('**/version.json', async (route) => {
      const response = await route.fetch();
      const record = await response.json();
      await route.fulfill({ response, json: newBuild ? { ...record, commitHash: 'f00dfeedcafe', version: '9.9.9' } : record });
    });
    await page.clock.install();
    await open(page, '/trade', 1440);
    const footer = page.getByTestId('app-footer');
    await expect(footer).toBeVisible({ timeout: 20_000 });
    await expect(footer.getByTestId('server-status')).toContainText(/online \/ mainnet/i);
    await expect(footer.getByTestId('wallet-status')).toContainText(/wallet not connected/i);
    await expect(footer.getByTestId('footer-build')).toContainText(/LAST UPDATED AT/);
    await expect(footer.getByTestId('version-text')).toHaveAttribute('href', '/changelog');
    await expect(footer.getByTestId('version-text')).toHaveText(/^v\d+\.\d+\.\d+$/);
    await page.screenshot({ path: `${SHOTS}/footer.png`, clip: { x: 0, y: 860, width: 1440, height: 40 } });

    await page.getByTestId('navbar-portfolio-link').click();
    await expect(page).toHaveURL(/\/portfolio$/);
    await expect(footer).toHaveCount(0);
    await page.getByTestId('navbar-trade-link').click();
    await expect(footer).toBeVisible();

    await page.getByTestId('customization-dropdown-trigger').click();
    await page.getByTestId('settings-panel').getByRole('button', { name: 'Layout' }).click();
    await page.getByTestId('settings-toggle-show_footer').click();
    await page.keyboard.press('Escape');
    await expect(footer).toHaveCount(0);
    newBuild = true;
    await page.clock.fastForward(61_000);
    await expect(page.getByTestId('version-toast')).toBeVisible({ timeout: 15_000 });
    await expect(page.getByTestId('version-toast')).toContainText('9.9.9');
  });
});
