// The page's strategy database as the specs read and write it: records written as an earlier page
// life left them, and a record read back (its status, reason and working orders).
import type { Page } from '@playwright/test';

const DB = 'quarvel-strategies';
const KEY = 'quarvel-strategies-v1';

export interface StoredStrategy {
  kind: string;
  config: Record<string, unknown>;
  progress: { status: string; reason?: string; filledBaseAmount: number; nextActionAt: number | null };
  workingOrders: Record<string, unknown>;
}

/** Writes records into the page's strategy database as an earlier page life left them. */
export async function writeStrategyRecords(page: Page, records: unknown[]): Promise<void> {
  await page.evaluate(
    async ([name, key, list]) => {
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open(name, 1);
        request.onupgradeneeded = () => request.result.createObjectStore('store');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const strategies = Object.fromEntries((list as { id: string }[]).map((r) => [r.id, r]));
      await new Promise<void>((resolve, reject) => {
        const tx = db.transaction('store', 'readwrite');
        tx.objectStore('store').put({ state: { strategies }, version: 9 }, key);
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
      });
      db.close();
    },
    [DB, KEY, records] as const,
  );
}

/** Every record in the page's strategy database, by id. */
export async function storedStrategies(page: Page): Promise<Record<string, StoredStrategy>> {
  return page.evaluate(
    async ([name, key]) => {
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open(name, 1);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const value = await new Promise<any>((resolve, reject) => {
        if (!db.objectStoreNames.contains('store')) return resolve(undefined);
        const request = db.transaction('store', 'readonly').objectStore('store').get(key);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      db.close();
      return value?.state?.strategies ?? {};
    },
    [DB, KEY] as const,
  );
}

/** One record as stored, or null. */
export async function storedStrategy(page: Page, id: string): Promise<StoredStrategy | null> {
  return (await storedStrategies(page))[id] ?? null;
}
