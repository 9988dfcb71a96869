/**
 * The price-to-beat chart while a 4-hour window streams 1-second candles, measured in Chromium.
 * The harness (harness.ts) starts with 3.5 hours of history and appends candles at BENCH_RATE per
 * second (default 20, faster than real time), shaping them into 30-second buckets and applying
 * them to the chart each time. Printed: frame time (p50, p95, longest) and the shaping-and-apply
 * step (p50, p95, longest), each as min / median / max over BENCH_RUNS runs (five by default, a
 * fresh page each), with the load average before and after. The chart has no peer page: the figures
 * are its own times, not ratios.
 *
 *   npx tsx web/bench/updown_chart/run.ts
 *   BENCH_SECONDS=10 BENCH_RATE=50 BENCH_RUNS=5 npx tsx web/bench/updown_chart/run.ts
 */
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { cleanup, hardStopAfter, startBench, type BenchWindow } from '../runner';

const seconds = Number(process.env.BENCH_SECONDS ?? 20);
const rate = Number(process.env.BENCH_RATE ?? 20);
const runs = Number(process.env.BENCH_RUNS ?? 5);
if (!Number.isInteger(seconds) || seconds < 1 || seconds > 600 || !Number.isInteger(rate) || rate < 1 || rate > 1000 || !Number.isInteger(runs) || runs < 1 || runs > 20) {
  console.error('BENCH_SECONDS must be 1..600, BENCH_RATE 1..1000 and BENCH_RUNS 1..20');
  process.exit(2);
}

const here = fileURLToPath(new URL('.', import.meta.url));
hardStopAfter(runs * (seconds + 30) + 180);
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
/** min / median / max */
const spread = (xs: number[], d: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return `${s[0].toFixed(d)} / ${s[Math.floor(s.length / 2)].toFixed(d)} / ${s[s.length - 1].toFixed(d)}`;
};

console.log(`up/down chart: ${runs} runs of ${seconds} s, ${rate} candles/s into a 4-hour window; load average ${loadAverage()}`);
try {
  const { pageOrigin, browser } = await startBench('updown-chart', here);
  const reports: Record<string, number>[] = [];
  for (let run = 1; run <= runs; run++) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${pageOrigin}/harness.html?rate=${rate}`);
    await page.waitForFunction(() => (window as unknown as BenchWindow).bench?.ready(), undefined, { timeout: 20_000 });
    await page.evaluate(() => (window as unknown as BenchWindow).bench.start());
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const r = await page.evaluate(() => (window as unknown as BenchWindow).bench.report());
    await page.close();
    reports.push(r);
    const f = (x: number, d = 1) => x.toFixed(d);
    console.log(
      `run ${run}: ${r.candles} candles held; frame p50 ${f(r.frameP50Ms)} ms, p95 ${f(r.frameP95Ms)} ms, longest ${f(r.frameMaxMs)} ms (${r.frames} frames); ` +
        `shape and apply p50 ${f(r.stepP50Ms, 2)} ms, p95 ${f(r.stepP95Ms, 2)} ms, longest ${f(r.stepMaxMs, 2)} ms (${r.steps} updates)`,
    );
  }
  const of = (k: string, d: number) => spread(reports.map((r) => r[k]), d);
  console.log(`frame ms (min / median / max over the runs): p50 ${of('frameP50Ms', 1)}, p95 ${of('frameP95Ms', 1)}, longest ${of('frameMaxMs', 1)}`);
  console.log(`shape and apply ms (min / median / max):      p50 ${of('stepP50Ms', 2)}, p95 ${of('stepP95Ms', 2)}, longest ${of('stepMaxMs', 2)}`);
  console.log('(no peer: the figures are the chart\'s own frame and update times, not ratios to another page)');
} finally {
  await cleanup();
}
console.log(`load average after: ${loadAverage()}`);
