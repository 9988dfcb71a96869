/**
 * Fifty strategies in one strategy worker host against the testbed exchange, in one Node process:
 * 20 advanced TWAPs at 5 s, 15 icebergs and 15 chase-limits over the four testbed markets, for 10
 * minutes of compressed time (BENCH_RATE times the machine's clock, 20 by default) with the market
 * generator running. The host, engines, order client and strategy store are the worker's own code;
 * the signer is the wasm module; IndexedDB is fake-indexeddb. A page tab's store follows every
 * write notice, as a tab does. Printed:
 *   - engine step wall time in ms (p50, p99, max; a step includes its waits on the exchange),
 *   - signing ms per order operation (p50, p99),
 *   - the heap at 0, with 50 running and after they stopped,
 *   - store writes per second, write ms (p50, p99) and the stored bytes,
 *   - orders per minute (of compressed time and of the machine's),
 *   - the page tab's ms per second spent on notices (its reads of the store and the handling of each
 *     notice, which applies the records the notice carries).
 *
 *   npx tsx web/bench/strategies/run.ts
 *   BENCH_RATE=10 BENCH_MINUTES=5 npx tsx web/bench/strategies/run.ts
 *
 * Needs the signer module in build/signer/wasm (scripts/build, or signer/wasm/build.sh).
 * Everything stays on 127.0.0.1 and stops by itself.
 */
import { performance } from 'node:perf_hooks';
import { IDBFactory } from 'fake-indexeddb';
import { KEY, haveSignerModule, openPipelineTestbed } from '../../core/signing/pipeline/testing/testbed_env';
import { benchStrategies } from '../../strategies/kinds/testing/configs';
import type { WorkerToPage } from '../../strategies/protocol';
import { newStrategyRecord, type StrategyConfig } from '../../strategies/records';
import { createStrategyStoreStorage, type StrategyStoreStorage } from '../../strategies/storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../../strategies/store';
import { StrategyWorkerHost } from '../../strategies/worker/host';
import '../../strategies/worker/kinds';
import { createStrategyMarketData, orderOperationsFactory, routeOrderUpdates } from '../../strategies/worker/services';
import { timeEngineSteps, timedReads } from './timing';

const rate = Number(process.env.BENCH_RATE ?? 20);
const minutes = Number(process.env.BENCH_MINUTES ?? 10);
if (!(rate >= 1 && rate <= 100) || !(minutes >= 1 && minutes <= 60)) {
  console.error('BENCH_RATE must be 1..100 and BENCH_MINUTES 1..60');
  process.exit(2);
}
setTimeout(() => {
  console.error('bench: did not finish in time');
  process.exit(1);
}, ((minutes * 60) / rate + 240) * 1000).unref();

if (!haveSignerModule) {
  console.error('bench: build the signer module first (signer/wasm/build.sh build/signer/wasm)');
  process.exit(2);
}

// ---- figures -----------------------------------------------------------------------------------

const quantile = (xs: number[], q: number) => {
  if (xs.length === 0) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const f = (x: number, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '-');
const heapMb = () => {
  (globalThis as { gc?: () => void }).gc?.();
  return process.memoryUsage().heapUsed / 1_048_576;
};

const stepMs: number[] = [];
const signMs: number[] = [];
const writeMs: number[] = [];
let storedBytes = 0;
let pageReadMs = 0;
let pageReads = 0;

timeEngineSteps((ms) => stepMs.push(ms));

function timedStorage(storage: StrategyStoreStorage): StrategyStoreStorage {
  return {
    get available() {
      return storage.available;
    },
    read: (key) => storage.read(key),
    write: async (key, build) => {
      const t = performance.now();
      try {
        return await storage.write(key, (stored) => {
          const value = build(stored);
          if (value) storedBytes = JSON.stringify(value).length;
          return value;
        });
      } finally {
        writeMs.push(performance.now() - t);
      }
    },
    remove: (key) => storage.remove(key),
    close: () => storage.close(),
  };
}

// ---- the exchange, the signer, the account -------------------------------------------------------

const env = await openPipelineTestbed({
  collateral: '100000000',
  streamCapture: () => undefined,
  instrumentSigners: (signers) => {
    for (const name of ['signCreateOrder', 'signModifyOrder', 'signCancelOrder'] as const) {
      const original = signers[name].bind(signers) as (...a: unknown[]) => Promise<unknown>;
      (signers as unknown as Record<string, unknown>)[name] = async (...args: unknown[]) => {
        const t = performance.now();
        try {
          return await original(...args);
        } finally {
          signMs.push(performance.now() - t);
        }
      };
    }
  },
});
const { testbed, app, stream, account } = env;
const control = async (path: string, body: unknown) => env.control('POST', path, body) as Promise<Record<string, any>>;
await control('/market/run', { interval_ms: 250 });

// ---- the worker host and a page tab over the same database -----------------------------------------

const t0 = Date.now();
const clock = {
  now: () => Math.round(t0 + (Date.now() - t0) * rate),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms / rate),
  clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
};
const db = new IDBFactory();
const channel = () => new BroadcastChannel(STRATEGY_STORE_CHANNEL) as never;
const store = createStrategyStore({ storage: timedStorage(createStrategyStoreStorage({ indexedDB: () => db })), channel, capture: () => '', sizeDecimals: () => 4 });
// the page tab's channel, its notice handling timed (the records a notice carries are applied there)
let pageNotices = 0;
const pageChannel = () => {
  const ch = new BroadcastChannel(STRATEGY_STORE_CHANNEL);
  let handler: ((event: MessageEvent) => void) | null = null;
  return {
    postMessage: (m: unknown) => ch.postMessage(m),
    close: () => ch.close(),
    get onmessage() {
      return handler;
    },
    set onmessage(h: ((event: MessageEvent) => void) | null) {
      handler = h;
      ch.onmessage = h
        ? (event: MessageEvent) => {
            const t = performance.now();
            try {
              h(event);
            } finally {
              pageReadMs += performance.now() - t;
              pageNotices++;
            }
          }
        : null;
    },
  } as never;
};
const page = createStrategyStore({ storage: timedReads(createStrategyStoreStorage({ indexedDB: () => db }), (ms) => {
    pageReadMs += ms;
    pageReads++;
  }), channel: pageChannel, capture: () => '', sizeDecimals: () => 4, rehydrateOnNotice: true });
await page.rehydrate();

const posted: WorkerToPage[] = [];
// the stream's market statistics fill the markets in the worker's global store
const marketData = createStrategyMarketData(app, { isLive: () => stream.getState().ws !== null, subscribe: (l) => stream.subscribe(l) }, async () => undefined);
const host = new StrategyWorkerHost({
  post: (m) => posted.push(m),
  store,
  clock,
  installSigner: async () => ({ publicKey: env.publicKey }),
  setAccount: () => undefined,
  loadSystemConfig: async () => null,
  fetchUserTier: async () => 'premium',
  marketData,
  connectStream: () => undefined,
  createOrderOperations: orderOperationsFactory({ app, store, clock, marketData, capture: () => undefined }),
  findInStore: () => null,
  capture: () => undefined,
});
const stopRouting = routeOrderUpdates(app, () => host.liveEngines(), () => account);
host.handle({ kind: 'authenticate', signer: { seed: 'a5'.repeat(32), accountIndex: account, apiKeyIndex: KEY, chainId: testbed.chainId }, isPoolAccount: false });
while (!posted.some((m) => m.kind === 'initialised' || m.kind === 'initFailed')) await new Promise((r) => setTimeout(r, 10));
// prices of every market
for (const id of [0, 1, 2, 2048]) while (marketData.getIndexPrice(id) === null || marketData.getBestBidPrice(id) === null) await new Promise((r) => setTimeout(r, 20));

// ---- fifty strategies --------------------------------------------------------------------------

const configs: { kind: string; config: StrategyConfig }[] = benchStrategies(account, minutes, (m) => marketData.getIndexPrice(m)!);

const heapAt0 = heapMb();
const journalStart = testbed.journal.entries.at(-1)?.seq ?? 0;
const realStart = Date.now();
const compressedStart = clock.now();
const writesBefore = writeMs.length;
configs.forEach(({ kind, config }, i) => {
  const id = `bench-${i}`;
  const createdAt = clock.now();
  host.handle({ kind: 'start', id, strategyKind: kind, config, createdAt, record: newStrategyRecord(id, kind, config, createdAt) });
});
const runMs = (minutes * 60_000) / rate;
await new Promise((r) => setTimeout(r, runMs / 2));
const heapRunning = heapMb();
const running = host.liveEngines().size;
await new Promise((r) => setTimeout(r, runMs / 2));
const realSeconds = (Date.now() - realStart) / 1000;
const compressedMinutes = (clock.now() - compressedStart) / 60_000;
const writes = writeMs.length - writesBefore;
const orders = testbed.journal.entries.filter((e) => e.seq > journalStart && e.method === 'POST' && e.path === '/api/v1/sendTx' && (e.fields ?? []).some(([k, v]) => k === 'tx_type' && v === '14')).length;
const pageMsPerSecond = pageReadMs / realSeconds;
const pageReadsDuring = pageReads;

for (let i = 0; i < configs.length; i++) host.handle({ kind: 'stop', id: `bench-${i}`, reason: 'Stopped by user' });
const stopDeadline = Date.now() + 120_000;
while (!posted.some((m) => m.kind === 'idle') && Date.now() < stopDeadline) await new Promise((r) => setTimeout(r, 50));
await store.waitForWrites();
const heapAfter = heapMb();
const statuses = Object.values(store.getState().strategies).reduce<Record<string, number>>((acc, r) => ({ ...acc, [r.progress.status]: (acc[r.progress.status] ?? 0) + 1 }), {});

console.log(`strategies: ${configs.length} started, ${running} running at half time; ${f(compressedMinutes)} compressed minutes in ${f(realSeconds)} s (rate ${rate}); after the stop: ${JSON.stringify(statuses)}`);
console.log(`engine step (wall, with its exchange waits): p50 ${f(quantile(stepMs, 0.5))} ms, p99 ${f(quantile(stepMs, 0.99))} ms, max ${f(Math.max(...stepMs))} ms over ${stepMs.length} steps`);
console.log(`signing per order operation: p50 ${f(quantile(signMs, 0.5), 2)} ms, p99 ${f(quantile(signMs, 0.99), 2)} ms over ${signMs.length}`);
console.log(`heap: ${f(heapAt0)} MB at 0, ${f(heapRunning)} MB with ${running} running, ${f(heapAfter)} MB after${(globalThis as { gc?: unknown }).gc ? '' : ' (run node with --expose-gc for settled figures)'}`);
console.log(`store: ${f(writes / realSeconds)} writes/s, write p50 ${f(quantile(writeMs, 0.5), 2)} ms p99 ${f(quantile(writeMs, 0.99), 2)} ms, ${storedBytes} bytes stored`);
console.log(`orders: ${orders} sent, ${f(orders / compressedMinutes)} per compressed minute, ${f((orders / realSeconds) * 60)} per minute of the machine's clock`);
console.log(`page tab re-reading on notices: ${f(pageMsPerSecond, 2)} ms/s over ${pageReadsDuring} reads and ${pageNotices} notices`);

stopRouting();
host.dispose();
store.dispose();
page.dispose();
await control('/market/run', { interval_ms: 0 });
await env.close();
process.exit(0);
