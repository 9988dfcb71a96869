// The API keys page against the testbed: a user key at the first free slot, maker-only keys, the
// revocation of the session key, and the geo block.
import { expect, test } from './fixtures';
import { accountState, createAccountAndSignIn, installTestWallet, createTestbedAccount, connectTestWallet, setGeoBlocked, TESTBED } from './test_wallet';

async function generate(page: import('@playwright/test').Page, expectedIndex: number) {
  await page.getByTestId('generate-api-key-button').click();
  await expect(page.getByTestId('generate-key-index')).toHaveValue(String(expectedIndex));
  await page.getByTestId('generate-key-confirm').click();
  await expect(page.getByTestId('generate-key-result-index')).toContainText(String(expectedIndex), { timeout: 30_000 });
  await expect(page.getByTestId('generate-key-result-private')).toContainText(/[0-9a-f]{40}/);
  await page.getByTestId('generate-key-close').click();
  await expect(page.getByTestId(`api-key-row-${expectedIndex}`)).toBeVisible({ timeout: 15_000 });
}

test.describe('API keys', () => {
  test.afterEach(async () => {
    await setGeoBlocked(false);
  });

  test('a key generated at the first free slot (4) is listed; maker-only keys are saved as sorted JSON', async ({ page }) => {
    // a sign-in, a key generated and signed at slot 4 and a second listing: up to 20 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const wallet = await installTestWallet(page);
    const accountIndex = await createTestbedAccount(wallet.address);
    await fetch(`${TESTBED}/__testbed/accounts/state`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ index: accountIndex, tier: 1 }) });
    await page.goto('/apikeys');
    await connectTestWallet(page);
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await expect(page.getByTestId('api-key-row-0')).toBeVisible();

    await generate(page, 4);
    await generate(page, 5);
    expect((await accountState(accountIndex)).api_keys.map((k: { api_key_index: number }) => k.api_key_index)).toEqual([0, 4, 5]);

    await page.getByTestId('edit-maker-only-button').click();
    await page.getByTestId('maker-only-5').check({ force: true });
    await page.getByTestId('maker-only-4').check({ force: true });
    await page.getByTestId('maker-only-save').click();
    await expect(page.getByTestId('maker-only-dialog')).toBeHidden();
    expect((await accountState(accountIndex)).maker_only_text).toBe('[4,5]');
    await expect(page.getByTestId('api-key-row-4')).toContainText('Enabled');
  });

  test('revoking the session key logs out', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/apikeys' });
    await page.getByTestId('revoke-key-0').click();
    await page.getByTestId('revoke-key-confirm').click();
    await expect(page.getByTestId('wallet-address')).toBeHidden({ timeout: 30_000 });
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'NoWallet');
    const keys = (await accountState(accountIndex)).api_keys;
    expect(keys).toEqual([{ api_key_index: 0, public_key: '0'.repeat(80), nonce: expect.any(Number) }]);
  });

  test('a geo block stops trading', async ({ page }) => {
    await setGeoBlocked(true);
    await createAccountAndSignIn(page);
    await expect(page.getByTestId('geo-blocked')).toBeVisible();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-can-trade', 'false');
    await setGeoBlocked(false);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-can-trade', 'true', { timeout: 15_000 });
  });

  test('refreshing the session key asks first, replaces the key on the exchange and in the vault, and keeps the session', async ({ page }) => {
    const { wallet, accountIndex } = await createAccountAndSignIn(page, { path: '/apikeys' });
    const before = (await accountState(accountIndex)).api_keys[0].public_key as string;
    await page.getByTestId('refresh-key-0').click();
    // one click does not replace the key: the dialog asks, and only its confirm starts
    await expect(page.getByTestId('generate-key-dialog')).toBeVisible();
    expect((await accountState(accountIndex)).api_keys[0].public_key).toBe(before);
    await page.getByTestId('generate-key-confirm').click();
    await expect(page.getByTestId('generate-key-dialog')).toBeHidden({ timeout: 40_000 });
    await expect.poll(async () => (await accountState(accountIndex)).api_keys[0].public_key, { timeout: 20_000 }).not.toBe(before);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists');
    // the vault holds the new key: a reload signs in without the wallet
    const signed = wallet.signedTexts().length;
    await page.reload();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    expect(wallet.signedTexts()).toHaveLength(signed);
  });

  test('an approved integrator is revoked with a signed approval of zero', async ({ page }) => {
    const wallet = await installTestWallet(page);
    const accountIndex = await createTestbedAccount(wallet.address);
    const integrator = await createTestbedAccount(`0x${'7e'.repeat(20)}`);
    await fetch(`${TESTBED}/__testbed/accounts/integrators`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ index: accountIndex, integrators: [{ account_index: integrator, name: 'Router', approval_expiry: Date.now() + 86_400_000 }] }),
    });
    await page.goto('/apikeys');
    await connectTestWallet(page);
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await expect(page.getByTestId(`integrator-${integrator}`)).toContainText(`Router (${integrator})`);
    await page.getByTestId(`revoke-integrator-${integrator}`).click();
    await expect(page.getByTestId('revoke-integrator-dialog')).toContainText('Revoke this integrator');
    await page.getByTestId('revoke-integrator-confirm').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Integrator approval revoked' })).toBeVisible({ timeout: 30_000 });
    await expect.poll(async () => ((await accountState(accountIndex)).approved_integrators ?? []).length, { timeout: 20_000 }).toBe(0);
    await expect(page.getByTestId(`integrator-${integrator}`)).toBeHidden({ timeout: 15_000 });
  });
});
