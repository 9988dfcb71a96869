// Passkey protection of remembered trading keys in Chromium, with a virtual WebAuthn
// authenticator. The harness page is built into a temporary folder and opened as "localhost".
import type { CDPSession, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';

interface Signer {
  pk: string;
  seed: string;
}
/** What the harness page puts on window (see harness/main.tsx). */
interface Harness {
  remember(account: number, key: number, signer: Signer): Promise<void>;
  vaultRead(account: number, key: number): Promise<Signer | null>;
  protect(account: number, key: number, signer: Signer, owner: string): Promise<string>;
  unlock(account: number, key: number): Promise<Signer>;
  passkeysAvailable(): boolean;
  vaultKey(): Promise<{ extractable: boolean; exportable: boolean; ivLength: number } | null>;
}
declare global {
  interface Window {
    harness: Harness;
  }
}

const A = { pk: 'aa'.repeat(40), seed: '11'.repeat(32) };
const B = { pk: 'bb'.repeat(40), seed: '22'.repeat(32) };
const WALLET = '0x00000000000000000000000000000000000a11ce';

const harness = serveHarness(new URL('./harness/vite.config.ts', import.meta.url), { host: 'localhost' });

async function authenticator(page: Page, hasPrf: boolean): Promise<{ cdp: CDPSession; id: string }> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('WebAuthn.enable', { enableUI: false });
  const { authenticatorId } = await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      ctap2Version: 'ctap2_1',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      hasPrf,
      automaticPresenceSimulation: true,
    },
  });
  return { cdp, id: authenticatorId };
}

function envelopeOf(page: Page, account: number, key: number) {
  return page.evaluate((k) => {
    const text = localStorage.getItem(k);
    return text === null ? null : (JSON.parse(text) as Record<string, string>);
  }, `passkey_trading_key_v1:${account}:${key}`);
}

const byteLength = (base64: string) => Buffer.from(base64, 'base64').length;

test('a remembered key saved under a passkey opens only with it, and a second account reuses it', async ({ page }) => {
  const { cdp, id } = await authenticator(page, true);
  await page.goto(harness.origin);
  expect(await page.evaluate(() => window.harness.passkeysAvailable())).toBe(true);
  await page.evaluate((s) => window.harness.remember(10, 4, s), A);
  expect(await page.evaluate(() => window.harness.vaultRead(10, 4))).toEqual(A);

  const saved = page.evaluate(([s, w]) => window.harness.protect(10, 4, s, w), [A, WALLET] as const);
  await expect(page.getByTestId('passkey-prompt-save')).toBeVisible();
  await page.getByTestId('passkey-prompt-submit').click();
  expect(await saved).toBe('submitted');
  await expect(page.getByTestId('passkey-prompt-save')).toBeHidden();

  const envelope = await envelopeOf(page, 10, 4);
  expect(envelope).toMatchObject({ version: 1, owner: WALLET });
  expect(byteLength(envelope!.salt)).toBe(32);
  expect(byteLength(envelope!.iv)).toBe(12);
  expect(await page.evaluate(() => window.harness.vaultRead(10, 4))).toBeNull();
  expect(await page.evaluate(() => window.harness.vaultKey())).toEqual({ extractable: false, exportable: false, ivLength: 12 });
  const stored = await page.evaluate(() => Object.values({ ...localStorage }).join('\n'));
  expect(stored).not.toContain(A.seed);

  await page.reload();
  const unlocked = page.evaluate(() => window.harness.unlock(10, 4));
  expect(await unlocked).toEqual(A);

  const reused = page.evaluate(([s, w]) => window.harness.protect(11, 4, s, w), [B, WALLET] as const);
  await expect(page.getByTestId('passkey-prompt-reuse')).toBeVisible();
  await page.getByTestId('passkey-prompt-submit').click();
  expect(await reused).toBe('submitted');
  const { credentials } = await cdp.send('WebAuthn.getCredentials', { authenticatorId: id });
  expect(credentials).toHaveLength(1);
  expect((await envelopeOf(page, 11, 4))!.credentialId).toBe(envelope!.credentialId);
});

test('an authenticator without PRF stores nothing and says so', async ({ page }) => {
  await authenticator(page, false);
  await page.goto(harness.origin);
  await page.evaluate((s) => window.harness.remember(12, 4, s), A);
  const offered = page.evaluate(([s, w]) => window.harness.protect(12, 4, s, w), [A, WALLET] as const);
  await page.getByTestId('passkey-prompt-submit').click();
  await expect(page.getByTestId('passkey-prompt-failed')).toContainText(
    'This passkey does not support encrypted storage. Use your wallet instead.',
  );
  expect(await envelopeOf(page, 12, 4)).toBeNull();
  expect(await page.evaluate(() => window.harness.vaultRead(12, 4))).toEqual(A);
  await page.getByTestId('passkey-prompt-close').click();
  expect(await offered).toBe('closed');
});
