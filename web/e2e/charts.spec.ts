// The charts in Chromium on a harness page of their own: the built-in chart drawing the testbed's
// candles, its screenshot file, the depth and funding views, and the printed figures (time to the
// first bars, frame time while the crosshair moves over 10,000 bars with 20 lines).
import { mkdtemp, rm } from 'node:fs/promises';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview, type PreviewServer } from 'vite';
import { expect, test } from './fixtures';

interface ChartHarness {
  firstBarsMs(): number;
  barCount(): number;
  lastBar(): { timestamp: number; close: number } | null;
  overlayCount(): number;
  loadOlder(target: number): Promise<number>;
  startFrames(): () => void;
  stopFrames(): number[];
  stop?: () => void;
}
declare global {
  interface Window {
    chartHarness: ChartHarness;
  }
}

const configFile = fileURLToPath(new URL('./chart_harness/vite.config.ts', import.meta.url));
const TESTBED = 'http://127.0.0.1:8790';

let outDir: string;
let server: PreviewServer;
let origin: string;

test.beforeAll(async () => {
  outDir = await mkdtemp(join(tmpdir(), 'quarvel-chart-harness-'));
  await build({ configFile, build: { outDir } });
  server = await preview({ configFile, build: { outDir }, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
  const { port } = server.httpServer.address() as AddressInfo;
  origin = `http://127.0.0.1:${port}`;
});

test.beforeEach(async ({ page }) => {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`console error: ${m.text()}`);
  });
});

test.afterAll(async () => {
  await server?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

const percentile = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))] ?? NaN;
};

test.describe('built-in chart', () => {
  test('draws the testbed candles and prints the time to the first bars', async ({ page }) => {
    await page.goto(`${origin}/?view=kline&rest=${encodeURIComponent(TESTBED)}&market=1&resolution=5`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 20_000 });
    const count = await page.evaluate(() => window.chartHarness.barCount());
    expect(count).toBeGreaterThan(10);
    const last = await page.evaluate(() => window.chartHarness.lastBar());
    expect(last?.timestamp ?? 0).toBeGreaterThan(Date.now() - 60 * 60_000);
    const firstBars = await page.evaluate(() => window.chartHarness.firstBarsMs());
    console.log(`figure: time to first bars (built-in chart, testbed, 5m): ${firstBars.toFixed(0)} ms for ${count} bars`);
  });

  test('saves its screenshot as quarvel-chart-<ms>.png', async ({ page }) => {
    await page.goto(`${origin}/?view=kline&rest=${encodeURIComponent(TESTBED)}&market=1&resolution=15`);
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

  test('prints the frame time while the crosshair moves over 10,000 bars with 20 lines', async ({ page }) => {
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.goto(`${origin}/?view=bench&bars=10000&lines=20`);
    await expect(page.getByTestId('kline-chart')).toHaveAttribute('data-loading', 'false', { timeout: 30_000 });
    // older bars load 500 at a time as the oldest one comes into view
    expect(await page.evaluate(() => window.chartHarness.loadOlder(10_000))).toBeGreaterThanOrEqual(10_000);
    const box = (await page.getByTestId('kline-chart').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    // zoom out to the smallest bar spacing so that as many bars as fit are drawn
    for (let k = 0; k < 30; k++) await page.mouse.wheel(0, 400);
    expect(await page.evaluate(() => window.chartHarness.overlayCount())).toBeGreaterThanOrEqual(20);
    await page.evaluate(() => {
      window.chartHarness.stop = window.chartHarness.startFrames();
    });
    for (let k = 0; k < 200; k++) await page.mouse.move(box.x + 20 + ((box.width - 120) * k) / 200, box.y + 60 + ((box.height - 200) * (k % 40)) / 40);
    const frames = await page.evaluate(() => {
      window.chartHarness.stop?.();
      return window.chartHarness.stopFrames();
    });
    expect(frames.length).toBeGreaterThan(10);
    const bars = await page.evaluate(() => window.chartHarness.barCount());
    console.log(
      `figure: crosshair frame time over ${bars} loaded bars with 20 lines: median ${percentile(frames, 50).toFixed(1)} ms, p95 ${percentile(frames, 95).toFixed(1)} ms, max ${Math.max(...frames).toFixed(1)} ms (${frames.length} frames)`,
    );
  });
});

test.describe('market charts', () => {
  test('depth chart draws both sides', async ({ page }) => {
    await page.goto(`${origin}/?view=depth`);
    const svg = page.getByTestId('depth-chart').locator('svg');
    await expect(svg).toBeVisible();
    expect(await svg.locator('path').count()).toBeGreaterThanOrEqual(4);
  });

  test('funding view draws the testbed history', async ({ page }) => {
    await page.goto(`${origin}/?view=funding&rest=${encodeURIComponent(TESTBED)}&market=1`);
    await expect(page.getByTestId('funding-current-rate')).toHaveText('0.0012%');
    await expect(page.getByTestId('funding-countdown')).toContainText(/\d\d:\d\d/);
    const svg = page.getByTestId('funding-chart').locator('svg');
    await expect(svg).toBeVisible();
    await expect.poll(async () => svg.locator('path').count()).toBeGreaterThan(2);
  });
});
