// Drives the real strategy worker as the page's manager does: authenticate, start, resume a stored
// record after a reload or a closed worker; exposes the records and the steps they announced as
// window.harness. Query: rest, ws, account, key, chain, seed, now (the stepped time the page and its
// workers start at; a reload goes on from the last step).
import workerUrl from './worker.ts?worker&url';
import { createSigners, type Signers } from '../../core/signing/signer_facade';
import { createPageSignerLoader, pageSignerHooks } from '../../core/signing/signer_loader';
import { buildTwapSchedule } from '../../strategies/kinds/advanced_twap';
import type { AdvancedTwapConfig } from '../../strategies/kinds/limits';
import { resumeStateOf, type WorkerToPage } from '../../strategies/protocol';
import { newStrategyRecord, type StrategyConfig, type StrategyRecord } from '../../strategies/records';
import { createStrategyStoreStorage } from '../../strategies/storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../../strategies/store';
import { SteppedPageTime } from '../stepped_page_time';

const q = new URLSearchParams(location.search);
const stepped = Number(q.get('now')) > 0;
const time = new SteppedPageTime(Number(q.get('now')) || 0);
const now = () => (stepped ? time.held : Date.now());

const store = createStrategyStore({
  storage: createStrategyStoreStorage({ indexedDB: () => indexedDB }),
  channel: () => new BroadcastChannel(STRATEGY_STORE_CHANNEL),
  capture: (error) => {
    console.error('captured', error);
    return '';
  },
  sizeDecimals: () => 4,
  rehydrateOnNotice: true,
});
const loaded = store.rehydrate();

const nextActions: number[] = [];
store.subscribe((state, previous) => {
  for (const [id, record] of Object.entries(state.strategies)) {
    const at = record.progress.nextActionAt;
    if (at !== null && at !== previous.strategies[id]?.progress.nextActionAt) nextActions.push(at);
  }
});

let worker: Worker | null = null;
const messages: WorkerToPage[] = [];

function openWorker(): void {
  const address = `${workerUrl}?${new URLSearchParams({ rest: q.get('rest') ?? '', ws: q.get('ws') ?? '', ...(stepped ? { now: String(time.held) } : {}), encoding: 'json' })}`;
  worker = new Worker(address, { type: 'module' });
  worker.onmessage = (event: MessageEvent) => {
    if (!time.answered(event.data)) messages.push(event.data as WorkerToPage);
  };
  worker.onerror = (event) => console.error('worker error', (event as ErrorEvent).message);
  worker.postMessage({
    kind: 'authenticate',
    signer: { seed: q.get('seed') ?? '', accountIndex: Number(q.get('account')), apiKeyIndex: Number(q.get('key')), chainId: Number(q.get('chain')) },
    isPoolAccount: false,
  });
}

// the page's signer, for registering the key the worker signs with
let signers: Signers | null = null;
async function pageSigners(): Promise<Signers> {
  if (signers) return signers;
  const loader = createPageSignerLoader();
  await loader.load();
  await loader.ready();
  signers = createSigners(pageSignerHooks({ loader, capture: () => '', isReadOnlySession: () => false }));
  return signers;
}

Object.assign(window, {
  harness: {
    /** The text the account's wallet signs to register the key of `seed`. */
    keyChangeText: async (account: number, chainId: number, seed: string, key: number) =>
      (await (await pageSigners()).createClient({ seed, chainId, accountIndex: account, nonce: 0, apiKeyIndex: key, skipNonce: true })).body,
    /** The key change transaction with the wallet's signature. */
    keyChange: async (account: number, signature: string, key: number) => (await (await pageSigners()).signChangePubKey({ accountIndex: account, signature, nonce: 0, apiKeyIndex: key })).txInfo,
    schedule: (config: AdvancedTwapConfig, createdAt: number) => buildTwapSchedule(config, createdAt, 4),
    loaded: () => loaded,
    /**
     * Moves the page's time and the worker's on to `to`: the worker first handles the stream's
     * frames up to the barrier (0: none), then fires its timers due by then, each one's work
     * coming to rest before the next.
     */
    step: (to: number, barrier: number): Promise<void> => time.step(worker, to, barrier),
    openWorker,
    closeWorker: () => {
      worker?.terminate();
      worker = null;
      time.dropSteps();
    },
    /** Stops the worker's strategy clock: no step starts after the one under way (see worker.ts). */
    freezeWorker: () => worker?.postMessage({ kind: 'harness-freeze' }),
    /** The record as stored now (read again from the database). */
    stored: async (id: string): Promise<StrategyRecord | null> => {
      await store.rehydrate();
      return store.getState().strategies[id] ?? null;
    },
    start: (kind: string, config: StrategyConfig, id: string) => {
      const createdAt = now();
      worker?.postMessage({ kind: 'start', id, strategyKind: kind, config, createdAt, record: newStrategyRecord(id, kind, config, createdAt) });
    },
    resume: async (id: string) => {
      await store.rehydrate();
      const record = store.getState().strategies[id];
      worker?.postMessage({ kind: 'start', id, strategyKind: record.kind, config: record.config, createdAt: record.createdAt, resume: resumeStateOf(record) });
    },
    record: (id: string): StrategyRecord | null => store.getState().strategies[id] ?? null,
    nextActions: () => [...nextActions],
    messages: () => messages.map((m) => (m.kind === 'event' ? `${m.event.type}:${m.event.type === 'status' ? m.event.status : ''}` : m.kind)),
  },
});
