import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { DEFAULT_SIGNER_DIR } from './verify.ts';

/** The signer module loaded in Node as a client uses it: the 33 functions on an object of their own. */
export type SignerFunctions = Record<string, (...args: unknown[]) => Promise<Record<string, any>>>;

export async function loadSigner(dir: string = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR): Promise<SignerFunctions> {
  const mod = (await import(pathToFileURL(path.join(dir, 'signer-runtime.js')).href)) as { SignerRuntime: new (o: object) => any };
  const runtime = new mod.SignerRuntime({ target: {}, console: { log() {}, error() {} } });
  const wasm = (globalThis as unknown as { WebAssembly: { instantiate(b: Uint8Array, i: object): Promise<{ instance: unknown }> } }).WebAssembly;
  const { instance } = await wasm.instantiate(await readFile(path.join(dir, 'signer.wasm')), runtime.importObject);
  await runtime.run(instance);
  return runtime.target as SignerFunctions;
}

/** Calls a signer function and fails with its error text. */
export async function call(signer: SignerFunctions, name: string, ...args: unknown[]): Promise<Record<string, any>> {
  const r = await signer[name](...args);
  if (r.error) throw new Error(`${name}: ${String(r.error)}`);
  return r;
}
