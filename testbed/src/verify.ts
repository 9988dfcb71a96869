import { readFile, access } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';
import { messageElements, txHash, type Hasher, type TxInfo } from './txhash.ts';
import { validateOnly, validationCall, type ValidateExports } from './validation_call.ts';

/**
 * Transaction and auth-token verification through the project's own signer build (signer.wasm and
 * its host runtime), loaded in Node exactly as the page loads it. The hash function and the
 * signature check are the module's; this file only feeds it.
 */

export interface Verifier {
  /** false when the signer build could not be loaded; `reason` says why */
  readonly available: boolean;
  readonly reason: string;
  /** whether signatures are checked and hashes made by the native build of the signer's code */
  readonly native?: boolean;
  /** 80 hex digits of the transaction hash; throws TxFieldError on a malformed transaction */
  txHash(txType: number, info: TxInfo, chainId: number): string;
  /** Schnorr signature (Base64 or hex, 80 bytes) over a 40-byte hash against a 40-byte public key */
  verify(publicKeyHex: string, hashHex: string, signature: string): boolean;
  /** hash of an auth-token message (deadline:account:key) */
  messageHash(message: string): string;
  /**
   * The signer module's own validation of a strictly read transaction: its refusal text, or
   * undefined when the module accepts it.
   */
  validate(txType: number, info: TxInfo, attributes: Map<number, bigint>, chainId: number): Promise<string | undefined>;
}

// Node has WebAssembly at run time; the ES library typings leave it out.
interface WasmInstance {
  exports: Record<string, unknown>;
}
const Wasm = (globalThis as unknown as { WebAssembly: { instantiate(bytes: Uint8Array, imports: object): Promise<{ instance: WasmInstance }> } }).WebAssembly;

interface SignerRuntimeLike {
  importObject: object;
  target: Record<string, (...args: unknown[]) => Promise<Record<string, unknown>>>;
  run(instance: WasmInstance): unknown;
  hashToQuinticExtension(elements: bigint[]): string;
  verifySignature(publicKeyHex: string, hashHex: string, signature: string): boolean;
}

export const DEFAULT_SIGNER_DIR = path.resolve(fileURLToPath(new URL('../../build/signer/wasm', import.meta.url)));

/**
 * The signer's signature check and hash built natively as a Node addon
 * (scripts/build_native_verifier.sh), the same functions as the module's at about three times their
 * speed. Where it is not built the module checks and hashes alone, with the same answers.
 */
export const DEFAULT_NATIVE_VERIFIER = path.resolve(fileURLToPath(new URL('../../build/testbed-native/verifier.node', import.meta.url)));

interface NativeCheck {
  verify(publicKey: Uint8Array, hash: Uint8Array, signature: Uint8Array): boolean;
  /** HashToQuinticExtension of 64-bit words, each reduced modulo p; 40 bytes */
  hash(words: BigUint64Array): Uint8Array;
}

/**
 * The addon at `file` when it loads, refuses what the module refuses and hashes as `moduleHash`
 * does (a build of other sources does not); otherwise undefined.
 */
export function loadNativeCheck(file: string, moduleHash: (elements: bigint[]) => string): NativeCheck | undefined {
  try {
    const addon = createRequire(import.meta.url)(file) as Partial<NativeCheck>;
    if (typeof addon.verify !== 'function' || typeof addon.hash !== 'function') return undefined;
    const check = addon as NativeCheck;
    if (check.verify(new Uint8Array(40), new Uint8Array(40), new Uint8Array(80))) return undefined;
    const sample = [1n, 2n ** 64n - 1n, 12345n];
    if (Buffer.from(check.hash(words(sample))).toString('hex') !== moduleHash(sample)) return undefined;
    return check;
  } catch {
    return undefined;
  }
}

/** Hash input as 64-bit words, checked as the runtime checks it. */
function words(elements: bigint[]): BigUint64Array {
  if (!Array.isArray(elements)) throw new TypeError('elements must be an array');
  const out = new BigUint64Array(elements.length);
  for (let i = 0; i < elements.length; i++) {
    const e: unknown = elements[i];
    const v = typeof e === 'bigint' ? e : Number.isSafeInteger(e) ? BigInt(e as number) : NaN;
    if (typeof v !== 'bigint' || v < 0n || v > 0xffffffffffffffffn) throw new RangeError('element is not a 64-bit value');
    out[i] = v;
  }
  return out;
}

const HEX = /^[0-9a-fA-F]*$/;
const BASE64_SIGNATURE = /^[A-Za-z0-9+/]{106}([A-Za-z0-9+/]{2}|==|[A-Za-z0-9+/]=)$/;

/** `length` bytes from hex digits, or null; the runtime reads keys and hashes the same way */
function hexBytes(hex: string, length: number): Uint8Array | null {
  if (typeof hex !== 'string' || hex.length !== length * 2 || !HEX.test(hex)) return null;
  return Buffer.from(hex, 'hex');
}

/** the 80 bytes of a signature in hex or Base64, or null; as the runtime reads it */
function signatureBytes(signature: string): Uint8Array | null {
  if (typeof signature !== 'string') return null;
  const fromHex = hexBytes(signature, 80);
  if (fromHex) return fromHex;
  if (!BASE64_SIGNATURE.test(signature)) return null;
  const raw = Buffer.from(signature, 'base64');
  return raw.length === 80 ? raw : null;
}

class Unavailable implements Verifier {
  readonly available = false;
  constructor(readonly reason: string) {}
  txHash(): string {
    throw new Error(`transaction verification unavailable: ${this.reason}`);
  }
  verify(): boolean {
    throw new Error(`transaction verification unavailable: ${this.reason}`);
  }
  messageHash(): string {
    throw new Error(`transaction verification unavailable: ${this.reason}`);
  }
  validate(): Promise<string | undefined> {
    return Promise.reject(new Error(`transaction verification unavailable: ${this.reason}`));
  }
}

/**
 * Seed of the throwaway client that validation signs with; its key is never registered anywhere and
 * its signatures are thrown away.
 */
const VALIDATION_SEED = '76'.repeat(32);

class SignerVerifier implements Verifier {
  readonly available = true;
  readonly reason = '';
  readonly native: boolean;
  private hasher: Hasher;
  constructor(
    private runtime: SignerRuntimeLike,
    private exports: Record<string, unknown>,
    private nativeCheck?: NativeCheck,
  ) {
    this.native = !!nativeCheck;
    const native = nativeCheck;
    this.hasher = native ? { hashToQuintic: (els) => Buffer.from(native.hash(words(els))).toString('hex') } : { hashToQuintic: (els) => runtime.hashToQuinticExtension(els) };
  }
  txHash(txType: number, info: TxInfo, chainId: number): string {
    return txHash(txType, info, chainId, this.hasher);
  }
  verify(publicKeyHex: string, hashHex: string, signature: string): boolean {
    if (!this.nativeCheck) return this.runtime.verifySignature(publicKeyHex, hashHex, signature);
    const pk = hexBytes(publicKeyHex, 40);
    const hash = hexBytes(hashHex, 40);
    const sig = signatureBytes(signature);
    return !!pk && !!hash && !!sig && this.nativeCheck.verify(pk, hash, sig);
  }
  messageHash(message: string): string {
    return this.hasher.hashToQuintic(messageElements(message));
  }

  // The module keeps one current client per account, so validations run one after another.
  private queue: Promise<unknown> = Promise.resolve();

  validate(txType: number, info: TxInfo, attributes: Map<number, bigint>, chainId: number): Promise<string | undefined> {
    if (typeof this.exports.qv_validate === 'function') {
      // the module's validation alone, for a client of the transaction's account and API key
      const call = validationCall(txType, info, attributes);
      return Promise.resolve(validateOnly(this.exports as unknown as ValidateExports, call.fn, [chainId, call.account, 0, call.apiKeyIndex, call.skipNonce], call.args));
    }
    const run = this.queue.then(() => this.validateNow(txType, info, attributes, chainId));
    this.queue = run.catch(() => undefined);
    return run;
  }

  /**
   * A module built without its validate-only entry (qv_validate): the transaction's members are handed to the signing
   * function of its kind, for a client of the transaction's account and API key, and the module's
   * refusal is the answer (a successful signature is discarded).
   */
  private async validateNow(txType: number, info: TxInfo, attributes: Map<number, bigint>, chainId: number): Promise<string | undefined> {
    const f = this.runtime.target;
    const call = validationCall(txType, info, attributes);
    try {
      const client = await f._createClient(VALIDATION_SEED, chainId, call.account, 0, call.apiKeyIndex, call.skipNonce);
      if (typeof client.error === 'string') return client.error;
      const r = await f[call.fn](...call.args);
      return typeof r.error === 'string' ? r.error : undefined;
    } finally {
      await f._resetClients();
    }
  }
}

/**
 * Loads signer.wasm and signer-runtime.js from `dir`, and the native signature check from
 * `nativeFile` when it is built ('' for none); never throws, answers an unavailable verifier instead.
 */
export async function loadVerifier(
  dir: string = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR,
  nativeFile: string = process.env.TESTBED_NATIVE_VERIFIER ?? DEFAULT_NATIVE_VERIFIER,
): Promise<Verifier> {
  const wasmPath = path.join(dir, 'signer.wasm');
  const runtimePath = path.join(dir, 'signer-runtime.js');
  try {
    await access(wasmPath);
    await access(runtimePath);
  } catch {
    return new Unavailable(`the signer build is missing (${wasmPath}, ${runtimePath}); build it with signer/wasm/build.sh`);
  }
  try {
    const mod = (await import(pathToFileURL(runtimePath).href)) as Record<string, unknown>;
    const Ctor = (mod.SignerRuntime ?? mod.default) as (new (o: object) => SignerRuntimeLike) | undefined;
    if (typeof Ctor !== 'function') return new Unavailable('signer-runtime.js exports no SignerRuntime');
    const runtime = new Ctor({ target: {}, console: { log() {}, error() {} } });
    if (typeof runtime.hashToQuinticExtension !== 'function' || typeof runtime.verifySignature !== 'function') {
      return new Unavailable('the signer runtime offers no hashToQuinticExtension/verifySignature');
    }
    const bytes = await readFile(wasmPath);
    const { instance } = await Wasm.instantiate(bytes, runtime.importObject);
    await runtime.run(instance);
    try {
      runtime.hashToQuinticExtension([1n]);
      runtime.verifySignature('00'.repeat(40), '00'.repeat(40), '00'.repeat(80));
    } catch (e) {
      return new Unavailable(`the signer build cannot hash or verify yet: ${(e as Error).message}`);
    }
    return new SignerVerifier(runtime, instance.exports, nativeFile ? loadNativeCheck(nativeFile, (els) => runtime.hashToQuinticExtension(els)) : undefined);
  } catch (e) {
    return new Unavailable(`the signer build failed to load: ${(e as Error).message}`);
  }
}
