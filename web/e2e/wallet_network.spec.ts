// The page's network access in Chromium with the test wallet and the testbed's JSON-RPC: the
// network switch (and the wallet's refusal of it) and waiting for a transaction's receipt. A
// harness page mounts the page's wallet connection (harness_server.ts serves it).
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { installTestWallet, TESTBED, TEST_WALLET_RDNS, type TestWallet } from './test_wallet';

const harness = serveHarness(new URL('./wallet_harness/vite.config.ts', import.meta.url));


async function connected(page: Page): Promise<TestWallet> {
  const wallet = await installTestWallet(page, { chains: [42161] });
  await page.goto(`${harness.origin}/`);
  await page.getByTestId(`connect-${TEST_WALLET_RDNS}`).click();
  await expect(page.getByTestId('address')).toHaveText(wallet.address);
  await expect(page.getByTestId('network')).toHaveText('1');
  return wallet;
}

test('the network switch moves the wallet to another chain of the network table', async ({ page, abortedRequests }) => {
  const wallet = await connected(page);
  await page.getByTestId('switch-42161').click();
  await expect(page.getByTestId('network')).toHaveText('42161');
  expect(wallet.chainId()).toBe(42161);
  expect(wallet.requests.map((r) => r.method)).toContain('wallet_switchEthereumChain');
  expect(abortedRequests).toEqual([]);
});

test("a refused switch shows the wallet's error and leaves the chain", async ({ page }) => {
  const wallet = await connected(page);
  wallet.behaviour.refuseSwitch = true;
  await page.getByTestId('switch-42161').click();
  await expect(page.getByTestId('error')).toContainText(/rejected/i);
  await expect(page.getByTestId('network')).toHaveText('1');
  expect(wallet.chainId()).toBe(1);
});

test("waitTx answers the testbed's receipt of a transaction the wallet sent, on the chain it is on", async ({ page, abortedRequests }) => {
  await connected(page);
  await page.getByTestId('switch-42161').click();
  await expect(page.getByTestId('network')).toHaveText('42161');
  await page.getByTestId('send').click();
  await expect(page.getByTestId('receipt')).not.toBeEmpty({ timeout: 20_000 });
  const receipt = JSON.parse((await page.getByTestId('receipt').textContent()) ?? '{}') as { hash: string; status: string; block: string };
  expect(receipt.status).toBe('success');
  // the same receipt from the testbed's chain 42161, and none on the L1
  const ask = async (path: string) =>
    (await (await fetch(`${TESTBED}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'eth_getTransactionReceipt', params: [receipt.hash] }) })).json()) as {
      result: { status: string; blockNumber: string } | null;
    };
  const side = await ask('/l1/42161');
  expect(side.result?.status).toBe('0x1');
  expect(BigInt(side.result!.blockNumber).toString()).toBe(receipt.block);
  expect((await ask('/l1')).result).toBeNull();
  expect(abortedRequests).toEqual([]);
});
