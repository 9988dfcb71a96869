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
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';
import react from '@vitejs/plugin-react';
import { build } from 'vite';

interface BenchWindow {
  bench: { ready(): boolean; start(): void; report(): Record<string, number> };
}

const seconds = Number(process.env.BENCH_SECONDS ?? 30);
const rate = Number(process.env.BENCH_RATE ?? 2000);
if (!Number.isInteger(seconds) || seconds < 1 || seconds > 600 || !Number.isInteger(rate) || rate < 1 || rate > 100_000) {
  console.error('BENCH_SECONDS must be 1..600 and BENCH_RATE 1..100000');
  process.exit(2);
}

const here = fileURLToPath(new URL('.', import.meta.url));
const repo = fileURLToPath(new URL('../../../', import.meta.url));
const hardStop = setTimeout(() => {
  console.error('bench: did not finish in time');
  process.exit(1);
}, (seconds + 180) * 1000);
hardStop.unref();

const cleanups: (() => void | Promise<void>)[] = [];
async function cleanup(): Promise<void> {
  for (const c of cleanups.reverse()) await c();
}

try {
  const outDir = mkdtempSync(join(tmpdir(), 'orderbook-bench-'));
  cleanups.push(() => rmSync(outDir, { recursive: true, force: true }));
  await build({
    root: here,
    base: './',
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    // React's profiling build, so that the Profiler reports commits in a minified page
    resolve: { alias: [{ find: /^react-dom\/client$/, replacement: 'react-dom/profiling' }] },
    build: { outDir, emptyOutDir: true, target: 'es2022', rollupOptions: { input: join(here, 'harness.html') } },
  });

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
  // a book with depth before the load starts
  await control('/market/step', { count: 50 });

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu'] });
  cleanups.push(() => browser.close());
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
