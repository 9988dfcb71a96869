// Accounts and trading keys against the testbed, with the test wallet in Node: the first key of a
// new account, the way back after a reload, the L1 path of wallets that cannot sign texts, and the
// wallet's refusals.
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { expect, test } from './fixtures';
import { accountState, connectTestWallet, createAccountAndSignIn, createTestbedAccount, installTestWallet, setL1Balance, setL1Code } from './test_wallet';

test.describe('a new account', () => {
  test('goes from KeysDontMatch through two verified signatures to Exists, and stays so after a reload without a wallet prompt', async ({ page }) => {
    // two verified wallet signatures, a key registered and a reload: up to 20 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const wallet = await installTestWallet(page);
    const accountIndex = await createTestbedAccount(wallet.address);
    await page.goto('/');
    await connectTestWallet(page);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch');
    await expect(page.getByTestId('authentication-dialog')).toBeVisible();
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });

    const texts = wallet.signedTexts();
    expect(texts).toHaveLength(2);
    expect(texts[0]).toMatch(/^Access Quarvel account\.\n\nOnly sign this message for a trusted client!\nChain ID: 304\n\nTimestamp: \d+\.$/);
    expect(texts[1]).toMatch(new RegExp(`^Register Quarvel Account\\n\\npubkey: 0x[0-9a-f]{80}\\nnonce: 0x0000000000000000\\naccount index: 0x${accountIndex.toString(16).padStart(16, '0')}\\napi key index: 0x0000000000000000\\n`));
    // the testbed checked the registration text's wallet signature and holds the key
    const keys = (await accountState(accountIndex)).api_keys;
    expect(keys.map((k: { api_key_index: number }) => k.api_key_index)).toEqual([0]);
    expect(texts[1]).toContain(`pubkey: 0x${keys[0].public_key}`);

    const before = wallet.requests.length;
    await page.reload();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    const after = wallet.requests.slice(before).map((r) => r.method);
    expect(after).not.toContain('personal_sign');
    expect(after).not.toContain('eth_requestAccounts');
  });

  test('the shared helper signs in, so that other specs can start from an existing account', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page);
    await expect(page.getByTestId('account-index')).toHaveText(`#${accountIndex}`);
  });
});

test.describe('the wallet', () => {
  test('a rejected signature shows no error toast and leaves the dialog ready', async ({ page }) => {
    const wallet = await installTestWallet(page);
    await createTestbedAccount(wallet.address);
    await page.goto('/');
    await connectTestWallet(page);
    wallet.behaviour.reject = true;
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('auth-main-button')).toBeEnabled();
    await expect(page.getByTestId('auth-main-button')).toHaveText('Sign to Continue');
    await expect(page.locator('[data-sonner-toast]')).toHaveCount(0);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'KeysDontMatch');
  });

  test('a contract wallet gets "fail to l1 signature", then registers its key through changePubKey on L1', async ({ page }) => {
    // a refused signature, then a key registered through an L1 transaction that is mined: up to 25 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const wallet = await installTestWallet(page);
    wallet.behaviour.contractWallet = true;
    const accountIndex = await createTestbedAccount(wallet.address);
    await setL1Code(wallet.address, '0x6080');
    await page.goto('/');
    await connectTestWallet(page);
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('auth-l1-note')).toBeVisible({ timeout: 20_000 });
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: /l1 signature|signature/i }).first()).toBeVisible();
    await expect(page.getByTestId('auth-main-button')).toHaveText('Authenticate using Ethereum');
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    expect(wallet.requests.map((r) => r.method)).toContain('eth_sendTransaction');
    const keys = (await accountState(accountIndex)).api_keys;
    expect(keys.map((k: { api_key_index: number }) => k.api_key_index)).toEqual([0]);
  });

  test('without L1 balance the L1 path shows the gas text and sends nothing', async ({ page }) => {
    const wallet = await installTestWallet(page);
    await createTestbedAccount(wallet.address);
    await setL1Balance(wallet.address, '0');
    await page.goto('/');
    await connectTestWallet(page);
    await page.getByTestId('auth-use-l1').check({ force: true });
    await expect(page.getByTestId('auth-gas-warning')).toHaveText('You need ETH on Ethereum to pay the gas fee for L1 authentication');
    await page.getByTestId('auth-main-button').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'You need ETH on Ethereum' })).toBeVisible();
    expect(wallet.requests.map((r) => r.method)).not.toContain('eth_sendTransaction');
  });

  test('a changePubKey the contract reverts ends with "Transaction reverted on L1"', async ({ page }) => {
    // a changePubKey sent on L1 and followed until the chain reverts it: up to 19 s, on two cores or a busy machine
    test.setTimeout(60_000);
    const wallet = await installTestWallet(page);
    // the wallet owns no account at this index: the contract reverts the call
    const foreign = await createTestbedAccount(privateKeyToAccount(generatePrivateKey()).address);
    await createTestbedAccount(wallet.address);
    await page.goto('/');
    await connectTestWallet(page);
    await page.evaluate((index) => localStorage.setItem('overriddenAccountIndex', JSON.stringify(index)), foreign);
    await page.reload();
    await expect(page.getByTestId('account-index')).toHaveText(`#${foreign}`, { timeout: 20_000 });
    await page.getByTestId('authenticate-button').click();
    await page.getByTestId('auth-use-l1').check({ force: true });
    await page.getByTestId('auth-main-button').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'Transaction reverted on L1' })).toBeVisible({ timeout: 60_000 });
  });

  test('the signature-mode dialog switches to one signature: the next key is registered with a single wallet signature', async ({ page }) => {
    const wallet = await installTestWallet(page);
    const accountIndex = await createTestbedAccount(wallet.address);
    await page.goto('/');
    await connectTestWallet(page);
    await page.getByTestId('auth-signatures-button').click();
    const dialog = page.getByTestId('signature-mode-dialog');
    await expect(dialog.getByTestId('signature-mode-dual')).toContainText('current');
    await dialog.getByTestId('signature-mode-single').click();
    await dialog.getByTestId('signature-mode-confirm').click();
    await expect(page.locator('[data-sonner-toast]').filter({ hasText: /1-signature|one.signature/i })).toBeVisible();
    await expect(dialog).toBeHidden();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}').authSignaturesMode)).toBe('single');
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 40_000 });
    // no access text: the one signature is the registration text of a random seed's key
    const texts = wallet.signedTexts();
    expect(texts).toHaveLength(1);
    expect(texts[0]).toMatch(/^Register Quarvel Account\n/);
    expect((await accountState(accountIndex)).api_keys.map((k: { api_key_index: number }) => k.api_key_index)).toEqual([0]);
  });
});
