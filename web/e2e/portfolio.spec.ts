// The portfolio page in Chromium over the testbed: a signed-in account with collateral, a position
// and set PnL records; the statistics of those records, the periods asked of the exchange, every
// chart tab, the fee comparison, the calendar, the first-day text, and screenshots of each view in
// both themes at desktop and phone widths.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { connectTestWallet, createAccountAndSignIn, createTestbedAccount, installTestWallet, TESTBED } from './test_wallet';

const D = 86_400;
const H = 3_600;

async function control(method: string, path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`testbed ${path}: ${JSON.stringify(json)}`);
  return json;
}

const pnlQueries = async (): Promise<URLSearchParams[]> =>
  ((await control('GET', '/journal?path=/api/v2/pnl')).entries as { query: [string, string][] }[]).map((e) => new URLSearchParams(e.query));

const today = () => Math.floor(Date.now() / 1000 / D) * D;

/** Daily PnL 0, 10, -6, 8 and a running day of -10 (cumulative 0, 10, 4, 12, 2). */
function dailyRecords() {
  const t = today();
  return [0, 10, -6, 8, -10].map((pnl, i, all) => {
    const cum = all.slice(0, i + 1).reduce((s, v) => s + v, 0);
    return {
      interval_start_timestamp: t - (4 - i) * D,
      is_final: i < 4,
      total_pnl: String(pnl),
      trade_pnl: String(pnl),
      total_cum_pnl: String(cum),
      trade_cum_pnl: String(cum),
      total_equity: String(10_000 + cum),
      trade_equity: String(10_000 + cum),
      total_roi: String(pnl / 10_000),
      volume: '1000000',
    };
  });
}

function hourlyRecords() {
  const now = Math.floor(Date.now() / 1000 / H) * H;
  return Array.from({ length: 30 }, (_, i) => ({
    interval_start_timestamp: now - (29 - i) * H,
    is_final: i < 29,
    total_pnl: String((i % 5) - 2),
    total_cum_pnl: String(i),
    total_equity: String(10_000 + i),
    trade_equity: String(10_000 + i),
    volume: '1000',
  }));
}

async function openPerformance(page: Page) {
  await page.getByTestId('stats-tab-performance').click();
  await expect(page.getByTestId('portfolio-performance')).toBeVisible();
}

test.describe('portfolio', () => {
  test.beforeEach(async () => {
    await control('DELETE', '/journal');
  });

  test('statistics, periods, charts, fee comparison and calendar of set PnL records; screenshots in both themes and widths', async ({ page }, testInfo) => {
    // 36 screenshots over two themes and two widths: up to 38 s, on two cores or a busy machine
    test.setTimeout(90_000);
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '10000', path: '/portfolio' });
    await control('POST', '/accounts/state', { index: accountIndex, positions: [{ market_id: 0, size: '1', entry_price: '3000.00' }] });
    await control('POST', '/pnl', { account_index: accountIndex, resolution: '1d', records: dailyRecords() });
    await control('POST', '/pnl', { account_index: accountIndex, resolution: '1h', records: hourlyRecords() });
    await page.reload();
    await expect(page.getByTestId('portfolio-page')).toBeVisible();

    // overview: the balances and the perps overview
    await expect(page.getByTestId('balance-total_equity-value')).toHaveText(/\$[\d,]+\.\d\d/, { timeout: 30_000 });
    await expect(page.getByTestId('perps-cross_margin_ratio')).toBeVisible();

    // performance over the default month: the records' PnL, Sharpe ratio and drawdown
    await openPerformance(page);
    await expect(page.getByTestId('stat-pnl')).toHaveText('$2.00', { timeout: 30_000 });
    await expect(page.getByTestId('stat-sharpe_ratio')).toHaveText(((3 / Math.sqrt(41)) * Math.sqrt(365)).toFixed(2));
    await expect(page.getByTestId('stat-max_drawdown')).toHaveText('$10.00');
    expect((await pnlQueries()).some((q) => q.get('resolution') === '1d' && q.get('value') === String(accountIndex))).toBe(true);

    // 1w asks hourly records, a 10-day custom range daily ones
    await control('DELETE', '/journal');
    await page.getByTestId('stats-period-1w').click();
    await expect.poll(async () => (await pnlQueries()).map((q) => q.get('resolution'))).toContain('1h');
    await control('DELETE', '/journal');
    await page.getByTestId('stats-period-custom').click();
    const day = (sec: number) => new Date(sec * 1000).toISOString().slice(0, 10);
    await page.getByTestId('stats-period-range-start').fill(day(today() - 9 * D));
    await page.getByTestId('stats-period-range-end').fill(day(today()));
    await page.getByTestId('stats-period-range-apply').click();
    await expect.poll(async () => (await pnlQueries()).map((q) => [q.get('resolution'), q.get('start_timestamp')])).toContainEqual(['1d', String(today() - 9 * D)]);
    await page.getByTestId('stats-period-1m').click();
    await expect(page.getByTestId('stat-pnl')).toHaveText('$2.00');

    // Estimated Fees Saved opens the comparison
    await page.getByTestId('stat-estimated_fees').click();
    await expect(page.getByTestId('fee-comparison-row-binance')).toContainText('$');
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('fee-comparison')).toBeHidden();

    // every chart tab draws its SVG
    for (const tab of ['balance', 'cumulative_pnl', 'pnl', 'return_percentage', 'equity_breakdown']) {
      await page.getByTestId(`chart-tab-${tab}`).click();
      const chart = page.getByTestId('portfolio-chart');
      await expect(chart).toHaveAttribute('data-tab', tab);
      await expect(chart.locator('svg path').first()).toBeAttached();
    }
    await page.getByTestId('chart-tab-balance').click();

    // the calendar shows a day's PnL and pages back
    await page.getByTestId('open-pnl-calendar').click();
    const calendar = page.getByTestId('pnl-calendar');
    await expect(calendar).toBeVisible();
    const yesterday = new Date((today() - D) * 1000);
    if (yesterday.getUTCMonth() === new Date().getUTCMonth()) {
      await expect(calendar.getByTestId(`calendar-day-${yesterday.getUTCDate()}`)).toContainText('+8.00', { timeout: 30_000 });
    }
    await expect(calendar.getByTestId('calendar-next')).toBeDisabled();
    const shown = await calendar.getByTestId('calendar-month').textContent();
    await calendar.getByTestId('calendar-previous').click();
    await expect(calendar.getByTestId('calendar-month')).not.toHaveText(shown ?? '');
    await page.keyboard.press('Escape');

    // the tier chip opens the account type switch
    await page.getByTestId('tier-chip').click();
    await expect(page.getByTestId('switch-tier-modal')).toBeVisible();
    await page.getByTestId('switch-tier-modal').getByRole('button', { name: 'Close' }).click();
    await expect(page.getByTestId('switch-tier-modal')).toBeHidden();

    // screenshots: both themes, desktop and phone
    for (const theme of ['dark', 'light']) {
      for (const width of [1440, 390]) {
        await page.setViewportSize({ width, height: 900 });
        await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
        const shot = async (name: string) => page.screenshot({ path: testInfo.outputPath(`portfolio-${theme}-${width}-${name}.png`), fullPage: name === 'overview' });
        await page.getByTestId('stats-tab-overview').click();
        await shot('overview');
        await openPerformance(page);
        await shot('performance');
        for (const tab of ['balance', 'cumulative_pnl', 'pnl', 'return_percentage', 'equity_breakdown']) {
          await page.getByTestId(`chart-tab-${tab}`).click();
          await expect(page.getByTestId('portfolio-chart')).toHaveAttribute('data-tab', tab);
          await page.getByTestId('portfolio-charts').screenshot({ path: testInfo.outputPath(`portfolio-${theme}-${width}-chart-${tab}.png`) });
        }
        await page.getByTestId('open-pnl-calendar').click();
        await expect(page.getByTestId('pnl-calendar')).toBeVisible();
        await shot('calendar');
        await page.keyboard.press('Escape');
        await page.getByTestId('stat-estimated_fees').click();
        await expect(page.getByTestId('fee-comparison')).toBeVisible();
        await shot('comparison');
        await page.keyboard.press('Escape');
      }
    }
    expect(errors).toEqual([]);
  });

  test('a pool account has no pool or staking rows and no pool type', async ({ page }) => {
    const wallet = await installTestWallet(page);
    await createTestbedAccount(wallet.address);
    const pool = (await control('POST', '/accounts', { l1_address: wallet.address, account_type: 2 })).account.account_index as number;
    await page.addInitScript((index) => localStorage.setItem('lastAccountIndex', JSON.stringify(index)), pool);
    await page.goto('/portfolio');
    await connectTestWallet(page);
    await page.getByTestId('auth-main-button').click();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await expect(page.getByTestId('account-index')).toHaveText(`#${pool}`);
    await expect(page.getByTestId('balance-total_equity')).toBeVisible();
    await expect(page.getByTestId('balance-public_pool_equity')).toHaveCount(0);
    await expect(page.getByTestId('balance-staking_equity')).toHaveCount(0);
    await expect(page.getByTestId('perps-unrealized_pnl')).toHaveCount(0);
    await openPerformance(page);
    await page.getByTestId('stats-type').click();
    await expect(page.getByTestId('stats-type-option-trade')).toBeVisible();
    await expect(page.getByTestId('stats-type-option-pool')).toHaveCount(0);
  });

  test('a single record shows the first-day text', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/portfolio' });
    await control('POST', '/pnl', { account_index: accountIndex, resolution: '1d', records: [{ interval_start_timestamp: today(), is_final: false, total_equity: '10000' }] });
    await page.reload();
    await expect(page.getByTestId('first-day-no-data')).toBeVisible({ timeout: 30_000 });
  });
});
