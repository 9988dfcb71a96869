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
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import { build } from 'vite';

/** what the harness page offers the runner */
interface BenchWindow {
  bench: { ready(): boolean; start(): void; report(): Record<string, number> };
}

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
const repo = fileURLToPath(new URL('../../../', import.meta.url));
const hardStop = setTimeout(() => {
  console.error('bench: did not finish in time');
  process.exit(1);
}, (encodings.length * (seconds + 40) + 120) * 1000);
hardStop.unref();

const cleanups: (() => void | Promise<void>)[] = [];
async function cleanup(): Promise<void> {
  for (const c of cleanups.reverse()) await c();
}

try {
  // 1. the harness page, built on its own
  const outDir = mkdtempSync(join(tmpdir(), 'stream-bench-'));
  cleanups.push(() => rmSync(outDir, { recursive: true, force: true }));
  await build({ root: here, base: './', configFile: false, logLevel: 'warn', build: { outDir, emptyOutDir: true, minify: !process.env.BENCH_PROFILE, target: 'es2022', rollupOptions: { input: join(here, 'harness.html') } } });

  // 2. a static server for it
  const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = join(outDir, path === '/' ? 'harness.html' : path);
    if (!file.startsWith(outDir) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  cleanups.push(() => new Promise<void>((r) => server.close(() => r())));
  const pageOrigin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  // 3. the testbed, as its own process on a free port
  const tsx = join(repo, 'node_modules/.bin/tsx');
  const child = spawn(tsx, ['src/main.ts'], { cwd: join(repo, 'testbed'), env: { ...process.env, TESTBED_PORT: '0', TESTBED_TICK_MS: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
  cleanups.push(() => void child.kill('SIGTERM'));
  const testbed = await new Promise<string>((resolve, reject) => {
    let out = '';
    const t = setTimeout(() => reject(new Error('testbed did not start within 15 s')), 15_000);
    child.stdout.on('data', (d: Buffer) => {
      out += d.toString();
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(t);
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`testbed exited (${code})`)));
  });
  const control = async (path: string, body: unknown) => {
    const res = await fetch(`${testbed}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
    return res.json() as Promise<Record<string, unknown>>;
  };
  const pool = ((await control('/accounts', { l1_address: '0x' + '2'.repeat(40), account_type: 2 })).account as { index: number }).index;

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu'] });
  cleanups.push(() => browser.close());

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
