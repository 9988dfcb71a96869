// Public pools in Chromium over the testbed: an operator creates a pool whose page opens with its
// name, cannot raise the fee and freezes it; another account deposits, withdraws and shares its
// holding as a card; the liquidity pool holds a deposit to the staking allowance and a withdrawal
// to its cooldown; screenshots of the lists, both pool pages and both dialogs in both themes.
import type { Page, TestInfo } from '@playwright/test';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

const QLP = 281474976710654;


async function signedIn(page: Page) {
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
}

async function shots(page: Page, testInfo: TestInfo, name: string, target?: () => ReturnType<Page['getByTestId']>) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    const path = testInfo.outputPath(`pools-${name}-${theme}.png`);
    if (target) await target().screenshot({ path });
    else await page.screenshot({ path, fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

test.describe('public pools', () => {
  test('an operator creates a pool, cannot raise its fee and freezes it', async ({ page }, testInfo) => {
    // a pool created, its fee refused and the pool frozen, each signed: up to 21 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '5000', path: '/public-pools' });
    await control('/pools/limits', { index: accountIndex, can_create_public_pool: true });
    await page.reload();
    await signedIn(page);
    await expect(page.getByTestId('protocol-pools').getByTestId('row-0')).toContainText('QLP');
    await shots(page, testInfo, 'lists');

    await page.getByTestId('create-pool').click();
    const form = page.getByTestId('create-pool-form');
    await form.getByTestId('create-pool-name').fill('Basis Desk');
    await form.getByTestId('create-pool-deposit').fill('1000');
    await form.getByTestId('create-pool-fee').fill('45');
    await expect(form.getByTestId('create-pool-fee')).toHaveValue('30');
    await form.getByTestId('create-pool-fee').fill('10');
    await form.getByTestId('create-pool-submit').click();
    await expect(page).toHaveURL(/\/public-pools\/\d+$/, { timeout: 30_000 });
    await expect(page.getByTestId('pool-title')).toHaveText('Basis Desk', { timeout: 15_000 });
    await expect(page.getByTestId('pool-operator-fee-value')).toHaveText('10.00%');
    // the leader's address stands apart from its label, shortened, never run into it
    const leaderRow = page.getByTestId('pool-leader');
    const address = page.getByTestId('pool-leader-address');
    await expect(address).toHaveText(/^0x[0-9a-fA-F]{4}\.\.\.[0-9a-fA-F]{4}$/);
    const labelBox = await leaderRow.getByText('Leader', { exact: true }).boundingBox();
    const addressBox = await address.boundingBox();
    expect(labelBox && addressBox && addressBox.x - (labelBox.x + labelBox.width)).toBeGreaterThanOrEqual(8);
    await shots(page, testInfo, 'community-pool');

    await page.getByTestId('pool-edit').click();
    await page.getByTestId('pool-edit-fee').fill('12');
    await expect(page.getByTestId('pool-edit-error')).toHaveAttribute('data-key', 'fee_raised');
    await expect(page.getByTestId('pool-edit-save')).toBeDisabled();
    await page.getByTestId('pool-edit-fee').fill('8');
    await page.getByTestId('pool-edit-save').click();
    await expect(page.getByTestId('pool-edit-modal')).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-operator-fee-value')).toHaveText('8.00%', { timeout: 15_000 });

    await page.getByTestId('pool-freeze').click();
    await page.getByTestId('pool-freeze-confirm').click();
    await expect(page.getByTestId('pool-freeze-modal')).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-freeze')).toBeHidden({ timeout: 15_000 });
    await page.getByTestId('pool-deposit').click();
    await expect(page.getByTestId('pool-frozen-description')).toBeVisible();
    await expect(page.getByTestId('pool-deposit-amount')).toHaveCount(0);
  });

  test('another account deposits and withdraws; the liquidity pool holds deposits to the allowance and withdrawals to the cooldown', async ({ page }, testInfo) => {
    // two accounts signing deposits and withdrawals against the pool's allowance and cooldown: up to 24 s, on two cores or a busy machine
    test.setTimeout(60_000);
    // a wallet of its own each run: a second account of one wallet is no main account and runs no pool
    const wallet = `0x${'c3'.repeat(12)}${Date.now().toString(16).padStart(16, '0').slice(-16)}`;
    const operator = (await control('/accounts', { l1_address: wallet, collateral: '5000' })).account.index;
    const { index } = await control('/pools', { operator, name: 'Momentum Fund', deposit: '1000', operator_fee: 100_000, min_operator_share_rate: 500 });
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '1000', path: '/public-pools' });
    await page.goto(`/public-pools/${index}?deposit=100`);
    await signedIn(page);
    await expect(page.getByTestId('pool-title')).toHaveText('Momentum Fund');

    // the address's amount fills the dialog; the risk note shows until the first deposit
    const deposit = page.getByTestId('pool-deposit-modal');
    await expect(deposit.getByTestId('pool-deposit-amount')).toHaveValue('100', { timeout: 15_000 });
    await expect(deposit.getByTestId('pool-disclaimer')).toBeVisible();
    await expect(deposit.getByTestId('deposit-available-value')).not.toHaveText('$0.00', { timeout: 15_000 });
    await shots(page, testInfo, 'deposit-dialog', () => deposit);
    await deposit.getByTestId('pool-deposit-amount').fill('4');
    await expect(deposit.getByTestId('pool-deposit-message')).toHaveAttribute('data-key', 'min_deposit_usd');
    await deposit.getByTestId('pool-deposit-amount').fill('100');
    await deposit.getByTestId('pool-deposit-submit').click();
    await expect(deposit).toBeHidden({ timeout: 20_000 });
    expect(new URL(page.url()).searchParams.has('deposit')).toBe(false);
    await expect(page.getByTestId('pool-your-equity-value')).toHaveText('$100.00', { timeout: 20_000 });

    await page.getByTestId('pool-withdraw').click();
    const withdraw = page.getByTestId('pool-withdraw-modal');
    await expect(withdraw.getByTestId('withdraw-available-value')).toHaveText('$100.00');
    await shots(page, testInfo, 'withdraw-dialog', () => withdraw);
    await withdraw.getByTestId('pool-withdraw-amount').fill('40');
    await withdraw.getByTestId('pool-withdraw-submit').click();
    await expect(withdraw).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-your-equity-value')).toHaveText('$60.00', { timeout: 20_000 });
    // the holding shared as a picture card
    await page.getByTestId('pool-share').click();
    const card = page.getByTestId('share-card-dialog');
    await expect(card.getByTestId('share-card-image')).toHaveAttribute('src', /^data:image\/png;base64,/, { timeout: 30_000 });
    await page.keyboard.press('Escape');
    await expect(card).toBeHidden();

    // the liquidity pool (reached inside the app, still signed in): nothing staked, nothing to deposit
    await page.getByTestId('navbar-links').getByRole('link', { name: 'Public pools' }).click();
    await page.getByTestId('protocol-pools').getByTestId('row-0').click();
    await expect(page).toHaveURL(new RegExp(`/public-pools/${QLP}$`));
    await expect(page.getByTestId('pool-title')).toHaveText('QLP');
    await expect(page.getByTestId('qlp-monthly-returns')).toBeVisible();
    await shots(page, testInfo, 'qlp-pool');
    await page.getByTestId('pool-deposit').click();
    await page.getByTestId('pool-deposit-amount').fill('10');
    await expect(page.getByTestId('pool-deposit-message')).toHaveAttribute('data-key', 'qlp_zero_deposit_limit');
    await expect(page.getByTestId('staking-link')).toBeVisible();

    // 10 staked QRV allow 100 USDC: 150 is within the balance but beyond the allowance
    await control('/pools/limits', { index: accountIndex, staked_qrv: '10' });
    await page.reload();
    await signedIn(page);
    await page.getByTestId('pool-deposit').click();
    await expect(page.getByTestId('deposit-max-limit-value')).toHaveText('$100.00', { timeout: 15_000 });
    await page.getByTestId('pool-deposit-amount').fill('150');
    await expect(page.getByTestId('pool-deposit-message')).toHaveAttribute('data-key', 'qlp_deposit_limit_remaining');
    await page.getByTestId('pool-deposit-amount').fill('100');
    await page.getByTestId('pool-deposit-submit').click();
    await expect(page.getByTestId('pool-deposit-modal')).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-your-deposits-value')).toHaveText('$100.00', { timeout: 20_000 });
    // withdrawing waits for the cooldown
    await page.getByTestId('pool-withdraw').click();
    await expect(page.getByTestId('pool-withdraw-cooldown')).toBeVisible({ timeout: 15_000 });
    await expect(page.getByTestId('pool-withdraw-submit')).toBeDisabled();
  });
});
