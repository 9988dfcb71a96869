// The remembered-key vault in a browser without IndexedDB: the trading key serves the session from
// memory, nothing of it reaches localStorage, the page says it will not be remembered, and after a
// reload the account asks for authentication again.
import { expect, test } from './fixtures';
import { createAccountAndSignIn } from './test_wallet';

test('without IndexedDB the key is kept for the session only and never written in clear', async ({ page }) => {
  // a sign-in (two wallet signatures) and a second page load: up to 40 s on a busy machine
  test.setTimeout(80_000);
  await page.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  await createAccountAndSignIn(page, { path: '/portfolio', through: 'page' });
  await expect(page.getByText('it will not be remembered on this device')).toBeVisible();
  const stored = await page.evaluate(() => Object.keys(localStorage));
  expect(stored).not.toContain('signature_v5');
  expect(stored.filter((k) => /signature|signer/i.test(k) && k !== 'signer_storage_epoch_v1')).toEqual([]);

  await page.reload();
  await expect(page.getByText('Authentication required')).toBeVisible({ timeout: 30_000 });
});
