// The trade page's layout on the built page against the testbed: the default window (1440 x 900)
// with its account tables in view, and the phone width (390 px) with the stacked panels, the order
// book's levels and the Buy / Sell footer inside the screen.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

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

/** Whether the element lies inside `outer` (both boxes of the window). */
const within = (inner: { x: number; y: number; width: number; height: number }, outer: { x: number; y: number; width: number; height: number }) =>
  inner.x >= outer.x - 0.5 && inner.x + inner.width <= outer.x + outer.width + 0.5 && inner.y >= outer.y - 0.5 && inner.y + inner.height <= outer.y + outer.height + 0.5;

test('1440 x 900 with a position and an order: the row actions and the TP/SL header show without scrolling sideways; empty text sits under the header', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const { accountIndex } = await createAccountAndSignIn(page, { collateral: '100000', path: '/trade/ETH' });
  await control('/accounts/state', { index: accountIndex, positions: [{ market_id: 0, size: '0.5', entry_price: '3000' }] });
  await control('/accounts/orders', { index: accountIndex, orders: [{ market_id: 0, side: 'buy', price: 100_000, size: 100 }] });

  const positions = page.getByTestId('positions-table');
  await expect(positions.locator('tbody tr[data-index]')).toHaveCount(1, { timeout: 30_000 });
  const panel = (await positions.boundingBox())!;
  expect(await positions.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(1);
  for (const id of ['close-position-button', 'reverse-position-button', 'modify-sltp-button']) {
    expect(within((await positions.getByTestId(id).boundingBox())!, panel), id).toBe(true);
  }
  // the TP/SL header is whole, not cut to "TP…"
  const tpsl = positions.locator('thead th').filter({ hasText: 'TP/SL' }).locator('span.truncate');
  expect(await tpsl.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(0);

  await page.getByTestId('tab-open_orders').click();
  const orders = page.getByTestId('open-orders-table');
  await expect(orders.locator('tbody tr[data-index]')).toHaveCount(1, { timeout: 30_000 });
  expect(await orders.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(1);
  const cancel = orders.locator('tbody tr[data-index] td').last();
  expect(within((await cancel.boundingBox())!, (await orders.boundingBox())!)).toBe(true);

  // a table with no rows says so where its first row would be, inside the window
  await page.getByTestId('tab-twap').click();
  await expect(page.getByTestId('table-empty-text')).toBeInViewport();
  const tables = await box(page, 'user-orders-table');
  expect((await box(page, 'table-empty-text')).y - tables.y).toBeLessThan(36 + 32 + 31.68 + 8);
  await page.screenshot({ path: `${SHOTS}/trade-layout-1440x900-tables.png` });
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
