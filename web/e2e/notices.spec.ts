// The captcha the exchange's firewall asks for, on the end-to-end build against the testbed, and
// liquidation notices from an account's notification channel on the notices harness page.
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { E2E, TESTBED } from './ports';

const SHOTS = 'test-results/screenshots';

interface JournalEntry {
  method: string;
  path: string;
  headers: Record<string, string>;
  fields: [string, string][] | null;
  json: unknown;
}

async function control(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
  return response.json();
}

const journal = async (path: string) => ((await control('GET', `/journal?path=${encodeURIComponent(path)}`)) as { entries: JournalEntry[] }).entries;

test.beforeEach(async () => {
  await control('DELETE', '/faults');
  await control('DELETE', '/journal');
});

test('a 405 from the status check opens the captcha; once solved the REST requests carry its token', async ({ page }) => {
  await control('POST', '/faults', { method: 'GET', path: '/', status: 405, body: { code: 405, message: 'captcha required' }, count: 1 });
  await page.goto(`${E2E}/`);
  const form = page.locator('#modalOverlay #modal #captchaForm [data-testid="testbed-captcha"]');
  await expect(form).toBeVisible();
  // a captcha is no server failure: no failure toast, no network probe
  await expect(page.getByTestId('toast-server-error-warning')).toHaveCount(0);
  expect(await journal('/__testbed/probe/a')).toEqual([]);
  await page.screenshot({ path: `${SHOTS}/captcha-overlay.png` });
  await page.getByTestId('testbed-captcha-solve').click();
  await expect(page.locator('#modalOverlay')).toHaveCount(0);
  const cookie = (await page.context().cookies(E2E)).find((c) => c.name === 'aws-waf-token');
  expect(cookie?.value).toMatch(/^testbed-captcha-/);
  // the next status check (10 s after the captcha answer) sends the token as a header
  await expect
    .poll(async () => (await journal('/')).filter((e) => e.headers['x-aws-waf-token'] === cookie?.value).length, { timeout: 15_000 })
    .toBeGreaterThan(0);
  expect((await journal('/__testbed/captcha.js')).length).toBe(1);
});

test.describe('liquidation notices', () => {
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const harness = serveHarness(new URL('./harness/vite.config.ts', import.meta.url));

  /** an account with a registered key on the testbed, and an auth token for its channels */
  async function session(): Promise<{ account_index: number; token: string }> {
    const { stdout } = await promisify(execFile)('npx', ['-w', 'testbed', 'tsx', 'scripts/session.ts'], { cwd: root, env: { ...process.env, TESTBED_URL: TESTBED }, timeout: 60_000 });
    return JSON.parse(stdout.trim().split('\n').at(-1)!);
  }

  test('a burst of five shows the last three where the placement says; closing one acknowledges all and removes the others', async ({ page }) => {
    const { account_index: account, token } = await session();
    await page.goto(`${harness.origin}/notices.html?account=${account}&token=${encodeURIComponent(token)}&placement=bottom-left&testbed=${encodeURIComponent(TESTBED)}`);
    const channel = `notification/${account}`;
    await expect
      .poll(async () => (await journal('/stream')).some((e) => (e.json as { type?: string; channel?: string } | undefined)?.channel === channel), { timeout: 15_000 })
      .toBe(true);
    // the subscription's snapshot has arrived once the testbed counts the page as a subscriber
    const notice = (id: number, kind: string) => ({
      id: String(id),
      kind,
      account_index: account,
      content: { market_index: 0, size: '0.5', usdc_amount: '1600', timestamp: 1_765_000_000, ask_account_id: account, bid_account_id: 281474976710654 },
    });
    const notifs = [notice(1, 'liquidation'), notice(2, 'deleverage'), notice(3, 'liquidation'), notice(4, 'deleverage'), notice(5, 'liquidation')];
    await expect.poll(async () => ((await control('POST', '/stream/publish', { channel, kind: 'notification', payload: { notifs } })) as { sent: number }).sent).toBe(1);

    const toasts = page.locator('[data-testid^="toast-liq:"], [data-testid^="toast-del:"]');
    await expect(toasts).toHaveCount(3);
    expect(await toasts.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')).sort())).toEqual(['toast-del:4', 'toast-liq:3', 'toast-liq:5']);
    await expect(page.getByTestId('toast-del:4')).toContainText('Full Liquidation');
    const host = page.locator('[data-sonner-toaster]');
    await expect(host).toHaveAttribute('data-x-position', 'left');
    await expect(host).toHaveAttribute('data-y-position', 'bottom');
    await page.screenshot({ path: `${SHOTS}/liquidation-toasts.png` });

    // the stack is collapsed: the newest toast is in front
    const ackAnswers: Promise<unknown>[] = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/v1/notification/ack')) ackAnswers.push(r.response());
    });
    await page.getByTestId('toast-liq:5').getByTestId('notification-close-button').click();
    await expect(toasts).toHaveCount(0);
    // the toasts left with the one closed: every acknowledgement the page sent for them has gone out
    await expect.poll(() => ackAnswers.length).toBeGreaterThan(0);
    await Promise.all(ackAnswers);
    const acks = await journal('/api/v1/notification/ack');
    expect(acks.map((e) => Object.fromEntries(e.fields ?? []))).toEqual([{ account_index: String(account), ack_all: 'true' }]);
    expect(ackAnswers).toHaveLength(1);
  });
});
