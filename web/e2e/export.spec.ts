// History export against the testbed: the export page downloads the prepared trade file after it
// reads 404 three times and reports the empty funding history; the saved bytes are the testbed's;
// a read-only token made on /read-only-tokens opens the page to a visitor without an account.
import { mkdirSync, readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn, TESTBED } from './test_wallet';


async function journalMark(): Promise<number> {
  const { entries } = await control('/journal');
  return entries.length ? entries[entries.length - 1].seq : 0;
}

const journalSince = async (mark: number, path: string): Promise<{ path: string; query: [string, string][]; headers: Record<string, string> }[]> =>
  (await control(`/journal?since=${mark}`)).entries.filter((e: { path: string }) => e.path.startsWith(path));

const query = (e: { query: [string, string][] }) => Object.fromEntries(e.query);

/** A liquidation trade of the account, so that its trade history has one row. */
const liquidationTrade = (accountIndex: number) => control('/trades', { account_index: accountIndex, market_id: 0, type: 'liquidation', side: 'sell', size: 100 });

async function screenshot(page: Page, name: string) {
  mkdirSync('../reports', { recursive: true });
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: `../reports/${name}-${theme}.png`, fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

test.describe('history export', () => {
  test('the page downloads the trade file once ready and reports the empty funding history', async ({ page, abortedRequests }) => {
    // a sign-in, then an export the exchange prepares before the file downloads: up to 18 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/export' });
    await liquidationTrade(accountIndex);
    await control('/export', { ready_after_polls: 3 });
    await expect(page.getByTestId('export-summary-account')).toHaveText(`#${accountIndex}`);
    await expect(page.getByTestId('export-token-section')).toHaveCount(0);
    await expect(page.getByTestId('export-preset-last_30_days')).toHaveAttribute('aria-checked', 'true');
    await screenshot(page, 'export-page');

    const mark = await journalMark();
    const downloading = page.waitForEvent('download');
    await page.getByTestId('export-download').click();
    const download = await downloading;
    // (Chromium writes the time's colons as "_" in the saved name)
    expect(download.suggestedFilename()).toMatch(/^quarvel-trade-export-\d{4}-\d{2}-\d{2}T\d{2}[:_]\d{2}[:_]\d{2}\.\d{3}Z-UTC\.csv$/);
    await expect(page.getByTestId('export-result')).toContainText('CSV download started.', { timeout: 20_000 });
    await expect(page.getByTestId('export-result')).toContainText('No funding history in this range.');
    await expect(page.locator('[data-level="error"]')).toHaveCount(0);

    // trade first, then funding, without filters and without a token
    const exports = await journalSince(mark, '/api/v1/export');
    expect(exports.map((e) => query(e).type)).toEqual(['trade', 'funding']);
    expect(query(exports[0])).not.toHaveProperty('side');
    expect(exports[0].headers.authorization ?? '').not.toMatch(/^ro:/);
    const reads = await journalSince(mark, '/__testbed/files/');
    expect(reads).toHaveLength(4);
    const served = await (await fetch(`${TESTBED}${reads[0].path}`)).text();
    expect(readFileSync((await download.path())!, 'utf8')).toBe(served);
    expect(served.split('\n')[0]).toBe('timestamp,market,side,role,type,price,size,value,fee,trade_id');
    expect(abortedRequests).toEqual([]);
  });

  test('a visitor exports with a read-only token made on the tokens page; a bad token is refused', async ({ page, browser }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/read-only-tokens' });
    await liquidationTrade(accountIndex);
    await page.getByTestId('generate-read-only-token').click();
    await page.getByTestId('read-only-token-name').fill('export');
    await page.getByTestId('read-only-token-days').fill('1');
    await page.getByTestId('read-only-token-submit').click();
    const token = (await page.getByTestId('read-only-token-text').textContent())!.trim();

    const visitor = await browser.newContext();
    const other = await visitor.newPage();
    await other.goto('/export');
    await expect(other.getByTestId('export-summary-account')).toHaveText('Awaiting access', { timeout: 30_000 });
    await expect(other.getByTestId('export-download')).toBeDisabled();
    await other.getByTestId('export-token-input').fill(`ro:${accountIndex}:single:1:${'0'.repeat(64)}`);
    await other.getByTestId('export-token-verify').click();
    await expect(other.getByTestId('export-token-invalid')).toHaveText('Token not recognized. Check it and try again.');
    await other.getByTestId('export-token-input').fill('not a token');
    await expect(other.getByTestId('export-token-invalid')).toHaveCount(0);

    await other.getByTestId('export-token-input').fill(token);
    await other.getByTestId('export-token-verify').click();
    await expect(other.getByTestId('export-token-verified')).toHaveText(`Token verified for account #${accountIndex}`);
    await expect(other.getByTestId('export-summary-account')).toHaveText(`#${accountIndex}`);
    await other.getByTestId('export-type-funding').uncheck({ force: true });
    await control('/export', { ready_after_polls: 0 });
    const mark = await journalMark();
    const downloading = other.waitForEvent('download');
    await other.getByTestId('export-download').click();
    await downloading;
    await expect(other.getByTestId('export-result')).toHaveText('CSV download started.', { timeout: 20_000 });
    const exports = await journalSince(mark, '/api/v1/export');
    expect(exports).toHaveLength(1);
    expect(exports[0].headers.authorization).toBe(token);
    await visitor.close();
  });

  test('the trade-history Export sends the table filters with the range of its dialog', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/portfolio?tab=trade_history' });
    await liquidationTrade(accountIndex);
    await control('/export', { ready_after_polls: 0 });
    const tables = page.getByTestId('user-orders-table');
    await expect(tables.getByTestId('tab-trade_history')).toHaveAttribute('aria-selected', 'true', { timeout: 30_000 });

    await tables.getByTestId('trade_history-side-filter-asks').click();
    await tables.getByTestId('trade_history-filters').click();
    const role = page.getByTestId('trade_history-role-filter');
    const tradeType = page.getByTestId('trade_history-trade-type-filter');
    const aggregate = page.getByTestId('trade_history-aggregate-filter');
    await role.selectOption('taker');
    await tradeType.selectOption('liquidation');
    await aggregate.check();
    await expect(role).toHaveValue('taker');
    await expect(tradeType).toHaveValue('liquidation');
    await expect(aggregate).toBeChecked();
    await tables.getByTestId('trade_history-filters').click();
    await expect(page.getByTestId('trade_history-filters-panel')).toHaveCount(0);

    await tables.getByTestId('trade-export-button').click();
    const dialog = page.getByTestId('export-dialog');
    await expect(dialog).toContainText('Export Trade History', { ignoreCase: true, timeout: 20_000 });
    await dialog.getByTestId('export-dialog-preset-last_30_days').click();
    await expect(dialog.getByTestId('export-dialog-days')).toHaveText('30');
    mkdirSync('../reports', { recursive: true });
    for (const theme of ['light', 'dark'] as const) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await dialog.screenshot({ path: `../reports/export-dialog-${theme}.png` });
    }

    const mark = await journalMark();
    await dialog.getByTestId('export-dialog-submit').click();
    await expect(dialog).toHaveCount(0);
    await expect.poll(async () => (await journalSince(mark, '/api/v1/export')).length, { timeout: 30_000 }).toBe(1);
    const [sent] = await journalSince(mark, '/api/v1/export');
    expect(query(sent)).toMatchObject({ type: 'trade', account_index: String(accountIndex), side: 'short', role: 'taker', trade_type: 'liquidation', aggregate: 'true' });
    // 30 local days (an hour either way where the clocks change)
    const span = Number(query(sent).end_timestamp) - Number(query(sent).start_timestamp);
    expect(Math.abs(span - (30 * 86_400_000 - 1))).toBeLessThanOrEqual(3_600_000);
    // the export ends (a file or the "no data" toast) and the button is free again
    await expect(tables.getByTestId('trade-export-button')).toHaveText('Export', { timeout: 30_000 });
  });
});
