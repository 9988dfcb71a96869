// The trade page's advanced chart in the chart-library build, whose library host is the testbed:
// the testbed serves its stand-in for the library at the pinned version path. A signed-in account
// with a long position: the widget is built for the page's market, follows the header's resolution
// and routes the page on its own symbol change; "+ SL" dragged 20 px below the entry places a
// stop-loss at the dropped price on the testbed, a drag under 10 px places nothing; the stop-loss's
// line moved sends a modification and its cancel cancels it; and when the library answers 404 the
// built-in chart takes its place with the same lines.
import type { Page } from '@playwright/test';
import { dragStopLossHandle, standInY } from './chart_stand_in';
import { expect, test } from './fixtures';
import { journalMark, sentSince, sentTypes } from './journal';
import { BUILT_TESTBED_PORT, CHARTLIB, TESTBED } from './ports';
import { accountState, createAccountAndSignIn, placeMarketOrder } from './test_wallet';

test.use({ baseURL: CHARTLIB });

const ETH = 0;
const LIBRARY = '/fe/charting_library/30.0.0/charting_library.js';

const ethOrders = async (accountIndex: number) => ((await accountState(accountIndex)).open_orders as any[]).filter((o) => o.market_index === ETH);
const ethPosition = async (accountIndex: number) => ((await accountState(accountIndex)).positions as any[]).find((p) => p.market_id === ETH);

const lineLocator = (page: Page, kind: 'order' | 'position') => page.getByTestId(`tv-${kind}-line`);
const linePrices = async (page: Page, kind: 'order' | 'position') =>
  (await lineLocator(page, kind).evaluateAll((els) => els.map((e) => e.getAttribute('data-price')))).map(Number);

test.beforeEach(async ({ page, request }) => {
  await request.delete(`${TESTBED}/__testbed/faults`);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
});

test('the advanced chart on the trade page: options, resolution, "+ SL" drags, line modify and cancel, and the built-in chart after a 404 with the same lines', async ({ page, request }) => {
  // a signed-in journey over two chart builds, with an order modified and cancelled from its line: up to 29 s, on two cores or a busy machine
  test.setTimeout(60_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });

  // the widget, built for the page's market from the build's library host
  await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-count', /^[1-9]\d*$/, { timeout: 60_000 });
  const [created] = await page.evaluate(() => window.__chartStandIn.calls('widget'));
  expect(created.args[0]).toMatchObject({
    container: 'tv-price-chart',
    library_path: `http://127.0.0.1:${BUILT_TESTBED_PORT}/fe/charting_library/30.0.0/`,
    symbol: 'ETH',
    locale: 'en',
  });
  await expect(page.getByTestId('kline-chart')).toHaveCount(0);

  // the header's resolution bar sets the widget's interval
  const idle = page.getByTestId('chart-resolution-bar').locator('button[aria-pressed="false"]').first();
  const resolution = (await idle.getAttribute('data-testid'))!.replace('chart-resolution-', '');
  await idle.click();
  await expect.poll(() => page.evaluate(() => window.__chartStandIn.calls('setResolution').map((c) => c.args[1]))).toContain(resolution);
  await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-resolution', resolution);

  // a long position: its line at the entry
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  await placeMarketOrder(page, 'long', '0.1000');
  await expect.poll(async () => Number((await ethPosition(accountIndex))?.position ?? 0), { timeout: 60_000 }).toBe(0.1);
  const entry = Number((await ethPosition(accountIndex)).avg_entry_price);
  await expect(lineLocator(page, 'position')).toHaveAttribute('data-price', String(entry), { timeout: 30_000 });

  // the quick market order pill sits over the chart's top left, above the handles: where the entry
  // line runs under it, the pointer would reach the pill and never the chart, so it is closed first
  const pill = page.getByTestId('quick-order-pill-market');
  await pill.getByRole('button', { name: 'Close' }).click();
  await expect(pill).toHaveCount(0);

  // "+ SL": shown with the pointer near the entry line, dragged from the handle dy px lower
  const yOf = (price: number) => standInY(page, price);
  const drag = (dy: number) => dragStopLossHandle(page, entry, dy);
  let mark = await journalMark();
  await drag(6);
  const dropY = await drag(20);
  await expect.poll(async () => (await ethOrders(accountIndex)).length, { timeout: 30_000 }).toBe(1);
  // one create (in a batch of one group), for the long drag only
  expect(await sentTypes(mark)).toEqual([14]);
  const [stop] = await ethOrders(accountIndex);
  expect(stop).toMatchObject({ type: 'stop-loss-limit', is_ask: true, reduce_only: true });
  const trigger = Number(stop.trigger_price);
  // at the price under the pointer at the drop, which the 6 px drag would have put much nearer the entry
  expect(Math.abs((await yOf(trigger)) - dropY)).toBeLessThan(2);
  const pxPerUnit = (await yOf(entry - 1)) - (await yOf(entry));
  expect(entry - trigger).toBeGreaterThan(15 / pxPerUnit);
  await expect.poll(() => linePrices(page, 'order'), { timeout: 30_000 }).toEqual([trigger]);

  // the stop-loss's line moved 1 % lower: a modification; then its cancel: a cancel
  const moved = Number((trigger * 0.99).toFixed(2));
  mark = await journalMark();
  await page.evaluate((p) => window.__chartStandIn.fireLine(0, 'onMove', p), moved);
  await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 30_000 }).toEqual([17]);
  await expect.poll(async () => (await ethOrders(accountIndex)).map((o) => Number(o.trigger_price)), { timeout: 30_000 }).toEqual([moved]);
  await expect.poll(() => linePrices(page, 'order'), { timeout: 30_000 }).toEqual([moved]);

  // the library answers 404 once: the built-in chart takes the widget's place with the same lines
  await request.post(`${TESTBED}/__testbed/faults`, { data: { method: 'GET', path: LIBRARY, status: 404, count: 1 } });
  await page.reload();
  await expect(page.getByTestId('chart-fallback')).toBeVisible({ timeout: 60_000 });
  const kline = page.getByTestId('kline-chart');
  await expect(kline).toHaveAttribute('data-loading', 'false', { timeout: 60_000 });
  await expect(page.getByTestId('tv-stand-in')).toHaveCount(0);
  await expect.poll(async () => ((await kline.getAttribute('data-lines')) ?? '').split(';'), { timeout: 30_000 }).toEqual(
    expect.arrayContaining([`position ${entry}`, `order ${moved}`]),
  );

  // back on the widget (the fault was spent): its cancel cancels the stop-loss
  await page.reload();
  await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-count', /^[1-9]\d*$/, { timeout: 60_000 });
  await expect.poll(() => linePrices(page, 'order'), { timeout: 30_000 }).toEqual([moved]);
  mark = await journalMark();
  await page.evaluate(() => window.__chartStandIn.fireLine(0, 'onCancel'));
  await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 30_000 }).toEqual([15]);
  await expect.poll(async () => (await ethOrders(accountIndex)).length, { timeout: 30_000 }).toBe(0);

  // the widget's own symbol change routes the page
  await page.evaluate(() => window.__chartStandIn.userSetSymbol('BTC'));
  await expect(page).toHaveURL(/\/trade\/BTC$/);
});
