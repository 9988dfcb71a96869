// Speed of the wasm32 build's arithmetic under Node: Poseidon2 permutation, generator
// multiplication, key from seed, sign and verify. Prints operations per second and, for signing
// and generator multiplication, the fraction of 45,000 generator multiplications per second.
// Each figure is the best of seven rounds.
//   node signer/bench/wasm_arith_bench.mjs            (module from build/signer/wasm or $SIGNER_WASM_DIR)
//   NATIVE_SIGN_PER_S=34000 node signer/bench/wasm_arith_bench.mjs   also prints wasm/native for signing
import { loadSigner } from '../wasm/tests/helpers.mjs';

const REFERENCE = 45000;
const { instance } = await loadSigner({ console: { log() {}, error() {} } });
const ex = instance.exports;

function buffer(bytes) {
  const p = ex.qv_alloc(bytes.length);
  new Uint8Array(ex.memory.buffer, p, bytes.length).set(bytes);
  return p;
}

const seedText = new TextEncoder().encode('ab'.repeat(32));
const seed = buffer(seedText);
const prv = ex.qv_alloc(40);
const pub = ex.qv_alloc(40);
if (ex.qv_arith_key_from_seed(seed, seedText.length, prv, pub) !== 1) throw new Error('key from seed failed');
const msg = buffer(Uint8Array.from({ length: 40 }, (_, i) => (i % 8 === 7 ? 0 : i + 1)));
const sig = ex.qv_alloc(80);
const out = ex.qv_alloc(40);
const state = buffer(new Uint8Array(96));

// Best of several rounds: the figure least disturbed by other work on the machine.
function measure(name, fn, rounds = 7, roundMs = 300) {
  for (let i = 0; i < 20; i++) fn(); // warm-up
  let best = Infinity;
  for (let r = 0; r < rounds; r++) {
    let n = 0;
    const start = performance.now();
    let elapsed = 0;
    while (elapsed < roundMs) {
      for (let i = 0; i < 20; i++) fn();
      n += 20;
      elapsed = performance.now() - start;
    }
    best = Math.min(best, elapsed / n);
  }
  return { name, perSecond: 1000 / best, microseconds: best * 1000 };
}

const check = (rc, what) => {
  if (rc !== 1) throw new Error(`${what} failed`);
};
const results = [
  measure('poseidon2 permutation', () => check(ex.qv_arith_permute(state), 'permute')),
  measure('generator multiplication', () => check(ex.qv_arith_mul_generator(prv, out), 'mul')),
  measure('key from seed', () => check(ex.qv_arith_key_from_seed(seed, seedText.length, prv, pub), 'key')),
  measure('sign', () => check(ex.qv_arith_sign(prv, msg, sig), 'sign')),
];
check(ex.qv_arith_sign(prv, msg, sig), 'sign');
results.push(measure('verify', () => check(ex.qv_verify(pub, msg, sig), 'verify')));

for (const r of results) {
  let line = `${r.name.padEnd(26)} ${r.microseconds.toFixed(2).padStart(10)} us  ${Math.round(r.perSecond).toString().padStart(9)} /s`;
  if (r.name === 'sign' || r.name === 'generator multiplication') line += `  of_45k=${(r.perSecond / REFERENCE).toFixed(3)}`;
  if (r.name === 'sign' && process.env.NATIVE_SIGN_PER_S) {
    line += `  wasm/native=${(r.perSecond / Number(process.env.NATIVE_SIGN_PER_S)).toFixed(3)}`;
  }
  console.log(line);
}
for (const p of [seed, prv, pub, msg, sig, out, state]) ex.qv_free(p);
