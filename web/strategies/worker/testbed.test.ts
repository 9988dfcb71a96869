// The worker host in-process against the testbed exchange with the real signer and pipeline: a
// fixed-slices strategy from start to completion, its fills matching the exchange's. The host's
// clock runs with the machine's, and whenever no request is under way the case steps it on to the
// host's next timer (a slice, the wait before a fill's maker/taker split is read, a lookup), so a
// run takes as long as its requests.
import { IDBFactory } from 'fake-indexeddb';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { resetClientOrderIndexForTests } from '../../core/signing/pipeline/client_order_index';
import { haveSignerModule, OPEN_TESTBED_TIMEOUT_MS, openPipelineTestbed, KEY, type PipelineTestbed } from '../../core/signing/pipeline/testing/testbed_env';
import type { WorkerToPage } from '../protocol';
import { newStrategyRecord, type StrategyConfig } from '../records';
import { createStrategyStoreStorage } from '../storage';
import { createStrategyStore, type StrategyStore } from '../store';
import '../testing/fixed_slices';
import { openTestbedHost } from '../testing/testbed_host';
import { indexSlotStorage } from './index_slot';
import { createSteppedClock } from './test_clock';

let env: PipelineTestbed;
/** Requests under way (the host's and the pipeline's alike). */
let requests = 0;
const machineFetch = globalThis.fetch;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
  globalThis.fetch = (async (...args: Parameters<typeof fetch>) => {
    requests++;
    try {
      return await machineFetch(...args);
    } finally {
      requests--;
    }
  }) as typeof fetch;
}, OPEN_TESTBED_TIMEOUT_MS);
afterAll(async () => {
  globalThis.fetch = machineFetch;
  await env?.close();
  resetCommonPackageForTests();
});

const turn = () => new Promise<void>((resolve) => setImmediate(resolve));

/** A host's clock: the machine's, stepped on by the case; it knows when its next timer is due. */
function hostClock() {
  const clock = createSteppedClock({ now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) }, turn);
  const due = new Map<unknown, number>();
  return {
    now: clock.now,
    setTimeout: (fn: () => void, ms: number) => {
      const handle: unknown = clock.setTimeout(() => {
        due.delete(handle);
        fn();
      }, ms);
      due.set(handle, clock.now() + ms);
      return handle;
    },
    clearTimeout: (h: unknown) => {
      due.delete(h);
      clock.clearTimeout(h);
    },
    step: clock.step,
    nextDue: () => (due.size === 0 ? null : Math.min(...due.values())),
  };
}
type HostClock = ReturnType<typeof hostClock>;

/**
 * Runs the host until `done`: each time no request is under way (for a turn of the event loop) and
 * the host waits on its clock, the clock is stepped on to its next timer.
 */
async function drive(clock: HostClock, done: () => boolean): Promise<void> {
  while (!done()) {
    await until(() => done() || (requests === 0 && clock.nextDue() !== null), 4_000);
    if (done()) return;
    await turn();
    const next = clock.nextDue();
    if (requests > 0 || next === null) continue;
    await clock.step(Math.max(0, next - clock.now()));
  }
}

function openHost(store: StrategyStore, posted: WorkerToPage[]) {
  const clock = hostClock();
  const { host, stopRouting } = openTestbedHost(env, store, clock, (m) => posted.push(m));
  return { host, clock, stop: () => (stopRouting(), host.dispose()) };
}

async function until(f: () => boolean, ms: number): Promise<void> {
  const end = Date.now() + ms;
  while (!f()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

const unwritable = {
  available: true,
  read: async () => null,
  write: async () => {
    throw new Error('QuotaExceededError');
  },
  remove: async () => undefined,
  close: () => undefined,
};

interface Run {
  store: StrategyStore;
  posted: WorkerToPage[];
  indexes: number[];
}

/** Runs one fixed-slices strategy on a fresh host until the host is idle. */
async function run(config: Partial<StrategyConfig>, options: { storage?: typeof unwritable; indexedDB?: IDBFactory } = {}): Promise<Run> {
  await env.control('POST', '/market/step', { count: 5 });
  const mark = env.journalMark();
  const database = options.indexedDB ?? new IDBFactory();
  const store = createStrategyStore({
    storage: options.storage ?? createStrategyStoreStorage({ indexedDB: () => database }),
    capture: () => '',
    sizeDecimals: () => 4,
  });
  // the index slot lives in this host's strategy database, as in the worker
  const slot = indexSlotStorage(store);
  vi.spyOn(env.storage, 'getItem').mockImplementation(slot.getItem);
  vi.spyOn(env.storage, 'setItem').mockImplementation(slot.setItem);
  const posted: WorkerToPage[] = [];
  const { host, stop, clock } = openHost(store, posted);
  host.handle({ kind: 'authenticate', signer: { seed: 'a5'.repeat(32), accountIndex: env.account, apiKeyIndex: KEY, chainId: env.testbed.chainId }, isPoolAccount: false });
  await until(() => posted.some((m) => m.kind === 'initialised' || m.kind === 'initFailed'), 4_000);
  const full: StrategyConfig = { accountIndex: env.account, marketId: 0, isAsk: 0, totalSize: 0.03, reduceOnly: false, sliceCount: 3, sliceSize: 0.01, intervalMs: 200, ...config };
  const createdAt = clock.now();
  host.handle({ kind: 'start', id: 's1', strategyKind: 'fixed-slices', config: full, createdAt, record: newStrategyRecord('s1', 'fixed-slices', full, createdAt) });
  await drive(clock, () => posted.some((m) => m.kind === 'idle'));
  stop();
  const indexes = env
    .submissions('/api/v1/sendTx', mark)
    .filter((f) => f.tx_type === '14')
    .map((f) => (JSON.parse(f.tx_info) as { OrderInfo: { ClientOrderIndex: number } }).OrderInfo.ClientOrderIndex);
  return { store, posted, indexes };
}

async function exchangeFilled(indexes: number[]): Promise<number> {
  const orders = await Promise.all(
    [...new Set(indexes)].map(async (i) => (await (await fetch(`${env.testbed.url}/api/v1/accountOrders?account_index=${env.account}&client_order_indexes=${i}`)).json()).orders?.[0]),
  );
  return orders.reduce((sum, o) => sum + Number(o?.filled_base_amount ?? 0), 0);
}

const abortReason = (r: Run) => r.posted.flatMap((m) => (m.kind === 'event' && m.event.type === 'status' && m.event.status === 'aborted' ? [m.event.reason] : []))[0];

describe.skipIf(!haveSignerModule)('strategy worker host on the testbed', () => {
  it('runs fixed slices to completion: fills equal the exchange\'s, one order per client order index', async () => {
    const r = await run({});
    const record = r.store.getState().strategies.s1;
    expect(record.progress.status).toBe('completed');
    expect(record.unconfirmedOrders).toBeUndefined();
    expect(new Set(r.indexes).size).toBe(r.indexes.length);
    const filled = await exchangeFilled(r.indexes);
    expect(record.progress.filledBaseAmount).toBeGreaterThan(0);
    expect(record.progress.filledBaseAmount).toBeCloseTo(filled, 4);
    // the exchange's split of every order adds up to the fills
    expect(record.progress.makerBaseAmountV2 + record.progress.takerBaseAmountV2).toBeCloseTo(filled, 4);
  });

  it('an answer dropped after the exchange handled it: the order counts once', async () => {
    await env.control('POST', '/faults', { path: '/api/v1/sendTx', drop: true, after: true, count: 1 });
    const r = await run({});
    const record = r.store.getState().strategies.s1;
    expect(record.progress.status).toBe('completed');
    expect(new Set(r.indexes).size).toBe(r.indexes.length);
    expect(record.progress.filledBaseAmount).toBeCloseTo(await exchangeFilled(r.indexes), 4);
    expect(record.unconfirmedOrders).toBeUndefined();
  });

  it('an order the exchange took whose answer came back as a nonce clash (its copy sent again) is placed once', async () => {
    // the browser sends a post again when its connection drops unanswered: the exchange took the
    // first copy, and refuses the second for its used nonce
    await env.control('POST', '/faults', { path: '/api/v1/sendTx', after: true, status: 400, body: { code: 21104, message: 'invalid nonce' }, count: 1 });
    const r = await run({});
    const record = r.store.getState().strategies.s1;
    expect(record.progress.status).toBe('completed');
    const orders = await Promise.all(
      [...new Set(r.indexes)].map(async (i) => ((await (await fetch(`${env.testbed.url}/api/v1/accountOrders?account_index=${env.account}&client_order_indexes=${i}`)).json()).orders ?? []).length),
    );
    expect(orders).toEqual(orders.map(() => 1));
    expect(record.progress.filledBaseAmount).toBeCloseTo(await exchangeFilled(r.indexes), 4);
    expect(record.progress.filledBaseAmount).toBeCloseTo(0.03, 4);
  });

  it('three 21104 clashes, then acceptance: four posts with one index', async () => {
    await env.control('POST', '/tx-outcomes', { kind: 'reject', code: 21104, times: 3 });
    const r = await run({ sliceCount: 1, totalSize: 0.01 });
    expect(r.store.getState().strategies.s1.progress.status).toBe('completed');
    expect(r.indexes.slice(0, 4)).toEqual([r.indexes[0], r.indexes[0], r.indexes[0], r.indexes[0]]);
    expect(r.store.getState().strategies.s1.progress.filledBaseAmount).toBeCloseTo(await exchangeFilled(r.indexes), 4);
  });

  it('a sell at 89% of the index aborts with the guard\'s text and sends nothing', async () => {
    const r = await run({ isAsk: 1, crossPercent: 11 });
    expect(abortReason(r)).toMatch(/^Order price [\d.]+ is more than 10% below the index price [\d.]+$/);
    expect(r.indexes).toEqual([]);
  });

  it('a second host on the same database never repeats an index, even at the second of the first host\'s first order', async () => {
    const database = new IDBFactory();
    const first = await run({}, { indexedDB: database });
    expect(first.indexes.length).toBeGreaterThan(0);
    // a replaced worker: nothing of the slot in memory, and the machine clock reads the second of
    // the first host's first order again
    resetClientOrderIndexForTests();
    const firstSecond = Math.min(...first.indexes.map((i) => i % 2 ** 32));
    const machineNow = Date.now.bind(Date);
    const back = machineNow() - firstSecond * 1000;
    vi.spyOn(Date, 'now').mockImplementation(() => machineNow() - back);
    try {
      const second = await run({}, { indexedDB: database });
      expect(second.store.getState().strategies.s1.progress.status).toBe('completed');
      expect(second.indexes.length).toBeGreaterThan(0);
      expect(second.indexes.filter((i) => first.indexes.includes(i))).toEqual([]);
    } finally {
      vi.mocked(Date.now).mockRestore();
    }
  });

  it('a store that cannot be written sends nothing', async () => {
    const r = await run({}, { storage: unwritable });
    expect(abortReason(r)).toBe('Failed to save the order before sending it');
    expect(r.indexes).toEqual([]);
  });
});
