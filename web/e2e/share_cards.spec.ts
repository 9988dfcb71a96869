// Share cards on the built page against the testbed: a position's share opens the dialog, a
// thumbnail changes the picture, save downloads a PNG of the card's size under its dated name,
// copy leaves a PNG on the clipboard, the post action opens the post page with its query, and the
// portfolio's Estimated Fees Saved saves the fee card; screenshots of the dialog and of the tones.
import { readFile } from 'node:fs/promises';
import type { Download, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { E2E } from './ports';
import { control, createAccountAndSignIn, TESTBED } from './test_wallet';

const D = 86_400;


/** Width and height from a PNG's header. */
async function pngSize(download: Download): Promise<{ width: number; height: number; name: string }> {
  const bytes = await readFile((await download.path())!);
  expect(bytes.subarray(1, 4).toString()).toBe('PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), name: download.suggestedFilename() };
}

/** Today as the MONTH_DAY file date (month first by default). */
const fileDate = () => {
  const d = new Date();
  return `${d.getMonth() + 1}-${d.getDate()}`;
};

async function ethPrice(): Promise<number> {
  const res = await fetch(`${TESTBED}/api/v1/orderBookDetails?market_id=0`);
  const json = await res.json();
  return Number(json.order_book_details[0].last_trade_price);
}

async function openPositionShare(page: Page, symbol: string, { mobile = false } = {}) {
  // the page settles (order book drawn) before the tables are used
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible();
  await page.getByTestId('tab-positions').click();
  // on a phone each position is a collapsible row whose actions show once it is opened
  const rows = mobile ? page.getByTestId('positions-table').getByTestId('mobile-expandable-list').locator('[data-index]') : page.getByTestId('positions-table').locator('tbody tr[data-index]');
  const row = rows.filter({ hasText: symbol });
  await expect(row).toHaveCount(1, { timeout: 30_000 });
  if (mobile) {
    await row.locator('[aria-expanded]').first().click();
    await expect(row.locator('[aria-expanded]').first()).toHaveAttribute('aria-expanded', 'true');
  }
  const dialog = page.getByTestId('share-card-dialog');
  const share = row.getByRole('button', { name: 'Share' });
  // the click scrolls the button into view itself and waits again when the row is drawn anew
  await share.click();
  await expect(dialog).toBeVisible();
  await expect(page.locator('#sharable-card-image')).toBeVisible({ timeout: 20_000 });
  return dialog;
}

const cardSrc = (page: Page) => page.locator('#sharable-card-image').getAttribute('src');

test.describe('share cards', () => {
  test('a position card: thumbnails, referral QR, save, copy, post; screenshots in both themes', async ({ page, context }, testInfo) => {
    // a sign-in, a filled order, and the card drawn, saved and shot in both themes: up to 35 s, on two cores or a busy machine
    test.setTimeout(70_000);
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: E2E });
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: `${E2E}/trade/ETH` });
    // a code of its own: codes are unique on the testbed
    await control('/social/referrals', { account_index: accountIndex, code: `SHARE${accountIndex}` });
    const price = await ethPrice();
    await control('/accounts/state', { index: accountIndex, positions: [{ market_id: 0, size: '2', entry_price: (price * 0.5).toFixed(2) }] });
    await page.reload();

    const dialog = await openPositionShare(page, 'ETH');
    const first = await cardSrc(page);
    expect(first).toMatch(/^data:image\/png/);

    // a thumbnail changes the picture; the artwork comes from the testbed with CORS (else no PNG)
    await dialog.getByTestId('share-card-bg-bull').click();
    await expect(dialog.getByTestId('share-card-bg-bull')).toHaveAttribute('aria-pressed', 'true');
    await expect.poll(() => cardSrc(page), { timeout: 20_000 }).not.toBe(first);
    // a profit above 200 % offers gold-tier
    await expect(dialog.getByTestId('share-card-bg-gold-tier')).toBeVisible();

    // the referral code is offered and draws its line and QR
    const beforeCode = await cardSrc(page);
    await expect(dialog.getByTestId('share-card-referral')).toBeEnabled({ timeout: 20_000 });
    await dialog.getByTestId('share-card-referral').click();
    await expect.poll(() => cardSrc(page), { timeout: 20_000 }).not.toBe(beforeCode);

    // save: a 1,400 x 750 PNG named with the symbol and the date
    const [download] = await Promise.all([page.waitForEvent('download'), dialog.getByTestId('share-card-save').click()]);
    expect(await pngSize(download)).toEqual({ width: 1400, height: 750, name: `Quarvel_ETH_${fileDate()}.png` });

    // copy: an image/png on the clipboard and the toast
    await dialog.getByTestId('share-card-copy').click();
    await expect(page.getByText('Copied to clipboard')).toBeVisible({ timeout: 10_000 });
    const types = await page.evaluate(async () => (await navigator.clipboard.read()).flatMap((item) => item.types));
    expect(types).toContain('image/png');

    // post on X: the post page with url, text and empty hashtags, spaces as %20
    const [popup] = await Promise.all([context.waitForEvent('page'), dialog.getByTestId('share-card-post').click()]);
    const opened = popup.url();
    expect(opened).toContain('%20');
    expect(opened).not.toContain('+');
    const params = new URL(opened).searchParams;
    expect(params.get('url')).toBe(E2E);
    expect(params.get('text')).toBe('Trade $ETH on @quarvel_e2e! ');
    expect(params.get('hashtags')).toBe('');
    await popup.close();

    for (const theme of ['dark', 'light'] as const) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.screenshot({ path: testInfo.outputPath(`share-dialog-${theme}.png`) });
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await page.locator('#sharable-card-image').screenshot({ path: testInfo.outputPath('card-green.png') });

    // closing clears the card; a short at a loss reads red
    await page.keyboard.press('Escape');
    await expect(dialog).toBeHidden();
    await control('/accounts/state', { index: accountIndex, positions: [{ market_id: 0, size: '-2', entry_price: (price * 0.7).toFixed(2) }] });
    await page.reload();
    await openPositionShare(page, 'ETH');
    await page.locator('#sharable-card-image').screenshot({ path: testInfo.outputPath('card-red.png') });
    expect(errors).toEqual([]);
  });

  test('portfolio: a PnL of zero makes a neutral card; Estimated Fees Saved saves a 1,080 x 1,350 PNG', async ({ page }, testInfo) => {
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '10000', path: '/portfolio' });
    const t = Math.floor(Date.now() / 1000 / D) * D;
    const records = [0, 0, 0].map((_, i) => ({
      interval_start_timestamp: t - (2 - i) * D,
      is_final: i < 2,
      total_pnl: '0',
      trade_pnl: '0',
      total_cum_pnl: '0',
      trade_cum_pnl: '0',
      total_equity: '10000',
      trade_equity: '10000',
      total_roi: '0',
      volume: '1000000',
    }));
    await control('/pnl', { account_index: accountIndex, resolution: '1d', records });
    await page.reload();
    await page.getByTestId('stats-tab-performance').click();
    await expect(page.getByTestId('stat-pnl')).toHaveText('$0.00', { timeout: 30_000 });

    await page.getByTestId('stat-row-pnl').getByRole('button', { name: 'Share' }).click();
    await expect(page.locator('#sharable-card-image')).toBeVisible({ timeout: 20_000 });
    await page.locator('#sharable-card-image').screenshot({ path: testInfo.outputPath('card-neutral.png') });
    const [card] = await Promise.all([page.waitForEvent('download'), page.getByTestId('share-card-save').click()]);
    expect(await pngSize(card)).toEqual({ width: 1400, height: 750, name: `Quarvel_${fileDate()}.png` });
    await page.keyboard.press('Escape');

    await page.getByTestId('stat-row-estimated_fees').getByRole('button', { name: 'Share' }).click();
    await expect(page.getByTestId('saved-fees-image')).toBeVisible({ timeout: 20_000 });
    const ratio = await page.evaluate(() => window.devicePixelRatio || 1);
    const [fees] = await Promise.all([page.waitForEvent('download'), page.getByTestId('saved-fees-save').click()]);
    expect(await pngSize(fees)).toEqual({ width: 1080 * ratio, height: 1350 * ratio, name: `Quarvel_Saved_Fees_${fileDate()}.png` });
    await page.getByTestId('saved-fees-dialog').screenshot({ path: testInfo.outputPath('saved-fees.png') });
  });

  test('at a 390 px viewport the card saves as 732 x 640', async ({ page }, testInfo) => {
    await page.setViewportSize({ width: 390, height: 844 });
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });
    const price = await ethPrice();
    await control('/accounts/state', { index: accountIndex, positions: [{ market_id: 0, size: '1', entry_price: (price * 0.9).toFixed(2) }] });
    await page.reload();
    const dialog = await openPositionShare(page, 'ETH', { mobile: true });
    await page.screenshot({ path: testInfo.outputPath('share-dialog-390.png') });
    const [download] = await Promise.all([page.waitForEvent('download'), dialog.getByTestId('share-card-save').click()]);
    expect(await pngSize(download)).toEqual({ width: 732, height: 640, name: `Quarvel_ETH_${fileDate()}.png` });
  });
});
