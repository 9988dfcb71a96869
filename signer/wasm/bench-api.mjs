// Times the module's global functions in wasm under Node, loaded through the same runtime as the
// page. Prints figures; it never passes or fails on time.
//   node signer/wasm/bench-api.mjs [wasm dir]     (default build/signer/wasm)
import { readFile } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const dir = process.argv[2]
  ? pathToFileURL(process.argv[2].replace(/\/?$/, '/'))
  : new URL('../../build/signer/wasm/', import.meta.url);
const { SignerRuntime } = await import(new URL('signer-runtime.js', dir));
const bytes = await readFile(new URL('signer.wasm', dir));

const signer = {};
const runtime = new SignerRuntime({ target: signer, console: { log() {}, error: console.error } });
const t0 = performance.now();
const { instance } = await WebAssembly.instantiate(bytes, runtime.importObject);
runtime.run(instance);
const startMs = performance.now() - t0;

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p99: at(0.99), min: sorted[0], n: sorted.length };
}

async function time(fn, runs) {
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    const r = await fn(i);
    samples.push((performance.now() - t) * 1000);
    if (r?.error) throw new Error(r.error);
  }
  return stats(samples);
}

const seed = (i) => (i + 1).toString(16).padStart(2, '0').repeat(32);
const fmt = (s) => `median ${s.median.toFixed(1)} us, p99 ${s.p99.toFixed(1)} us, min ${s.min.toFixed(1)} us (${s.n} runs)`;

const create = await time((i) => signer._createClient(seed(i % 200), 304, 1000 + i, 0, 4, true), 200);
await signer._createClient(seed(0), 304, 12, 0, 4, true);
const order = (i) => signer._signCreateOrder(12, 1, i + 1, '100', String(2000 + (i % 50)), i & 1, 0, 1, 0, '0', -1, i);
await time(order, 200); // warm-up
const sign = await time(order, 5000);
const cancel = await time((i) => signer._signCancelOrder(12, 1, String(i + 1), i), 2000);
const token = await time(() => signer._createAuthToken(12, 4), 1000);

console.log(`signer.wasm ${bytes.length} bytes; instantiate and start ${startMs.toFixed(1)} ms`);
console.log(`_createClient        ${fmt(create)}`);
console.log(`_signCreateOrder     ${fmt(sign)}; ${(1e6 / sign.median).toFixed(0)} signatures/s at the median`);
console.log(`_signCancelOrder     ${fmt(cancel)}`);
console.log(`_createAuthToken     ${fmt(token)}`);
console.log(`linear memory after the run: ${(instance.exports.memory.buffer.byteLength / 1048576).toFixed(1)} MiB`);
