/**
 * The trade page as a user meets it, measured in Chromium against the testbed. The page is a built
 * dist (web/dist, or BENCH_DIST), served from 127.0.0.1 with the testbed in the place of the
 * exchange address it was built with. Printed, each as min / median / max over BENCH_RUNS runs
 * (five by default), with the load average before and after:
 *   1. navigation to the first book row on /trade/ETH, the same for the floor page (floor.ts: plain
 *      DOM, the same exchange reads and the book subscription, no framework), and their ratio;
 *   2. script bytes fetched before the first exchange request and for the whole trade route (until
 *      no script has been fetched for 2 s after the first row), raw and gzip;
 *   3. with 2,000 book deltas/s plus 250 markets ticking at 4 Hz (the testbed's load generator):
 *      main-thread busy share, tasks over 50 ms per minute, ladder renders per second (animation
 *      frames in which a row of the ladder changed);
 *   4. the strategies bench (../strategies/run.ts, 50 strategies): record write p50 / p99 and the
 *      page tab's re-reading time.
 *
 *   npx tsx web/bench/page/run.ts
 *   BENCH_PARTS=1,2 BENCH_RUNS=3 BENCH_DIST=/tmp/other-dist npx tsx web/bench/page/run.ts
 *   BENCH_SECONDS=20 (load in part 3), BENCH_STRATEGY_MINUTES=10 (compressed minutes in part 4)
 *   BENCH_SCRIPTS=1 also lists each script of the trade route in part 2 with its gzip size
 *   BENCH_PROFILE=1 also prints the functions with the most self time under load in part 3 (best
 *   with a build made with --minify false)
 *
 * Everything stays on 127.0.0.1 and stops by itself.
 */
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium, type Browser, type Page } from '@playwright/test';
import { cleanup, hardStopAfter, startBench } from '../runner';

const here = fileURLToPath(new URL('.', import.meta.url));
const repo = fileURLToPath(new URL('../../../', import.meta.url));
const runs = Number(process.env.BENCH_RUNS ?? 5);
const loadSeconds = Number(process.env.BENCH_SECONDS ?? 20);
const strategyMinutes = Number(process.env.BENCH_STRATEGY_MINUTES ?? 10);
const parts = new Set((process.env.BENCH_PARTS ?? '1,2,3,4').split(',').map(Number));
const dist = resolve(process.env.BENCH_DIST ?? join(repo, 'web/dist'));
// the exchange address a testbed build of the page keeps (web/e2e/README.md)
const BUILT_EXCHANGE = '127.0.0.1:8790';
const TRADE_PATH = '/trade/ETH';
const ROW = '.ob-ask, .ob-bid';
if (!(runs >= 1 && runs <= 20) || !(loadSeconds >= 5 && loadSeconds <= 300) || !(strategyMinutes >= 1 && strategyMinutes <= 60)) {
  console.error('BENCH_RUNS must be 1..20, BENCH_SECONDS 5..300 and BENCH_STRATEGY_MINUTES 1..60');
  process.exit(2);
}
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`bench: no page build in ${dist} (npm -w web run build, or BENCH_DIST)`);
  process.exit(2);
}
hardStopAfter(runs * (120 + loadSeconds) + (parts.has(4) ? runs * ((strategyMinutes * 60) / 20 + 120) : 0) + 180);

// ---- figures -----------------------------------------------------------------------------------

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs: number[], d = 0, unit = '') => {
  const s = [...xs].sort((a, b) => a - b);
  const f = (x: number) => `${x.toFixed(d)}${unit}`;
  return `${f(s[0])} / ${f(median(s))} / ${f(s[s.length - 1])}`;
};
const kb = (bytes: number) => `${(bytes / 1024).toFixed(0)} KiB`;

// ---- the built page, served as a static site whose routes all answer index.html ------------------

function serveDist(): Promise<{ origin: string; close(): Promise<void> }> {
  const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2' };
  const server = http.createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(dist, path);
    if (!file.startsWith(dist)) return void res.writeHead(404).end();
    if (!existsSync(file) || statSync(file).isDirectory()) {
      // a missing asset is a 404; any other path is a route of the page
      if (extname(path) !== '' || path === '/test-settings.json') return void res.writeHead(404).end();
      file = join(dist, 'index.html');
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  });
  return new Promise((r) =>
    server.listen(0, '127.0.0.1', () => r({ origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, close: () => new Promise<void>((c) => server.close(() => c())) })),
  );
}

/** Waits for the first book row and answers its time in ms from navigation start. */
async function firstRowAt(page: Page, selector: string): Promise<number> {
  const h = await page.waitForFunction((sel) => (document.querySelector(sel) ? performance.now() : 0), selector, { polling: 'raf', timeout: 60_000 });
  return (await h.jsonValue()) as number;
}

interface TradeRun {
  firstRowMs: number;
  before: { raw: number; gzip: number; count: number };
  route: { raw: number; gzip: number; count: number };
  exchangeReads: string[];
}

async function tradeRun(browser: Browser, origin: string): Promise<TradeRun> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.route((u) => u.hostname !== '127.0.0.1' && u.hostname !== 'localhost', (r) => r.abort());
  page.on('pageerror', (e) => console.error('page error:', e.message));
  let exchangeSeen = false;
  let lastScriptAt = Date.now();
  const exchangeReads: string[] = [];
  const scripts: Promise<{ url: string; before: boolean; raw: number; gzip: number }>[] = [];
  page.on('request', (req) => {
    const u = new URL(req.url());
    if (u.host === BUILT_EXCHANGE) {
      if (!exchangeSeen) exchangeSeen = true;
      if (req.method() === 'GET' && u.protocol.startsWith('http') && !u.pathname.startsWith('/__')) exchangeReads.push(u.pathname + u.search);
      return;
    }
    if (req.resourceType() !== 'script') return;
    lastScriptAt = Date.now();
    const before = !exchangeSeen;
    scripts.push(
      req.response().then(async (res) => {
        const body = res ? await res.body().catch(() => Buffer.alloc(0)) : Buffer.alloc(0);
        return { url: u.pathname, before, raw: body.length, gzip: body.length ? gzipSync(body).length : 0 };
      }),
    );
  });
  await page.goto(origin + TRADE_PATH, { waitUntil: 'commit' });
  const firstRowMs = await firstRowAt(page, ROW);
  const readsBeforeRow = [...exchangeReads];
  // the whole route: until no script has been asked for in 2 s (at most 20 s)
  const until = Date.now() + 20_000;
  while (Date.now() - lastScriptAt < 2000 && Date.now() < until) await page.waitForTimeout(250);
  const all = await Promise.all(scripts);
  await context.close();
  if (process.env.BENCH_SCRIPTS) {
    for (const x of [...all].sort((a, b) => b.gzip - a.gzip)) console.log(`   ${x.before ? 'start' : 'route'} ${(x.gzip / 1024).toFixed(1).padStart(6)} KiB gzip  ${x.url}`);
  }
  const sum = (xs: typeof all) => ({ raw: xs.reduce((a, x) => a + x.raw, 0), gzip: xs.reduce((a, x) => a + x.gzip, 0), count: xs.length });
  return { firstRowMs, before: sum(all.filter((x) => x.before)), route: sum(all), exchangeReads: readsBeforeRow };
}

async function floorRun(browser: Browser, floorOrigin: string, reads: string[]): Promise<number> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const q = new URLSearchParams({ rest: `http://${BUILT_EXCHANGE}`, market: '0', reads: reads.join(',') });
  await page.goto(`${floorOrigin}/harness.html?${q}`, { waitUntil: 'commit' });
  const ms = await firstRowAt(page, '.row');
  await context.close();
  return ms;
}

interface LoadRun {
  busyShare: number;
  longTasksPerMinute: number;
  ladderRendersPerSecond: number;
  longestTaskMs: number;
}

async function loadRun(browser: Browser, origin: string, control: (path: string, body: unknown) => Promise<unknown>): Promise<LoadRun> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.route((u) => u.hostname !== '127.0.0.1' && u.hostname !== 'localhost', (r) => r.abort());
  await page.goto(origin + TRADE_PATH, { waitUntil: 'commit' });
  await firstRowAt(page, ROW);
  // let the start-up settle before measuring
  await page.waitForTimeout(3000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => ((await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0) as number;
  // as text: the runner's transpiler would wrap named functions in a helper the page lacks
  await page.evaluate(`(() => {
    const rowSel = ${JSON.stringify(ROW)};
    const b = (window.pageBench = { longTasks: 0, longest: 0, frames: 0, changed: false });
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        b.longTasks++;
        b.longest = Math.max(b.longest, e.duration);
      }
    }).observe({ type: 'longtask', buffered: false });
    const inLadder = (n) => (n instanceof Element ? n : n && n.parentElement)?.closest(rowSel) != null;
    new MutationObserver((records) => {
      if (!b.changed && records.some((r) => inLadder(r.target) || [...r.addedNodes].some((n) => n instanceof Element && (n.matches(rowSel) || n.querySelector(rowSel) !== null))))
        b.changed = true;
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    const frame = () => {
      if (b.changed) b.frames++;
      b.changed = false;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  })()`);
  if (process.env.BENCH_PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  const t0 = Date.now();
  const busy0 = await taskSeconds();
  await control('/load', { rate: 2000, market_id: 0, duration_ms: loadSeconds * 1000, stats_markets: 250, stats_hz: 4 });
  await page.waitForTimeout(loadSeconds * 1000);
  const busy = (await taskSeconds()) - busy0;
  if (process.env.BENCH_PROFILE) printProfile((await cdp.send('Profiler.stop')).profile);
  const seconds = (Date.now() - t0) / 1000;
  const r = (await page.evaluate('window.pageBench')) as { longTasks: number; longest: number; frames: number };
  await context.close();
  // the generator stops by itself; wait for it so that the next run starts quiet
  await new Promise((res) => setTimeout(res, 1000));
  return { busyShare: busy / seconds, longTasksPerMinute: (r.longTasks / seconds) * 60, ladderRendersPerSecond: r.frames / seconds, longestTaskMs: r.longest };
}

interface CpuProfile {
  nodes: { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; children?: number[] }[];
  samples?: number[];
  timeDeltas?: number[];
}

/** The functions with the most self time in a CPU profile. */
function printProfile(profile: CpuProfile): void {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const self = new Map<string, number>();
  const samples = profile.samples ?? [];
  const deltas = profile.timeDeltas ?? [];
  for (let i = 0; i < samples.length; i++) {
    const f = byId.get(samples[i])?.callFrame;
    if (!f) continue;
    // a native function is named with its caller
    const up = f.url === '' && f.functionName.startsWith('get ') ? byId.get(parent.get(samples[i]) ?? -1)?.callFrame : undefined;
    const caller = up ? ` < ${up.functionName || '(anonymous)'} ${up.url.split('/').pop() ?? ''}:${up.lineNumber + 1}` : '';
    const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop() ?? ''}:${f.lineNumber + 1}${caller}`;
    self.set(key, (self.get(key) ?? 0) + (deltas[i] ?? 0) / 1000);
  }
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  for (const [name, ms] of top) console.log(`   ${ms.toFixed(0).padStart(7)} ms  ${name}`);
  // React components (capitalised names) by time including what they call, counted once per stack
  const nodeSelf = new Map<number, number>();
  for (let i = 0; i < samples.length; i++) nodeSelf.set(samples[i], (nodeSelf.get(samples[i]) ?? 0) + (deltas[i] ?? 0) / 1000);
  const components = new Map<string, number>();
  for (const [id, ms] of nodeSelf) {
    const seen = new Set<string>();
    for (let n: number | undefined = id; n !== undefined; n = parent.get(n)) {
      const name = byId.get(n)?.callFrame.functionName ?? '';
      if (/^[A-Z][A-Za-z0-9]*$/.test(name) && !seen.has(name)) {
        seen.add(name);
        components.set(name, (components.get(name) ?? 0) + ms);
      }
    }
  }
  console.log('   components, with what they call:');
  for (const [name, ms] of [...components].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`   ${ms.toFixed(0).padStart(7)} ms  ${name}`);
}

function strategiesRun(): Promise<{ p50: number; p99: number; readMsPerSecond: number }> {
  return new Promise((res, rej) => {
    const child = spawn(join(repo, 'node_modules/.bin/tsx'), [join(repo, 'web/bench/strategies/run.ts')], {
      cwd: repo,
      env: { ...process.env, BENCH_MINUTES: String(strategyMinutes) },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (d: Buffer) => (out += d.toString()));
    child.on('exit', (code) => {
      const w = /write p50 ([\d.]+) ms p99 ([\d.]+) ms/.exec(out);
      const r = /re-reading on notices: ([\d.]+) ms\/s/.exec(out);
      if (code !== 0 || !w || !r) return rej(new Error(`strategies bench failed (${code}):\n${out}`));
      res({ p50: Number(w[1]), p99: Number(w[2]), readMsPerSecond: Number(r[1]) });
    });
  });
}

// ---- the runs ----------------------------------------------------------------------------------

console.log(`page section: ${runs} runs, build ${dist}; load average ${loadAverage()}`);
try {
  if (parts.has(1) || parts.has(2) || parts.has(3)) {
    const { pageOrigin: floorOrigin, testbed, control } = await startBench('page', here);
    const served = await serveDist();
    const exchange = new URL(testbed).host;
    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', `--host-resolver-rules=MAP ${BUILT_EXCHANGE} ${exchange}, MAP localhost:8790 ${exchange}`],
    });
    try {
      if (parts.has(1) || parts.has(2)) {
        const trade: TradeRun[] = [];
        const floor: number[] = [];
        for (let i = 0; i < runs; i++) {
          trade.push(await tradeRun(browser, served.origin));
          floor.push(await floorRun(browser, floorOrigin, trade[0].exchangeReads));
        }
        if (parts.has(1)) {
          const t = trade.map((r) => r.firstRowMs);
          console.log(`1. first book row: trade page ${spread(t, 0, ' ms')}, floor page ${spread(floor, 0, ' ms')}; ratio (median) ${(median(t) / median(floor)).toFixed(2)}`);
          console.log(`   exchange reads before the first row: ${trade[0].exchangeReads.length} (${[...new Set(trade[0].exchangeReads.map((r) => r.split('?')[0]))].join(', ')})`);
        }
        if (parts.has(2)) {
          const b = trade.map((r) => r.before);
          const a = trade.map((r) => r.route);
          console.log(
            `2. scripts before the first exchange request: ${spread(b.map((x) => x.count))} files, raw ${kb(median(b.map((x) => x.raw)))}, gzip ${kb(median(b.map((x) => x.gzip)))} (gzip min / median / max ${spread(b.map((x) => x.gzip / 1024), 0, ' KiB')})`,
          );
          console.log(`   whole trade route: ${spread(a.map((x) => x.count))} files, raw ${kb(median(a.map((x) => x.raw)))}, gzip ${kb(median(a.map((x) => x.gzip)))} (gzip min / median / max ${spread(a.map((x) => x.gzip / 1024), 0, ' KiB')})`);
        }
      }
      if (parts.has(3)) {
        const load: LoadRun[] = [];
        for (let i = 0; i < runs; i++) load.push(await loadRun(browser, served.origin, control));
        console.log(
          `3. 2,000 book deltas/s + 250 markets at 4 Hz, ${loadSeconds} s: main thread busy ${spread(
            load.map((r) => r.busyShare * 100),
            0,
            ' %',
          )}; tasks over 50 ms ${spread(load.map((r) => r.longTasksPerMinute), 1, '/min')} (longest ${spread(load.map((r) => r.longestTaskMs), 0, ' ms')}); ladder ${spread(load.map((r) => r.ladderRendersPerSecond), 1, ' renders/s')}`,
        );
      }
    } finally {
      await browser.close();
      await served.close();
    }
  }
  if (parts.has(4)) {
    const s: { p50: number; p99: number; readMsPerSecond: number }[] = [];
    for (let i = 0; i < runs; i++) s.push(await strategiesRun());
    console.log(
      `4. strategies, 50 running (${strategyMinutes} compressed minutes): record write p50 ${spread(s.map((x) => x.p50), 1, ' ms')}, p99 ${spread(s.map((x) => x.p99), 1, ' ms')}; page tab re-reading ${spread(s.map((x) => x.readMsPerSecond), 1, ' ms/s')}`,
    );
  }
} finally {
  await cleanup();
}
console.log('(no peer for 2-4: script bytes, the page under load and the strategy writes are the page\'s own figures; 1 is a ratio to the floor page)');
console.log(`load average after: ${loadAverage()}`);
