// Withdrawals and transfers against the testbed with the test wallet: the secure withdrawal through
// layer 2 and its claim on the L1 after the delay, the L1 request after a refusal, the fast withdrawal
// to a name paid on the second chain, the risk refusal, and transfers to other wallets' accounts, to an
// own sub-account and from spot to perps.
import type { Page, TestInfo } from '@playwright/test';
import { createPublicClient, http, parseAbi, parseEther, type Hex } from 'viem';
import { expect, test } from './fixtures';
import { journalMark, sentTypes } from './journal';
import { accountState, control, createAccountAndSignIn, createTestbedAccount, setL1Balance, TESTBED, type TestWallet } from './test_wallet';

const ERC20 = parseAbi(['function balanceOf(address) view returns (uint256)']);
const FAST_WITHDRAW_ACCOUNT = 900;
const TX_UPDATE_ACCOUNT_CONFIG = 41;


async function usdcOf(address: string, chainId: 1 | 42161): Promise<bigint> {
  const contracts = await control('/l1/contracts');
  const token = (chainId === 1 ? contracts.contracts.usdc : contracts.source.contracts.usdc) as Hex;
  const client = createPublicClient({ transport: http(chainId === 1 ? `${TESTBED}/l1` : `${TESTBED}/l1/42161`) });
  return client.readContract({ address: token, abi: ERC20, functionName: 'balanceOf', args: [address as Hex] });
}

const collateralOf = async (index: number) => Number((await accountState(index)).collateral);

async function shots(page: Page, testInfo: TestInfo, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: testInfo.outputPath(`${name}-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

async function openFromWalletMenu(page: Page, button: 'withdraw-button' | 'transfer-button') {
  await page.getByTestId('wallet-menu-button').click();
  await page.getByTestId('wallet-menu').getByTestId(button).click();
}

async function signIn(page: Page, collateral = '1000', through?: 'page'): Promise<{ wallet: TestWallet; accountIndex: number }> {
  const signed = await createAccountAndSignIn(page, { collateral, through });
  await setL1Balance(signed.wallet.address, parseEther('1').toString());
  return signed;
}

test.describe('withdrawals', () => {
  test.afterEach(async () => {
    await control('/clock', { offset_ms: 0 });
    await fetch(`${TESTBED}/__testbed/tx-outcomes`, { method: 'DELETE' });
    await control('/withdrawals/config', { withdrawal_delay_s: 7200, transfer_fee_usdc: '0', to_account_index: FAST_WITHDRAW_ACCOUNT });
  });

  test('secure withdrawal through layer 2, then the claim after the delay pays the exact amount on L1', async ({ page, abortedRequests }, testInfo) => {
    // a sign-in, a withdrawal signed on layer 2, its batch, and the claim mined on L1: up to 37 s, on two cores or a busy machine
    test.setTimeout(70_000);
    await control('/withdrawals/config', { withdrawal_delay_s: 600 });
    // the page's clock runs as the machine's; the case moves it past the page's waits named below
    await page.clock.install();
    const mark = await journalMark();
    // through the page: its first key is what switches the account's mode
    const { wallet, accountIndex } = await signIn(page, '1000', 'page');
    // the first key switches the account to the unified mode; the page takes the mode once that change
    // is confirmed, which it asks the exchange for after 15 s on the stream
    await expect.poll(() => sentTypes(mark), { timeout: 30_000 }).toContain(TX_UPDATE_ACCOUNT_CONFIG);
    await page.clock.fastForward(15_000);
    await openFromWalletMenu(page, 'withdraw-button');
    await expect(page.getByTestId('withdraw-type-fast')).toBeVisible();
    await shots(page, testInfo, 'withdraw-choice');
    await page.getByTestId('withdraw-type-secure').click();
    await expect(page.getByTestId('secure-withdraw-delay')).toHaveText('10 minutes');
    // a new account is switched to the unified mode at its first key: USDC leaves by the spot route
    expect((await accountState(accountIndex)).trading_mode).toBe(1);
    await expect(page.getByTestId('secure-withdraw-asset')).toHaveValue('3:1');
    await page.getByTestId('secure-withdraw-amount').fill('100');
    await shots(page, testInfo, 'withdraw-secure-request');
    await page.getByTestId('secure-withdraw-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Withdrawal requested' })).toBeVisible({ timeout: 30_000 });
    await expect(page).toHaveURL(/\/portfolio/);
    const pending = await (await fetch(`${TESTBED}/api/v1/withdraw/history?account_index=${accountIndex}&filter=pending`)).json();
    expect(pending.withdraws.map((w: { amount: string }) => w.amount)).toEqual(['100.000000']);
    expect(await collateralOf(accountIndex)).toBe(900);

    // the testbed clock past the delay: the operator credits the pending balance
    await control('/clock', { offset_ms: 601_000 });
    await control('/withdrawals/sweep', {});
    const before = await usdcOf(wallet.address, 1);
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu').getByTestId('withdraw-button').click();
    // the pending balances are read again every 5 s
    await page.clock.fastForward(5_000);
    // anything claimable opens the secure path on the claim view
    await expect(page.getByTestId('withdraw-claim-row-3')).toContainText('100', { timeout: 60_000 });
    await shots(page, testInfo, 'withdraw-claim');
    await page.getByTestId('withdraw-claim-3').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Funds claimed' })).toBeVisible({ timeout: 30_000 });
    expect((await usdcOf(wallet.address, 1)) - before).toBe(100_000_000n);
    expect(abortedRequests).toEqual([]);
  });

  test('a layer-2 refusal 23004 turns the request into the L1 contract call', async ({ page }) => {
    const { accountIndex } = await signIn(page);
    await control('/tx-outcomes', { kind: 'reject', tx_type: 13, code: 23004, message: 'withdrawals through layer 2 are paused' });
    await openFromWalletMenu(page, 'withdraw-button');
    await page.getByTestId('withdraw-type-secure').click();
    await page.getByTestId('secure-withdraw-amount').fill('25');
    await page.getByTestId('secure-withdraw-submit').click();
    await expect(page.getByTestId('secure-withdraw-submit')).toHaveText('Request L1 withdrawal', { timeout: 20_000 });
    await page.getByTestId('secure-withdraw-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Withdrawal request sent' })).toBeVisible({ timeout: 30_000 });
    const history = await (await fetch(`${TESTBED}/api/v1/withdraw/history?account_index=${accountIndex}`)).json();
    expect(history.withdraws[0]).toMatchObject({ amount: '25.000000', status: 'pending' });
    expect(history.withdraws[0].l1_tx_hash).toMatch(/^0x[0-9a-f]{64}$/);
  });

  test('a fast withdrawal of 10 USDC reaches a name on the second chain less the fee', async ({ page, abortedRequests }, testInfo) => {
    const { wallet, accountIndex } = await signIn(page);
    const receiver = '0x00000000000000000000000000000000000c0ffe';
    await control('/l1/names', { name: 'receiver.eth', address: receiver });
    await control('/withdrawals/config', { transfer_fee_usdc: '1', to_account_index: FAST_WITHDRAW_ACCOUNT, fast_payout_delay_ms: 0 });
    const before = await usdcOf(receiver, 42161);
    await openFromWalletMenu(page, 'withdraw-button');
    await page.getByTestId('withdraw-type-fast').click();
    await expect(page.getByTestId('fast-withdraw-destination')).toHaveValue(wallet.address);
    await expect(page.getByTestId('fast-withdraw-fee')).toContainText('1');
    await page.getByTestId('fast-withdraw-destination').fill('receiver.eth');
    await page.getByTestId('fast-withdraw-amount').fill('10');
    await shots(page, testInfo, 'withdraw-fast');
    await page.getByTestId('fast-withdraw-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Your money is on the way!' })).toBeVisible({ timeout: 30_000 });
    await expect.poll(async () => (await usdcOf(receiver, 42161)) - before, { timeout: 20_000 }).toBe(9_000_000n);
    expect(await collateralOf(accountIndex)).toBe(990);
    // the transfer was signed by the wallet
    expect(wallet.signedTexts().some((t) => t.length > 0)).toBe(true);
    expect(abortedRequests).toEqual([]);
  });

  test('a refusal that names risk asks for the secure withdrawal', async ({ page }, testInfo) => {
    await signIn(page);
    await control('/tx-outcomes', { kind: 'reject', tx_type: 12, code: 23006, message: 'withdrawal held by the risk check' });
    await openFromWalletMenu(page, 'withdraw-button');
    await page.getByTestId('withdraw-type-fast').click();
    await page.getByTestId('fast-withdraw-amount').fill('10');
    await page.getByTestId('fast-withdraw-submit').click();
    await expect(page.getByTestId('withdraw-risky')).toContainText('Secure withdrawal required', { timeout: 20_000 });
    await shots(page, testInfo, 'withdraw-risky');
    await page.getByTestId('withdraw-risky-secure').click();
    await expect(page.getByTestId('secure-withdraw')).toBeVisible();
  });
});

test.describe('transfers', () => {

  async function subAccount(address: string, collateral = '0'): Promise<number> {
    return (await control('/accounts', { l1_address: address, account_type: 1, collateral })).account.index;
  }

  test("to another wallet's sub-account, signed by the wallet, and to an account by index", async ({ page, abortedRequests }, testInfo) => {
    // a sign-in and two transfers, one signed by the wallet: up to 17 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const { wallet, accountIndex } = await signIn(page);
    const other = '0x00000000000000000000000000000000000b0b00';
    const otherMain = await createTestbedAccount(other, '0');
    const otherSub = await subAccount(other);
    await openFromWalletMenu(page, 'transfer-button');
    await shots(page, testInfo, 'transfer-choice');
    await page.getByTestId('transfer-mode-quarvel').click();
    await page.getByTestId('transfer-target').fill(wallet.address.toLowerCase());
    await expect(page.getByTestId('transfer-target-error')).toHaveText('You can’t transfer to your own account');
    await page.getByTestId('transfer-target').fill(other);
    await page.getByTestId('transfer-target-account').selectOption(String(otherSub));
    await page.getByTestId('transfer-amount').fill('15');
    await shots(page, testInfo, 'transfer-send');
    const signedBefore = wallet.signedTexts().length;
    await page.getByTestId('transfer-submit').click();
    await expect(page.getByTestId('transfer-confirm-index')).toHaveText(String(otherSub));
    await shots(page, testInfo, 'transfer-confirm');
    await page.getByTestId('transfer-confirm-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Transfer successful' })).toBeVisible({ timeout: 30_000 });
    expect(wallet.signedTexts().length).toBe(signedBefore + 1);
    await expect.poll(() => collateralOf(otherSub)).toBe(15);

    await openFromWalletMenu(page, 'transfer-button');
    await page.getByTestId('transfer-mode-quarvel').click();
    await page.getByTestId('transfer-target').fill(String(otherMain));
    await page.getByTestId('transfer-amount').fill('5');
    await page.getByTestId('transfer-submit').click();
    await page.getByTestId('transfer-confirm-submit').click();
    await expect.poll(() => collateralOf(otherMain), { timeout: 30_000 }).toBe(5);
    await expect.poll(() => collateralOf(accountIndex)).toBe(980);
    expect(abortedRequests).toEqual([]);
  });

  test('to an own sub-account without a signature, and spot USDC to perps', async ({ page, abortedRequests }, testInfo) => {
    // a sign-in, a sub-account made and two transfers followed on the exchange: up to 17 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const { wallet, accountIndex } = await signIn(page);
    const sub = await subAccount(wallet.address);
    // spot and perps are two balances in the simple mode only
    await control('/accounts/state', { index: accountIndex, assets: { '3': '40' }, trading_mode: 0 });
    await page.reload();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await openFromWalletMenu(page, 'transfer-button');
    await page.getByTestId('transfer-mode-sub').click();
    await page.getByTestId('transfer-sub-target').selectOption(String(sub));
    await page.getByTestId('transfer-sub-amount').fill('30');
    await shots(page, testInfo, 'transfer-sub');
    const signedBefore = wallet.signedTexts().length;
    await page.getByTestId('transfer-sub-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Transfer between your accounts completed' })).toBeVisible({ timeout: 90_000 });
    expect(wallet.signedTexts().length).toBe(signedBefore);
    expect(await collateralOf(sub)).toBe(30);

    await openFromWalletMenu(page, 'transfer-button');
    await page.getByTestId('transfer-mode-venue').click();
    await expect(page.getByTestId('transfer-venue-from')).toContainText('Spot');
    await expect(page.getByTestId('transfer-venue-available')).toHaveText('40 USDC', { timeout: 20_000 });
    await page.getByTestId('transfer-venue-amount').fill('40');
    await shots(page, testInfo, 'transfer-venue');
    await page.getByTestId('transfer-venue-submit').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Transfer successful' })).toBeVisible({ timeout: 30_000 });
    await expect.poll(() => collateralOf(accountIndex)).toBe(1010);
    expect(abortedRequests).toEqual([]);
  });
});
