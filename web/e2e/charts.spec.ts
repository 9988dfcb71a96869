// The charts in Chromium on a harness page of their own: the built-in chart drawing the testbed's
// candles, its screenshot file, the depth and funding views, the advanced widget (the testbed's
// stand-in) with its lines, "+ SL" handle and fallbacks, and the printed time to the first bars.
import type { Page } from '@playwright/test';
import { dragStopLossHandle, standInY } from './chart_stand_in';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { TESTBED } from './ports';

interface ChartHarness {
  firstBarsMs(): number;
  barCount(): number;
  lastBar(): { timestamp: number; close: number } | null;
  overlayCount(): number;
  listingCount(): number;
  loadOlder(target: number): Promise<number>;
  routes(): string[];
  startFrames(): () => void;
  stopFrames(): number[];
  stop?: () => void;
  lines(): { entry: number; order: number } | null;
  placements(): { kind: 'tp' | 'sl'; price: number; plan: { kind: string; groups?: { type: string; params: Record<string, number> }[][] } }[];
  refusals(): string[];
}
declare global {
  interface Window {
    chartHarness: ChartHarness;
  }
}

const harness = serveHarness(new URL('./chart_harness/vite.config.ts', import.meta.url));

test.beforeEach(async ({ page }) => {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`console error: ${m.text()}`);
  });
});

test.describe('built-in chart', () => {
  test('draws the testbed candles and prints the time to the first bars', async ({ page }) => {
    await page.goto(`${harness.origin}/?view=kline&rest=${encodeURIComponent(TESTBED)}&market=1&resolution=5`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 20_000 });
    const count = await page.evaluate(() => window.chartHarness.barCount());
    expect(count).toBeGreaterThan(10);
    const last = await page.evaluate(() => window.chartHarness.lastBar());
    expect(last?.timestamp ?? 0).toBeGreaterThan(Date.now() - 60 * 60_000);
    const firstBars = await page.evaluate(() => window.chartHarness.firstBarsMs());
    console.log(`figure: time to first bars (built-in chart, testbed, 5m): ${firstBars.toFixed(0)} ms for ${count} bars`);
  });

  test("ends at the market's last trade: the history runs into the live market without a jump", async ({ page, request }) => {
    // the held clock stops the generator, so the last trade stays where the chart reads it
    expect((await request.post(`${TESTBED}/__testbed/clock`, { data: { stepped: true } })).ok()).toBe(true);
    await page.goto(`${harness.origin}/?view=kline&rest=${encodeURIComponent(TESTBED)}&market=1&resolution=1`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 20_000 });
    const last = await page.evaluate(() => window.chartHarness.lastBar());
    const trades = (await (await request.get(`${TESTBED}/api/v1/recentTrades?market_id=1&limit=1`)).json()) as { trades: { price: string }[] };
    const trade = Number(trades.trades[0]?.price ?? (await (await request.get(`${TESTBED}/api/v1/orderBookDetails?market_id=1`)).json()).order_book_details[0].last_trade_price);
    // one generator step moves the price by at most two steps of 1/10,000 of it
    const walk = 2 * Math.round(trade / 10_000 / 0.1) * 0.1;
    expect(Math.abs((last?.close ?? 0) - trade)).toBeLessThanOrEqual(walk + 1e-9);
  });

  test('saves its screenshot as quarvel-chart-<ms>.png', async ({ page }) => {
    await page.goto(`${harness.origin}/?view=kline&rest=${encodeURIComponent(TESTBED)}&market=1&resolution=15`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 20_000 });
    await page.getByTestId('chart-screenshot-menu').click();
    const before = Date.now();
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('chart-screenshot-save').click()]);
    const name = download.suggestedFilename();
    expect(name).toMatch(/^quarvel-chart-\d+\.png$/);
    const ms = Number(name.slice('quarvel-chart-'.length, -4));
    expect(ms).toBeGreaterThanOrEqual(before - 1000);
    expect(ms).toBeLessThanOrEqual(Date.now());
  });

  // the frame time itself is a figure of the benchmarks (web/bench/chart_crosshair)
  test('draws 10,000 loaded bars with 20 lines and the listing line, and the crosshair moves over them', async ({ page }) => {
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.goto(`${harness.origin}/?view=bench&bars=10000&lines=20`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 30_000 });
    // older bars load 500 at a time as the oldest one comes into view
    expect(await page.evaluate(() => window.chartHarness.loadOlder(10_000))).toBeGreaterThanOrEqual(10_000);
    const box = (await page.getByTestId('kline-chart').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    // zoom out to the smallest bar spacing so that as many bars as fit are drawn
    for (let k = 0; k < 30; k++) await page.mouse.wheel(0, 400);
    expect(await page.evaluate(() => window.chartHarness.overlayCount())).toBeGreaterThanOrEqual(20);
    // the market launched an hour ago, inside the loaded history: its listing line is drawn
    expect(await page.evaluate(() => window.chartHarness.listingCount())).toBe(1);
    await page.evaluate(() => {
      window.chartHarness.stop = window.chartHarness.startFrames();
    });
    for (let k = 0; k < 20; k++) await page.mouse.move(box.x + 20 + ((box.width - 120) * k) / 20, box.y + 60 + ((box.height - 200) * (k % 4)) / 4);
    // the page went on drawing frames while the crosshair moved, and nothing threw
    await expect.poll(() => page.evaluate(() => window.chartHarness.stopFrames().length)).toBeGreaterThan(10);
    await page.evaluate(() => window.chartHarness.stop?.());
    expect(errors).toEqual([]);
    expect(await page.evaluate(() => window.chartHarness.barCount())).toBeGreaterThanOrEqual(10_000);
  });
});

test.describe('market charts', () => {
  test('depth chart draws both sides', async ({ page }) => {
    await page.goto(`${harness.origin}/?view=depth`);
    const svg = page.getByTestId('depth-chart').locator('svg');
    await expect(svg).toBeVisible();
    expect(await svg.locator('path').count()).toBeGreaterThanOrEqual(4);
  });

  test('funding view draws the testbed history', async ({ page }) => {
    await page.goto(`${harness.origin}/?view=funding&rest=${encodeURIComponent(TESTBED)}&market=1`);
    await expect(page.getByTestId('funding-current-rate')).toHaveText('0.0012%');
    await expect(page.getByTestId('funding-countdown')).toContainText(/\d\d:\d\d/);
    const svg = page.getByTestId('funding-chart').locator('svg');
    await expect(svg).toBeVisible();
    await expect.poll(async () => svg.locator('path').count()).toBeGreaterThan(2);
  });
});

test.describe('advanced chart widget (the testbed serves its stand-in at the library path)', () => {
  const tvUrl = () => `${harness.origin}/?view=tv&host=${encodeURIComponent(TESTBED)}&rest=${encodeURIComponent(TESTBED)}&resolution=5`;

  test.beforeEach(async ({ request }) => {
    await request.delete(`${TESTBED}/__testbed/faults`);
  });

  test('is built with the expected options, follows the page resolution and routes the page on its own symbol change', async ({ page }) => {
    await page.goto(tvUrl());
    await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-count', /^[1-9]\d*$/, { timeout: 20_000 });
    const [created] = await page.evaluate(() => window.__chartStandIn.calls('widget'));
    const options = created.args[0] as Record<string, unknown>;
    expect(options).toMatchObject({
      container: 'tv-price-chart',
      library_path: `${TESTBED}/fe/charting_library/30.0.0/`,
      interval: '5',
      symbol: 'BTC',
      locale: 'en',
      autosize: true,
      auto_save_delay: 1,
      theme: 'dark',
      custom_font_family: 'Inter, system-ui, Segoe UI, Roboto, Helvetica Neue, sans-serif',
      overrides: expect.objectContaining({ 'paneProperties.background': '#121218', 'scalesProperties.fontSize': 10, 'mainSeriesProperties.style': 1 }),
    });
    expect(options.disabled_features).toEqual(expect.arrayContaining(['header_widget', 'timeframes_toolbar', 'order_panel', 'drawing_templates']));
    expect(options.enabled_features).toEqual(expect.arrayContaining(['hide_right_toolbar', 'show_symbol_logos', 'iframe_loading_compatibility_mode']));
    expect((await page.evaluate(() => window.__chartStandIn.calls('onReady')))[0].args[0]).toMatchObject({ supports_marks: true, supports_timescale_marks: true });

    await page.getByTestId('harness-resolution-60').click();
    await expect.poll(() => page.evaluate(() => window.__chartStandIn.calls('setResolution').map((c) => c.args[1]))).toContain('60');
    await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-resolution', '60');

    // the user's own interval change comes back to the page
    await page.evaluate(() => window.__chartStandIn.userSetResolution('15'));
    await expect(page.getByTestId('harness-resolution-15')).toHaveAttribute('aria-pressed', 'true');

    await page.evaluate(() => window.__chartStandIn.userSetSymbol('ETH'));
    await expect.poll(() => page.evaluate(() => window.chartHarness.routes())).toEqual(['/trade/ETH']);
  });

  // the harness gives both charts a long position entered at the market's last close and a resting buy 2 % below it
  const harnessLines = async (page: Page) => {
    await expect.poll(() => page.evaluate(() => window.chartHarness.lines()), { timeout: 20_000 }).not.toBeNull();
    return (await page.evaluate(() => window.chartHarness.lines()))!;
  };

  test('draws the lines; "+ SL" dragged 20 px places a stop-loss, a drag under 10 px places nothing', async ({ page }) => {
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.goto(tvUrl());
    await expect(page.getByTestId('tv-bars')).toHaveAttribute('data-count', /^[1-9]\d*$/, { timeout: 20_000 });
    const lines = await harnessLines(page);
    await expect(page.getByTestId('tv-order-line')).toHaveAttribute('data-price', String(lines.order));
    await expect(page.getByTestId('tv-position-line')).toHaveAttribute('data-price', String(lines.entry));

    const yOf = (price: number) => standInY(page, price);
    const drag = (dy: number) => dragStopLossHandle(page, lines.entry, dy);
    await drag(6);
    const dropY = await drag(20);
    await expect.poll(() => page.evaluate(() => window.chartHarness.placements().length)).toBe(1);
    const [placed] = await page.evaluate(() => window.chartHarness.placements());
    expect(await page.evaluate(() => window.chartHarness.refusals())).toEqual([]);
    // the price under the pointer at the drop (the 6 px drag would have put it much nearer the entry)
    const pxPerUnit = (await yOf(lines.entry - 1)) - (await yOf(lines.entry));
    expect(placed.kind).toBe('sl');
    expect(Math.abs((await yOf(placed.price)) - dropY)).toBeLessThan(2);
    expect(lines.entry - placed.price).toBeGreaterThan(15 / pxPerUnit);
    // one reduce-only stop-loss limit sell for the whole position, triggered at the dropped price
    expect(placed.plan.kind).toBe('groups');
    expect(placed.plan.groups).toHaveLength(1);
    const [[create]] = placed.plan.groups!;
    expect(create.type).toBe('create');
    expect(create.params).toMatchObject({ orderBookIndex: 1, orderType: 3, isAsk: 1, reduceOnly: 1, baseAmount: 0, triggerPrice: Math.round(Number(placed.price.toFixed(2)) * 100) });
    expect(create.params.price).toBeLessThan(create.params.triggerPrice);
  });

  test('falls back to the built-in chart with the same lines when the library answers 404', async ({ page, request }) => {
    await request.post(`${TESTBED}/__testbed/faults`, { data: { method: 'GET', path: '/fe/charting_library/30.0.0/charting_library.js', status: 404, count: 1 } });
    await page.goto(tvUrl());
    await expect(page.getByTestId('chart-fallback')).toBeVisible();
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 20_000 });
    await expect(page.getByTestId('tv-stand-in')).toHaveCount(0);
    // the resting buy and the position's entry as pills
    const lines = await harnessLines(page);
    const drawn = async () => ((await page.getByTestId('kline-chart').getAttribute('data-lines')) ?? '').split(';');
    await expect.poll(drawn).toEqual(expect.arrayContaining([`order ${lines.order}`, `position ${lines.entry}`]));
  });

  test('falls back when no history was asked for within 20 s of page time', async ({ page }) => {
    await page.clock.install();
    await page.addInitScript(() => {
      window.__chartStandInHold = true;
    });
    await page.goto(tvUrl());
    await expect(page.getByTestId('tv-stand-in')).toBeAttached();
    await expect(page.getByTestId('tv-chart-skeleton')).toBeAttached();
    await page.clock.fastForward(19_000);
    await expect(page.getByTestId('chart-fallback')).toHaveCount(0);
    await page.clock.fastForward(1_500);
    await expect(page.getByTestId('chart-fallback')).toBeVisible();
  });

  test('refuses a library that does not match the build\'s integrity hash', async ({ page }) => {
    const wrong = 'sha384-' + 'A'.repeat(64);
    await page.goto(`${tvUrl()}&sri=${encodeURIComponent(wrong)}`);
    await expect(page.getByTestId('chart-fallback')).toBeVisible();
    await expect(page.getByTestId('tv-stand-in')).toHaveCount(0);
  });
});
