// Staking and sub-accounts in Chromium over the testbed: a premium account stakes 100 QRV, unstakes
// 50 into a pending unstake and leases fee credits; another creates a named sub-account, renames it, colours it and switches
// to it. Screenshots of the staking tabs, the lease dialog and /sub-accounts in both themes.
import type { Locator, Page, TestInfo } from '@playwright/test';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

async function signedIn(page: Page) {
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
}

async function shots(page: Page, testInfo: TestInfo, name: string, target?: Locator) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    const path = testInfo.outputPath(`staking-${name}-${theme}.png`);
    if (target) await target.screenshot({ path });
    else await page.screenshot({ path, fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

test.describe('staking and sub-accounts', () => {

  test('stakes 100 QRV, unstakes 50 into a pending unstake and leases fee credits', async ({ page }, testInfo) => {
    await createAccountAndSignIn(page, {
      collateral: '1000',
      path: '/staking',
      beforeLoad: (index) => control('/accounts/state', { index, assets: { 2: '1000' }, tier: 1 }),
    });
    await signedIn(page);
    await expect(page.getByTestId('reward-cards')).toBeVisible();

    await page.getByTestId('staking-stake').click();
    const stake = page.getByTestId('stake-modal');
    await expect(stake.getByTestId('stake-available-value')).toHaveText('1,000.00 QRV', { timeout: 30_000 });
    await stake.getByTestId('stake-amount').fill('1');
    await expect(stake.getByTestId('stake-message')).toHaveAttribute('data-key', 'min_stake');
    await stake.getByTestId('stake-amount').fill('100');
    await stake.getByTestId('stake-submit').click();
    await expect(stake).toBeHidden({ timeout: 30_000 });
    await expect(page.getByTestId('staking-your-stake-value')).toHaveText('100.00 QRV', { timeout: 30_000 });

    await page.getByTestId('staking-unstake').click();
    const unstake = page.getByTestId('unstake-modal');
    await expect(unstake.getByTestId('unstake-available-value')).toHaveText('100.00 QRV');
    await unstake.getByTestId('unstake-amount').fill('50');
    await unstake.getByTestId('unstake-submit').click();
    await expect(unstake).toBeHidden({ timeout: 30_000 });

    await page.getByTestId('staking-tab-pending_unstakes').click();
    const row = page.getByTestId('pending-unstake-row');
    await expect(row).toHaveCount(1, { timeout: 30_000 });
    await expect(row.getByTestId('pending-unstake-amount')).toHaveText('50.00 QRV');
    await expect(page.getByTestId('staking-your-stake-value')).toHaveText('50.00 QRV', { timeout: 30_000 });
    await shots(page, testInfo, 'pending');
    // the account's staking transactions in QRV, newest first
    await page.getByTestId('staking-tab-my_activity').click();
    await expect(page.getByTestId('staking-my-activity-amount')).toHaveText(['50.00 QRV', '100.00 QRV'], { timeout: 30_000 });

    // 10,000 QRV for 30 days at 5 %: 41.66 QRV paid upfront
    await page.getByTestId('staking-tab-qrv_fee_credits').click();
    await page.getByTestId('staking-get-credits').click();
    const lease = page.getByTestId('lease-modal');
    await expect(lease.getByTestId('lease-premium-gate')).toHaveCount(0);
    await lease.getByTestId('lease-duration-30').click();
    await lease.getByTestId('lease-amount').fill('10000');
    await expect(lease.getByTestId('lease-fee-value')).toHaveText('41.66 QRV');
    // 50 effective QRV stands at the first premium tier; 10,050 reaches the one at 10,000
    await expect(lease.getByTestId('lease-tier-now-name')).toHaveText('Tier 1');
    await expect(lease.getByTestId('lease-tier-after')).toHaveAttribute('data-tier', 'premium_3');
    await expect(lease.getByTestId('lease-tier-after-name')).toHaveText('Tier 4');
    await shots(page, testInfo, 'lease-dialog', lease);
    await lease.getByTestId('lease-confirm').click();
    await expect(lease).toBeHidden({ timeout: 30_000 });
    await expect(page.getByTestId('lease-row')).toHaveAttribute('data-status', 'leased', { timeout: 30_000 });
  });

  test('creates a named sub-account, renames it, colours it and switches to it', async ({ page }, testInfo) => {
    await createAccountAndSignIn(page, { collateral: '1000', path: '/sub-accounts' });
    await signedIn(page);
    await page.getByTestId('sub-accounts-new').click();
    const dialog = page.getByTestId('create-sub-account-modal');
    await dialog.getByTestId('sub-account-name').fill('ab ');
    await expect(dialog.getByTestId('sub-account-min-letters')).toBeVisible();
    await expect(dialog.getByTestId('sub-account-create-submit')).toBeDisabled();
    await dialog.getByTestId('sub-account-name').fill('Hedge Desk');
    await dialog.getByTestId('sub-account-create-submit').click();
    await expect(dialog).toBeHidden({ timeout: 60_000 });

    const list = page.getByTestId('sub-accounts-list');
    const name = list.getByText('Hedge Desk', { exact: true });
    await expect(name).toBeVisible({ timeout: 30_000 });
    const index = ((await name.getAttribute('data-testid')) ?? '').replace('account-name-', '');
    expect(Number(index)).toBeGreaterThan(0);

    await page.getByTestId(`account-rename-${index}`).click();
    await page.getByTestId(`account-rename-input-${index}`).fill('Hedge Book');
    await page.getByTestId(`account-rename-input-${index}`).press('Enter');
    await expect(page.getByTestId(`account-name-${index}`)).toHaveText('Hedge Book', { timeout: 30_000 });

    await page.getByTestId(`account-color-button-${index}`).click();
    await page.getByTestId(`account-color-swatches-${index}`).getByTestId('account-color-swatch-green').click();
    await expect(page.getByTestId(`account-color-${index}`)).toHaveAttribute('data-color', '#1BD289', { timeout: 30_000 });

    await page.getByTestId(`sub-account-switch-${index}`).click();
    await expect(page.getByTestId(`sub-account-active-${index}`)).toBeVisible({ timeout: 30_000 });
    await shots(page, testInfo, 'sub-accounts');
  });
});
