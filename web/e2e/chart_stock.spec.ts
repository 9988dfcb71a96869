// The chart area's stock sections against the testbed's tokenised stock and fund: the stock's
// perpetual shows its financials and, in the funding view, its index's contract roll; the fund's
// spot market shows its dividends and no financials. Nothing on the testbed is changed.
import { expect, test } from './fixtures';

test('a stock shows its financials and its contract roll', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/trade/ACME', { waitUntil: 'commit' });
  const financialsTab = page.getByTestId('chart-tab-financials');
  await expect(financialsTab).toBeVisible({ timeout: 60_000 });
  // a perpetual market: funding, but no dividends
  await expect(page.getByTestId('chart-tab-dividends')).toHaveCount(0);
  await financialsTab.click();
  const panel = page.getByTestId('financials-panel');
  await expect(panel).toBeVisible({ timeout: 30_000 });
  // the market cap in compact form, the latest quarter's figures, the next earnings after the close
  await expect(page.getByTestId('financials-figure-market_cap')).toContainText('$412.5B');
  await expect(page.getByTestId('financials-figure-revenue')).toContainText('$24B');
  await expect(page.getByTestId('financials-next-earnings')).toContainText('After Market Close');
  for (const chart of ['income', 'eps', 'balance_sheet', 'cash_flow']) await expect(page.getByTestId(`financials-chart-${chart}`).locator('svg path').first()).toBeAttached();
  await expect(page.getByTestId('financials-earnings').locator('svg')).toBeVisible();

  await page.getByTestId('chart-tab-funding').click();
  const roll = page.getByTestId('funding-roll');
  await expect(roll).toContainText('Contract Roll in Progress', { timeout: 30_000 });
  await expect(page.getByTestId('funding-roll-steps').locator('[data-state]')).toHaveCount(5);
  await expect(page.getByTestId('funding-roll-countdown')).toHaveText(/^(\d+:)?\d\d:\d\d$/);
  await expect(page.getByTestId('funding-roll-delta')).toHaveText('+1.25');
  await page.getByTestId('funding-roll-open').click();
  await expect(page.getByTestId('rolling-fundings-modal')).toContainText(/Step [1-5] of 5/);
  await page.keyboard.press('Escape');
});

test('a fund shows its dividends and no financials', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  // a busy machine may take long to finish loading every resource: the checks below wait for what they need
  await page.goto('/trade/QETF_USDC', { waitUntil: 'commit' });
  const dividendsTab = page.getByTestId('chart-tab-dividends');
  await expect(dividendsTab).toBeVisible({ timeout: 60_000 });
  await expect(page.getByTestId('chart-tab-financials')).toHaveCount(0);
  await dividendsTab.click();
  await expect(page.getByTestId('dividends-next')).toBeVisible({ timeout: 30_000 });
  await expect(page.getByTestId('dividend-headline-amount')).toHaveText('$1.72');
  await expect(page.getByTestId('dividend-headline-frequency')).toHaveText('Quarterly');
  // the exchange's distributions carry no currency and show in USD
  await expect(page.getByTestId('dividends-distributions').locator('tbody tr').first()).toContainText('$1.6856');
  await expect(page.getByTestId('dividends-history').locator('tbody tr')).not.toHaveCount(0);
});
