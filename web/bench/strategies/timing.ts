// Measuring points shared by the strategy benchmarks (under Node and in the browser's worker and
// page): each engine step, and each read of a strategy store's storage.
import type { StrategyStoreStorage } from '../../strategies/storage';
import { AdvancedTwapEngine } from '../../strategies/kinds/advanced_twap';
import { ChaseLimitEngine } from '../../strategies/kinds/chase_limit';
import { IcebergEngine } from '../../strategies/kinds/iceberg';

/** Times every call of each kind's step methods, passing the milliseconds to `record`. */
export function timeEngineSteps(record: (ms: number) => void): void {
  const wrap = (proto: object, names: string[]) => {
    const p = proto as Record<string, (...args: unknown[]) => Promise<unknown>>;
    for (const name of names) {
      const original = p[name];
      if (typeof original !== 'function') throw new Error(`bench: no engine method ${name}`);
      p[name] = async function (this: unknown, ...args: unknown[]) {
        const t = performance.now();
        try {
          return await original.apply(this, args);
        } finally {
          record(performance.now() - t);
        }
      };
    }
  };
  wrap(AdvancedTwapEngine.prototype, ['boundary']);
  wrap(IcebergEngine.prototype, ['step']);
  wrap(ChaseLimitEngine.prototype, ['chaseStep', 'submitRemainder']);
}

/** The storage with each read timed, passing the milliseconds to `record`. */
export function timedReads(storage: StrategyStoreStorage, record: (ms: number) => void): StrategyStoreStorage {
  return {
    get available() {
      return storage.available;
    },
    read: async (key) => {
      const t = performance.now();
      try {
        return await storage.read(key);
      } finally {
        record(performance.now() - t);
      }
    },
    write: (key, build) => storage.write(key, build),
    remove: (key) => storage.remove(key),
    close: () => storage.close(),
  };
}
