// Plays the leader tab of the strategy worker: the tab that holds the leader lock runs the worker
// and resumes every running record (at load, and after its worker was replaced); a running
// strategy asks before the tab unloads. Exposes its steps as window.harness. Query: rest, ws,
// account, key, chain, seed, now (the stepped time the page and its worker start at; a reload goes
// on from the last step).
import workerUrl from './worker.ts?worker&url';
import { createSigners, type Signers } from '../../core/signing/signer_facade';
import { createPageSignerLoader, pageSignerHooks } from '../../core/signing/signer_loader';
import { resumeStateOf, type WorkerToPage } from '../../strategies/protocol';
import { newStrategyRecord, type StrategyConfig, type StrategyRecord } from '../../strategies/records';
import { createStrategyStoreStorage } from '../../strategies/storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../../strategies/store';
import { SteppedPageTime } from '../stepped_page_time';

const q = new URLSearchParams(location.search);
const account = Number(q.get('account'));
const apiKeyIndex = Number(q.get('key'));
const chainId = Number(q.get('chain'));
const seed = q.get('seed') ?? '';
const time = new SteppedPageTime(Number(q.get('now')) || 0);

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
const running = () => Object.values(store.getState().strategies).some((r) => r.progress.status === 'running');

let worker: Worker | null = null;
const messages: WorkerToPage[] = [];

function openWorker(): void {
  const params = new URLSearchParams({ rest: q.get('rest') ?? '', ws: q.get('ws') ?? '', now: String(time.held), encoding: 'json' });
  worker = new Worker(`${workerUrl}?${params}`, { type: 'module' });
  worker.onmessage = (event: MessageEvent) => {
    if (!time.answered(event.data)) messages.push(event.data as WorkerToPage);
  };
  worker.onerror = (event) => console.error('worker error', (event as ErrorEvent).message);
  worker.postMessage({ kind: 'authenticate', signer: { seed, accountIndex: account, apiKeyIndex, chainId }, isPoolAccount: false });
}

/** Posts a resume for every running record of the store. */
async function resumeRunning(): Promise<string[]> {
  await loaded;
  await store.rehydrate();
  const ids: string[] = [];
  for (const record of Object.values(store.getState().strategies)) {
    if (record.progress.status !== 'running') continue;
    worker?.postMessage({ kind: 'start', id: record.id, strategyKind: record.kind, config: record.config, createdAt: record.createdAt, resume: resumeStateOf(record) });
    ids.push(record.id);
  }
  return ids;
}

let leader = false;
const leading = new Promise<void>((resolve) => {
  void navigator.locks.request('strategy-worker-harness-leader', () => {
    leader = true;
    openWorker();
    void resumeRunning().then(() => resolve());
    // held until the tab goes away
    return new Promise<never>(() => undefined);
  });
});

window.addEventListener('beforeunload', (event) => {
  if (!running()) return;
  event.preventDefault();
  event.returnValue = '';
});

let manualOrders = 0;

// the page's own signer on the same key, for the key registration and for manual orders
let signers: Signers | null = null;
async function pageSigners(): Promise<Signers> {
  if (signers) return signers;
  const loader = createPageSignerLoader();
  await loader.load();
  await loader.ready();
  signers = createSigners(pageSignerHooks({ loader, capture: () => '', isReadOnlySession: () => false }));
  await signers.createClient({ seed, chainId, accountIndex: account, nonce: 0, apiKeyIndex, skipNonce: true });
  return signers;
}

Object.assign(window, {
  harness: {
    keyChangeText: async () => (await (await pageSigners()).createClient({ seed, chainId, accountIndex: account, nonce: 0, apiKeyIndex, skipNonce: true })).body,
    keyChange: async (signature: string) => (await (await pageSigners()).signChangePubKey({ accountIndex: account, signature, nonce: 0, apiKeyIndex })).txInfo,
    loaded: () => loaded,
    leading: () => leading,
    isLeader: () => leader,
    /**
     * Moves the page's time and its worker's (if it leads) on to `to`: the worker first handles the
     * stream's frames up to the barrier (0: none), then fires its timers due by then, each one's
     * work coming to rest before the next.
     */
    step: (to: number, barrier: number): Promise<void> => time.step(worker, to, barrier),
    start: (kind: string, config: StrategyConfig, id: string) => {
      const createdAt = time.held;
      worker?.postMessage({ kind: 'start', id, strategyKind: kind, config, createdAt, record: newStrategyRecord(id, kind, config, createdAt) });
    },
    /** A new worker in place of one that went away, resuming the running records. */
    replaceWorker: async () => {
      worker?.terminate();
      time.dropSteps();
      openWorker();
      return resumeRunning();
    },
    /** The record as stored now (read again from the database). */
    stored: async (id: string): Promise<StrategyRecord | null> => {
      await store.rehydrate();
      return store.getState().strategies[id] ?? null;
    },
    /**
     * A manual immediate-or-cancel order of the page on the worker's key, sent as the page sends;
     * its nonce is the page's time half a step on (the worker's orders fall on whole steps).
     */
    manualOrder: async (order: { clientOrderIndex: number; baseAmount: number; price: number; isAsk: number }, rest: string) => {
      const signed = await (await pageSigners()).signCreateOrder({
        accountIndex: account,
        orderBookIndex: 0,
        ...order,
        orderType: 1,
        timeInForce: 0,
        reduceOnly: 0,
        triggerPrice: 0,
        orderExpiry: 0,
        nonce: time.held + 500 + (manualOrders++),
      });
      const form = new FormData();
      form.append('tx_type', '14');
      form.append('tx_info', signed.txInfo);
      return (await (await fetch(`${rest}/api/v1/sendTx`, { method: 'POST', body: form })).json()) as { code: number };
    },
    messages: () => messages.map((m) => (m.kind === 'event' ? `${m.event.type}:${m.event.type === 'status' ? m.event.status : ''}` : m.kind)),
  },
});
