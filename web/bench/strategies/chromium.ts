/**
 * Fifty strategies in one strategy worker in Chromium: the product's worker (its own signer module,
 * REST client, stream and IndexedDB store) started by a benchmark page that posts authenticate and
 * the fifty starts straight to it — 20 advanced TWAPs at 5 s, 15 icebergs and 15 chase-limits over
 * the four testbed markets — for 10 minutes of compressed time (BENCH_RATE times the machine's
 * clock, 20 by default) with the testbed's market generator running. Printed, all measured in the
 * browser:
 *   - the worker's ms per engine step (p50, p99, max; wall time, a step includes its exchange waits),
 *   - signing ms per order operation in the worker's signer module (p50, p99),
 *   - the worker's JS heap (CDP Runtime.getHeapUsage) at 0, with 50 running and after the stop,
 *   - store writes per second (IndexedDB read-write transactions), their ms (p50, p99) and the bytes
 *     the last one stored,
 *   - orders per minute (of compressed time and of the machine's clock),
 *   - the page tab's ms per second spent re-reading the records on write notices.
 *
 *   npx tsx web/bench/strategies/chromium.ts
 *   BENCH_RATE=10 BENCH_MINUTES=5 npx tsx web/bench/strategies/chromium.ts
 *
 * Needs the signer module in web/public/signer. Everything stays on 127.0.0.1 and stops by itself.
 */
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { CDPSession, Page } from '@playwright/test';
import { benchStrategies } from '../../strategies/kinds/testing/configs';
import { cleanup, hardStopAfter, startBench } from '../runner';

const rate = Number(process.env.BENCH_RATE ?? 20);
const minutes = Number(process.env.BENCH_MINUTES ?? 10);
if (!(rate >= 1 && rate <= 100) || !(minutes >= 1 && minutes <= 60)) {
  console.error('BENCH_RATE must be 1..100 and BENCH_MINUTES 1..60');
  process.exit(2);
}
const here = fileURLToPath(new URL('.', import.meta.url));
const publicDir = fileURLToPath(new URL('../../public', import.meta.url));
if (!existsSync(`${publicDir}/signer/signer.wasm`)) {
  console.error('bench: copy the signer module to web/public/signer first (see the brief of the build)');
  process.exit(2);
}
hardStopAfter((minutes * 60) / rate + 300);

const KEY = 3;
const SEED = 'a5'.repeat(32);

interface BenchPage {
  keyChangeText(account: number, chainId: number, seed: string, key: number): Promise<string>;
  keyChange(account: number, signature: string, key: number): Promise<string>;
  open(signer: { seed: string; accountIndex: number; apiKeyIndex: number; chainId: number }): Promise<string>;
  startAll(strategies: { kind: string; config: Record<string, unknown> }[]): void;
  stopAll(count: number): void;
  idle(): boolean;
  statuses(): Record<string, number>;
  figures(): { stepMs: number[]; signMs: number[]; writeMs: number[]; ordersSigned: number; storedBytes: number; pageReadMs: number; pageReads: number; compressedNow: number };
}
const b = <T>(page: Page, fn: (x: BenchPage, arg: never) => T | Promise<T>, arg?: unknown) =>
  page.evaluate(([source, a]) => new Function('x', 'a', `return (${source})(x, a)`)((window as unknown as { bench: BenchPage }).bench, a) as T, [fn.toString(), arg] as const);

const quantile = (xs: number[], q: number) => {
  if (xs.length === 0) return NaN;
  const s = [...xs].sort((a, c) => a - c);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const f = (x: number, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '-');

/** The heap of the page's dedicated worker through the DevTools protocol (a session attached to it). */
async function workerHeap(cdp: CDPSession): Promise<() => Promise<number>> {
  let workerSession: string | null = null;
  let nextId = 1;
  const pending = new Map<number, (v: { usedSize: number }) => void>();
  cdp.on('Target.attachedToTarget', (e) => {
    if (e.targetInfo.type === 'worker') workerSession = e.sessionId;
  });
  cdp.on('Target.receivedMessageFromTarget', (e) => {
    const m = JSON.parse(e.message) as { id?: number; result?: { usedSize: number } };
    if (m.id !== undefined && m.result) pending.get(m.id)?.(m.result);
  });
  await cdp.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: false });
  return async () => {
    const deadline = Date.now() + 10_000;
    while (!workerSession && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    if (!workerSession) return NaN;
    const gcId = nextId++;
    await cdp.send('Target.sendMessageToTarget', { sessionId: workerSession, message: JSON.stringify({ id: gcId, method: 'HeapProfiler.collectGarbage' }) });
    const id = nextId++;
    const answer = new Promise<{ usedSize: number }>((resolve) => pending.set(id, resolve));
    await cdp.send('Target.sendMessageToTarget', { sessionId: workerSession, message: JSON.stringify({ id, method: 'Runtime.getHeapUsage' }) });
    const result = await Promise.race([answer, new Promise<null>((r) => setTimeout(() => r(null), 5_000))]);
    return result ? result.usedSize / 1_048_576 : NaN;
  };
}

try {
  const { pageOrigin, testbed, control, browser } = await startBench('strategies', here, { publicDir, worker: { format: 'es' } });
  const repo = new URL('../../../', import.meta.url);
  const { caseWallet } = (await import(fileURLToPath(new URL('testbed/src/tx_cases.ts', repo)))) as { caseWallet: { address: string; signMessage(o: { message: string }): Promise<string> } };
  const account = ((await control('/accounts', { l1_address: caseWallet.address, collateral: '100000000' })).account as { index: number }).index;

  const page = await browser.newPage();
  await page.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') console.error('page console:', m.text());
  });
  const cdp = await page.context().newCDPSession(page);
  const heap = await workerHeap(cdp);
  const wsUrl = testbed.replace(/^http/, 'ws') + '/stream';
  await page.goto(`${pageOrigin}/harness.html?${new URLSearchParams({ rest: testbed, ws: wsUrl, rate: String(rate) })}`);
  await page.waitForFunction(() => 'bench' in window);

  // the account's key, registered with the wallet's signature over the page signer's text
  // the testbed process takes its chain from the environment (304 by default)
  const chain = Number(process.env.TESTBED_CHAIN_ID ?? 304);
  const text = await b(page, (x, a: [number, number, string, number]) => x.keyChangeText(...a), [account, chain, SEED, KEY]);
  const txInfo = await b(page, (x, a: [number, string, number]) => x.keyChange(...a), [account, await caseWallet.signMessage({ message: text }), KEY]);
  const form = new FormData();
  form.append('tx_type', '8');
  form.append('tx_info', txInfo);
  const sent = await (await fetch(`${testbed}/api/v1/sendTx`, { method: 'POST', body: form })).json();
  if (sent.code !== 200) throw new Error(`key registration refused: ${JSON.stringify(sent)}`);
  for (let i = 0; ; i++) {
    const keys = await (await fetch(`${testbed}/api/v1/apikeys?account_index=${account}&api_key_index=${KEY}`)).json();
    if (keys.api_keys?.length) break;
    if (i > 500) throw new Error('key not registered');
    await new Promise((r) => setTimeout(r, 10));
  }

  await control('/market/run', { interval_ms: 250 });
  const opened = await b(page, (x, s: Parameters<BenchPage['open']>[0]) => x.open(s), { seed: SEED, accountIndex: account, apiKeyIndex: KEY, chainId: chain });
  if (opened !== 'initialised') throw new Error(`worker: ${opened}`);

  // index prices of the four markets, for the icebergs' limit prices
  const index = new Map<number, number>();
  for (const m of [0, 1, 2, 2048]) {
    const details = await (await fetch(`${testbed}/api/v1/orderBookDetails?market_id=${m}`)).json();
    const d = details.order_book_details?.[0] ?? details.spot_order_book_details?.[0];
    index.set(m, Number(d?.last_trade_price ?? 0));
  }
  const strategies = benchStrategies(account, minutes, (m) => index.get(m) ?? 0);

  const heapAt0 = await heap();
  const before = await b(page, (x) => x.figures());
  const realStart = Date.now();
  await b(page, (x, s: { kind: string; config: Record<string, unknown> }[]) => x.startAll(s), strategies);
  const runMs = (minutes * 60_000) / rate;
  await new Promise((r) => setTimeout(r, runMs / 2));
  const heapRunning = await heap();
  const running = (await b(page, (x) => x.statuses())).running ?? 0;
  await new Promise((r) => setTimeout(r, runMs / 2));
  const during = await b(page, (x) => x.figures());
  const realSeconds = (Date.now() - realStart) / 1000;
  const compressedMinutes = (during.compressedNow - before.compressedNow) / 60_000;

  await b(page, (x, n: number) => x.stopAll(n), strategies.length);
  const stopDeadline = Date.now() + 120_000;
  while (!(await b(page, (x) => x.idle())) && Date.now() < stopDeadline) await new Promise((r) => setTimeout(r, 100));
  await new Promise((r) => setTimeout(r, 1_000));
  const heapAfter = await heap();
  const statuses = await b(page, (x) => x.statuses());
  await control('/market/run', { interval_ms: 0 });

  const steps = during.stepMs;
  const writes = during.writeMs.length - before.writeMs.length;
  const orders = during.ordersSigned - before.ordersSigned;
  console.log(`strategies (Chromium): ${strategies.length} started, ${running} running at half time; ${f(compressedMinutes)} compressed minutes in ${f(realSeconds)} s (rate ${rate}); after the stop: ${JSON.stringify(statuses)}`);
  console.log(`worker engine step (wall, with its exchange waits): p50 ${f(quantile(steps, 0.5))} ms, p99 ${f(quantile(steps, 0.99))} ms, max ${f(Math.max(...steps))} ms over ${steps.length} steps`);
  console.log(`signing per order operation (worker's signer module): p50 ${f(quantile(during.signMs, 0.5), 2)} ms, p99 ${f(quantile(during.signMs, 0.99), 2)} ms over ${during.signMs.length}`);
  console.log(`worker heap: ${f(heapAt0)} MB at 0, ${f(heapRunning)} MB with ${running} running, ${f(heapAfter)} MB after`);
  console.log(`store (IndexedDB): ${f(writes / realSeconds)} writes/s, write p50 ${f(quantile(during.writeMs, 0.5), 2)} ms p99 ${f(quantile(during.writeMs, 0.99), 2)} ms, ${during.storedBytes} bytes stored`);
  console.log(`orders: ${orders} sent, ${f(orders / compressedMinutes)} per compressed minute, ${f((orders / realSeconds) * 60)} per minute of the machine's clock`);
  console.log(`page tab re-reading on notices: ${f((during.pageReadMs - before.pageReadMs) / realSeconds, 2)} ms/s over ${during.pageReads - before.pageReads} reads`);
  await page.close();
} finally {
  await cleanup();
}
