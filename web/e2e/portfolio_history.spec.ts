// The portfolio's own history tabs against the testbed: they follow funding history in the tables'
// bar, and the liquidations, pool holdings and withdrawals tabs list the account's records.
import { mkdirSync } from 'node:fs';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';


test('the portfolio history tabs list liquidations, pool holdings and withdrawals', async ({ page }) => {
  const { wallet, accountIndex } = await createAccountAndSignIn(page, { path: '/portfolio' });
  await control('/trades', { account_index: accountIndex, market_id: 0, type: 'liquidation', side: 'sell', size: 100 });
  await control('/accounts', { l1_address: wallet.address, account_type: 2 });
  await control('/withdrawals', { account_index: accountIndex, amount: '12.5', status: 'pending' });

  const tabs = page.getByTestId('user-orders-table').getByRole('tab');
  await expect(tabs).toHaveText(['Positions', 'Assets', 'Open Orders', 'TWAP', 'Strategies', 'Order History', 'Trade History', 'Funding history', 'Liquidations', 'Public pools', 'Deposits', 'Withdrawals', 'Transfers'].map((t) => new RegExp(t, 'i')));
  mkdirSync('../reports', { recursive: true });

  await page.getByTestId('tab-liquidations').click();
  await expect(page.getByTestId('liquidations-table').getByTestId('row-0')).toBeVisible({ timeout: 15_000 });
  await expect(page.getByTestId('liquidation-side').first()).toHaveText(/^Close (Long|Short)$/);
  // the positions count opens the positions at the liquidation's mark prices
  await page.getByTestId('liquidation-positions').first().click();
  await expect(page.getByTestId('liquidation-positions-details')).toContainText('Mark Price');
  await expect(page.getByTestId('liquidation-positions-details')).toContainText('TAV');
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('liquidation-positions-details')).toHaveCount(0);
  await page.getByTestId('user-orders-table').screenshot({ path: '../reports/portfolio-tab-liquidations.png' });

  await page.getByTestId('tab-public_pools').click();
  await expect(page.getByTestId('public_pools-table').getByTestId('row-0')).toContainText('Unnamed pool', { timeout: 15_000 });

  await page.getByTestId('tab-withdrawals').click();
  const row = page.getByTestId('withdrawals-table').getByTestId('row-0');
  await expect(row).toContainText('12.50 USDC', { timeout: 15_000 });
  await expect(row).toContainText('Secure');
  await expect(row).toContainText('Pending');
  await page.getByTestId('user-orders-table').screenshot({ path: '../reports/portfolio-tab-withdrawals.png' });

  await page.getByTestId('tab-deposits').click();
  await expect(page.getByTestId('table-empty')).toContainText('No deposits yet');
});
