// The trade page's chart header on the page as built (no advanced-chart host): the switch offers
// the built-in chart and depth only, the fullscreen button draws its icon, the Details tab shows the
// market details, and the funding tooltip leads to the funding chart.
import { expect, test } from './fixtures';

test.describe('chart header', () => {
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('chart-header')).toBeVisible({ timeout: 20_000 });
  });

  test('without a library host: no advanced choice or layouts; the fullscreen icon is drawn', async ({ page }) => {
    const header = page.getByTestId('chart-header');
    await expect(header.getByTestId('chart-view-kline')).toHaveAttribute('aria-pressed', 'true');
    await expect(header.getByTestId('chart-view-tradingview')).toHaveCount(0);
    await expect(header.getByTestId('chart-layout-dropdown')).toHaveCount(0);
    const icon = header.getByTestId('chart-fullscreen').locator('[data-icon="fullscreen"] svg');
    await expect(icon).toBeVisible();
    const box = (await icon.boundingBox())!;
    expect(box.width).toBeGreaterThan(8);
  });

  test('Details shows the market details; the funding tooltip opens the funding chart', async ({ page }) => {
    await page.getByTestId('chart-tab-details').click();
    await expect(page.getByTestId('trade-chart-area').getByTestId('market-details')).toBeVisible();

    await page.getByTestId('funding-rate').hover();
    const link = page.getByTestId('funding-chart-link');
    await expect(link).toBeVisible();
    await link.click();
    await expect(page.getByTestId('funding-view')).toBeVisible();
    await expect(page.getByTestId('chart-tab-funding')).toHaveAttribute('aria-selected', 'true');
  });

  test('the swap layout on a spot market hides the Details section; a perpetual keeps it', async ({ page }) => {
    await page.addInitScript(() => window.localStorage.setItem('layoutPreferences', JSON.stringify({ tradeLayoutPreset: 'swap' })));
    await page.goto('/trade/ETH_USDC');
    await expect(page.getByTestId('chart-tab-price')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('chart-tab-details')).toHaveCount(0);
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('chart-tab-funding')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('chart-tab-details')).toBeVisible();
  });
});
