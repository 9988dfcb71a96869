// The benchmark's page: one tab playing the strategy manager. It registers the key through its own
// signer, opens the benchmark worker, authenticates it, posts the fifty starts straight to it, and
// keeps a strategy store that re-reads the records on every write notice, as a page tab does,
// timing those reads. window.bench offers the figures to the runner.
import workerUrl from './bench_worker.ts?worker&url';
import { createSigners, type Signers } from '../../core/signing/signer_facade';
import { createPageSignerLoader, pageSignerHooks } from '../../core/signing/signer_loader';
import type { WorkerToPage } from '../../strategies/protocol';
import { newStrategyRecord, type StrategyConfig } from '../../strategies/records';
import { createStrategyStoreStorage } from '../../strategies/storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../../strategies/store';
import { timedReads } from './timing';

const q = new URLSearchParams(location.search);
const rate = Number(q.get('rate') ?? '1');
const base = Date.now();
const now = () => Math.round(base + (Date.now() - base) * rate);

let readMs = 0;
let reads = 0;
const storage = createStrategyStoreStorage({ indexedDB: () => indexedDB });
const timed = timedReads(storage, (ms) => {
  readMs += ms;
  reads++;
});
const store = createStrategyStore({
  storage: timed,
  channel: () => new BroadcastChannel(STRATEGY_STORE_CHANNEL),
  capture: (error) => {
    console.error('captured', error);
    return '';
  },
  sizeDecimals: () => 4,
  rehydrateOnNotice: true,
});
const loaded = store.rehydrate();

const figures = { stepMs: [] as number[], signMs: [] as number[], writeMs: [] as number[], ordersSigned: 0, storedBytes: 0 };
const messages: string[] = [];
let worker: Worker | null = null;

let signers: Signers | null = null;
async function pageSigners(): Promise<Signers> {
  if (signers) return signers;
  const loader = createPageSignerLoader();
  await loader.load();
  await loader.ready();
  signers = createSigners(pageSignerHooks({ loader, capture: () => '', isReadOnlySession: () => false }));
  return signers;
}

const statusCounts = () =>
  Object.values(store.getState().strategies).reduce<Record<string, number>>((acc, r) => ({ ...acc, [r.progress.status]: (acc[r.progress.status] ?? 0) + 1 }), {});

Object.assign(window, {
  bench: {
    keyChangeText: async (account: number, chainId: number, seed: string, key: number) =>
      (await (await pageSigners()).createClient({ seed, chainId, accountIndex: account, nonce: 0, apiKeyIndex: key, skipNonce: true })).body,
    keyChange: async (account: number, signature: string, key: number) => (await (await pageSigners()).signChangePubKey({ accountIndex: account, signature, nonce: 0, apiKeyIndex: key })).txInfo,
    /** opens and authenticates the worker; resolves when it answered */
    open: async (signer: { seed: string; accountIndex: number; apiKeyIndex: number; chainId: number }) => {
      await loaded;
      const address = `${workerUrl}?${new URLSearchParams({ rest: q.get('rest') ?? '', ws: q.get('ws') ?? '', rate: String(rate), base: String(base), encoding: 'json' })}`;
      worker = new Worker(address, { type: 'module' });
      worker.onerror = (event) => console.error('worker error', (event as ErrorEvent).message);
      worker.onmessage = (event: MessageEvent) => {
        const m = event.data as WorkerToPage | ({ kind: 'bench' } & typeof figures);
        if (m.kind === 'bench') {
          figures.stepMs.push(...m.stepMs);
          figures.signMs.push(...m.signMs);
          figures.writeMs.push(...m.writeMs);
          figures.ordersSigned = m.ordersSigned;
          figures.storedBytes = m.storedBytes;
          return;
        }
        messages.push(m.kind === 'initFailed' ? `initFailed: ${m.error}` : m.kind);
      };
      worker.postMessage({ kind: 'authenticate', signer, isPoolAccount: false });
      while (!messages.some((m) => m === 'initialised' || m.startsWith('initFailed'))) await new Promise((r) => setTimeout(r, 20));
      return messages.find((m) => m === 'initialised' || m.startsWith('initFailed'));
    },
    startAll: (strategies: { kind: string; config: StrategyConfig }[]) => {
      strategies.forEach(({ kind, config }, i) => {
        const id = `bench-${i}`;
        const createdAt = now();
        worker?.postMessage({ kind: 'start', id, strategyKind: kind, config, createdAt, record: newStrategyRecord(id, kind, config, createdAt) });
      });
    },
    stopAll: (count: number) => {
      for (let i = 0; i < count; i++) worker?.postMessage({ kind: 'stop', id: `bench-${i}`, reason: 'Stopped by user' });
    },
    idle: () => messages.includes('idle'),
    statuses: statusCounts,
    /** the figures so far; the page's re-reading as total ms and reads */
    figures: () => ({ ...figures, pageReadMs: readMs, pageReads: reads, compressedNow: now() }),
  },
});
