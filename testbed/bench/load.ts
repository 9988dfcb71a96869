/**
 * Load figures of the stream: the load generator publishes book deltas at a fixed rate on one market
 * and one client connection receives them; the testbed runs as its own process so that its memory
 * can be followed. Prints the received rate and the testbed's memory every 10 s, then a summary.
 *
 *   npx -w testbed tsx bench/load.ts
 *   BENCH_RATE=2000 BENCH_SECONDS=60 BENCH_ENCODING=msgpack npx -w testbed tsx bench/load.ts
 *
 * Everything stays on 127.0.0.1 and ends after BENCH_SECONDS + 15 s at the latest.
 */
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { WebSocket } from 'ws';
import { listeningUrl } from './listening.ts';

const rate = Number(process.env.BENCH_RATE ?? 2000);
const seconds = Number(process.env.BENCH_SECONDS ?? 60);
const encoding = process.env.BENCH_ENCODING === 'msgpack' ? 'msgpack' : 'json';
if (!Number.isInteger(rate) || rate < 1 || rate > 100_000 || !Number.isInteger(seconds) || seconds < 1 || seconds > 3600) {
  console.error('BENCH_RATE must be 1..100000 and BENCH_SECONDS 1..3600');
  process.exit(2);
}

const root = fileURLToPath(new URL('..', import.meta.url));
const tsx = fileURLToPath(new URL('../../node_modules/.bin/tsx', import.meta.url));
const child = spawn(tsx, ['src/main.ts'], { cwd: root, env: { ...process.env, TESTBED_PORT: '0', TESTBED_TICK_MS: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
const hardStop = setTimeout(() => {
  console.error('bench: did not finish in time');
  child.kill('SIGKILL');
  process.exit(1);
}, (seconds + 15) * 1000);

const url = await listeningUrl(child, 15_000);

async function memory(): Promise<{ rss: number; heap_used: number }> {
  const r = await fetch(`${url}/__testbed/info`, { signal: AbortSignal.timeout(5000) });
  return ((await r.json()) as { memory: { rss: number; heap_used: number } }).memory;
}

const ws = new WebSocket(`${url.replace('http', 'ws')}/stream?encoding=${encoding}&readonly=true`);
let received = 0;
let bytes = 0;
let subscribed = false;
ws.on('message', (data: Buffer) => {
  bytes += data.length;
  if (!subscribed) {
    if (data.includes('subscribed/order_book')) subscribed = true;
    return;
  }
  if (data.includes('update/order_book')) received++;
});
await new Promise((resolve, reject) => {
  ws.once('open', resolve);
  ws.once('error', reject);
});
ws.send(JSON.stringify({ type: 'subscribe', channel: 'order_book/0' }));
while (!subscribed) await new Promise((r) => setTimeout(r, 10));

const mb = (n: number) => (n / 1048576).toFixed(1);
const start = await memory();
console.log(`bench: ${rate} book deltas/s for ${seconds} s on one ${encoding} connection`);
console.log(`  t(s)  received/s   testbed rss MB  heap MB`);
console.log(`     0          -   ${mb(start.rss).padStart(14)}  ${mb(start.heap_used).padStart(7)}`);
await fetch(`${url}/__testbed/load`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ rate, market_id: 0, duration_ms: seconds * 1000 }) });
const t0 = performance.now();
const samples: { rss: number; heap: number }[] = [];
let last = 0;
let lastT = t0;
for (let k = 1; k <= Math.ceil(seconds / 10); k++) {
  const until = t0 + Math.min(k * 10, seconds) * 1000;
  await new Promise((r) => setTimeout(r, Math.max(0, until - performance.now())));
  const now = performance.now();
  const m = await memory();
  samples.push({ rss: m.rss, heap: m.heap_used });
  const perSec = ((received - last) / (now - lastT)) * 1000;
  console.log(`${String(Math.round((now - t0) / 1000)).padStart(6)}  ${perSec.toFixed(0).padStart(9)}   ${mb(m.rss).padStart(14)}  ${mb(m.heap_used).padStart(7)}`);
  last = received;
  lastT = now;
}
await new Promise((r) => setTimeout(r, 500));
const elapsed = seconds;
const rss = samples.map((s) => s.rss);
const heap = samples.map((s) => s.heap);
console.log(`received ${received} of ${rate * elapsed} deltas (${(received / elapsed).toFixed(0)}/s, ${(bytes / elapsed / 1024).toFixed(0)} KiB/s)`);
console.log(`testbed rss ${mb(Math.min(...rss))}..${mb(Math.max(...rss))} MB, heap ${mb(Math.min(...heap))}..${mb(Math.max(...heap))} MB; heap first→last sample ${mb(heap[0])}→${mb(heap[heap.length - 1])} MB`);
ws.close();
clearTimeout(hardStop);
child.kill('SIGTERM');
await new Promise((r) => child.once('exit', r));
