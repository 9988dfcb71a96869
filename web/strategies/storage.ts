// The IndexedDB adapter under the strategy store: one shared connection, one retry per failed
// transaction, reads tried twice 500 ms apart, and writes queued per key and checked against the
// stored version inside one read-write transaction.
export const STRATEGY_DB_NAME = 'quarvel-strategies';
export const STRATEGY_DB_VERSION = 1;
export const STRATEGY_OBJECT_STORE = 'store';
export const READ_RETRY_DELAY_MS = 500;
export const TRANSACTION_ABORTED = 'IndexedDB transaction aborted';

export interface StorageClock {
  setTimeout: (fn: () => void, ms: number) => unknown;
}

export interface StrategyStoreStorageDeps {
  indexedDB: () => IDBFactory | undefined;
  clock?: StorageClock;
}

/** Builds the value to write from the stored one (null: nothing stored); null answer: write nothing. */
export type WriteBuilder = (stored: unknown) => { version?: number } | null;

export interface StrategyStoreStorage {
  readonly available: boolean;
  read(key: string): Promise<unknown>;
  /** false when a newer version is stored (nothing written). */
  write(key: string, build: WriteBuilder): Promise<boolean>;
  remove(key: string): Promise<void>;
  close(): void;
}

function versionOf(value: unknown): number {
  const v = (value as { version?: unknown } | null)?.version;
  return typeof v === 'number' ? v : 0;
}

export function createStrategyStoreStorage(deps: StrategyStoreStorageDeps): StrategyStoreStorage {
  const clock = deps.clock ?? { setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms) };
  let opening: Promise<IDBDatabase> | null = null;
  let connection: IDBDatabase | null = null;
  const queues = new Map<string, Promise<unknown>>();

  function forget(close: boolean): void {
    const db = connection;
    connection = null;
    opening = null;
    if (close && db) {
      try {
        db.close();
      } catch {
        // already closed
      }
    }
  }

  function open(): Promise<IDBDatabase> {
    if (opening) return opening;
    const factory = deps.indexedDB();
    if (!factory) return Promise.reject(new Error('IndexedDB is not available'));
    const attempt = new Promise<IDBDatabase>((resolve, reject) => {
      let request: IDBOpenDBRequest;
      try {
        request = factory.open(STRATEGY_DB_NAME, STRATEGY_DB_VERSION);
      } catch (error) {
        reject(error);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(STRATEGY_OBJECT_STORE)) db.createObjectStore(STRATEGY_OBJECT_STORE);
      };
      request.onsuccess = () => {
        const db = request.result;
        db.onclose = () => {
          if (connection === db) forget(false);
        };
        db.onversionchange = () => {
          if (connection === db) forget(true);
          else db.close();
        };
        connection = db;
        resolve(db);
      };
      request.onerror = () => reject(request.error ?? new Error('IndexedDB open failed'));
      request.onblocked = () => undefined;
    });
    opening = attempt;
    attempt.catch(() => {
      if (opening === attempt) opening = null;
    });
    return attempt;
  }

  function run<T>(mode: IDBTransactionMode, body: (store: IDBObjectStore, done: (value: T) => void, fail: (e: unknown) => void) => void): Promise<T> {
    const once = async (): Promise<T> => {
      const db = await open();
      return new Promise<T>((resolve, reject) => {
        let result: { value: T } | null = null;
        let requestError: unknown = null;
        let tx: IDBTransaction;
        try {
          tx = db.transaction(STRATEGY_OBJECT_STORE, mode);
        } catch (error) {
          reject(error);
          return;
        }
        const store = tx.objectStore(STRATEGY_OBJECT_STORE);
        const fail = (e: unknown) => {
          requestError = e;
          try {
            tx.abort();
          } catch {
            // already finished
          }
        };
        body(store, (value) => (result = { value }), fail);
        tx.oncomplete = () => (result ? resolve(result.value) : reject(new Error(TRANSACTION_ABORTED)));
        const failed = () => reject(tx.error ?? requestError ?? new Error(TRANSACTION_ABORTED));
        tx.onerror = (event) => {
          event.preventDefault?.();
          failed();
        };
        tx.onabort = failed;
      });
    };
    return once().catch(() => {
      forget(true);
      return once();
    });
  }

  function get(key: string): Promise<unknown> {
    return run<unknown>('readonly', (store, done, fail) => {
      const request = store.get(key);
      request.onsuccess = () => done(request.result ?? null);
      request.onerror = () => fail(request.error);
    });
  }

  function queued<T>(key: string, task: () => Promise<T>): Promise<T> {
    const previous = queues.get(key) ?? Promise.resolve();
    const next = previous.then(task, task);
    const tail = next.catch(() => undefined);
    queues.set(key, tail);
    void tail.then(() => {
      if (queues.get(key) === tail) queues.delete(key);
    });
    return next;
  }

  return {
    get available() {
      return deps.indexedDB() !== undefined;
    },

    async read(key) {
      try {
        return await get(key);
      } catch {
        forget(true);
        await new Promise<void>((resolve) => clock.setTimeout(resolve, READ_RETRY_DELAY_MS));
        return get(key);
      }
    },

    write(key, build) {
      return queued(key, () =>
        run<boolean>('readwrite', (store, done, fail) => {
          const read = store.get(key);
          read.onerror = () => fail(read.error);
          read.onsuccess = () => {
            const stored = read.result ?? null;
            let value: { version?: number } | null;
            try {
              value = build(stored);
            } catch (error) {
              fail(error);
              return;
            }
            if (value === null) {
              done(true);
              return;
            }
            if (stored !== null && versionOf(stored) > versionOf(value)) {
              done(false);
              return;
            }
            const put = store.put(value, key);
            put.onerror = () => fail(put.error);
            put.onsuccess = () => done(true);
          };
        }),
      );
    },

    remove(key) {
      return queued(key, () =>
        run<void>('readwrite', (store, done, fail) => {
          const request = store.delete(key);
          request.onsuccess = () => done(undefined);
          request.onerror = () => fail(request.error);
        }),
      );
    },

    close() {
      forget(true);
    },
  };
}
