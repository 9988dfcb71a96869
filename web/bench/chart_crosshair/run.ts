/**
 * The built-in chart's frame time while the crosshair moves over 10,000 loaded bars with 20 order
 * lines, measured in Chromium on the charts' harness page (its "bench" view: one-minute bars of a
 * random walk, no exchange). Each run opens a fresh page, loads older bars 500 at a time until
 * 10,000 are loaded, zooms out to the smallest bar spacing, then moves the pointer BENCH_MOVES times
 * across the chart while every animation frame's duration is recorded. Printed per run: median, p95
 * and longest frame; then each as min / median / max over BENCH_RUNS runs, with the load average
 * before and after. No peer: the figures are the chart's own frame times, not ratios.
 *
 *   npx tsx web/bench/chart_crosshair/run.ts
 *   BENCH_RUNS=5 BENCH_MOVES=200 npx tsx web/bench/chart_crosshair/run.ts
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { preview } from 'vite';
import { buildHarness, prebuiltHarness } from '../../e2e/harness_pages';
import { hardStopAfter } from '../runner';

const BARS = 10_000;
const LINES = 20;
const runs = Number(process.env.BENCH_RUNS ?? 5);
const moves = Number(process.env.BENCH_MOVES ?? 200);
if (!Number.isInteger(runs) || runs < 1 || runs > 20 || !Number.isInteger(moves) || moves < 20 || moves > 2000) {
  console.error('BENCH_RUNS must be 1..20 and BENCH_MOVES 20..2000');
  process.exit(2);
}

interface ChartBenchWindow {
  chartHarness: {
    barCount(): number;
    overlayCount(): number;
    loadOlder(target: number): Promise<number>;
    startFrames(): () => void;
    stopFrames(): number[];
    stop?: () => void;
  };
}

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const percentile = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
/** min / median / max */
const spread = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return `${s[0].toFixed(1)} / ${s[Math.floor(s.length / 2)].toFixed(1)} / ${s[s.length - 1].toFixed(1)}`;
};

hardStopAfter(runs * 120 + 180);
console.log(`chart crosshair: ${runs} runs of ${moves} pointer moves over ${BARS} bars with ${LINES} lines; load average ${loadAverage()}`);

const configFile = fileURLToPath(new URL('../../e2e/chart_harness/vite.config.ts', import.meta.url));
let outDir = await prebuiltHarness(configFile);
const tempDir = outDir === null ? mkdtempSync(join(tmpdir(), 'chart-crosshair-bench-')) : undefined;
if (tempDir) await buildHarness(configFile, (outDir = tempDir));
const server = await preview({ configFile, build: { outDir: outDir! }, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
const origin = `http://127.0.0.1:${(server.httpServer.address() as AddressInfo).port}`;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu'] });
try {
  const results: { p50: number; p95: number; max: number }[] = [];
  for (let run = 1; run <= runs; run++) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
    await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${origin}/?view=bench&bars=${BARS}&lines=${LINES}`);
    await page.waitForSelector('[data-testid="kline-chart"][data-loading="false"]');
    const loaded = await page.evaluate((n) => (window as unknown as ChartBenchWindow).chartHarness.loadOlder(n), BARS);
    if (loaded < BARS) throw new Error(`only ${loaded} bars loaded`);
    const box = (await page.getByTestId('kline-chart').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    // the smallest bar spacing: as many bars as fit are drawn
    for (let k = 0; k < 30; k++) await page.mouse.wheel(0, 400);
    const overlays = await page.evaluate(() => (window as unknown as ChartBenchWindow).chartHarness.overlayCount());
    if (overlays < LINES) throw new Error(`${overlays} lines drawn of ${LINES}`);
    await page.evaluate(() => {
      const h = (window as unknown as ChartBenchWindow).chartHarness;
      h.stop = h.startFrames();
    });
    for (let k = 0; k < moves; k++) await page.mouse.move(box.x + 20 + ((box.width - 120) * k) / moves, box.y + 60 + ((box.height - 200) * (k % 40)) / 40);
    const frames = await page.evaluate(() => {
      const h = (window as unknown as ChartBenchWindow).chartHarness;
      h.stop?.();
      return h.stopFrames();
    });
    await page.close();
    if (frames.length < 10) throw new Error(`only ${frames.length} frames recorded`);
    const r = { p50: percentile(frames, 50), p95: percentile(frames, 95), max: Math.max(...frames) };
    results.push(r);
    console.log(`run ${run}: ${loaded} bars; frame median ${r.p50.toFixed(1)} ms, p95 ${r.p95.toFixed(1)} ms, longest ${r.max.toFixed(1)} ms (${frames.length} frames)`);
  }
  console.log(`frame ms (min / median / max over the runs): median ${spread(results.map((r) => r.p50))}, p95 ${spread(results.map((r) => r.p95))}, longest ${spread(results.map((r) => r.max))}`);
  console.log("(no peer: the figures are the chart's own frame times, not ratios to another page)");
} finally {
  await browser.close();
  await server.close();
  if (tempDir) rmSync(tempDir, { recursive: true, force: true });
}
console.log(`load average after: ${loadAverage()}`);
