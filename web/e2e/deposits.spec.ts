// Deposits on the built page against the testbed's chains, each case from a new wallet and the
// testbed state it needs: an L1 USDC deposit mined as reverted and started over; a deposit sent
// without a second approval and followed until the collateral arrives and the account exists; a
// first sign-in that registers a key and shows the balance; USDC sent from the second chain, and the
// next deposit starting there; USDC from an outside payer through an intent address; and from a
// wallet without ETH, a gas-covered deposit followed again after a reload. Where a case looks at a
// state that lasts while the chain or the exchange has yet to act, the testbed's clock is stepped.
import type { Page } from '@playwright/test';
import { createWalletClient, http, parseAbi, toFunctionSelector } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import { shots } from './deposits_shots';
import { E2E } from './ports';
import { expect, test } from './fixtures';
import { connectTestWallet, createAccountAndSignIn, createTestbedAccount, installTestWallet, TESTBED, type TestWallet } from './test_wallet';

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

/** Moves the testbed's stepped clock on by `ms`; answers once what fell due has run. */
const step = (ms: number) => control('POST', '/clock/step', { ms });

/** The transactions the address has handed a chain, pending ones included (the chain counts them in its nonce). */
async function handed(address: string, chain?: number): Promise<number> {
  const res = await fetch(`${TESTBED}/l1${chain ? `/${chain}` : ''}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'eth_getTransactionCount', params: [address, 'pending'] }),
  });
  return Number((await res.json()).result);
}

/** Once the wallet's n-th transaction is on the chain, steps the held clock by `ms`. */
async function stepOnceHanded(wallet: TestWallet, n: number, ms: number, chain?: number): Promise<void> {
  await expect.poll(() => handed(wallet.address, chain), { timeout: 30_000 }).toBe(n);
  await step(ms);
}

/** Approves the rollup for an amount of the wallet's L1 USDC from outside the page; the clock is stepped past its mining. */
async function approveRollup(wallet: TestWallet, amount: bigint): Promise<void> {
  const { contracts } = await control('GET', '/l1/contracts');
  const chain = { id: 1, name: 'testbed', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`${TESTBED}/l1`] } } } as const;
  const client = createWalletClient({ account: privateKeyToAccount(wallet.privateKey), chain, transport: http(`${TESTBED}/l1`) });
  await client.writeContract({ address: contracts.usdc, abi: parseAbi(['function approve(address spender, uint256 amount) returns (bool)']), functionName: 'approve', args: [contracts.rollup, amount] });
  await stepOnceHanded(wallet, 1, 500);
  expect(await minedOnL1(wallet)).toEqual([[APPROVE, 'success']]);
}

/** The wallet's transactions on the main chain, as selector and status. */
async function minedOnL1(wallet: TestWallet): Promise<[string, string][]> {
  const j = await control('GET', '/l1/journal');
  return j.transactions.filter((t: { from: string }) => t.from.toLowerCase() === wallet.address.toLowerCase()).map((t: { selector: string; status: string }) => [t.selector, t.status]);
}

/** The address's accounts on the exchange and the main one's collateral. */
async function exchangeAccounts(wallet: TestWallet): Promise<{ count: number; collateral: string | null }> {
  const { sub_accounts } = await (await fetch(`${TESTBED}/api/v1/accountsByL1Address?l1_address=${wallet.address}`)).json();
  if (!sub_accounts?.length) return { count: 0, collateral: null };
  return { count: sub_accounts.length, collateral: (await control('GET', `/accounts/state?index=${sub_accounts[0].index}`)).collateral };
}

/** A new wallet with an account and a registered key (the wallet menu is open to deposits). */
async function signedIn(page: Page, collateral: string): Promise<TestWallet> {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  return (await createAccountAndSignIn(page, { collateral })).wallet;
}

/** The testbed's own paces and a running clock at the machine's time; no answers left by a case before. */
async function ownPaces(): Promise<void> {
  await control('POST', '/clock', { offset_ms: 0, rate: 1, stepped: false });
  await control('DELETE', '/faults');
  await control('POST', '/funds/config', { credit_delay_ms: 2_000 });
  await control('POST', '/l1/mining', { delay_ms: 1_000 });
}

// every case starts from the testbed's paces and a fresh wallet, whatever the case before left
test.beforeEach(async () => {
  await ownPaces();
  await control('POST', '/l1/mining', { delay_ms: 500 });
});
// the remote settings answered for the gas-covered case, and the paces set here, would greet the
// next spec file of this testbed: back to the testbed's own
test.afterAll(ownPaces);

test.describe('deposits from the wallet on the main chain', () => {
  test('a reverted L1 deposit shows as failed and starts over, with nothing kept to follow', async ({ page, abortedRequests }) => {
    // a deposit sent, mined and reverted on L1, then started over: up to 32 s, on two cores or a busy machine
    test.setTimeout(70_000);
    const wallet = await newWallet(page);
    await shots(page, 'start-new-wallet');
    const { contracts } = await control('GET', '/l1/contracts');
    await control('POST', '/l1/revert-next', { to: contracts.rollup });
    const dialog = await fillL1Deposit(page, '10');
    await shots(page, 'fill');
    await dialog.getByTestId('deposit-submit').click();
    await expect(dialog.getByTestId('deposit-step-failed')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'reverted');
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();
    expect(await minedOnL1(wallet)).toEqual([
      [APPROVE, 'success'],
      [DEPOSIT, 'reverted'],
    ]);
    await dialog.getByTestId('deposit-start-over').click();
    await expect(dialog.getByTestId('deposit-step-choose')).toBeVisible();
    // the exchange took nothing
    expect(await exchangeAccounts(wallet)).toEqual({ count: 0, collateral: null });
    expect(abortedRequests).toEqual([]);
  });

  test('a deposit the allowance already covers goes alone, is followed until the collateral arrives and opens the account', async ({ page, abortedRequests }) => {
    const wallet = await newWallet(page);
    // an approval given before (as a reverted try leaves it) still covers 10 USDC
    await control('POST', '/clock', { stepped: true });
    await approveRollup(wallet, 10_000_000n);
    const dialog = await fillL1Deposit(page, '10');
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('100');
    await dialog.getByTestId('deposit-submit').click();
    // the chain holds the deposit until the clock moves: the dialog waits for its receipt
    await expect(dialog.getByTestId('deposit-step-wait-receipt')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'wait-receipt');
    // mined after 500 ms, credited 2 s later
    await stepOnceHanded(wallet, 2, 2_500);
    await expect(page.getByText('Collateral is here!')).toBeVisible({ timeout: 60_000 });
    await expect(dialog).toBeHidden();
    await shots(page, 'collateral-arrived');
    expect(await minedOnL1(wallet)).toEqual([
      [APPROVE, 'success'],
      [DEPOSIT, 'success'],
    ]);
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).toBeNull();
    expect(await exchangeAccounts(wallet)).toEqual({ count: 1, collateral: '10.000000' });
    // the account exists now, without a key of this page: the authentication dialog comes up by itself
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 30_000 });
    await expect(page.getByTestId('authentication-dialog')).toBeVisible();
    expect(abortedRequests).toEqual([]);
  });

  test('an account a deposit opened registers a key from the authentication dialog, then its balance shows', async ({ page, abortedRequests }) => {
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    const wallet = await installTestWallet(page);
    await createTestbedAccount(wallet.address, '10');
    await page.goto('/');
    await connectTestWallet(page);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch', { timeout: 30_000 });
    if (!(await page.getByTestId('authentication-dialog').isVisible())) await page.getByTestId('authenticate-button').click();
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    await page.getByTestId('wallet-dropdown-button').click();
    await expect(page.getByTestId('wallet-menu-equity')).toHaveText('$10.00', { timeout: 30_000 });
    await shots(page, 'wallet-menu-balance');
    expect(abortedRequests).toEqual([]);
  });
});

test.describe('deposits through intent addresses', () => {
  test('from the second chain: the wallet moves there, sends USDC to its intent address and the bridge completes; the next deposit starts there', async ({ page, abortedRequests }) => {
    // a wallet moved to a second chain, a transfer mined there and the bridge followed to the end: up to 24 s, on two cores or a busy machine
    test.setTimeout(60_000);
    const wallet = await signedIn(page, '10');
    await control('POST', '/l1/balance', { chain: SOURCE_CHAIN, address: wallet.address, usdc: '40000000' });
    await page.getByTestId('wallet-dropdown-button').click();
    await page.getByTestId('wallet-menu-deposit').click();
    const dialog = page.getByTestId('deposit-dialog');
    await dialog.getByTestId('deposit-from-wallet').click();
    await dialog.getByTestId('deposit-network').click();
    await page.getByTestId(`deposit-network-${SOURCE_CHAIN}`).click();
    await expect.poll(() => wallet.chainId(), { timeout: 30_000 }).toBe(SOURCE_CHAIN);
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('40', { timeout: 60_000 });
    await dialog.getByTestId('deposit-amount').fill('25');
    await shots(page, 'second-chain-fill');
    await control('POST', '/clock', { stepped: true });
    await dialog.getByTestId('deposit-submit').click();
    // the transfer is mined after 500 ms; the bridge credits it 2 s later: in between the dialog shows it pending
    await stepOnceHanded(wallet, 1, 500, SOURCE_CHAIN);
    await expect(dialog.getByTestId('deposit-step-pending')).toBeVisible({ timeout: 60_000 });
    await shots(page, 'second-chain-pending');
    await step(2_000);
    await expect(dialog.getByTestId('deposit-completed')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-record-amount')).toHaveText('25.00');
    await shots(page, 'second-chain-completed');
    expect(await sent(wallet, SOURCE_CHAIN)).toEqual([TRANSFER]);
    // it arrived in the main account
    expect(await exchangeAccounts(wallet)).toEqual({ count: 1, collateral: '35.000000' });
    await dialog.getByTestId('deposit-done').click();
    await expect(dialog).toBeHidden();

    // the wallet stayed on the second chain: a new deposit from it starts there
    await page.getByTestId('wallet-dropdown-button').click();
    await page.getByTestId('wallet-menu-deposit').click();
    await dialog.getByTestId('deposit-from-wallet').click();
    await expect(dialog.getByTestId('deposit-network')).toHaveText(/Arbitrum One/);
    await expect(dialog.getByTestId('deposit-wallet-balance')).toHaveText('15', { timeout: 30_000 });
    expect(abortedRequests).toEqual([]);
  });

  test('from outside: the intent address shown with its QR code after the network\'s confirmations, paid by an outside payer', async ({ page, abortedRequests }) => {
    // the network's confirmations stepped, then an outside payment followed until it arrives: up to 30 s, on two cores or a busy machine
    test.setTimeout(60_000);
    const wallet = await signedIn(page, '10');
    await page.getByTestId('wallet-dropdown-button').click();
    await page.getByTestId('wallet-menu-deposit').click();
    const dialog = page.getByTestId('deposit-dialog');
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
    await control('POST', '/clock', { stepped: true });
    await control('POST', '/funds/pay', { to: (await address.textContent())!.trim(), usdc: '7500000' });
    await step(2_500);
    await expect(dialog.getByTestId('deposit-completed')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-record-amount')).toHaveText('7.50');
    await shots(page, 'external-completed');
    // it arrived in the main account of the wallet's address, the only one
    expect(await exchangeAccounts(wallet)).toEqual({ count: 1, collateral: '17.500000' });
    // every deposit path stayed on this machine (the chains, bridge and payer are the testbed's)
    expect(abortedRequests).toEqual([]);
  });
});

test.describe('gas-covered deposits', () => {
  test('a gas-covered deposit from a wallet without ETH, followed again after a reload until the collateral arrives', async ({ page, abortedRequests }) => {
    // a gas-covered deposit followed twice, before and after a reload, until the collateral arrives: up to 29 s, on two cores or a busy machine
    test.setTimeout(60_000);
    await control('POST', '/faults', { path: SETTINGS_PATH, status: 200, body: { gasless_deposit_enabled: 'true' }, count: 0 });
    const wallet = await newWallet(page, '100000000', { eth: '0', origin: E2E });
    const dialog = await fillL1Deposit(page, '25');
    await expect(dialog.getByTestId('deposit-gasless-offer')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByTestId('deposit-submit')).toHaveText('Deposit (gas covered)');
    await shots(page, 'gasless-fill');
    // the relayer's call is mined in a step of the held clock; the exchange credits it a minute of
    // exchange time later, so the page is reloaded while the deposit is on its way
    await control('POST', '/funds/config', { credit_delay_ms: 60_000 });
    await control('POST', '/clock', { stepped: true });
    await dialog.getByTestId('deposit-submit').click();
    await expect
      .poll(
        async () => {
          await step(100);
          return page.evaluate(() => localStorage.getItem('lastL1Deposit'));
        },
        { timeout: 60_000 },
      )
      .not.toBeNull();
    expect(wallet.requests.some((r) => r.method === 'eth_signTypedData_v4')).toBe(true);

    await page.reload();
    await expect(page.getByTestId('wallet-address')).toBeVisible({ timeout: 30_000 });
    expect(await page.evaluate(() => localStorage.getItem('lastL1Deposit'))).not.toBeNull();
    await step(60_000);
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
