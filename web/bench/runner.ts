/**
 * What every page benchmark needs before it measures: its harness page built on its own and served
 * from 127.0.0.1, the testbed as its own process on a free port with its control API, and a
 * headless Chromium. Everything registered here is torn down by `cleanup()`, in reverse order.
 */
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser } from '@playwright/test';
import { build, type InlineConfig } from 'vite';

/** what a harness page offers the runner */
export interface BenchWindow {
  bench: { ready(): boolean; start(): void; report(): Record<string, number> };
}

export interface BenchSetup {
  pageOrigin: string;
  testbed: string;
  control(path: string, body: unknown): Promise<Record<string, unknown>>;
  browser: Browser;
}

const repo = fileURLToPath(new URL('../../', import.meta.url));
const cleanups: (() => void | Promise<void>)[] = [];

export async function cleanup(): Promise<void> {
  for (const c of cleanups.reverse()) await c();
  cleanups.length = 0;
}

/**
 * How long a testbed may take to start: the browser checks' bound (web/playwright.config.ts), since
 * on a busy machine its first start compiles its sources and the signer module for well over 15 s.
 */
const TESTBED_START_S = 120;

/** Resolves once `url` answers an HTTP request, as the browser checks wait for their testbed. */
async function answering(url: string): Promise<void> {
  const until = Date.now() + TESTBED_START_S * 1000;
  for (;;) {
    try {
      await fetch(url, { signal: AbortSignal.timeout(5000) }).then((r) => r.arrayBuffer());
      return;
    } catch (e) {
      if (Date.now() > until) throw new Error(`testbed at ${url} did not answer within ${TESTBED_START_S} s`, { cause: e });
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

/** Exits the process if the benchmark has not finished after `seconds`. */
export function hardStopAfter(seconds: number): void {
  setTimeout(() => {
    console.error('bench: did not finish in time');
    process.exit(1);
  }, seconds * 1000).unref();
}

/** Builds `<harnessDir>/harness.html` with the given extra Vite settings and starts everything. */
export async function startBench(name: string, harnessDir: string, vite: Pick<InlineConfig, 'plugins' | 'resolve' | 'publicDir' | 'worker'> & { minify?: boolean } = {}): Promise<BenchSetup> {
  const outDir = mkdtempSync(join(tmpdir(), `${name}-bench-`));
  cleanups.push(() => rmSync(outDir, { recursive: true, force: true }));
  await build({
    root: harnessDir,
    base: './',
    configFile: false,
    logLevel: 'warn',
    plugins: vite.plugins,
    resolve: vite.resolve,
    publicDir: vite.publicDir ?? false,
    worker: vite.worker,
    build: { outDir, emptyOutDir: true, minify: vite.minify ?? true, target: 'es2022', rollupOptions: { input: join(harnessDir, 'harness.html') } },
  });

  const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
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
    const t = setTimeout(() => reject(new Error(`testbed did not start within ${TESTBED_START_S} s`)), TESTBED_START_S * 1000);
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
  await answering(testbed);
  const control = async (path: string, body: unknown) => {
    const res = await fetch(`${testbed}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
    return res.json() as Promise<Record<string, unknown>>;
  };

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu'] });
  cleanups.push(() => browser.close());
  return { pageOrigin, testbed, control, browser };
}
