// The authentication dialog's passkey path on the built page, with Chromium's virtual WebAuthn
// authenticator: a key registered with "Protect remembered key with a passkey" is saved under a new
// passkey, and after a reload the dialog unlocks it with the passkey alone — the exchange verifies
// it and the account is signed in without a wallet signature. The page is opened as "localhost"
// (a passkey needs a domain, not an address).
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { WEB } from './ports';
import { connectTestWallet, createTestbedAccount, installTestWallet } from './test_wallet';

async function virtualAuthenticator(page: Page): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('WebAuthn.enable', { enableUI: false });
  await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      ctap2Version: 'ctap2_1',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      hasPrf: true,
      automaticPresenceSimulation: true,
    },
  });
}

test('a key protected with a passkey is unlocked by the passkey after a reload, without a wallet signature', async ({ page }) => {
  // a sign-in, a passkey made, a reload and the key opened with it: up to 21 s, on two cores or a busy machine
  test.setTimeout(50_000);
  await virtualAuthenticator(page);
  const wallet = await installTestWallet(page);
  const accountIndex = await createTestbedAccount(wallet.address);
  await page.goto(WEB.replace('127.0.0.1', 'localhost') + '/');
  await connectTestWallet(page);

  const dialog = page.getByTestId('authentication-dialog');
  await expect(dialog).toBeVisible({ timeout: 30_000 });
  await expect(dialog.getByTestId('auth-remember-me')).toBeVisible();
  await dialog.getByText('Protect remembered key with a passkey').click();
  await dialog.getByTestId('auth-main-button').click();
  // the key is registered, then offered for a new passkey
  const save = page.getByTestId('passkey-prompt-save');
  await expect(save).toBeVisible({ timeout: 60_000 });
  await save.getByTestId('passkey-prompt-submit').click();
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
  await expect(dialog).toBeHidden();
  const signatures = wallet.signedTexts().length;
  expect(signatures).toBe(2);
  // the remembered key is kept only under the passkey's encryption
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('passkey_trading_key_v1:')));
  expect(stored).toEqual([`passkey_trading_key_v1:${accountIndex}:0`]);

  await page.reload();
  // the locked key opens the dialog, which asks the passkey by itself; the exchange knows the key
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('passkey-prompt-unlock')).toHaveCount(0);
  expect(wallet.signedTexts()).toHaveLength(signatures);
  expect(wallet.requests.filter((r) => r.method === 'eth_signTypedData_v4')).toEqual([]);
});
