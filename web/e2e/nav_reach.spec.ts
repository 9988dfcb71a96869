// The bar with a wallet connected at the common desktop widths: Tools and More stay in the bar and
// inside the window, every destination is one menu away, and no account-state name or component
// name shows on the trade page; without a wallet the place button asks to connect one.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { createAccountAndSignIn } from './test_wallet';


const STATE_WORDS = /\b(Deciding|NoWallet|ShouldDeposit|DepositInProgress|KeysDontMatch|GeoBlocked|Exists|AccountOverview)\b/;

/** The menu's trigger lies within the links area as drawn, which does not scroll sideways. */
async function inBar(page: Page, testId: string) {
  const fit = () => page.evaluate((id) => {
    const nav = document.querySelector('[data-testid="navbar-links"]')!;
    const area = nav.getBoundingClientRect();
    const item = document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect();
    return { scrolls: nav.scrollWidth > nav.clientWidth + 1, inside: !!item && item.left >= area.left - 0.5 && item.right <= area.right + 0.5 && item.right <= window.innerWidth };
  }, testId);
  // the bar settles once the wallet's button has its width
  await expect.poll(fit, { message: testId, timeout: 10_000 }).toEqual({ scrolls: false, inside: true });
}

/** The test ids of every link in the bar: its tabs and both menus' items. */
async function reachable(page: Page): Promise<Set<string>> {
  const ids = new Set(await page.getByTestId('navbar-links').locator('a[data-testid]').evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!)));
  for (const menu of ['navbar-tools-link', 'navbar-more-link']) {
    await page.getByTestId(menu).click();
    for (const id of await page.getByRole('menuitem').evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!))) ids.add(id);
    await page.keyboard.press('Escape');
    await expect(page.getByRole('menu')).toHaveCount(0);
  }
  return ids;
}

test('signed in at 1,440 and 1,170 px: Tools and More in the window, every destination one menu away', async ({ page }) => {
  // a sign-in, then every menu of the bar opened at three widths: up to 22 s, on two cores or a busy machine
  test.setTimeout(50_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await createAccountAndSignIn(page, { collateral: '1000', path: '/trade/ETH' });
  await inBar(page, 'navbar-tools-link');
  await inBar(page, 'navbar-more-link');
  await page.screenshot({ path: test.info().outputPath('navbar-signed-in-1440.png'), clip: { x: 0, y: 0, width: 1440, height: 64 } });
  const wide = await reachable(page);
  for (const id of ['navbar-trade-link', 'navbar-leaderboard-link', 'navbar-sub-accounts-link', 'navbar-explorer-link', 'navbar-markets-link', 'navbar-apikeys-link', 'navbar-export-link', 'navbar-guilds-link']) {
    expect(wide, id).toContain(id);
  }
  for (const width of [1440, 1170]) {
    await page.setViewportSize({ width, height: 900 });
    await inBar(page, 'navbar-tools-link');
    await inBar(page, 'navbar-more-link');
    expect(await reachable(page)).toEqual(wide);
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  const account = page.getByTestId('account-overview');
  await expect(account.getByTestId('account-overview-value')).toHaveText(/^\$[\d,]+\.\d\d$/, { timeout: 30_000 });
  await expect(account.getByTestId('account-overview-usage')).toBeVisible();
  await account.screenshot({ path: test.info().outputPath('account-panel-1440.png') });
  expect(await page.locator('body').innerText()).not.toMatch(STATE_WORDS);
});

test('without a wallet the place button and the Account panel ask to connect one', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('account-NoWallet')).toBeAttached({ timeout: 20_000 });
  await expect(page.getByRole('button', { name: 'Connect wallet to trade' })).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('account-overview').getByTestId('gate-cta-connect')).toBeVisible();
  expect(await page.locator('body').innerText()).not.toMatch(STATE_WORDS);
});

test('the Ethereum gateway item opens its page in a new tab and leaves this one as it was', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('account-NoWallet')).toBeAttached({ timeout: 20_000 });
  await page.evaluate(() => ((window as unknown as { stillHere: boolean }).stillHere = true));
  await page.getByTestId('navbar-tools-link').click();
  const opened = page.context().waitForEvent('page');
  await page.getByTestId('navbar-ethereum-gateway-link').click();
  const gateway = await opened;
  await expect(gateway).toHaveURL(/\/ethereum-gateway$/);
  await expect(page).toHaveURL(/\/trade\/ETH$/);
  expect(await page.evaluate(() => (window as unknown as { stillHere?: boolean }).stillHere)).toBe(true);
  await gateway.close();
});
