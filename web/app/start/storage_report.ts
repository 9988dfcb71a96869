// The storage figures sent with a quota error: what the browser says it uses and allows, how many
// records each IndexedDB database holds, and the size of local and session storage. Each probe is
// abandoned after a time limit so that a hanging database never holds the report back.
import type { StorageReport } from './error_filters';

export const STORAGE_PROBE_TIMEOUT_MS = 3_000;

/** The probe's value, "timeout" after the limit, {error} when it fails. */
export function probe<T>(run: () => Promise<T>, timeoutMs = STORAGE_PROBE_TIMEOUT_MS): Promise<T | 'timeout' | { error: string }> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve('timeout'), timeoutMs);
    let pending: Promise<T>;
    try {
      pending = run();
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        resolve({ error: error instanceof Error ? error.message : String(error) });
      },
    );
  });
}

/** {entries, chars}: the number of entries and the total length of all keys and values. */
export function webStorageSize(storage: Storage): { entries: number; chars: number } {
  let chars = 0;
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (key === null) continue;
    chars += key.length + (storage.getItem(key) ?? '').length;
  }
  return { entries: storage.length, chars };
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('request failed'));
  });
}

/** The total number of records in all object stores of one database. */
export async function databaseRecordCount(factory: IDBFactory, name: string): Promise<number> {
  const open = factory.open(name);
  const db = await requestResult(open);
  try {
    const stores = Array.from(db.objectStoreNames);
    if (stores.length === 0) return 0;
    const tx = db.transaction(stores, 'readonly');
    const counts = await Promise.all(stores.map((store) => requestResult(tx.objectStore(store).count())));
    return counts.reduce((a, b) => a + b, 0);
  } finally {
    db.close();
  }
}

export interface StorageEnvironment {
  storageManager?: StorageManager;
  indexedDB?: IDBFactory;
  localStorage?: Storage;
  sessionStorage?: Storage;
  timeoutMs?: number;
}

function browserEnvironment(): StorageEnvironment {
  const read = <T>(get: () => T): T | undefined => {
    try {
      return get();
    } catch {
      return undefined;
    }
  };
  return {
    storageManager: read(() => navigator.storage),
    indexedDB: read(() => globalThis.indexedDB),
    localStorage: read(() => globalThis.localStorage),
    sessionStorage: read(() => globalThis.sessionStorage),
  };
}

function missing(what: string): Promise<never> {
  return Promise.reject(new Error(`${what} is not available`));
}

export async function storageReport(env: StorageEnvironment = browserEnvironment()): Promise<StorageReport> {
  const limit = env.timeoutMs ?? STORAGE_PROBE_TIMEOUT_MS;
  const manager = env.storageManager;
  const factory = env.indexedDB;
  const [estimate, persisted, databases, localSize, sessionSize] = await Promise.all([
    probe(() => (manager ? manager.estimate() : missing('storage manager')), limit),
    probe(() => (manager ? manager.persisted() : missing('storage manager')), limit),
    probe(async () => {
      if (!factory) return missing('indexedDB');
      const list = await factory.databases();
      const counts: Record<string, number> = {};
      for (const { name } of list) {
        if (name) counts[name] = await databaseRecordCount(factory, name);
      }
      return counts;
    }, limit),
    probe(async () => (env.localStorage ? webStorageSize(env.localStorage) : missing('localStorage')), limit),
    probe(async () => (env.sessionStorage ? webStorageSize(env.sessionStorage) : missing('sessionStorage')), limit),
  ]);
  const tags: Record<string, string> = {};
  if (estimate !== null && typeof estimate === 'object' && !('error' in estimate)) {
    if (typeof estimate.usage === 'number') tags['storage.usage'] = String(estimate.usage);
    if (typeof estimate.quota === 'number') tags['storage.quota'] = String(estimate.quota);
  }
  return {
    context: { estimate, persisted, databases, local_storage: localSize, session_storage: sessionSize },
    tags,
  };
}
