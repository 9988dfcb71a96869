/**
 * The price-to-beat chart while a 4-hour window streams 1-second candles, measured in Chromium.
 * The harness (harness.ts) starts with 3.5 hours of history and appends candles at BENCH_RATE per
 * second (default 20, faster than real time), shaping them into 30-second buckets and applying
 * them to the chart each time. Printed: frame time (p50, p95, longest) and the shaping-and-apply
 * step (p50, p95, longest).
 *
 *   npx tsx web/bench/updown_chart/run.ts
 *   BENCH_SECONDS=10 BENCH_RATE=50 npx tsx web/bench/updown_chart/run.ts
 */
import { fileURLToPath } from 'node:url';
import { cleanup, hardStopAfter, startBench, type BenchWindow } from '../runner';

const seconds = Number(process.env.BENCH_SECONDS ?? 20);
const rate = Number(process.env.BENCH_RATE ?? 20);
if (!Number.isInteger(seconds) || seconds < 1 || seconds > 600 || !Number.isInteger(rate) || rate < 1 || rate > 1000) {
  console.error('BENCH_SECONDS must be 1..600 and BENCH_RATE 1..1000');
  process.exit(2);
}

const here = fileURLToPath(new URL('.', import.meta.url));
hardStopAfter(seconds + 180);

try {
  const { pageOrigin, browser } = await startBench('updown-chart', here);
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${pageOrigin}/harness.html?rate=${rate}`);
  await page.waitForFunction(() => (window as unknown as BenchWindow).bench?.ready(), undefined, { timeout: 20_000 });
  await page.evaluate(() => (window as unknown as BenchWindow).bench.start());
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const r = await page.evaluate(() => (window as unknown as BenchWindow).bench.report());
  const f = (x: number, d = 1) => x.toFixed(d);
  console.log(
    `up/down chart, 4-hour window, ${rate} candles/s for ${seconds} s (${r.candles} candles held): ` +
      `frame p50 ${f(r.frameP50Ms)} ms, p95 ${f(r.frameP95Ms)} ms, longest ${f(r.frameMaxMs)} ms (${r.frames} frames); ` +
      `shape and apply p50 ${f(r.stepP50Ms, 2)} ms, p95 ${f(r.stepP95Ms, 2)} ms, longest ${f(r.stepMaxMs, 2)} ms (${r.steps} updates)`,
  );
} finally {
  await cleanup();
}
