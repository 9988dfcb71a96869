import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { storageReport, STORAGE_PROBE_TIMEOUT_MS } from './storage_report';

function memoryStorage(entries: Record<string, string>): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    key: (i: number) => [...map.keys()][i] ?? null,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
    clear: () => map.clear(),
  };
}

async function seedDatabase(name: string): Promise<void> {
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    open.result.createObjectStore('a', { autoIncrement: true });
    open.result.createObjectStore('b', { autoIncrement: true });
  };
  const db = await new Promise<IDBDatabase>((resolve) => (open.onsuccess = () => resolve(open.result)));
  const tx = db.transaction(['a', 'b'], 'readwrite');
  tx.objectStore('a').add(1);
  tx.objectStore('a').add(2);
  tx.objectStore('b').add(3);
  await new Promise((resolve) => (tx.oncomplete = resolve));
  db.close();
}

afterEach(() => vi.useRealTimers());

describe('the storage report of a quota error', () => {
  it('counts records per database, sizes web storage and tags usage and quota', async () => {
    await seedDatabase('vault');
    const manager = { estimate: async () => ({ usage: 120, quota: 1000 }), persisted: async () => false } as unknown as StorageManager;
    const report = await storageReport({
      storageManager: manager,
      indexedDB,
      localStorage: memoryStorage({ ab: 'cde', f: '' }),
      sessionStorage: memoryStorage({}),
    });
    expect(report.context).toEqual({
      estimate: { usage: 120, quota: 1000 },
      persisted: false,
      databases: { vault: 3 },
      local_storage: { entries: 2, chars: 6 },
      session_storage: { entries: 0, chars: 0 },
    });
    expect(report.tags).toEqual({ 'storage.usage': '120', 'storage.quota': '1000' });
  });

  it('gives "timeout" for a hanging probe after the limit and an error text for a failing one', async () => {
    vi.useFakeTimers();
    const hanging = { databases: () => new Promise(() => {}) } as unknown as IDBFactory;
    const manager = {
      estimate: async () => {
        throw new Error('denied');
      },
      persisted: async () => true,
    } as unknown as StorageManager;
    let done = false;
    const pending = storageReport({ storageManager: manager, indexedDB: hanging }).then((r) => {
      done = true;
      return r;
    });
    await vi.advanceTimersByTimeAsync(STORAGE_PROBE_TIMEOUT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const report = await pending;
    expect(report.context).toMatchObject({
      estimate: { error: 'denied' },
      persisted: true,
      databases: 'timeout',
      local_storage: { error: 'localStorage is not available' },
    });
    expect(report.tags).toEqual({});
  });
});
