// Makes a sign-in link the way a person does in a browser: Chromium opens the product's page (served
// by the running shell at PAGE_URL), the test wallet connects to a new testbed account and signs
// in, "Link Mobile Device" registers a fresh key at slot 1, the QR code is held to reveal, and the
// link and passcode are read from the dialog. Prints one JSON line:
//   {"desktopLink", "passcode", "accountIndex", "address", "slot0", "slot1"}
// Run from web/ (its node_modules): node --import tsx ../shell/tests/e2e/handoff_link.ts PAGE_URL
// Failures print "handoff-link: <what>" and the page's errors on stderr and exit 1; with
// HANDOFF_LINK_SHOT set, a screenshot of the page at that moment is written there.
import { chromium, type Page } from '@playwright/test';
import { desktopLink } from '../../../web/wallet/tokens/handoff_token';
import { accountState, createTestbedAccount, installTestWallet, TEST_WALLET_RDNS } from '../../../web/e2e/test_wallet';

const pageUrl = process.argv[2] ?? 'http://localhost:1430';

async function visible(page: Page, testId: string, what: string, timeout = 30_000) {
  const el = page.getByTestId(testId);
  try {
    await el.waitFor({ state: 'visible', timeout });
  } catch {
    throw new Error(`${what} (${testId}) not shown`);
  }
  return el;
}

async function main(): Promise<void> {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
  try {
    const context = await browser.newContext({ baseURL: pageUrl, viewport: { width: 1440, height: 900 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(pageUrl).origin });
    const page = await context.newPage();
    const pageErrors: string[] = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && pageErrors.push(m.text()));
    try {
      await makeLink(page);
    } catch (e) {
      if (process.env.HANDOFF_LINK_SHOT) await page.screenshot({ path: process.env.HANDOFF_LINK_SHOT }).catch(() => {});
      for (const line of pageErrors.slice(0, 10)) process.stderr.write(`page: ${line.slice(0, 300)}\n`);
      throw e;
    }
  } finally {
    await browser.close();
  }
}

async function makeLink(page: Page): Promise<void> {
  // tsx keeps function names with a helper the browser does not have; the wallet's init script is
  // such a function
  await page.addInitScript({ content: 'window.__name = (f) => f;' });
  const wallet = await installTestWallet(page);
  const accountIndex = await createTestbedAccount(wallet.address);
  await page.goto('/trade');
  await (await visible(page, `connect-${TEST_WALLET_RDNS}`, 'the test wallet', 60_000)).click();
  await visible(page, 'wallet-address', 'the connected address');
  await (await visible(page, 'auth-main-button', 'the sign-in dialog')).click();
  await page.locator('[data-testid="wallet-panel"][data-existence="Exists"]').waitFor({ timeout: 60_000 });

  await (await visible(page, 'wallet-menu-button', 'the wallet menu')).click();
  await (await visible(page, 'wallet-menu-link-mobile', '"Link Mobile Device"')).click();
  await (await visible(page, 'generate-qr-code', 'the generate button')).click();
  const hold = await visible(page, 'hold-to-reveal', 'hold to reveal', 60_000);
  await hold.hover();
  await page.mouse.down();
  await page.waitForTimeout(2_500);
  await page.mouse.up();
  const passcode = ((await (await visible(page, 'link-mobile-device-passcode', 'the passcode', 10_000)).textContent()) ?? '').trim();
  await (await visible(page, 'link-mobile-device-copy-link', 'copy link')).click();
  const link = await page.evaluate(() => navigator.clipboard.readText());
  if (!/^[0-9a-zA-Z]{10}$/.test(passcode) || !new URL(link).searchParams.get('d')) throw new Error(`no link or passcode (${link.slice(0, 60)})`);

  const keys = (await accountState(accountIndex)).api_keys as { api_key_index: number; public_key: string }[];
  const slot = (i: number) => keys.find((k) => k.api_key_index === i)?.public_key ?? null;
  process.stdout.write(
    `${JSON.stringify({ desktopLink: desktopLink(link), passcode, accountIndex, address: wallet.address, slot0: slot(0), slot1: slot(1) })}\n`,
  );
}

main().catch((e: unknown) => {
  process.stderr.write(`handoff-link: ${e instanceof Error ? e.message : String(e)}\n`);
  process.exit(1);
});
