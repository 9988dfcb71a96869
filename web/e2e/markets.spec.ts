// The markets directory, the risk parameters page, the quant page and the calculator in Chromium
// over the testbed: the listed markets, search and the not-listed text, trading hours set by
// control (sleep icon, then the dot at the opening minute), a heatmap tile opening its market, the
// risk figures of positions set by control, the calculator from the tools menu, and screenshots.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

test.use({ timezoneId: 'UTC' });

async function control(path: string, body: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const json = await res.json();
  if (!res.ok) throw new Error(`testbed ${path}: ${JSON.stringify(json)}`);
  return json;
}

async function shots(page: Page, name: string, testInfo: { outputPath: (n: string) => string }) {
  for (const theme of ['dark', 'light']) {
    for (const width of [1440, 390]) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      // the new width and theme drawn: two frames
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await page.screenshot({ path: testInfo.outputPath(`${name}-${theme}-${width}.png`), fullPage: true });
    }
  }
  await page.setViewportSize({ width: 1440, height: 900 });
}

test.afterEach(async () => {
  await control('/reset', {});
});

test('the markets page lists the testbed markets, searches, and opens a market from the heatmap', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/markets');
  const table = page.getByTestId('markets-table');
  for (const symbol of ['ETH', 'BTC', 'SOL', 'ETH/USDC']) await expect(table.getByTestId(`market-cell-${symbol}`)).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('heatmap-caption')).toContainText('/ 7 markets');
  await shots(page, 'markets', testInfo);

  const search = page.getByTestId('markets-page').getByRole('textbox', { name: 'Search markets' });
  await search.fill('sol');
  await expect(table.locator('[data-testid^="market-cell-"]').first()).toHaveAttribute('data-testid', 'market-cell-SOL');
  await search.fill('xyz');
  await expect(page.getByTestId('market-not-listed')).toContainText("Oops, looks like we haven't listed XYZ yet.");
  // the default build sends no analytics: no request button, no "submitted" toast
  await expect(page.getByTestId('request-market')).toHaveCount(0);

  await search.fill('');
  await page.getByTestId('heatmap-tile-SOL').click();
  await expect(page).toHaveURL(/\/trade\/SOL$/);
});

test('trading hours set by control show the sleep icon, then the dot at the opening minute', async ({ page }) => {
  // Monday 14 December 2026, 10:00:30 UTC; the market opens at 10:01
  await page.clock.install({ time: new Date('2026-12-14T10:00:30Z') });
  const week = Array(7).fill('1001-2300').join(',');
  await control('/markets/config', { market_id: 2, trading_hours: `UTC;${week}`, price_cap_bps: 50 });
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/markets');
  const cell = page.getByTestId('markets-table').getByTestId('market-cell-SOL');
  await expect(cell.getByTestId('trading-hours-closed')).toBeVisible({ timeout: 20_000 });
  // markets open all the time show no indicator
  await expect(page.getByTestId('markets-table').getByTestId('market-cell-BTC').getByTestId('trading-hours-indicator')).toHaveCount(0);
  await cell.getByTestId('trading-hours-indicator').hover();
  const tooltip = page.getByTestId('trading-hours-tooltip').first();
  await expect(tooltip).toContainText('Market is closed until 10:01 UTC+0');
  await expect(tooltip).toContainText('±0.5%');
  await page.mouse.move(0, 0);
  await page.clock.runFor(60_000);
  await expect(cell.getByTestId('trading-hours-open')).toBeVisible();

  // the trade page's market header carries the same badge and the price-cap warning
  await page.goto('/trade/SOL');
  const trigger = page.getByTestId('market-selector-trigger');
  await expect(trigger.getByTestId('trading-hours-open')).toBeVisible({ timeout: 20_000 });
  await expect(trigger.getByTestId('market-price-cap-warning')).toHaveAttribute('aria-label', /±0\.5%/);
});

test('the risk parameters page lists perpetual markets with their limits', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/funding-market-risk-parameters');
  const table = page.getByTestId('risk-parameters-table');
  await expect(table.getByTestId('market-cell-ETH')).toBeVisible({ timeout: 20_000 });
  await expect(table.getByTestId('market-cell-ETH/USDC')).toHaveCount(0);
  await expect(table).toContainText('-0.5000%');
  await shots(page, 'risk-parameters', testInfo);
});

test('the quant page compares funding and shows the risk of positions set by control; the calculator from the tools menu', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/quant');
  await expect(page.getByTestId('funding-row-ETH')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('funding-row-ETH')).toContainText('%');
  await shots(page, 'quant-funding', testInfo);

  const { accountIndex } = await createAccountAndSignIn(page, { collateral: '10000', path: '/quant?tab=risk' });
  await control('/accounts/state', {
    index: accountIndex,
    positions: [
      { market_id: 0, size: '1', entry_price: '3200' },
      { market_id: 2, size: '-10', entry_price: '150' },
    ],
  });
  await expect(page.getByTestId('risk-value_at_risk-value')).not.toHaveText('-', { timeout: 30_000 });
  await expect(page.getByTestId('risk-value_at_risk-value')).toContainText('%');
  await expect(page.getByTestId('risk-probability_of_liquidation-value')).toContainText('%');
  await expect(page.getByTestId('risk-total_short_beta-value')).toHaveText('134.00%');
  await expect(page.getByTestId('risk-total_long_beta-value')).toHaveText('116.00%');
  await shots(page, 'quant-risk', testInfo);

  await page.getByTestId('navbar-tools-link').click();
  await page.getByTestId('navbar-calculator-link').click();
  const modal = page.getByTestId('calculator-modal');
  await expect(modal).toBeVisible();
  await modal.getByTestId('calculator-entry_price').fill('100');
  await modal.getByTestId('calculator-exit_price').fill('110');
  await modal.getByTestId('calculator-quantity').fill('1');
  await expect(modal.getByTestId('calculator-result-initial_margin')).toContainText('$10.00');
  await expect(modal.getByTestId('calculator-result-pnl')).toContainText('+$10.00');
  await expect(modal.getByTestId('calculator-result-roi')).toContainText('+100.00%');
  await modal.getByTestId('calculator-tab-target_price').click();
  await modal.getByTestId('calculator-target_roi').fill('50');
  await expect(modal.getByTestId('calculator-result-target_price')).toContainText('105');
  await page.screenshot({ path: testInfo.outputPath('calculator-1440.png') });
  await modal.getByTestId('calculator-done').click();
  await expect(modal).toBeHidden();
});
