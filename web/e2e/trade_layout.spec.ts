// The trade page's layout on the built page against the testbed: the default window (1440 x 900)
// with its account tables in view, and the phone width (390 px) with the stacked panels, the order
// book's levels and the Buy / Sell footer inside the screen.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';

const SHOTS = 'test-results/screenshots';

/** How far the document reaches past the window's right edge (0 when it fits). */
const sidewaysOverflow = (page: Page) => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);

const box = async (page: Page, testId: string) => (await page.getByTestId(testId).first().boundingBox())!;

test('1440 x 900: the tables show their tab bar, header and five rows above the footer, the banner above the grid', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('trade-grid')).toBeVisible({ timeout: 20_000 });
  const tables = await box(page, 'user-orders-table');
  const footer = await box(page, 'app-footer');
  // tab bar 36, header 32 and five rows of 31.68 px
  expect(footer.y - tables.y).toBeGreaterThanOrEqual(36 + 32 + 5 * 31.68);

  // scrolled, the grid's panels slide under the top bar's lower edge, never behind the banner
  const bar = await box(page, 'trade-topbar');
  const scroll = page.getByTestId('trade-grid-scroll');
  expect((await scroll.boundingBox())!.y).toBeGreaterThanOrEqual(bar.y + bar.height);
  await scroll.evaluate((el) => el.scrollTo(0, 120));
  await expect.poll(() => scroll.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
  const header = await box(page, 'market-header');
  const visibleTop = await scroll.evaluate((el) => el.getBoundingClientRect().top);
  expect(header.y).toBeLessThan(visibleTop);
  await page.screenshot({ path: `${SHOTS}/trade-layout-1440x900.png` });
});

test('390 px: the stacked order book shows levels, the Buy / Sell footer is there and nothing runs past the screen', async ({ page }) => {
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('trade-stack')).toBeVisible({ timeout: 20_000 });
  const book = page.getByTestId('trade-panel-OrderBook');
  await book.scrollIntoViewIfNeeded();
  await expect(book.getByTestId('ob-ask-row-0')).toBeVisible({ timeout: 20_000 });
  await expect(book.getByTestId('ob-bid-row-0')).toBeVisible();
  expect((await book.boundingBox())!.height).toBeGreaterThan(320);

  const footer = page.getByTestId('mobile-trade-footer');
  await expect(footer).toBeVisible();
  await expect(page.getByTestId('mobile-buy')).toBeVisible();
  await expect(page.getByTestId('mobile-sell')).toBeVisible();
  const footerBox = (await footer.boundingBox())!;
  expect(footerBox.x + footerBox.width).toBeLessThanOrEqual(390);

  expect(await sidewaysOverflow(page)).toBeLessThanOrEqual(0);
  await page.screenshot({ path: `${SHOTS}/trade-layout-390.png` });

  // Buy brings the order form into view
  await page.getByTestId('mobile-buy').click();
  await expect(page.getByTestId('trade-panel-PlaceOrder')).toBeInViewport();
});
