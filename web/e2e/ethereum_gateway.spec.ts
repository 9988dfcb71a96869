// The L1 contract page in Chromium against the testbed's chains, with the test wallet: reading the
// rollup's constants (also with every exchange answer 503), a perps deposit signed, mined and
// journalled, a stranger's rescue refused by the contract on the chosen chain, and what reaches
// analytics. Screenshots in both themes.
import type { ConsoleMessage, Page } from '@playwright/test';
import { createPublicClient, createWalletClient, erc20Abi, http, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import { mainnet } from 'viem/chains';
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

const SHOTS = 'test-results/ethereum-gateway';
const STRANGER = '0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359';

async function l1Control(path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed/l1${path}`, body === undefined ? {} : { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const json = await res.json();
  if (!res.ok) throw new Error(`testbed l1${path}: ${JSON.stringify(json)}`);
  return json;
}

async function shots(page: Page, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: `${SHOTS}/${name}-${theme}.png`, fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

/** The analytics events the page tracks (the facade's log, turned on before the page starts). */
async function recordAnalytics(page: Page): Promise<{ event: string; properties: Record<string, unknown> }[]> {
  const events: { event: string; properties: Record<string, unknown> }[] = [];
  await page.addInitScript(() => window.localStorage.setItem('analytics_log', 'true'));
  page.on('console', (msg: ConsoleMessage) => {
    if (!msg.text().startsWith('Analytics event')) return;
    void Promise.all(msg.args().slice(1).map((a) => a.jsonValue().catch(() => null))).then(([event, properties]) => {
      events.push({ event: String(event), properties: (properties ?? {}) as Record<string, unknown> });
    });
  });
  return events;
}

const card = (page: Page, name: string) => page.getByTestId(`gateway-card-${name}`);

async function openCard(page: Page, name: string) {
  await page.getByTestId('search-bar').locator('input').fill(name);
  await page.getByTestId(`gateway-card-toggle-${name}`).click();
  await expect(card(page, name)).toHaveAttribute('data-open', 'true');
}

async function choose(page: Page, testId: string, option: string) {
  await page.getByTestId(testId).click();
  await page.getByTestId(`${testId}-option-${option}`).click();
}


test('the Read tab counts its functions, the search narrows them, and USDC_ASSET_INDEX reads 3 from the chain', async ({ page, abortedRequests }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto('/ethereum-gateway');
  await expect(page.getByTestId('gateway-count')).toHaveText('46 functions', { timeout: 30_000 });
  await page.getByTestId('search-bar').locator('input').fill('asset_index');
  await expect(page.getByTestId('gateway-count')).toHaveText('4 functions');
  await expect(page.locator('[data-testid^="gateway-card-toggle-"]')).toHaveText([/MIN_ASSET_INDEX/, /NATIVE_ASSET_INDEX/, /USDC_ASSET_INDEX/, /MAX_ASSET_INDEX/]);
  await page.getByTestId('gateway-card-toggle-USDC_ASSET_INDEX').click();
  await card(page, 'USDC_ASSET_INDEX').getByTestId('gateway-run-USDC_ASSET_INDEX').click();
  await expect(card(page, 'USDC_ASSET_INDEX').getByTestId('gateway-result')).toHaveText('3');

  await page.getByTestId('gateway-tab-write').click();
  await page.getByTestId('search-bar').locator('input').fill('');
  await expect(page.getByTestId('gateway-count')).toHaveText('8 functions');
  // a write without a wallet asks for one
  await page.getByTestId('gateway-card-toggle-cancelAllOrders').click();
  await expect(card(page, 'cancelAllOrders')).toContainText('Wallet connection required for write operations');
  await expect(card(page, 'cancelAllOrders').getByTestId('gateway-connect-wallet')).toHaveText('Connect Wallet');
  await shots(page, 'write-no-wallet');
  expect(abortedRequests).toEqual([]);
});

test('with every exchange answer 503 the page runs on the built-in L1 record and reads still work', async ({ page, abortedRequests }) => {
  await page.route((url) => url.pathname.startsWith('/api/'), (r) => r.fulfill({ status: 503, contentType: 'application/json', body: '{"code":29503,"message":"unavailable"}' }));
  await page.goto('/ethereum-gateway');
  await openCard(page, 'USDC_ASSET_INDEX');
  await card(page, 'USDC_ASSET_INDEX').getByTestId('gateway-run-USDC_ASSET_INDEX').click();
  await expect(card(page, 'USDC_ASSET_INDEX').getByTestId('gateway-result')).toHaveText('3');
  await openCard(page, 'TREASURY_ACCOUNT_INDEX');
  await card(page, 'TREASURY_ACCOUNT_INDEX').getByTestId('gateway-run-TREASURY_ACCOUNT_INDEX').click();
  await expect(card(page, 'TREASURY_ACCOUNT_INDEX').getByTestId('gateway-result')).toHaveText('0');
  await openCard(page, 'getPendingBalance');
  await card(page, 'getPendingBalance').getByTestId('gateway-arg-getPendingBalance-Owner').fill(STRANGER.toLowerCase());
  await card(page, 'getPendingBalance').getByTestId('gateway-arg-getPendingBalance-AssetIndex').fill('3');
  await card(page, 'getPendingBalance').getByTestId('gateway-run-getPendingBalance').click();
  await expect(card(page, 'getPendingBalance').getByTestId('gateway-result')).toHaveText('0');
  expect(abortedRequests).toEqual([]);
});

test('a perps deposit hides the asset, is signed, mined and journalled by the exchange', async ({ page, abortedRequests }) => {
  const events = await recordAnalytics(page);
  const { wallet } = await createAccountAndSignIn(page, { path: '/ethereum-gateway' });
  // 100 USDC in the wallet, approved for the rollup from outside the page
  await l1Control('/balance', { address: wallet.address, usdc: '100000000' });
  const rpc = http(`${TESTBED}/l1`);
  const signer = createWalletClient({ account: privateKeyToAccount(wallet.privateKey), chain: mainnet, transport: rpc });
  const { contracts } = (await l1Control('/contracts')) as { contracts: { usdc: Hex; rollup: Hex } };
  const approve = await signer.writeContract({ address: contracts.usdc, abi: erc20Abi, functionName: 'approve', args: [contracts.rollup, 100_000_000n] });
  await createPublicClient({ chain: mainnet, transport: rpc }).waitForTransactionReceipt({ hash: approve, pollingInterval: 200 });

  await page.getByTestId('gateway-tab-write').click();
  await openCard(page, 'deposit');
  const deposit = card(page, 'deposit');
  await expect(deposit.getByTestId('gateway-arg-deposit-To')).toHaveValue(wallet.address);
  await expect(deposit.getByTestId('gateway-arg-deposit-AssetIndex')).toBeVisible();
  await choose(page, 'gateway-arg-deposit-RouteType', '0');
  await expect(deposit.getByTestId('gateway-arg-deposit-AssetIndex')).toHaveCount(0);
  // more decimals than USDC has are refused before the wallet is asked
  await deposit.getByTestId('gateway-arg-deposit-Amount').fill('25.0000001');
  const asked = wallet.requests.length;
  await deposit.getByTestId('gateway-run-deposit').click();
  await expect(deposit.getByTestId('gateway-error')).toHaveText('Amount can have at most 6 decimals');
  expect(wallet.requests.slice(asked).map((r) => r.method)).not.toContain('eth_sendTransaction');

  await deposit.getByTestId('gateway-arg-deposit-Amount').fill('25');
  await deposit.getByTestId('gateway-run-deposit').click();
  await expect(deposit.getByTestId('gateway-result')).toContainText('"status": "success"', { timeout: 30_000 });
  const hash = JSON.parse((await deposit.getByTestId('gateway-result').textContent()) ?? '{}').transactionHash as Hex;
  const journal = await l1Control('/journal');
  const request = journal.requests.find((r: { tx_hash: string }) => r.tx_hash === hash);
  expect(request).toMatchObject({ kind: 'Deposit', from: expect.stringMatching(new RegExp(wallet.address, 'i')) });
  expect(JSON.stringify(request.args)).toContain('25000000');
  await shots(page, 'deposit-done');

  const gateway = events.filter((e) => /gateway/i.test(e.event));
  expect(gateway.length).toBeGreaterThan(0);
  for (const e of gateway) expect(Object.keys(e.properties).sort()).toEqual(expect.arrayContaining(['function_name']));
  expect(JSON.stringify(gateway)).not.toMatch(/25|0x/i);
  expect(abortedRequests).toEqual([]);
});

test("a stranger's rescue on the chosen chain is refused by the contract, and analytics get no inputs", async ({ page, abortedRequests }) => {
  const events = await recordAnalytics(page);
  const { wallet } = await createAccountAndSignIn(page, { path: '/ethereum-gateway' });
  await page.getByTestId('gateway-tab-write').click();
  await openCard(page, 'rescueTokens');
  const rescue = card(page, 'rescueTokens');
  await choose(page, 'gateway-arg-rescueTokens-Chain', '42161');
  await choose(page, 'gateway-arg-rescueTokens-Token', 'custom');
  await rescue.getByTestId('gateway-arg-rescueTokens-CustomToken').fill('0x1234');
  await rescue.getByTestId('gateway-run-rescueTokens').click();
  await expect(rescue.getByTestId('gateway-error')).toHaveText('Invalid token address format (must be 0x followed by 40 hex characters)');
  await choose(page, 'gateway-arg-rescueTokens-Token', 'USDC');
  await rescue.getByTestId('gateway-arg-rescueTokens-ZkquarvelRecipient').fill(STRANGER);
  await rescue.getByTestId('gateway-run-rescueTokens').click();
  await expect(rescue.getByTestId('gateway-error')).toHaveText('Not permitted: Only the owner of the L1 address can rescue tokens', { timeout: 30_000 });
  // the wallet was moved to the chosen chain, and never asked to sign
  expect(wallet.chainId()).toBe(42161);
  expect(wallet.requests.map((r) => r.method)).not.toContain('eth_sendTransaction');
  await shots(page, 'rescue-refused');

  await expect.poll(() => events.filter((e) => e.properties.function_name === 'rescueTokens').length).toBeGreaterThan(0);
  const sent = events.filter((e) => e.properties.function_name === 'rescueTokens');
  expect(sent[0]!.properties).toEqual({ function_name: 'rescueTokens', success: false, error_name: expect.any(String) });
  expect(JSON.stringify(events)).not.toMatch(new RegExp(`${STRANGER.slice(2)}|${wallet.address.slice(2)}`, 'i'));
  expect(abortedRequests).toEqual([]);
});

test('changePubKey refuses index 255 before any wallet request', async ({ page }) => {
  const { wallet } = await createAccountAndSignIn(page, { path: '/ethereum-gateway' });
  await page.getByTestId('gateway-tab-write').click();
  await openCard(page, 'changePubKey');
  const change = card(page, 'changePubKey');
  await change.getByTestId('gateway-arg-changePubKey-ApiKeyIndex').fill('255');
  const asked = wallet.requests.length;
  await change.getByTestId('gateway-run-changePubKey').click();
  await expect(change.getByTestId('gateway-error')).toHaveText('API key index must be between 0 and 254.');
  expect(wallet.requests.slice(asked)).toEqual([]);
});

test('changePubKey for another slot registers a new key through L1, shows its private key, and forgets it when the card closes', async ({ page, abortedRequests }) => {
  // a key registered through an L1 transaction that is mined, then read back from the exchange: up to 20 s, on two cores or a busy machine
  test.setTimeout(40_000);
  const { accountIndex } = await createAccountAndSignIn(page, { path: '/ethereum-gateway' });
  await page.getByTestId('gateway-tab-write').click();
  await openCard(page, 'changePubKey');
  const change = card(page, 'changePubKey');
  await change.getByTestId('gateway-arg-changePubKey-ApiKeyIndex').fill('6');
  await change.getByTestId('gateway-run-changePubKey').click();
  await expect(change.getByTestId('gateway-result')).toHaveText(/^(0x)?[0-9a-f]{40,}$/i, { timeout: 90_000 });
  const keys = await (await fetch(`${TESTBED}/api/v1/apikeys?account_index=${accountIndex}&api_key_index=6`)).json();
  expect(keys.api_keys?.[0]?.public_key).toMatch(/[1-9a-f]/i);
  // the session key is still the account's
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists');
  await page.getByTestId('gateway-card-toggle-changePubKey').click();
  await page.getByTestId('gateway-card-toggle-changePubKey').click();
  await expect(change.getByTestId('gateway-result')).toHaveCount(0);
  expect(abortedRequests).toEqual([]);
});
