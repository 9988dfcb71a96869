// Deposits on the built page against the testbed's chains. From one new wallet: an L1 USDC deposit
// mined as reverted and started over, the next one sent without a second approval and followed
// until the collateral arrives, the account exists, a key is registered and the balance shows;
// then USDC sent from the second chain and from an outside payer through intent addresses. From a
// wallet without ETH: a gas-covered deposit, followed again after a reload.
import type { Page } from '@playwright/test';
import { toFunctionSelector } from 'viem';
import { shots } from './deposits_shots';
import { E2E } from './ports';
import { expect, test } from './fixtures';
import { connectTestWallet, installTestWallet, TESTBED, type TestWallet } from './test_wallet';

const APPROVE = toFunctionSelector('approve(address,uint256)');
const DEPOSIT = toFunctionSelector('deposit(address,uint16,uint8,uint256)');
const TRANSFER = toFunctionSelector('transfer(address,uint256)');
const DEPOSIT_WITH_AUTHORIZATION = toFunctionSelector('depositWithAuthorization(address,uint256,uint256,uint256,bytes32,uint8,bytes32,bytes32)');
const SOURCE_CHAIN = 42161;
// the remote settings of the end-to-end build, answered by the testbed
const SETTINGS_PATH = '/i18n-cdn/7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91/prod/en/settings';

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

/** A new wallet with L1 USDC, connected on the start page (no account yet). */
async function newWallet(page: Page, usdc = '100000000', o: { eth?: string; origin?: string } = {}): Promise<TestWallet> {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  const wallet = await installTestWallet(page);
  await control('POST', '/l1/balance', { address: wallet.address, usdc, ...(o.eth !== undefined ? { eth: o.eth } : {}) });
  await page.goto(`${o.origin ?? ''}/`);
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
  // a gas-covered authorization lives 30 minutes on the chain's clock
  await control('POST', '/clock', { offset_ms: 0 });
});
// the remote settings answered for the gas-covered case, and the paces set here, would greet the
// next spec file of this testbed: back to the testbed's own
test.afterAll(async () => {
  await control('DELETE', '/faults');
  await control('POST', '/funds/config', { credit_delay_ms: 2_000 });
  await control('POST', '/l1/mining', { delay_ms: 1_000 });
});

test.describe('deposits', () => {
  test('from a new wallet: a reverted L1 deposit starts over, the next one needs no approval and opens the account; then USDC from the second chain and from an outside payer through intent addresses', async ({ page, abortedRequests }) => {
    test.setTimeout(900_000);
    const wallet = await newWallet(page);
    await shots(page, 'start-new-wallet');
    await control('POST', '/l1/balance', { chain: SOURCE_CHAIN, address: wallet.address, usdc: '40000000' });
    const { contracts } = await control('GET', '/l1/contracts');
    await control('POST', '/l1/revert-next', { to: contracts.rollup });
    let dialog = await fillL1Deposit(page, '10');
    await shots(page, 'fill');
    await dialog.getByTestId('deposit-submit').click();
    await expect(dialog.getByTestId('deposit-step-failed')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'reverted');
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();
    await dialog.getByTestId('deposit-start-over').click();
    await expect(dialog.getByTestId('deposit-step-choose')).toBeVisible();

    // the approval of the reverted try still covers 10 USDC: the deposit goes alone
    await dialog.getByTestId('deposit-from-wallet').click();
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('100', { timeout: 60_000 });
    await dialog.getByTestId('deposit-amount').fill('10');
    if (await dialog.getByTestId('deposit-terms').count()) await dialog.getByText('I accept the terms of service').click();
    await dialog.getByTestId('deposit-submit').click();
    await expect(dialog.getByTestId('deposit-step-wait-receipt')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'wait-receipt');
    await expect(page.getByText('Collateral is here!')).toBeVisible({ timeout: 60_000 });
    await expect(dialog).toBeHidden();
    await shots(page, 'collateral-arrived');
    const l1 = (await control('GET', '/l1/journal')).transactions.filter((t: { from: string }) => t.from.toLowerCase() === wallet.address.toLowerCase());
    expect(l1.map((t: { selector: string; status: string }) => [t.selector, t.status])).toEqual([
      [APPROVE, 'success'],
      [DEPOSIT, 'reverted'],
      [DEPOSIT, 'success'],
    ]);
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();

    // the account exists now: the authentication dialog comes up by itself; then the balance shows
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 30_000 });
    if (!(await page.getByTestId('authentication-dialog').isVisible())) await page.getByTestId('authenticate-button').click();
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    await page.getByTestId('wallet-dropdown-button').click();
    await expect(page.getByTestId('wallet-menu-equity')).toHaveText('$10.00', { timeout: 30_000 });
    await shots(page, 'wallet-menu-balance');

    // from the second chain: the wallet moves there, sends USDC to its intent address, and the bridge completes
    await page.getByTestId('wallet-menu-deposit').click();
    dialog = page.getByTestId('deposit-dialog');
    await dialog.getByTestId('deposit-from-wallet').click();
    await dialog.getByTestId('deposit-network').click();
    await page.getByTestId(`deposit-network-${SOURCE_CHAIN}`).click();
    await expect.poll(() => wallet.chainId(), { timeout: 30_000 }).toBe(SOURCE_CHAIN);
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('40', { timeout: 60_000 });
    await dialog.getByTestId('deposit-amount').fill('25');
    await shots(page, 'second-chain-fill');
    await dialog.getByTestId('deposit-submit').click();
    await expect(dialog.getByTestId('deposit-step-pending')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'second-chain-pending');
    await expect(dialog.getByTestId('deposit-completed')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-record-amount')).toHaveText('25.00');
    await shots(page, 'second-chain-completed');
    expect(await sent(wallet, SOURCE_CHAIN)).toEqual([TRANSFER]);
    await dialog.getByTestId('deposit-done').click();
    await expect(dialog).toBeHidden();

    // from outside: the intent address shown with its QR code, paid by the testbed's payer
    await page.getByTestId('wallet-dropdown-button').click();
    await page.getByTestId('wallet-menu-deposit').click();
    // the wallet stayed on the second chain: a new deposit from it starts there
    await dialog.getByTestId('deposit-from-wallet').click();
    await expect(dialog.getByTestId('deposit-network')).toHaveText(/Arbitrum One/);
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('15', { timeout: 30_000 });
    await dialog.getByRole('button', { name: 'Back' }).click();
    await dialog.getByTestId('deposit-from-external').click();
    // HyperEVM asks for its own confirmation, with its note; a tick given there is not kept for another chain
    await dialog.getByTestId('deposit-external-network').click();
    await page.getByTestId('deposit-external-network-999').click();
    await expect(dialog.getByTestId('deposit-hyper-evm-note')).toBeVisible();
    await dialog.getByText('I send from HyperEVM, not from HyperCore').click();
    await shots(page, 'external-hyper-evm');
    await dialog.getByTestId('deposit-external-network').click();
    await page.getByTestId(`deposit-external-network-${SOURCE_CHAIN}`).click();
    await expect(dialog.getByTestId('deposit-hyper-evm-note')).toHaveCount(0);
    await expect(dialog.getByTestId('deposit-show-address')).toBeDisabled();
    await dialog.getByText('I will deposit USDC only').click();
    await dialog.getByTestId('deposit-show-address').click();
    const address = dialog.getByTestId('deposit-intent-address');
    await expect(address).toHaveText(/^0x[0-9a-fA-F]{40}$/, { timeout: 30_000 });
    await expect(dialog.getByTestId('deposit-intent-qr')).toBeVisible();
    await expect(dialog.getByTestId('deposit-record-status')).toHaveText('Waiting Transfer');
    await shots(page, 'external-address');
    await control('POST', '/funds/pay', { to: (await address.textContent())!.trim(), usdc: '7500000' });
    await expect(dialog.getByTestId('deposit-completed')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-record-amount')).toHaveText('7.50');
    await shots(page, 'external-completed');
    // all three arrived in the main account the first of them created
    const { sub_accounts } = await (await fetch(`${TESTBED}/api/v1/accountsByL1Address?l1_address=${wallet.address}`)).json();
    expect(sub_accounts).toHaveLength(1);
    await expect.poll(async () => (await control('GET', `/accounts/state?index=${sub_accounts[0].index}`)).collateral).toBe('42.500000');
    // every deposit path stayed on this machine (the chains, bridge and payer are the testbed's)
    expect(abortedRequests).toEqual([]);
  });

  test('a gas-covered deposit from a wallet without ETH, followed again after a reload until the collateral arrives', async ({ page, abortedRequests }) => {
    test.setTimeout(600_000);
    // an answer left by an earlier file would be taken before this one
    await control('DELETE', '/faults');
    await control('POST', '/faults', { path: SETTINGS_PATH, status: 200, body: { gasless_deposit_enabled: 'true' }, count: 0 });
    // long enough for the page to be reloaded while the exchange has not yet taken the deposit
    await control('POST', '/funds/config', { credit_delay_ms: 8_000 });
    const wallet = await newWallet(page, '100000000', { eth: '0', origin: E2E });
    const dialog = await fillL1Deposit(page, '25');
    await expect(dialog.getByTestId('deposit-gasless-offer')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-submit')).toHaveText('Deposit (gas covered)');
    await shots(page, 'gasless-fill');
    await dialog.getByTestId('deposit-submit').click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem('lastL1Deposit')), { timeout: 60_000 }).not.toBeNull();
    expect(wallet.requests.some((r) => r.method === 'eth_signTypedData_v4')).toBe(true);

    await page.reload();
    await expect(page.getByTestId('wallet-address')).toBeVisible({ timeout: 30_000 });
    await expect(page.getByText('Collateral is here!')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'gasless-arrived-after-reload');
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();
    // the wallet sent nothing and still holds no ETH: the relayer's call deposited for it
    const txs = (await control('GET', '/l1/journal')).transactions as { from: string; selector: string; input: string }[];
    expect(txs.filter((t) => t.from.toLowerCase() === wallet.address.toLowerCase())).toEqual([]);
    expect(txs.filter((t) => t.selector === DEPOSIT_WITH_AUTHORIZATION && t.input.toLowerCase().includes(wallet.address.slice(2).toLowerCase()))).toHaveLength(1);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 30_000 });
    expect(abortedRequests).toEqual([]);
  });
});
