// Read-only tokens and the sign-in hand-off against the testbed: a token shown once reads, cannot
// write and is gone after revocation; "Link Mobile Device" registers a fresh wallet-verified key at
// slot 1 and a second browser redeems the link into a QR-login session; the support chat lends the
// bot a 360 s read-only token (end-to-end build only: the default build has no bot address).
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { expect, test } from './fixtures';
import { E2E } from './ports';
import { accountState, createAccountAndSignIn, TESTBED } from './test_wallet';

const api = (path: string, init?: RequestInit) => fetch(`${TESTBED}${path}`, init).then(async (r) => ({ status: r.status, body: await r.json() }));

test.describe('read-only tokens and sign-in hand-off', () => {
  test('a token shown once reads, cannot write, and is gone after revocation', async ({ page, abortedRequests }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/read-only-tokens' });
    await expect(page.getByTestId('read-only-tokens-empty')).toBeVisible({ timeout: 15_000 });
    await page.getByTestId('generate-read-only-token').click();
    await page.getByTestId('read-only-token-name').fill('  reporting  ');
    await page.getByTestId('read-only-token-days').fill('50x00');
    await expect(page.getByTestId('read-only-token-days')).toHaveValue('5000');
    await page.getByTestId('read-only-token-submit').click();
    const created = page.getByTestId('read-only-token-created');
    await expect(created).toContainText("Save this token securely. You won't be able to see it again.");
    await expect(created).toContainText('Expiry (days): 3650');
    const token = (await page.getByTestId('read-only-token-text').textContent())!.trim();
    expect(token).toMatch(new RegExp(`^ro:${accountIndex}:single:\\d+:[0-9a-f]{64}$`));
    const expiry = Number(token.split(':')[3]);
    expect(Math.abs(expiry - (Math.floor(Date.now() / 1000) + 3650 * 86_400))).toBeLessThan(120);

    const read = () => api(`/api/v1/accountActiveOrders?account_index=${accountIndex}&market_id=255`, { headers: { authorization: token } });
    expect((await read()).status).toBe(200);
    const write = await api('/api/v1/tokens/create', {
      method: 'POST',
      headers: { authorization: token },
      body: new URLSearchParams({ account_index: String(accountIndex), name: 'x', expiry: String(expiry), sub_account_access: 'false' }),
    });
    expect(write.body.code).toBe(20013);

    await page.getByTestId('read-only-token-done').click();
    // token ids run over the whole testbed: the row is found by its name
    const row = page.locator('[data-testid^="read-only-token-row-"]', { hasText: 'reporting' });
    await expect(row).toHaveCount(1, { timeout: 15_000 });
    const tokenId = (await row.getAttribute('data-testid'))!.replace('read-only-token-row-', '');
    await expect(page.getByTestId('read-only-token-text')).toHaveCount(0);
    await page.getByTestId(`revoke-read-only-token-${tokenId}`).click();
    await page.getByTestId('revoke-read-only-token-confirm').click();
    await expect(page.getByTestId('read-only-tokens-empty')).toBeVisible({ timeout: 15_000 });
    expect((await read()).body.code).toBe(20013);
    expect(abortedRequests).toEqual([]);
  });

  test('hold to reveal, a fresh wallet-verified key at slot 1, and a second browser signs in with the link', async ({ page, browser, abortedRequests }) => {
    // two browsers, each signing in, and a key registered with two wallet signatures: up to 42 s, on two cores or a busy machine
    test.setTimeout(90_000);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    const { wallet, accountIndex } = await createAccountAndSignIn(page, { path: '/trade' });
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu-link-mobile').click();
    await page.getByTestId('generate-qr-code').click();
    const hold = page.getByTestId('hold-to-reveal');
    await expect(hold).toBeVisible({ timeout: 60_000 });

    // released at 1.5 s: back to the start (the page's clock is held still for the measurements)
    await hold.hover();
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1_000);
    await page.mouse.down();
    await page.clock.runFor(1_500);
    await expect(hold).not.toHaveAttribute('data-progress', '0');
    await page.mouse.up();
    await expect(hold).toHaveAttribute('data-progress', '0');
    await expect(page.getByTestId('link-mobile-device-passcode')).toHaveCount(0);
    // held 2 s: the QR code
    await page.mouse.down();
    await page.clock.runFor(2_000);
    await page.mouse.up();
    await page.clock.resume();
    await expect(page.getByTestId('link-mobile-device-qr').locator('img')).toBeVisible();
    await expect(page.getByTestId('link-mobile-device-countdown')).toContainText(/QR code expires in 1:[45]\d/);
    mkdirSync('../reports', { recursive: true });
    await page.getByTestId('link-mobile-device-dialog').screenshot({ path: '../reports/handoff-qr.png' });
    const passcode = (await page.getByTestId('link-mobile-device-passcode').textContent())!.trim();
    expect(passcode).toMatch(/^[0-9a-zA-Z]{10}$/);
    await page.getByTestId('link-mobile-device-copy-link').click();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    expect(link).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/trade\/[^/]+\/\?d=/);

    // slot 1 holds a new key, registered with the wallet's signature; unlike slot 0's
    const keys = (await accountState(accountIndex)).api_keys as { api_key_index: number; public_key: string }[];
    const slot = (i: number) => keys.find((k) => k.api_key_index === i)?.public_key;
    expect(slot(1)).toMatch(/^[0-9a-f]{80}$/);
    expect(slot(1)).not.toBe(slot(0));
    const sent = (await api('/__testbed/journal?path=%2Fapi%2Fv1%2FsendTx&method=POST')).body.entries as { fields: [string, string][] }[];
    const changes = sent.map((e) => Object.fromEntries(e.fields)).filter((f) => f.tx_type === '8').map((f) => JSON.parse(f.tx_info));
    expect(changes.some((info) => info.ApiKeyIndex === 1 && info.AccountIndex === accountIndex && /^0x[0-9a-f]{130}$/i.test(info.L1Sig))).toBe(true);

    // another browser opens the link
    const other = await browser.newContext();
    const phone = await other.newPage();
    await phone.goto(link);
    await expect(phone.getByTestId('mobile-login-dialog')).toContainText('Mobile Login', { timeout: 30_000 });
    expect(new URL(phone.url()).searchParams.has('d')).toBe(false);
    await phone.getByTestId('passcode-input-0').click();
    await phone.keyboard.type(passcode);
    await expect(phone.getByTestId('qr-login-account-index')).toHaveText(`#${accountIndex}`, { timeout: 30_000 });
    await phone.getByTestId('qr-login-confirm').click();
    await expect(phone.getByTestId('mobile-login-dialog')).toBeHidden({ timeout: 30_000 });
    await expect(phone.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    // a QR-login session of the wallet's account
    await expect.poll(async () => (await phone.evaluate(() => localStorage.getItem('preferences') ?? '')).toLowerCase()).toContain(`"mobileloginl1address":"${wallet.address.toLowerCase()}"`);
    await phone.goto('/read-only-tokens');
    const blocked = phone.getByTestId('generate-read-only-token');
    await expect(blocked).toBeDisabled({ timeout: 15_000 });
    await blocked.hover({ force: true });
    await expect(phone.getByText('This action is not supported with QR login').first()).toBeVisible();

    // 121 s after issue the same link is refused as expired, even with the right passcode
    const late = await browser.newContext();
    const latePage = await late.newPage();
    await latePage.goto(link);
    await expect(latePage.getByTestId('mobile-login-dialog')).toBeVisible({ timeout: 30_000 });
    await latePage.clock.install();
    await latePage.clock.setSystemTime(Date.now() + 121_000);
    await latePage.getByTestId('passcode-input-0').click();
    await latePage.keyboard.type(passcode);
    await expect(latePage.getByTestId('qr-login-error')).toHaveText('Login link has expired. Please try again.', { timeout: 30_000 });
    await other.close();
    await late.close();
    expect(abortedRequests).toEqual([]);
  });

  test('the support chat opens the bot with a 360 s read-only token that reads the account', async ({ page, abortedRequests }) => {
    // the testbed's clock reads the token's expiry: held at the wall clock for this case
    await api('/__testbed/clock', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ offset_ms: 0 }) });
    await api('/__testbed/support-bot/starts', { method: 'DELETE' });
    const { accountIndex } = await createAccountAndSignIn(page, { path: `${E2E}/public-pools` });
    await page.getByTestId('create-pool').click();
    await expect(page.getByTestId('create-pool-access')).toBeVisible({ timeout: 30_000 });
    const asked = Math.floor(Date.now() / 1000);
    const [bot] = await Promise.all([page.context().waitForEvent('page'), page.getByTestId('create-pool-support').click()]);
    await expect(bot.getByTestId('support-bot')).toContainText(`topic pool, account ${accountIndex}, token valid until`, { timeout: 30_000 });
    const starts = (await api('/__testbed/support-bot/starts')).body.starts as { topic: string; account_index: number; expiry: number; token: string }[];
    expect(starts).toHaveLength(1);
    const [start] = starts;
    expect(start.expiry - asked).toBeGreaterThanOrEqual(359);
    expect(start.expiry - asked).toBeLessThanOrEqual(361 + Math.ceil((Date.now() / 1000) - asked));
    // the token the bot rebuilt is the account's own, named for support, and it reads the account
    const read = await api(`/api/v1/tokens?account_index=${accountIndex}`, { headers: { authorization: start.token } });
    expect(read.status).toBe(200);
    expect(read.body.api_tokens).toEqual([expect.objectContaining({ name: 'telegram-support', expiry: start.expiry, sub_account_access: false, revoked: false })]);
    expect(abortedRequests).toEqual([]);
  });

  test('the default build holds none of the end-to-end build settings', () => {
    const web = fileURLToPath(new URL('..', import.meta.url));
    const values = readFileSync(`${web}/.env.e2e`, 'utf8')
      .split('\n')
      .map((line) => /^QUARVEL_[A-Z0-9_]+=(.+)$/.exec(line.trim())?.[1])
      .flatMap((value) => (value ? value.split(',') : []))
      // the testbed's own address is the default build's REST address; the settings are what follows it
      .map((value) => value.replace(/^http:\/\/127\.0\.0\.1:8790$/, ''))
      .filter((value) => value.length > 6);
    expect(values).toContain('http://127.0.0.1:8790/__testbed/support-bot');
    const assets = readdirSync(`${web}/dist/assets`).filter((name) => /\.(js|html|css)$/.test(name));
    const bundle = [readFileSync(`${web}/dist/index.html`, 'utf8'), ...assets.map((name) => readFileSync(`${web}/dist/assets/${name}`, 'utf8'))].join('\n');
    expect(values.filter((value) => bundle.includes(value))).toEqual([]);
  });
});
