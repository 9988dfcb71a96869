// The wasm signer against the native one, per call of _signCreateOrder (the page's signing road:
// arguments in, transaction JSON out). Five alternating runs (BENCH_RUNS): the native calls in a
// child process (signer_speed_ratios --calls), then the same calls of the wasm module under Node in
// this process. Prints every run, then wasm speed / native speed at the median and for the fastest
// calls, as min / median / max, and the wasm median time, with the load average before and after.
// A benchmark: it passes or fails on nothing.
//   node signer/bench/wasm_vs_native.mjs [native executable]
//   (module from build/signer/wasm or $SIGNER_WASM_DIR; executable default build/signer/signer_speed_ratios)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { loadSigner } from '../wasm/tests/helpers.mjs';

const native =
  process.argv[2] ?? fileURLToPath(new URL('../../build/signer/signer_speed_ratios', import.meta.url));
const runs = Number(process.env.BENCH_RUNS ?? 5);
const calls = Number(process.env.BENCH_CALLS ?? 3000);

const { signer } = await loadSigner({ console: { log() {}, error: console.error } });
const created = signer._createClient('01'.repeat(32), 304, 12, 0, 4, true);
if (created?.error) throw new Error(created.error);
let nonce = 0;
function wasmCalls(count) {
  const samples = [];
  for (let i = 0; i < count + 200; i++) {
    const n = nonce++;
    const t = performance.now();
    const r = signer._signCreateOrder(12, 1, n + 1, '100', String(2000 + (n % 50)), n & 1, 0, 1, 0, '0', -1, n);
    const us = (performance.now() - t) * 1000;
    if (r?.error) throw new Error(r.error);
    if (i >= 200) samples.push(us); // the first calls warm up
  }
  samples.sort((a, b) => a - b);
  return { median: samples[samples.length >> 1], min: samples[0] };
}
function nativeCalls(count) {
  const [median, min] = execFileSync(native, ['--calls', String(count)], { encoding: 'utf8' })
    .trim()
    .split(/\s+/)
    .map(Number);
  return { median, min };
}

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
console.log(`${runs} alternated runs of ${calls} calls each; load average ${loadAverage()}`);
const atMedian = [];
const fastest = [];
const wasmMedians = [];
for (let run = 1; run <= runs; run++) {
  const n = nativeCalls(calls);
  const w = wasmCalls(calls);
  atMedian.push(n.median / w.median);
  fastest.push(n.min / w.min);
  wasmMedians.push(w.median);
  console.log(
    `run ${run}: native median ${n.median.toFixed(1)} us (fastest ${n.min.toFixed(1)}), ` +
      `wasm median ${w.median.toFixed(1)} us (fastest ${w.min.toFixed(1)}), ` +
      `wasm/native ${(n.median / w.median).toFixed(3)} at the median, ${(n.min / w.min).toFixed(3)} fastest`,
  );
}
const summary = (v, digits = 3) => {
  const s = [...v].sort((a, b) => a - b);
  return `min ${s[0].toFixed(digits)}  median ${s[s.length >> 1].toFixed(digits)}  max ${s[s.length - 1].toFixed(digits)}`;
};
console.log(`wasm / native speed, _signCreateOrder at the median: ${summary(atMedian)}`);
console.log(`wasm / native speed, fastest calls:                 ${summary(fastest)}`);
console.log(`wasm _signCreateOrder median time (us):             ${summary(wasmMedians, 1)}`);
console.log(`load average after: ${loadAverage()}`);
