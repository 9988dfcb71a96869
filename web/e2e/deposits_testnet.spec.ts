// Test funds on the page with the test-network settings (the TESTNET origin's profile): a new
// account asks the faucet from the wallet menu; the page, served from this machine, asks for the
// layer-1 transfer first and then for the collateral, says "Funds received" and shows both
// balances; above a portfolio of 100 the request is refused.
import { shots } from './deposits_shots';
import { journalMark } from './journal';
import { TESTNET } from './ports';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

test.use({ baseURL: TESTNET });

test('test funds: a new account on the test network asks the faucet, L1 transfer first, and sees "Funds received" and its balances', async ({ page, abortedRequests }) => {
  // an L1 transfer mined and a faucet request followed until the funds arrive: up to 23 s, on two cores or a busy machine
  test.setTimeout(50_000);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  // the faucet's 1,000 USDC here and on L1 over 20 USDC of collateral
  const { wallet } = await createAccountAndSignIn(page, { collateral: '20' });
  const menu = page.getByTestId('wallet-dropdown-button');
  await menu.click();
  await expect(page.getByTestId('wallet-menu-equity')).toHaveText('$20.00', { timeout: 30_000 });
  const mark = await journalMark();
  await page.getByTestId('wallet-menu-test-funds').click();
  const dialog = page.getByTestId('test-funds-dialog');
  await expect(dialog.getByTestId('test-funds-request')).toBeEnabled();
  await shots(page, 'test-funds-request');
  await dialog.getByTestId('test-funds-request').click();
  await expect(page.getByText('Funds received')).toBeVisible({ timeout: 30_000 });
  await expect(dialog).toBeHidden();
  await shots(page, 'test-funds-received');

  const asked = (await control(`/journal?path=/api/v1/faucet&method=GET&since=${mark}`)).entries.map((e: { query: [string, string][] }) => Object.fromEntries(e.query));
  expect(asked).toEqual([
    { l1_address: wallet.address, do_l1_transfer: 'true' },
    { l1_address: wallet.address, do_l1_transfer: 'false' },
  ]);

  await menu.click();
  await expect(page.getByTestId('wallet-menu-equity')).toHaveText('$1,020.00', { timeout: 30_000 });
  await shots(page, 'test-funds-balance');
  // now above 100: a second request is refused
  await page.getByTestId('wallet-menu-test-funds').click();
  await expect(dialog.getByTestId('test-funds-request')).toBeDisabled();
  await expect(dialog).toContainText('at most 100');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();

  // the layer-1 transfer reached the wallet: the deposit form reads 1,000 USDC
  await menu.click();
  await page.getByTestId('wallet-menu-deposit').click();
  const deposit = page.getByTestId('deposit-dialog');
  await deposit.getByTestId('deposit-from-wallet').click();
  await expect(deposit.getByTestId('deposit-wallet-balance')).toHaveText(/^1,?000$/, { timeout: 60_000 });
  await shots(page, 'test-funds-l1-balance');
  expect(abortedRequests).toEqual([]);
});
