/**
 * The order book panel under load, measured in Chromium. The testbed publishes 2,000 book deltas/s
 * on one market (its load generator) and the harness page (harness.tsx) folds them into the page's
 * global store and draws the ladder. Printed: ladder commits per second beside the store's book
 * writes per second, React render time per second and the longest render, and the longest task of
 * the main thread (target under 50 ms) with the count of tasks over 50 ms.
 *
 *   npx tsx web/bench/orderbook/run.ts
 *   BENCH_SECONDS=10 BENCH_RATE=4000 npx tsx web/bench/orderbook/run.ts
 *
 * Everything stays on 127.0.0.1 and stops by itself.
 */
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { cleanup, hardStopAfter, startBench, type BenchWindow } from '../runner';

const seconds = Number(process.env.BENCH_SECONDS ?? 30);
const rate = Number(process.env.BENCH_RATE ?? 2000);
if (!Number.isInteger(seconds) || seconds < 1 || seconds > 600 || !Number.isInteger(rate) || rate < 1 || rate > 100_000) {
  console.error('BENCH_SECONDS must be 1..600 and BENCH_RATE 1..100000');
  process.exit(2);
}

const here = fileURLToPath(new URL('.', import.meta.url));
hardStopAfter(seconds + 180);

try {
  const { pageOrigin, testbed, control, browser } = await startBench('orderbook', here, {
    plugins: [react()],
    // React's profiling build, so that the Profiler reports commits in a minified page
    resolve: { alias: [{ find: /^react-dom\/client$/, replacement: 'react-dom/profiling' }] },
  });
  // a book with depth before the load starts
  await control('/market/step', { count: 50 });

  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
  page.on('pageerror', (e) => console.error('page error:', e.message));
  const wsUrl = testbed.replace(/^http/, 'ws') + '/stream';
  await page.goto(`${pageOrigin}/harness.html?stream=${encodeURIComponent(wsUrl)}&market=0${process.env.BENCH_NO_PANEL ? '&panel=0' : ''}`);
  await page.waitForFunction(() => (window as unknown as BenchWindow).bench?.ready(), undefined, { timeout: 20_000 });
  await page.evaluate(() => (window as unknown as BenchWindow).bench.start());
  await control('/load', { rate, market_id: 0, duration_ms: seconds * 1000 });
  await new Promise((r) => setTimeout(r, seconds * 1000 + 600));
  const r = await page.evaluate(() => (window as unknown as BenchWindow).bench.report());
  const f = (x: number, d = 1) => x.toFixed(d);
  console.log(
    `order book ${rate} deltas/s, ${f(r.seconds)} s: ladder ${f(r.commitsPerSecond)} renders/s (${r.commits} commits, ${f(r.storeWrites / r.seconds)} book writes/s); ` +
      `render ${f(r.renderMsPerSecond)} ms/s (p50 ${f(r.renderP50Ms)} ms, p95 ${f(r.renderP95Ms)} ms, longest ${f(r.longestRenderMs)} ms); longest task ${f(r.longestTaskMs)} ms (${r.longTasks} over 50 ms); ${r.rowsShown} rows shown`,
  );
} finally {
  await cleanup();
}
