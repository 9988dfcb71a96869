// The navigation bar's wallet button against the testbed with the test wallet: the in-page wallet
// list, the address menu, the wallet menu's main and sub-account views, logout and disconnect.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { connectTestWallet, createAccountAndSignIn, createTestbedAccount, installTestWallet, TESTBED, TEST_WALLET_RDNS, type TestWallet } from './test_wallet';

async function addSubAccount(address: string, collateral: string): Promise<number> {
  const res = await fetch(`${TESTBED}/__testbed/accounts`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ l1_address: address, account_type: 1, collateral }),
  });
  expect(res.ok).toBe(true);
  return ((await res.json()) as { account: { index: number } }).account.index;
}

const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

/** A wallet with a main account and a funded sub-account, signed in on the main one. */
async function signedIn(page: Page): Promise<{ wallet: TestWallet; main: number; sub: number }> {
  const wallet = await installTestWallet(page);
  const main = await createTestbedAccount(wallet.address);
  const sub = await addSubAccount(wallet.address, '250');
  await page.goto('/');
  await connectTestWallet(page);
  await page.getByTestId('auth-main-button').click();
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
  await expect(page.getByTestId('authentication-dialog')).toBeHidden();
  return { wallet, main, sub };
}

test.describe('without an account', () => {
  test('the in-page list shows the test wallet and connects it; the address menu copies the address', async ({ page, context, abortedRequests }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const wallet = await installTestWallet(page);
    await page.goto('/');
    await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'connect');
    await page.getByTestId('connect-wallet-button').click();
    await expect(page.getByTestId('wallet-options')).toBeVisible();
    await page.getByTestId(`wallet-option-${TEST_WALLET_RDNS}`).click();
    await expect(page.getByTestId('wallet-options')).toBeHidden();
    expect(wallet.requests.map((r) => r.method)).toContain('eth_requestAccounts');
    // a wallet without an exchange account gets the address menu
    await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'address', { timeout: 15_000 });
    await page.getByTestId('address-dropdown').click();
    await page.getByTestId('address-dropdown-copy').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Address copied' })).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(wallet.address);
    expect(await stored(page, 'quarvel_last_wallet')).toBe(TEST_WALLET_RDNS);
    expect(abortedRequests).toEqual([]);
  });

  for (const [from, to] of [
    ['/portfolio', /\/trade(\/[^/]+)?$/],
    ['/trade/ETH', /\/trade\/ETH$/],
  ] as const) {
    test(`disconnect on ${from} ${from.startsWith('/trade') ? 'stays' : 'goes to "/"'}`, async ({ page }) => {
      await installTestWallet(page);
      await page.goto('/');
      await connectTestWallet(page);
      await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'address', { timeout: 15_000 });
      await page.goto(from);
      await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'address', { timeout: 15_000 });
      await page.getByTestId('address-dropdown').click();
      await page.getByTestId('address-dropdown-disconnect').click();
      await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'connect');
      await expect(page).toHaveURL(to);
      if (!from.startsWith('/trade')) {
        // history was replaced: back does not return to the page that was left
        await page.goBack();
        expect(new URL(page.url()).pathname).not.toBe(from);
      }
    });
  }
});

test.describe('with an account', () => {

  const withSubAccount = async (page: Page) => {
    const { accountIndex, subAccountIndex } = await createAccountAndSignIn(page, { subAccountCollateral: '250' });
    return { main: accountIndex, sub: subAccountIndex! };
  };

  for (const width of [1440, 390]) {
    test(`main and sub-account views at ${width} px in both themes`, async ({ page }, testInfo) => {
      // a sign-in, two reloads and four screenshots: 35 s on two cores beside a whole test run
      test.setTimeout(60_000);
      const { main, sub } = await withSubAccount(page);
      await page.setViewportSize({ width, height: 900 });
      for (const theme of ['dark', 'light'] as const) {
        await page.evaluate((t) => localStorage.setItem('layoutPreferences', JSON.stringify({ ...JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}'), theme: t })), theme);
        await page.reload();
        // a page loaded narrower than 768 px signs with the mobile-browser slot, which has no key yet
        const existence = width === 1440 ? 'Exists' : 'KeysDontMatch';
        await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', existence, { timeout: 30_000 });
        await page.getByTestId('wallet-menu-button').click();
        const menu = page.getByTestId('wallet-menu');
        await expect(menu.getByTestId('wallet-menu-authenticate')).toHaveCount(width === 1440 ? 0 : 1);
        await expect(menu.getByTestId('wallet-menu-account-name')).toHaveText(/^Main account$/i);
        // without a key for the slot the account's balances are not read: the equity is "-"
        await expect(menu.getByTestId('wallet-menu-equity')).toHaveText(width === 1440 ? /^\$[\d,]+\.\d\d$/ : /^(-|\$[\d,]+\.\d\d)$/);
        const box = (await menu.boundingBox())!;
        if (width === 1440) expect(box.width).toBe(340);
        else expect(box.height).toBeLessThanOrEqual(900 * 0.92 + 1);
        await page.screenshot({ path: testInfo.outputPath(`wallet-menu-main-${theme}-${width}.png`) });
        await menu.getByTestId('wallet-menu-sub-accounts').click();
        await expect(menu.getByTestId(`account-row-${main}`)).toHaveAttribute('data-action', 'trade');
        // without a key for the slot the sub-account's equity is not read either: its row may offer a transfer
        await expect(menu.getByTestId(`account-row-${sub}`)).toHaveAttribute('data-action', width === 1440 ? 'switch' : /^(switch|transfer)$/);
        if (width === 1440) expect((await menu.boundingBox())!.width).toBe(400);
        await page.screenshot({ path: testInfo.outputPath(`wallet-menu-sub-accounts-${theme}-${width}.png`) });
        await page.keyboard.press('Escape');
        await expect(menu).toBeHidden();
      }
    });
  }

  test('switching from the sub-account view selects the sub-account, which has no key yet', async ({ page }) => {
    await page.setViewportSize({ width: 1440, height: 900 });
    const { sub } = await withSubAccount(page);
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu-sub-accounts').click();
    await page.getByTestId(`account-row-switch-${sub}`).click();
    await expect(page.getByTestId('account-index')).toHaveText(`#${sub}`);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch');
    expect(await stored(page, 'lastAccountIndex')).toBe(String(sub));
  });

  test('Log out leaves no account and no remembered key: the next connection asks to authenticate again', async ({ page, abortedRequests }) => {
    // a sign-in, a log-out and a second connection through authentication: up to 22 s, on two cores or a busy machine
    test.setTimeout(50_000);
    await signedIn(page);
    expect(await stored(page, 'lastAccountIndex')).not.toBeNull();
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu-logout').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'NoWallet');
    await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'connect');
    expect(await stored(page, 'lastAccountIndex')).toBeNull();
    expect(await stored(page, 'lastL1Address')).toBeNull();
    // after a reload nothing reconnects by itself, and the remembered key is gone
    await page.reload();
    await expect(page.getByTestId('wallet-dropdown-button')).toHaveAttribute('data-mode', 'connect', { timeout: 15_000 });
    await connectTestWallet(page);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 15_000 });
    await expect(page.getByTestId('authentication-dialog')).toBeVisible();
    expect(abortedRequests).toEqual([]);
  });
});
