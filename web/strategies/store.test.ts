import { IDBFactory, IDBObjectStore as FakeIDBObjectStore } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HIGHER_VERSION_ERROR, STRATEGY_STORE_NAME, newStrategyRecord, type StrategyRecord } from './records';
import { createStrategyStoreStorage, STRATEGY_DB_NAME, STRATEGY_OBJECT_STORE, type StrategyStoreStorage } from './storage';
import { READ_FEATURE, createStrategyStore, selectManagedOrderIds, type StrategyStore } from './store';
import type { Order } from '../core/rest';

let factory: IDBFactory;
const stores: StrategyStore[] = [];

beforeEach(() => {
  factory = new IDBFactory();
});

afterEach(() => {
  for (const s of stores.splice(0)) s.dispose();
  vi.useRealTimers();
});

function context(
  options: {
    indexedDB?: () => IDBFactory | undefined;
    capture?: (e: unknown, c: unknown) => unknown;
    rehydrateOnNotice?: boolean;
    /** wraps each read of the stored value */
    read?: (read: () => Promise<unknown>) => Promise<unknown>;
  } = {},
) {
  const raw = createStrategyStoreStorage({ indexedDB: options.indexedDB ?? (() => factory) });
  const wrap = options.read;
  const storage: StrategyStoreStorage = wrap
    ? {
        get available() {
          return raw.available;
        },
        read: (key) => wrap(() => raw.read(key)),
        write: (key, build) => raw.write(key, build),
        remove: (key) => raw.remove(key),
        close: () => raw.close(),
      }
    : raw;
  const store = createStrategyStore({
    storage,
    channel: () => new BroadcastChannel('quarvel-strategy-store') as unknown as never,
    capture: options.capture ?? (() => ''),
    sizeDecimals: () => 4,
    rehydrateOnNotice: options.rehydrateOnNotice ?? false,
  });
  stores.push(store);
  return store;
}

function rec(id: string, accountIndex = 1): StrategyRecord {
  return newStrategyRecord(id, 'iceberg', { accountIndex, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false }, 1_000);
}

/** The raw stored value, read straight from the database. */
async function storedValue(): Promise<unknown> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const req = factory.open(STRATEGY_DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STRATEGY_OBJECT_STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  const value = await new Promise((resolve, reject) => {
    const req = db.transaction(STRATEGY_OBJECT_STORE).objectStore(STRATEGY_OBJECT_STORE).get(STRATEGY_STORE_NAME);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  db.close();
  return value;
}

async function putStored(value: unknown): Promise<void> {
  const storage = createStrategyStoreStorage({ indexedDB: () => factory });
  await storage.write(STRATEGY_STORE_NAME, () => value as { version: number });
  storage.close();
}

const order = (id: string, clientOrderIndex: number, filled = '0'): Order =>
  ({ order_id: id, client_order_index: clientOrderIndex, filled_base_amount: filled, filled_quote_amount: '0' }) as unknown as Order;

describe('strategy store persistence', () => {
  it('refuses every write before the first read, leaving the stored records intact', async () => {
    await putStored({ version: 9, state: { strategies: { old: rec('old') } } });
    const page = context();
    expect(await page.upsert(rec('new'))).toBe(false);
    expect(await storedValue()).toEqual({ version: 9, state: { strategies: { old: rec('old') } } });
    await page.rehydrate();
    expect(await page.upsert(rec('new'))).toBe(true);
    expect(Object.keys((await storedValue() as { state: { strategies: object } }).state.strategies).sort()).toEqual(['new', 'old']);
  });

  it('a stored version 10 marks the store outdated and is never written over', async () => {
    const newer = { version: 10, state: { strategies: { x: { id: 'x', future: true } } } };
    await putStored(newer);
    const page = context();
    await page.rehydrate();
    expect(page.getState()).toMatchObject({ outdated: true, loadError: HIGHER_VERSION_ERROR });
    expect(await page.upsert(rec('a'))).toBe(false);
    expect(await storedValue()).toEqual(newer);
  });

  it('a newer version written by another context stops this one after its first refused write', async () => {
    const page = context();
    await page.rehydrate();
    expect(await page.upsert(rec('a'))).toBe(true);
    const newer = { version: 10, state: { strategies: {} } };
    await putStored(newer);
    expect(await page.upsert(rec('b'))).toBe(false);
    expect(page.getState().outdated).toBe(true);
    expect(await storedValue()).toEqual(newer);
  });

  it('a failing read is tried once more after 500 ms, then answers nothing and is reported once', async () => {
    vi.useFakeTimers();
    const capture = vi.fn();
    const opens = vi.fn();
    const broken = {
      open: () => {
        opens();
        throw new Error('disk gone');
      },
    } as unknown as IDBFactory;
    const page = context({ indexedDB: () => broken, capture });
    const first = page.rehydrate();
    await vi.advanceTimersByTimeAsync(499);
    const triesBeforeDelay = opens.mock.calls.length;
    await vi.advanceTimersByTimeAsync(1);
    await first;
    // one transaction retry per try: two opens, the delay, two more
    expect(triesBeforeDelay).toBe(2);
    expect(opens).toHaveBeenCalledTimes(4);
    expect(page.getState().loaded).toBe(false);
    const second = page.rehydrate();
    await vi.advanceTimersByTimeAsync(500);
    await second;
    expect(capture).toHaveBeenCalledTimes(1);
    expect(capture.mock.calls[0][1]).toEqual({ tags: { feature: READ_FEATURE } });
    // nothing read: nothing may be written
    expect(await page.upsert(rec('a'))).toBe(false);
  });

  it('two contexts writing different records never undo each other', async () => {
    const a = context();
    const b = context();
    await a.upsert(rec('r1'));
    await a.rehydrate();
    await b.rehydrate();
    await a.upsert(rec('r1'));
    await a.upsert(rec('r2'));
    await b.rehydrate();
    // A (the worker) records an unconfirmed order of r1 while B (a page clean-up), which has not
    // seen it, credits r2
    await a.addUnconfirmedOrder('r1', 42, { marketId: 0, orderType: 0, sentAt: 5 });
    await b.credit('r2', { baseDelta: 0.25, quoteDelta: 1, isMaker: true });
    const stored = (await storedValue()) as { state: { strategies: Record<string, StrategyRecord> } };
    expect(stored.state.strategies.r1.unconfirmedOrders).toEqual({ '42': { marketId: 0, orderType: 0, sentAt: 5 } });
    expect(stored.state.strategies.r2.progress.filledBaseAmount).toBe(0.25);
  });

  it('a follower re-reading on notices writes nothing back', async () => {
    const leader = context();
    const follower = context({ rehydrateOnNotice: true });
    await leader.rehydrate();
    await follower.rehydrate();
    const write = vi.spyOn(FakeIDBObjectStore.prototype, 'put');
    await leader.upsert(rec('r1'));
    expect(write).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(follower.getState().strategies.r1).toBeDefined());
    await follower.waitForWrites();
    expect(write).toHaveBeenCalledTimes(1);
    write.mockRestore();
  });

  it('keeps changes made while a read is in flight', async () => {
    const page = context();
    await page.rehydrate();
    await page.upsert(rec('r1'));
    const reading = page.rehydrate();
    void page.patchProgress('r1', { status: 'aborted', reason: 'Stopped by user' });
    await reading;
    expect(page.getState().strategies.r1.progress.status).toBe('aborted');
    await page.waitForWrites();
    const stored = (await storedValue()) as { state: { strategies: Record<string, StrategyRecord> } };
    expect(stored.state.strategies.r1.progress.status).toBe('aborted');
  });

  it('a burst of changes made while a write waits for its turn is written together, the last change kept', async () => {
    const page = context();
    await page.rehydrate();
    // every write transaction reads the stored value first
    const transactions = vi.spyOn(FakeIDBObjectStore.prototype, 'get');
    const results = [page.upsert(rec('r1')), page.upsert(rec('r2'))];
    for (let i = 1; i <= 20; i++) results.push(page.patchProgress('r1', { filledBaseAmount: i / 100 }));
    results.push(page.remove('r2'));
    expect(await Promise.all(results)).toEqual(results.map(() => true));
    await page.waitForWrites();
    expect(transactions.mock.calls.length).toBeLessThanOrEqual(2);
    transactions.mockRestore();
    const stored = (await storedValue()) as { state: { strategies: Record<string, StrategyRecord> } };
    expect(Object.keys(stored.state.strategies)).toEqual(['r1']);
    expect(stored.state.strategies.r1.progress.filledBaseAmount).toBe(0.2);
    // a change after the burst is written on its own
    await page.patchProgress('r1', { status: 'completed' });
    expect(((await storedValue()) as { state: { strategies: Record<string, StrategyRecord> } }).state.strategies.r1.progress.status).toBe('completed');
  });

  it('keeps records in memory only without IndexedDB', async () => {
    const page = context({ indexedDB: () => undefined });
    await page.rehydrate();
    expect(await page.upsert(rec('m'))).toBe(true);
    expect(page.getState().strategies.m).toBeDefined();
  });
});

describe('notices between contexts', () => {
  type Stored = { state: { strategies: Record<string, StrategyRecord> } };
  const counting = () => {
    const reads = { count: 0 };
    return { reads, read: (read: () => Promise<unknown>) => (reads.count++, read()) };
  };

  it('a page takes the records a notice names, removals and retention included, without reading the store back', async () => {
    const leader = context();
    const { reads, read } = counting();
    const page = context({ rehydrateOnNotice: true, read });
    await leader.rehydrate();
    await page.rehydrate();
    await leader.upsert(rec('r1'));
    await leader.upsert(rec('r2'));
    await leader.patchProgress('r1', { filledBaseAmount: 0.5 });
    await leader.remove('r2');
    await vi.waitFor(() => expect(page.getState().strategies).toEqual(leader.getState().strategies));
    expect(page.getState().strategies).toEqual(((await storedValue()) as Stored).state.strategies);
    expect(reads.count).toBe(1);
  });

  it('a notice that names no records makes the page read everything', async () => {
    const { reads, read } = counting();
    const page = context({ rehydrateOnNotice: true, read });
    await page.rehydrate();
    await putStored({ state: { strategies: { r9: rec('r9') } }, version: 9 });
    const sender = new BroadcastChannel('quarvel-strategy-store');
    sender.postMessage({ type: 'written', name: STRATEGY_STORE_NAME });
    sender.close();
    await vi.waitFor(() => expect(page.getState().strategies.r9).toBeDefined());
    expect(reads.count).toBe(2);
  });

  it('a record named while the page reads is not undone by the older value the read returns', async () => {
    const leader = context();
    let release = () => {};
    const gate = new Promise<void>((r) => (release = r));
    let held = false;
    let readBeforeChange = false;
    const page = context({
      rehydrateOnNotice: true,
      read: async (read) => {
        const value = await read();
        if (!held) return value;
        readBeforeChange = true;
        await gate;
        return value;
      },
    });
    await leader.rehydrate();
    await leader.upsert(rec('r1'));
    await page.rehydrate();
    held = true;
    const reading = page.rehydrate();
    await vi.waitFor(() => expect(readBeforeChange).toBe(true));
    await leader.patchProgress('r1', { status: 'completed' });
    await vi.waitFor(() => expect(page.getState().strategies.r1.progress.status).toBe('completed'));
    release();
    await reading;
    expect(page.getState().strategies.r1.progress.status).toBe('completed');
  });

  it('this page\'s own change not yet written stays on top of a notice naming the same record', async () => {
    const leader = context();
    const page = context({ rehydrateOnNotice: true });
    await leader.rehydrate();
    await page.rehydrate();
    await leader.upsert(rec('r1'));
    await vi.waitFor(() => expect(page.getState().strategies.r1).toBeDefined());
    const mine = page.patchProgress('r1', { status: 'aborted', reason: 'Stopped by user' });
    expect(page.getState().strategies.r1.progress.status).toBe('aborted');
    await leader.patchProgress('r1', { filledBaseAmount: 0.25 });
    await mine;
    await page.waitForWrites();
    expect(page.getState().strategies.r1.progress.status).toBe('aborted');
  });
});

describe('the client order index slot', () => {
  it('is written with the next record change, kept by other contexts\' writes, and read by a new worker', async () => {
    const worker = context();
    const page = context();
    await worker.rehydrate();
    await worker.upsert(rec('r1'));
    await page.rehydrate();
    worker.setClientOrderIndexSlot('1700000000:3');
    await worker.addUnconfirmedOrder('r1', 42, { marketId: 0, orderType: 0, sentAt: 1 });
    // the page, which never saw the slot, writes another record
    await page.upsert(rec('r2'));
    const next = context();
    await next.rehydrate();
    expect(next.getState().clientOrderIndexSlot).toBe('1700000000:3');
    expect(next.getState().strategies.r1.unconfirmedOrders).toEqual({ '42': { marketId: 0, orderType: 0, sentAt: 1 } });
  });
});

describe('working and unconfirmed orders', () => {
  it('sets a working order only when it is known; adding one drops its unconfirmed entry', async () => {
    const page = context({ indexedDB: () => undefined });
    await page.rehydrate();
    await page.upsert(rec('s'));
    await page.setWorkingOrder('s', order('1', 7));
    expect(page.getState().strategies.s.workingOrders).toEqual({});
    await page.addUnconfirmedOrder('s', 7, { marketId: 0, orderType: 0, sentAt: 1 });
    await page.setWorkingOrder('s', order('1', 7));
    expect(Object.keys(page.getState().strategies.s.workingOrders)).toEqual(['1']);
    expect(page.getState().strategies.s).not.toHaveProperty('unconfirmedOrders');
    await page.addUnconfirmedOrder('s', 8, { marketId: 0, orderType: 1, sentAt: 2 });
    await page.addWorkingOrder('s', order('2', 8));
    expect(Object.keys(page.getState().strategies.s.workingOrders).sort()).toEqual(['1', '2']);
    expect(page.getState().strategies.s.unconfirmedOrders).toBeUndefined();
  });

  it('credits an order change as maker and manages the ids of running strategies only', async () => {
    const page = context({ indexedDB: () => undefined });
    await page.rehydrate();
    await page.upsert(rec('s'));
    await page.addWorkingOrder('s', order('1', 7));
    await page.creditOrderChange('s', order('1', 7, '0.1'), order('1', 7, '0.35'));
    expect(page.getState().strategies.s.progress).toMatchObject({ filledBaseAmount: 0.25, makerBaseAmount: 0.25 });
    expect([...selectManagedOrderIds(page.getState())]).toEqual(['1']);
    await page.patchProgress('s', { status: 'completed' });
    expect(selectManagedOrderIds(page.getState()).size).toBe(0);
  });
});

