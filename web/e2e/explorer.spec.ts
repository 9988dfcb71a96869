// The block explorer on the built page against the testbed: a signed market order and a transfer
// become logs of the account; logs put in by control (a masked sender, the fee collector, an
// unknown market, a referral payer's transfer with its docs link, a mint into a named pool); the
// log and block pages with account names, USDC amounts and the funding rate; a stake, an unstake
// and a new sub-account, a pool created and shares minted and burned named by kind on the account
// page, with the exchange's QRV and USDC amounts and the new indexes on their log pages; a batch that advances
// with the testbed clock; next disabled on the newest batch; the indexing and not-found block
// pages; searches by block number, by a ".eth" name set on the testbed chain and by an unknown
// name; account pages by index and by address; screenshots of the main page in both themes. The
// sealing of blocks is stopped while a case runs so that the chain stands still. The explorer
// is read on the end-to-end build, which names an L1 explorer, a docs host and the referral payer.
// Each case sets up what it reads through the testbed's control; only the first three sign in.
import type { Page } from '@playwright/test';
import { getAddress } from 'viem';
import { expect, test } from './fixtures';
import { E2E } from './ports';
import { control, createAccountAndSignIn, createTestbedAccount, placeMarketOrder, TESTBED } from './test_wallet';

const api = async (path: string): Promise<any> => (await fetch(`${TESTBED}/api${path}`)).json();
const hex = (n: number) => Array.from({ length: n }, () => Math.floor(Math.random() * 16).toString(16)).join('');

async function search(page: Page, text: string): Promise<void> {
  const input = page.getByTestId('explorer-search-input');
  await input.fill(text);
  await input.press('Enter');
}

async function shot(page: Page, name: string): Promise<void> {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: test.info().outputPath(`${name}-${theme}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

test.describe('block explorer', () => {
  test.afterEach(async () => {
    await control('/clock', { offset_ms: 0 });
    await control('/explorer/run', { running: true });
  });

  test('an order and a transfer become logs; logs put in by control; the account, log and block pages', async ({ page }) => {
    // a sign-in, an order and a transfer signed and sealed in a block, then four explorer pages: up to 34 s, on two cores or a busy machine
    test.setTimeout(70_000);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });
    const otherAddress = `0x${hex(40)}`;
    const other = await createTestbedAccount(otherAddress, '0');

    // the chain stands still from here: what follows lands in one block, sealed by the test
    await control('/explorer/run', { running: false });

    // a market buy and a transfer to another account, both signed by the page
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 90_000 });
    await placeMarketOrder(page, 'long', '0.5');
    await expect.poll(async () => ((await control(`/accounts/state?index=${accountIndex}`)).positions ?? []).length, { timeout: 30_000 }).toBe(1);
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu').getByTestId('transfer-button').click();
    await page.getByTestId('transfer-mode-quarvel').click();
    await page.getByTestId('transfer-target').fill(String(other));
    await page.getByTestId('transfer-amount').fill('5');
    await page.getByTestId('transfer-submit').click();
    await page.getByTestId('transfer-confirm-submit').click();
    await expect.poll(async () => Number((await control(`/accounts/state?index=${other}`)).collateral ?? 0), { timeout: 30_000 }).toBeGreaterThanOrEqual(5);

    // logs put in by control: a masked sender, the referral payer (account 3) paying through the
    // fee collector, and a trade of a market the page does not list
    const masked = `0x${hex(64)}`;
    const payer = `0x${hex(64)}`;
    const unknown = `0x${hex(64)}`;
    // and a mint of shares into a named pool: the pool receives 1 USDC (10^6 units) from the other account
    const mint = `0x${hex(64)}`;
    const poolName = `Pool ${hex(6)}`;
    const pool = (await control('/pools', { operator: accountIndex, name: poolName })).index as number;
    const now = Date.now();
    await control('/explorer/logs', {
      logs: [
        { hash: masked, account_index: accountIndex, tx_type: 'L2Transfer', pubdata_type: 'L2Transfer', time: now, pubdata: { l2_transfer_pubdata: { from_account_index: '***', to_account_index: accountIndex, usdc_amount: '12' } } },
        {
          hash: payer,
          account_index: 3,
          tx_type: 'L2Transfer',
          pubdata_type: 'L2TransferV2',
          time: now,
          pubdata: { l2_transfer_pubdata_v2: { from_account_index: 3, to_account_index: accountIndex, asset_index: 2, amount: '1.5', usdc_fee: '0', fee_account_index: 675395, from_route_type: 1, to_route_type: 1 } },
        },
        { hash: unknown, account_index: accountIndex, tx_type: 'L2CreateOrder', pubdata_type: 'Trade', time: now, pubdata: { trade_pubdata: { market_index: 9999, price: '1', size: '1', taker_account_index: accountIndex } } },
        { hash: mint, account_index: other, tx_type: 'L2MintShares', pubdata_type: 'L2Transfer', time: now, pubdata: { l2_transfer_pubdata: { from_account_index: other, to_account_index: pool, usdc_amount: '1000000' } } },
      ],
    });
    const block = (await control('/explorer/seal', {})).height as number;
    expect((await api(`/logs/${masked}`)).block_number).toBe(block);

    // the account by index: its logs, newest first; the unknown market's trade is left out
    await page.goto(`${E2E}/explorer/accounts/${accountIndex}`);
    await expect(page.getByTestId('account-heading')).toHaveText(`Account #${accountIndex}`, { timeout: 30_000 });
    await expect(page.getByTestId('account-type')).toHaveText('Main account');
    const logs = page.getByTestId('account-logs-table');
    await expect(logs.getByTestId('log-type').filter({ hasText: 'Trade' })).toHaveCount(1, { timeout: 30_000 });
    await expect(logs.getByTestId('log-type').filter({ hasText: /Transfer.*Outgoing/ })).toHaveCount(1);
    await expect(logs.getByTestId('log-type').filter({ hasText: /Transfer.*Incoming/ })).toHaveCount(2);
    await expect(logs.locator('tbody tr').filter({ hasText: unknown.slice(0, 8) })).toHaveCount(0);
    // the payer's transfer carries the program's docs link; the masked one does not
    const docs = logs.getByTestId('referral-program-docs-link');
    await expect(docs).toHaveCount(1);
    await expect(docs).toHaveAttribute('href', 'https://docs.example/programs/referral-program');
    await expect(page.getByTestId('account-positions-table')).toContainText('ETH');

    // the masked log: the sender stays text; the payer's log names the fee collector
    await page.goto(`${E2E}/explorer/logs/${masked}`);
    await expect(page.getByTestId('log-type-long')).toHaveText('L2 Transfer', { timeout: 30_000 });
    const from = page.getByTestId('log-field-from_account_index');
    await expect(from).toContainText('***');
    await expect(from.locator('a')).toHaveCount(0);
    await expect(page.getByTestId('log-field-to_account_index').locator('a')).toHaveAttribute('href', `/explorer/accounts/${accountIndex}`);
    await page.goto(`${E2E}/explorer/logs/${payer}`);
    await expect(page.getByTestId('log-field-fee_account_index')).toContainText('Fee account');
    await expect(page.getByTestId('log-field-fee_account_index')).toContainText('Quarvel fee collector');
    // the mint: the pool is named with its kind, the sender has no name, the amount reads in USDC
    await page.goto(`${E2E}/explorer/logs/${mint}`);
    await expect(page.getByTestId('log-field-to_account_index').getByTestId('account-name')).toHaveText(`${poolName} (Public pool)`, { timeout: 30_000 });
    await expect(page.getByTestId('log-field-to_account_index').locator('a')).toHaveAttribute('href', `/explorer/accounts/${pool}`);
    await expect(page.getByTestId('log-field-usdc_amount')).toHaveText(/1\.00 USDC$/);
    await expect(page.getByTestId('log-field-from_account_index').getByTestId('account-name')).toHaveCount(0);
    await page.goto(`${E2E}/explorer/logs/${payer}`);
    await expect(page.getByTestId('log-details-card')).toBeVisible({ timeout: 30_000 });

    // the block of the logs, from the log page's link
    await page.getByTestId('log-details-card').getByRole('link', { name: `#${block}` }).click();
    await expect(page).toHaveURL(new RegExp(`/explorer/blocks/${block}$`));
    await expect(page.getByTestId('logs-table').getByTestId('log-type').filter({ hasText: 'Trade' })).toHaveCount(1, { timeout: 30_000 });
    await expect(page.getByTestId('logs-table').getByTestId('log-type').filter({ hasText: 'Transfer' })).toHaveCount(4);
  });

  test('a stake, an unstake and a new sub-account show on the account page by kind, with the exchange\'s figures on their log pages', async ({ page }) => {
    // a stake, an unstake and a sub-account, each signed and waited for on the exchange, then three explorer pages: up to 30 s on a busy machine
    test.setTimeout(70_000);
    // signed in through the page: its key change is the account's one log without pubdata
    const { accountIndex } = await createAccountAndSignIn(page, {
      collateral: '1000',
      path: '/staking',
      beforeLoad: (index) => control('/accounts/state', { index, assets: { 2: '1000' }, tier: 1 }),
      through: 'page',
    });
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    await page.getByTestId('staking-stake').click();
    const stake = page.getByTestId('stake-modal');
    await stake.getByTestId('stake-amount').fill('100');
    await stake.getByTestId('stake-submit').click();
    await expect(stake).toBeHidden({ timeout: 30_000 });
    await expect(page.getByTestId('staking-your-stake-value')).toHaveText('100.00 QRV', { timeout: 30_000 });
    await page.getByTestId('staking-unstake').click();
    const unstake = page.getByTestId('unstake-modal');
    await unstake.getByTestId('unstake-amount').fill('50');
    await unstake.getByTestId('unstake-submit').click();
    await expect(unstake).toBeHidden({ timeout: 30_000 });
    await expect(page.getByTestId('staking-your-stake-value')).toHaveText('50.00 QRV', { timeout: 30_000 });
    await page.goto('/sub-accounts');
    await page.getByTestId('sub-accounts-new').click();
    const dialog = page.getByTestId('create-sub-account-modal');
    await dialog.getByTestId('sub-account-name').fill('Explorer Desk');
    await dialog.getByTestId('sub-account-create-submit').click();
    await expect(dialog).toBeHidden({ timeout: 60_000 });
    const made = page.getByTestId('sub-accounts-list').getByText('Explorer Desk', { exact: true });
    await expect(made).toBeVisible({ timeout: 30_000 });
    const sub = ((await made.getAttribute('data-testid')) ?? '').replace('account-name-', '');
    await control('/explorer/seal', {});

    // every log of the account is named by its kind; only the key registration, which has no public data, reads "-"
    await page.goto(`${E2E}/explorer/accounts/${accountIndex}`);
    const types = page.getByTestId('account-logs-table').getByTestId('log-type');
    for (const kind of ['Stake Assets', 'Unstake Assets', 'Create Sub Account']) await expect(types.filter({ hasText: new RegExp(`^${kind}$`) })).toHaveCount(1, { timeout: 30_000 });
    await expect(types.filter({ hasText: /^-$/ })).toHaveCount(1);
    expect((await api(`/accounts/${accountIndex}/logs?limit=50&offset=0`)).filter((l: { pubdata_type: string }) => l.pubdata_type === 'Empty').map((l: { tx_type: string }) => l.tx_type)).toEqual(['L2ChangePubKey']);

    // the log pages: the QRV the exchange released and took, and the new sub-account's index
    const logs: { hash: string; pubdata_type: string }[] = await api(`/accounts/${accountIndex}/logs?limit=50&offset=0`);
    const hashOf = (type: string) => logs.find((l) => l.pubdata_type === type)!.hash;
    await page.goto(`${E2E}/explorer/logs/${hashOf('UnstakeAssets')}`);
    await expect(page.getByTestId('log-field-qrv_amount')).toHaveText(/50\.00$/, { timeout: 30_000 });
    await page.goto(`${E2E}/explorer/logs/${hashOf('L2StakeAssets')}`);
    await expect(page.getByTestId('log-field-qrv_amount')).toHaveText(/100\.00$/, { timeout: 30_000 });
    await page.goto(`${E2E}/explorer/logs/${hashOf('L2CreateSubAccount')}`);
    await expect(page.getByTestId('log-field-subAccount_index').locator('a')).toHaveAttribute('href', `/explorer/accounts/${sub}`, { timeout: 30_000 });
  });

  test('a pool created, shares minted and burned show on the account page by kind, with the pool and the USDC on their log pages', async ({ page }) => {
    // a pool, a deposit and a withdrawal, each signed and waited for on the exchange, then three explorer pages: up to 30 s on a busy machine
    test.setTimeout(70_000);
    const wallet = `0x${'c4'.repeat(12)}${Date.now().toString(16).padStart(16, '0').slice(-16)}`;
    const operator = (await control('/accounts', { l1_address: wallet, collateral: '5000' })).account.index as number;
    const other = (await control('/pools', { operator, name: 'Explorer Fund', deposit: '1000', operator_fee: 100_000, min_operator_share_rate: 500 })).index as number;
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '5000', path: '/public-pools', beforeLoad: (index) => control('/pools/limits', { index, can_create_public_pool: true }) });
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    await page.getByTestId('create-pool').click();
    const form = page.getByTestId('create-pool-form');
    await form.getByTestId('create-pool-name').fill('Explorer Desk');
    await form.getByTestId('create-pool-deposit').fill('1000');
    await form.getByTestId('create-pool-fee').fill('10');
    await form.getByTestId('create-pool-submit').click();
    await expect(page).toHaveURL(/\/public-pools\/\d+$/, { timeout: 30_000 });
    const created = Number(new URL(page.url()).pathname.split('/').pop());

    await page.goto(`/public-pools/${other}?deposit=100`);
    const deposit = page.getByTestId('pool-deposit-modal');
    await expect(deposit.getByTestId('pool-deposit-amount')).toHaveValue('100', { timeout: 30_000 });
    await expect(deposit.getByTestId('deposit-available-value')).not.toHaveText('$0.00', { timeout: 15_000 });
    await deposit.getByTestId('pool-deposit-submit').click();
    await expect(deposit).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-your-equity-value')).toHaveText('$100.00', { timeout: 20_000 });
    await page.getByTestId('pool-withdraw').click();
    const withdraw = page.getByTestId('pool-withdraw-modal');
    await withdraw.getByTestId('pool-withdraw-amount').fill('40');
    await withdraw.getByTestId('pool-withdraw-submit').click();
    await expect(withdraw).toBeHidden({ timeout: 20_000 });
    await expect(page.getByTestId('pool-your-equity-value')).toHaveText('$60.00', { timeout: 20_000 });
    await control('/explorer/seal', {});

    await page.goto(`${E2E}/explorer/accounts/${accountIndex}`);
    const types = page.getByTestId('account-logs-table').getByTestId('log-type');
    for (const kind of ['Create Public Pool', 'Mint Shares', 'Burned Shares']) await expect(types.filter({ hasText: new RegExp(`^${kind}$`) })).toHaveCount(1, { timeout: 30_000 });

    // the new pool's index, the USDC paid in (in USDC) and the USDC taken out (in micro-USDC, as sent)
    const logs: { hash: string; pubdata_type: string }[] = await api(`/accounts/${accountIndex}/logs?limit=50&offset=0`);
    const hashOf = (type: string) => logs.find((l) => l.pubdata_type === type)!.hash;
    await page.goto(`${E2E}/explorer/logs/${hashOf('L2CreatePublicPool')}`);
    await expect(page.getByTestId('log-field-public_pool_index').locator('a')).toHaveAttribute('href', `/explorer/accounts/${created}`, { timeout: 30_000 });
    await page.goto(`${E2E}/explorer/logs/${hashOf('L2MintShares')}`);
    await expect(page.getByTestId('log-field-usdc_amount')).toHaveText(/100\.00 USDC$/, { timeout: 30_000 });
    await page.goto(`${E2E}/explorer/logs/${hashOf('BurnedShares')}`);
    await expect(page.getByTestId('log-field-shares_to_burn_usdc')).toHaveText(/40000000$/, { timeout: 30_000 });
  });

  test('a block number that names only that block goes straight to it; newer blocks are indexing, then not found', async ({ page }) => {
    await page.clock.install();
    await control('/explorer/run', { running: false });
    let height = (await control('/explorer/seal', {})).height as number;
    // a number that is also a batch's or an account's lists those beside the block: the next one is sealed
    while ((await api(`/search?q=${height}`)).length !== 1) height = (await control('/explorer/seal', {})).height;
    await page.goto(`${E2E}/explorer`);
    await expect(page.getByTestId('explorer-page')).toBeVisible({ timeout: 30_000 });
    await search(page, String(height));
    await expect(page).toHaveURL(new RegExp(`/explorer/blocks/${height}$`), { timeout: 30_000 });
    await expect(page.getByTestId('block-page')).toBeVisible({ timeout: 30_000 });
    await expect(page.getByTestId('explorer-next')).toBeDisabled();
    await expect(page.getByTestId('explorer-prev')).toBeEnabled();
    // a block the service does not know is read once more, a second later (moved on by the page's clock)
    const unknownBlock = async (n: number) => {
      const missing = page.waitForResponse((r) => new URL(r.url()).pathname.endsWith(`/blocks/${n}`) && r.status() === 404);
      await page.goto(`${E2E}/explorer/blocks/${n}`);
      await missing;
      await page.clock.fastForward(1_000);
    };
    await unknownBlock(height + 500);
    await expect(page.getByTestId('status-summary-label')).toHaveText('Indexing', { timeout: 30_000 });
    await unknownBlock(height + 2_000);
    await expect(page.getByTestId('explorer-not-found')).toBeVisible({ timeout: 30_000 });
  });

  test('the newest batch: next disabled; with the testbed clock 61 s on it is executed, linked on L1', async ({ page }) => {
    await control('/explorer/run', { running: false });
    const newest = (await api('/batches'))[0];
    await page.goto(`${E2E}/explorer/batches/${newest.batch_number}`);
    await expect(page.getByTestId('batch-page')).toBeVisible({ timeout: 30_000 });
    await expect(page.getByTestId('explorer-next')).toBeDisabled();
    await control('/clock', { offset_ms: 61_000 });
    await page.reload();
    await expect(page.getByTestId('status-summary')).toHaveAttribute('data-status', 'executed', { timeout: 30_000 });
    const executed = (await api(`/batches/${newest.batch_number}`)).batch_details.execute_tx_hash;
    await expect(page.getByTestId('l1-executed').locator('a')).toHaveAttribute('href', `https://l1-explorer.example/tx/${executed}`);
  });

  test('a ".eth" name set on the testbed chain searches its address; an unknown name the typed text', async ({ page }) => {
    const otherAddress = `0x${hex(40)}`;
    const other = await createTestbedAccount(otherAddress, '0');
    const name = `explorer-${hex(8)}.eth`;
    await control('/l1/names', { name, address: otherAddress });
    await page.goto(`${E2E}/explorer`);
    await expect(page.getByTestId('explorer-page')).toBeVisible({ timeout: 30_000 });
    await search(page, name);
    await expect(page).toHaveURL(new RegExp(`/explorer/accounts/${getAddress(otherAddress)}$`), { timeout: 30_000 });
    await expect(page.getByTestId('account-heading')).toHaveText(`Account #${other}`, { timeout: 30_000 });
    await search(page, `nobody-${hex(8)}.eth`);
    await expect(page.getByTestId('explorer-search-results')).toHaveText('No results found', { timeout: 30_000 });
  });

  test('the main page: totals, tables and the newest block\'s markets, in both themes', async ({ page }) => {
    await control('/explorer/run', { running: false });
    const height = (await control('/explorer/seal', {})).height as number;
    await page.goto(`${E2E}/explorer`);
    await expect(page.getByTestId('batches-table').locator('tbody tr').first()).toBeVisible({ timeout: 30_000 });
    await expect(page.getByTestId('blocks-table').locator('tbody tr').first()).toContainText(`#${height}`);
    await expect(page.getByTestId('markets-table')).toContainText(`#${height}`);
    await expect(page.getByTestId('markets-table').locator('tbody tr').first()).toBeVisible();
    // the funding rate is the service's hourly percentage, shown with 4 decimals
    await expect(page.getByTestId('markets-table').getByTestId('funding-rate').first()).toHaveText(/^-?\d+\.\d{4}%$/);
    await shot(page, 'explorer-main');
  });
});
