// The benchmark's strategy worker: the product's worker on the testbed named in its address, its
// strategies' clock `rate` times faster than the machine's from `base` on, and measuring points
// around what the benchmark prints — each engine step, each signing call of the signer module, each
// IndexedDB read-write transaction and the size of what it stores. The figures go to the page as
// `{kind: 'bench'}` messages every 500 ms (new samples only).
import { startStrategyWorker } from '../../strategies/worker/strategy_worker';
import '../../strategies/worker/kinds';
import { timeEngineSteps } from './timing';

const params = new URL(self.location.href).searchParams;
const rate = Math.max(1, Number(params.get('rate') ?? '1'));
const base = Number(params.get('base') ?? '0') || Date.now();

let stepMs: number[] = [];
let signMs: number[] = [];
let writeMs: number[] = [];
let ordersSigned = 0;
let storedBytes = 0;

timeEngineSteps((ms) => stepMs.push(ms));

// the signer module defines its functions on the worker's global object, locked; the signers look
// them up there at each call: time them by wrapping each value as it is defined
const scope = self as unknown as object;
const SIGNED = new Set(['_signCreateOrder', '_signModifyOrder', '_signCancelOrder']);
const timedSigner = (name: string, fn: (...a: unknown[]) => unknown) => (...args: unknown[]) => {
  const t = performance.now();
  if (name === '_signCreateOrder') ordersSigned++;
  const done = () => signMs.push(performance.now() - t);
  const out = fn(...args);
  if (out instanceof Promise) return out.finally(done);
  done();
  return out;
};
const defineProperty = Object.defineProperty;
Object.defineProperty = function <T>(target: T, name: PropertyKey, descriptor: PropertyDescriptor & ThisType<unknown>): T {
  if (target === scope && typeof name === 'string' && SIGNED.has(name) && typeof descriptor.value === 'function') {
    return defineProperty(target, name, { ...descriptor, value: timedSigner(name, descriptor.value as (...a: unknown[]) => unknown) });
  }
  return defineProperty(target, name, descriptor);
};

const transaction = IDBDatabase.prototype.transaction;
IDBDatabase.prototype.transaction = function (this: IDBDatabase, ...args: Parameters<typeof transaction>) {
  const tx = transaction.apply(this, args);
  if (args[1] === 'readwrite') {
    const t = performance.now();
    tx.addEventListener('complete', () => writeMs.push(performance.now() - t));
  }
  return tx;
} as typeof transaction;
const put = IDBObjectStore.prototype.put;
IDBObjectStore.prototype.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
  if (value && typeof value === 'object') storedBytes = new Blob([JSON.stringify(value)]).size;
  return put.call(this, value, key);
};

setInterval(() => {
  self.postMessage({ kind: 'bench', stepMs, signMs, writeMs, ordersSigned, storedBytes });
  stepMs = [];
  signMs = [];
  writeMs = [];
}, 500);

startStrategyWorker(
  self as unknown as Parameters<typeof startStrategyWorker>[0],
  { env: 'mainnet', restApiBase: params.get('rest') ?? '', wsApiBase: params.get('ws') ?? '' },
  {
    clock: {
      now: () => Math.round(base + (Date.now() - base) * rate),
      setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms / rate),
      clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
    },
  },
);
