/**
 * Order intake figures over HTTP: signed create-order transactions per second taken and executed by
 * a testbed process pinned to one core, with no order resting and with BENCH_RESTING orders resting
 * on the book, the ratio of the two rates, and the testbed's RSS growth per resting order. Each
 * figure is min / median / max over BENCH_RUNS runs, each run a fresh testbed. Prints figures; it
 * asserts nothing.
 *
 *   npx -w testbed tsx bench/orders.ts
 *   BENCH_RESTING=50000 BENCH_ORDERS=3000 BENCH_RUNS=5 BENCH_CORE=7 npx -w testbed tsx bench/orders.ts
 *
 * The orders are signed before each timed part (not counted) by the signer build, and sent as
 * sendTxBatch requests of 50, four requests in flight, with skipped nonces so that their order does
 * not matter; a run ends when the last one is executed. 300 takers before the timed part warm the
 * testbed up. Four of five orders rest away from the touch,
 * one of five takes one lot at the touch and is cancelled for the rest. The resting orders are placed
 * through the control API, 500 a request, spread over BENCH_RESTING_ACCOUNTS accounts. The growth per
 * resting order is what the last nine tenths of them add: the testbed's RSS and JavaScript heap in use
 * are read once the first tenth rests (so that what the first placements load and compile once, and
 * tables made once, are not counted as the orders') and again once all rest, each time after a full
 * garbage collection (bench/collect_on_signal.ts), so that garbage not yet collected does not count
 * as held. RSS is given twice: after an ordinary full collection, which leaves the pages that died
 * objects were spread over in place half empty, and after a compacting one that gives those back.
 * The native signature check is built first (scripts/build_native_verifier.sh); where it cannot be,
 * the testbed checks signatures with the wasm module, and the first line says which one it used.
 * BENCH_TESTBED_NODE_FLAGS adds flags to the testbed's node (e.g. --cpu-prof to profile it).
 * Everything stays on 127.0.0.1; each testbed is stopped when its run ends, and every run ends within
 * BENCH_RUN_LIMIT_S seconds.
 */
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { access } from 'node:fs/promises';
import { cpus } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Rng } from '../src/rng.ts';
import { call, loadSigner, type SignerFunctions } from '../src/signer_client.ts';
import { testWallet } from '../src/test_support.ts';
import { DEFAULT_SIGNER_DIR } from '../src/verify.ts';
import { COLLECTED_MARKER, listeningUrl, outputMatch } from './listening.ts';

const RESTING = Number(process.env.BENCH_RESTING ?? 50_000);
const ORDERS = Number(process.env.BENCH_ORDERS ?? 3_000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const RESTING_ACCOUNTS = Number(process.env.BENCH_RESTING_ACCOUNTS ?? 10);
const CORE = Number(process.env.BENCH_CORE ?? cpus().length - 1);
const RUN_LIMIT_S = Number(process.env.BENCH_RUN_LIMIT_S ?? 300);
const WARMUP = 300;
const ACCOUNT = 1001;
const KEY = 3;
const MARKET = 0;

const root = fileURLToPath(new URL('..', import.meta.url));
const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;

interface Run {
  rate: number;
  rssPerResting?: number;
  rssCompactedPerResting?: number;
  heapPerResting?: number;
}

async function post(url: string, fields: Record<string, string>): Promise<any> {
  const form = new FormData();
  for (const [k, v] of Object.entries(fields)) form.append(k, v);
  const res = await fetch(url, { method: 'POST', body: form });
  return res.json();
}

async function control(base: string, p: string, body: unknown): Promise<any> {
  const res = await fetch(`${base}/__testbed${p}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const out = await res.json();
  if (res.status !== 200) throw new Error(`${p}: ${res.status} ${JSON.stringify(out)}`);
  return out;
}

interface Memory {
  /** JavaScript heap in use after a full garbage collection, bytes */
  heap: number;
  /** resident memory then */
  rss: number;
  /** resident memory after a compacting collection that follows it */
  rssCompacted: number;
}

/** the testbed's memory after its garbage collections (bench/collect_on_signal.ts) */
async function memory(child: ChildProcess): Promise<Memory> {
  const collected = outputMatch(child, new RegExp(`^${COLLECTED_MARKER} (\\d+) (\\d+) (\\d+) (\\d+)$`, 'm'), 30_000, 'collect its garbage');
  child.kill('SIGUSR2');
  const m = (await collected).map(Number);
  return { heap: m[1], rss: m[2], rssCompacted: m[4] };
}

async function start(): Promise<{ child: ChildProcess; url: string }> {
  const child = spawn('taskset', ['-c', String(CORE), process.execPath, ...(process.env.BENCH_TESTBED_NODE_FLAGS ?? '').split(' ').filter(Boolean), '--expose-gc', '--import', 'tsx', '--import', './bench/collect_on_signal.ts', 'src/main.ts'], { cwd: root, env: { ...process.env, TESTBED_PORT: '0', TESTBED_TICK_MS: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await listeningUrl(child, 30_000);
  child.stdout!.resume();
  return { child, url };
}

async function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  const t = setTimeout(() => child.kill('SIGKILL'), 5000);
  await gone;
  clearTimeout(t);
}

async function book(base: string): Promise<{ ask: number; bid: number }> {
  const r = await fetch(`${base}/api/v1/orderBookOrders?market_id=${MARKET}&limit=1`);
  const j = (await r.json()) as { asks: { price: string }[]; bids: { price: string }[] };
  const ticks = (p: string) => Number(p.replace('.', ''));
  return { ask: ticks(j.asks[0].price), bid: ticks(j.bids[0].price) };
}

async function oneRun(signer: SignerFunctions, resting: number, chainId: number): Promise<Run> {
  const { child, url } = await start();
  const limit = setTimeout(() => {
    console.error(`bench: a run took more than ${RUN_LIMIT_S} s`);
    child.kill('SIGKILL');
    process.exit(1);
  }, RUN_LIMIT_S * 1000);
  try {
    await control(url, '/accounts', { l1_address: testWallet.address, index: ACCOUNT, collateral: '1000000000' });
    const { ask, bid } = await book(url);
    let perResting: { rssPerResting: number; rssCompactedPerResting: number; heapPerResting: number } | undefined;
    if (resting > 0) {
      const perAccount = Math.ceil(resting / RESTING_ACCOUNTS);
      for (let a = 0; a < RESTING_ACCOUNTS; a++) await control(url, '/accounts', { l1_address: testWallet.address, index: 2001 + a, collateral: '1000000000' });
      // a tenth, spread over every account, before the first reading
      const first = Math.ceil(resting / 10 / RESTING_ACCOUNTS);
      let before: Memory | undefined;
      let placedBefore = 0;
      const rng = new Rng(11);
      let placed = 0;
      for (const [from, to] of [
        [0, first],
        [first, perAccount],
      ]) {
        if (from > 0) {
          before = await memory(child);
          placedBefore = placed;
        }
        for (let a = 0; a < RESTING_ACCOUNTS && placed < resting; a++) {
          for (let k = from; k < to && placed < resting; k += 500) {
            const n = Math.min(500, to - k, resting - placed);
            const orders = Array.from({ length: n }, () => {
              const buy = rng.chance(0.5);
              return { market_id: MARKET, side: buy ? 'buy' : 'sell', price: buy ? bid - 50 - rng.int(0, 2000) : ask + 50 + rng.int(0, 2000), size: rng.int(1, 5) };
            });
            await control(url, '/accounts/orders', { index: 2001 + a, orders });
            placed += n;
          }
        }
      }
      const after = await memory(child);
      const counted = placed - placedBefore;
      perResting = {
        rssPerResting: (after.rss - before!.rss) / counted,
        rssCompactedPerResting: (after.rssCompacted - before!.rssCompacted) / counted,
        heapPerResting: (after.heap - before!.heap) / counted,
      };
    }
    // the orders of the timed part, signed now (not counted)
    const l1 = await testWallet.signMessage({ message: (await call(signer, '_createClient', '5a'.repeat(32), chainId, ACCOUNT, 0, KEY, true)).body as string });
    const change = await call(signer, '_signChangePubKey', ACCOUNT, l1, 0, KEY);
    const r = await post(`${url}/api/v1/sendTx`, { tx_type: '8', tx_info: change.txInfo as string });
    if (r.code !== 200) throw new Error(`key registration refused: ${JSON.stringify(r)}`);
    const rng = new Rng(7);
    const nonce0 = Date.now();
    const signed: string[] = [];
    for (let k = 0; k < WARMUP + ORDERS; k++) {
      const take = k < WARMUP || k % 5 === 0;
      const isAsk = rng.int(0, 1);
      const price = take ? (isAsk ? bid : ask) : isAsk ? ask + 10 + rng.int(0, 40) : bid - 10 - rng.int(0, 40);
      const s = await call(signer, '_signCreateOrder', ACCOUNT, MARKET, 0, '1', String(price), isAsk, 0, take ? 0 : 1, 0, '0', take ? 0 : -1, nonce0 + k);
      signed.push(s.txInfo as string);
    }
    // wait for the key registration's execution
    for (;;) {
      const st = ((await (await fetch(`${url}/api/v1/tx?by=hash&value=${r.tx_hash}`)).json()) as { status: number }).status;
      if (st === 2) break;
      if (st !== 1) throw new Error('key registration failed');
      await new Promise((res) => setTimeout(res, 5));
    }
    // a warm-up part of takers that leave nothing resting, so that both cases time a compiled testbed
    let next = 0;
    while (next < WARMUP) {
      const batch = signed.slice(next, (next += 50));
      const b = await post(`${url}/api/v1/sendTxBatch`, { tx_types: JSON.stringify(batch.map(() => 14)), tx_infos: JSON.stringify(batch) });
      if (b.code !== 200) throw new Error(`batch refused: ${JSON.stringify(b)}`);
    }
    const hashes: string[] = [];
    const t0 = performance.now();
    const sender = async () => {
      while (next < signed.length) {
        const batch = signed.slice(next, next + 50);
        next += 50;
        const b = await post(`${url}/api/v1/sendTxBatch`, { tx_types: JSON.stringify(batch.map(() => 14)), tx_infos: JSON.stringify(batch) });
        if (b.code !== 200) throw new Error(`batch refused: ${JSON.stringify(b)}`);
        hashes.push(...(b.tx_hash as string[]));
      }
    };
    await Promise.all([sender(), sender(), sender(), sender()]);
    // executions run in the order of acceptance: the last accepted executed means all are
    for (;;) {
      const statuses = await Promise.all(hashes.slice(-4).map(async (h) => ((await (await fetch(`${url}/api/v1/tx?by=hash&value=${h}`)).json()) as { status: number }).status));
      if (statuses.every((s) => s === 2 || s === 0)) break;
      await new Promise((res) => setTimeout(res, 2));
    }
    const seconds = (performance.now() - t0) / 1000;
    // every order executed, none failed (a refusal would make the figure meaningless)
    for (let k = 0; k < hashes.length; k += 97) {
      const t = (await (await fetch(`${url}/api/v1/tx?by=hash&value=${hashes[k]}`)).json()) as { status: number; event_info: string };
      if (t.status !== 2) throw new Error(`an order failed: ${t.event_info}`);
    }
    return { rate: ORDERS / seconds, ...perResting };
  } finally {
    clearTimeout(limit);
    await stop(child);
  }
}

const spread = (xs: number[], f: (x: number) => string) => {
  const s = [...xs].sort((a, b) => a - b);
  return `min ${f(s[0])} / median ${f(s[Math.floor(s.length / 2)])} / max ${f(s[s.length - 1])}`;
};

const built = await access(path.join(dir, 'signer.wasm')).then(
  () => true,
  () => false,
);
if (!built) {
  console.log(`orders over HTTP: skipped, no signer build in ${dir}`);
} else {
  const signer = await loadSigner(dir);
  const chainId = 304;
  const native = spawnSync(path.join(root, 'scripts/build_native_verifier.sh'), { stdio: ['ignore', 'inherit', 'inherit'] }).status === 0;
  console.log(`orders over HTTP: ${ORDERS} signed orders a run, testbed on core ${CORE}, ${RUNS} runs, signatures checked ${native ? 'natively' : 'by the wasm module'}; load average ${(await import('node:fs')).readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  const none: Run[] = [];
  const full: Run[] = [];
  for (let k = 0; k < RUNS; k++) {
    none.push(await oneRun(signer, 0, chainId));
    full.push(await oneRun(signer, RESTING, chainId));
  }
  const med = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const r0 = none.map((r) => r.rate);
  const r1 = full.map((r) => r.rate);
  console.log(`  0 resting:          ${spread(r0, (x) => x.toFixed(0))} orders/s`);
  console.log(`  ${RESTING} resting:   ${spread(r1, (x) => x.toFixed(0))} orders/s`);
  console.log(`  ratio (median ${RESTING} resting / median 0 resting): ${(med(r1) / med(r0)).toFixed(2)} (the peer is the testbed itself with an empty book)`);
  const kib = (x: number) => `${(x / 1024).toFixed(2)} KiB`;
  console.log(`  RSS growth per resting order (last nine tenths), after a compacting collection: ${spread(full.map((r) => r.rssCompactedPerResting!), kib)} (no peer)`);
  console.log(`  RSS growth per resting order (last nine tenths), after an ordinary full collection: ${spread(full.map((r) => r.rssPerResting!), kib)}`);
  console.log(`  heap growth per resting order (last nine tenths): ${spread(full.map((r) => r.heapPerResting!), kib)}`);
  console.log(`  load average after: ${(await import('node:fs')).readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
}
