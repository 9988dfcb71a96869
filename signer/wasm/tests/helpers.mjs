// Loads build/signer/wasm (or $SIGNER_WASM_DIR) the way the page does: instantiate the bytes with
// the runtime's import object, then run.
import { readFile } from 'node:fs/promises';

export const wasmDir = process.env.SIGNER_WASM_DIR
  ? new URL(`file://${process.env.SIGNER_WASM_DIR.replace(/\/?$/, '/')}`)
  : new URL('../../../build/signer/wasm/', import.meta.url);

let bytes;
export async function loadBytes() {
  bytes ??= await readFile(new URL('signer.wasm', wasmDir));
  return bytes;
}

export async function loadSigner(options = {}) {
  const mod = await import(new URL('signer-runtime.js', wasmDir));
  const target = {};
  const runtime = new mod.SignerRuntime({ target, ...options });
  const { instance } = await WebAssembly.instantiate(await loadBytes(), runtime.importObject);
  runtime.run(instance);
  return { signer: target, runtime, instance, names: mod.SIGNER_FUNCTIONS };
}
