// Deposits on the built page against the testbed's chains, from a new wallet: an L1 USDC deposit
// (approval, then the deposit) followed until the collateral arrives, the account exists, a key is
// registered and the balance shows.
import type { Page } from '@playwright/test';
import { toFunctionSelector } from 'viem';
import { expect, test } from './fixtures';
import { connectTestWallet, installTestWallet, TESTBED, type TestWallet } from './test_wallet';

const APPROVE = toFunctionSelector('approve(address,uint256)');
const DEPOSIT = toFunctionSelector('deposit(address,uint16,uint8,uint256)');

async function control(method: string, path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`testbed ${path}: ${JSON.stringify(json)}`);
  return json;
}

/** The wallet's mined transactions on a chain, as selectors. */
async function sent(wallet: TestWallet, chain?: number): Promise<string[]> {
  const j = await control('GET', `/l1/journal${chain ? `?chain=${chain}` : ''}`);
  return j.transactions.filter((t: { from: string }) => t.from.toLowerCase() === wallet.address.toLowerCase()).map((t: { selector: string }) => t.selector);
}

async function shots(page: Page, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: `test-results/deposits/${name}-${theme}.png` });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

/** A new wallet with L1 USDC, connected on the start page (no account yet). */
async function newWallet(page: Page, usdc = '100000000'): Promise<TestWallet> {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  const wallet = await installTestWallet(page);
  await control('POST', '/l1/balance', { address: wallet.address, usdc });
  await page.goto('/');
  await connectTestWallet(page);
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'ShouldDeposit', { timeout: 60_000 });
  return wallet;
}

/** Opens the dialog from the start page's deposit button and fills an L1 deposit of USDC. */
async function fillL1Deposit(page: Page, amount: string, opener = 'account-deposit') {
  await page.getByTestId(opener).click();
  const dialog = page.getByTestId('deposit-dialog');
  await expect(dialog.getByTestId('deposit-step-choose')).toBeVisible();
  await dialog.getByTestId('deposit-from-wallet').click();
  await expect(dialog.getByTestId('deposit-step-fill')).toBeVisible();
  await expect(dialog.getByTestId('deposit-wallet-balance')).not.toHaveText('-', { timeout: 60_000 });
  await dialog.getByTestId('deposit-amount').fill(amount);
  const terms = dialog.getByTestId('deposit-terms');
  if (await terms.count()) await dialog.getByText('I accept the terms of service').click();
  return dialog;
}

test.beforeEach(async () => {
  await control('POST', '/funds/config', { credit_delay_ms: 2_000 });
  await control('POST', '/l1/mining', { delay_ms: 500 });
});

test.describe('deposits', () => {
  test('an L1 USDC deposit from a new wallet: approve then deposit, the collateral arrives, the account is created and signed in, the balance shows', async ({ page }) => {
    test.setTimeout(300_000);
    const wallet = await newWallet(page);
    await shots(page, 'start-new-wallet');
    const dialog = await fillL1Deposit(page, '25');
    await shots(page, 'fill');
    await dialog.getByTestId('deposit-submit').click();
    await expect(dialog.getByTestId('deposit-step-wait-receipt')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'wait-receipt');
    await expect(page.getByText('Collateral is here!')).toBeVisible({ timeout: 60_000 });
    await expect(dialog).toBeHidden();
    await shots(page, 'collateral-arrived');
    expect(await sent(wallet)).toEqual([APPROVE, DEPOSIT]);
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();

    // the account exists now: register a key, then the balance shows
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 30_000 });
    // the authentication dialog opens by itself once the account exists
    if (!(await page.getByTestId('authentication-dialog').isVisible())) await page.getByTestId('authenticate-button').click();
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await page.getByTestId('wallet-dropdown-button').click();
    await expect(page.getByTestId('wallet-menu-equity')).toHaveText('$25.00', { timeout: 15_000 });
    await shots(page, 'wallet-menu-balance');
  });
});
