/**
 * Stream handling on the page under load, measured in Chromium. The testbed publishes 2,000 book
 * deltas/s on one market plus the statistics of 250 markets at 4 Hz, and the runner publishes
 * account balance updates of a public pool at 100/s; the harness page (harness.ts) folds them into
 * a global store. Printed per encoding: market store writes per 500 ms (at most two expected),
 * account writes per 50 ms (at most one), main-thread ms per second spent in stream handling, and
 * the longest task (target under 50 ms) beside the longest single stream handling call, which tells
 * the page's own work apart from a busy machine.
 *
 *   npx tsx web/bench/stream/run.ts
 *   BENCH_SECONDS=10 BENCH_ENCODINGS=json npx tsx web/bench/stream/run.ts
 *   BENCH_PROFILE=1 ...   also prints the functions with the most self time (unminified build)
 *
 * Everything stays on 127.0.0.1 and stops by itself.
 */
import { fileURLToPath } from 'node:url';
import { cleanup, hardStopAfter, startBench, type BenchWindow } from '../runner';

const seconds = Number(process.env.BENCH_SECONDS ?? 60);
const encodings = (process.env.BENCH_ENCODINGS ?? 'json,msgpack').split(',').filter((e) => e === 'json' || e === 'msgpack');
const BOOK_RATE = 2000;
const STATS_MARKETS = 250;
const STATS_HZ = 4;
const ACCOUNT_RATE = 100;
if (!Number.isInteger(seconds) || seconds < 1 || seconds > 600 || encodings.length === 0) {
  console.error('BENCH_SECONDS must be 1..600 and BENCH_ENCODINGS json and/or msgpack');
  process.exit(2);
}

const here = fileURLToPath(new URL('.', import.meta.url));
hardStopAfter(encodings.length * (seconds + 40) + 120);

try {
  const { pageOrigin, testbed, control, browser } = await startBench('stream', here, { minify: !process.env.BENCH_PROFILE });
  const pool = ((await control('/accounts', { l1_address: '0x' + '2'.repeat(40), account_type: 2 })).account as { index: number }).index;

  for (const encoding of encodings) {
    const page = await browser.newPage();
    await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const wsUrl = testbed.replace(/^http/, 'ws') + '/stream';
    await page.goto(`${pageOrigin}/harness.html?stream=${encodeURIComponent(wsUrl)}&encoding=${encoding}&market=0&pool=${pool}`);
    await page.waitForFunction(() => (window as unknown as BenchWindow).bench?.ready(), undefined, { timeout: 15_000 });
    const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
    if (cdp) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.start');
    }
    await page.evaluate(() => (window as unknown as BenchWindow).bench.start());
    await control('/load', { rate: BOOK_RATE, market_id: 0, duration_ms: seconds * 1000, stats_markets: STATS_MARKETS, stats_hz: STATS_HZ });
    // account updates of the pool, published through the control API
    const endAt = Date.now() + seconds * 1000;
    let n = 0;
    while (Date.now() < endAt) {
      const next = Date.now() + 1000 / ACCOUNT_RATE;
      n++;
      await control('/stream/publish', {
        channel: `account_all_assets/${pool}`,
        kind: 'account_all_assets',
        payload: { assets: { 3: { asset_id: 3, symbol: 'USDC', balance: (1000 + n / 100).toFixed(6), locked_balance: '0.000000', margin_balance: '0.000000', margin_mode: 'enabled' } } },
      });
      const wait = next - Date.now();
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    }
    await new Promise((r) => setTimeout(r, 600));
    const r = await page.evaluate(() => (window as unknown as BenchWindow).bench.report());
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      const self = new Map<string, number>();
      const dt = new Map<number, number>();
      profile.samples!.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas![i] ?? 0)));
      for (const n of profile.nodes) {
        const key = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}`;
        self.set(key, (self.get(key) ?? 0) + (dt.get(n.id) ?? 0) / 1000);
      }
      console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(0).padStart(6)} ms ${k}`).join('\n'));
    }
    await page.close();
    const f = (x: number, d = 1) => x.toFixed(d);
    console.log(
      `stream ${encoding.padEnd(7)} ${f(r.seconds)} s: ${f(r.framesPerSecond, 0)} frames/s; market writes ${r.marketWrites} (max ${r.marketWritesPer500msMax} per 500 ms); ` +
        `account writes ${r.accountWrites} (max ${r.accountWritesPer50msMax} per 50 ms); stream handling ${f(r.handlingMsPerSecond)} ms/s (flushes ${f(r.flushMsPerSecond)}, longest call ${f(r.longestCallMs)} ms); ` +
        `longest task ${f(r.longestTaskMs)} ms (${r.longTasks} over 50 ms); ${r.perpsMarketsWithStats} markets with statistics, ${r.bookLevels} book levels`,
    );
  }
} finally {
  await cleanup();
}
