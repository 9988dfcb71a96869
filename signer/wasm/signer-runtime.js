// Host runtime of the Quarvel signer module (signer.wasm).
//
// The page and the strategy worker each create one runtime, instantiate the module with its import
// object and start it; the module then answers through 33 global functions and the number
// `_signerVersion`:
//
//   import { SignerRuntime } from './signer-runtime.js';
//   const runtime = new SignerRuntime();            // globals go on globalThis
//   const { instance } = await WebAssembly.instantiate(bytes, runtime.importObject);
//   //   (or WebAssembly.instantiateStreaming(fetch(url), runtime.importObject))
//   runtime.run(instance);                           // prints "Webassembly Started"
//   const r = await globalThis._signCreateOrder(accountIndex, marketIndex, ...);
//   if (r.error) ... else r.txHash, r.txInfo
//
// Every global returns a Promise that never rejects: a failure resolves { error: text }.
// The globals are non-writable and non-configurable; the instance and its memory stay private to
// the runtime. `run` may be called once per runtime, and once per global object.
//
// Options of the constructor (all optional):
//   target   the object that receives the globals (default globalThis); Node code that wants more
//            than one module instance in one process gives each its own object
//   crypto   the object whose getRandomValues feeds the module's random source, taken when the
//            runtime is created (default globalThis.crypto, present in browsers, workers and
//            Node 20); without one, or when it throws, signing fails and nothing weaker is used
//   console  where the module's standard output and error lines go (default globalThis.console)
//
// Tools for Node code that checks what the module produced (the testbed exchange, the tests);
// available after run(), not placed on the global object:
//   runtime.hashToQuinticExtension(elements)  elements: array of BigInt or non-negative safe
//                                               integers below 2^64 (a signed value goes in as its
//                                               two's-complement pattern, BigInt.asUintN(64, v));
//                                               each is reduced modulo p = 2^64 - 2^32 + 1 as the
//                                               transaction hash does; returns the 40-byte hash as
//                                               80 lowercase hex digits
//   runtime.verifySignature(publicKeyHex, hashHex, signature)
//                                               signature: 80 bytes as hex, Base64 (as in the Sig
//                                               member of txInfo) or Uint8Array; returns a boolean
//
// Loading from a file in Node:
//   const bytes = await readFile(new URL('./signer.wasm', import.meta.url));
//   const runtime = new SignerRuntime({ target: {} });
//   runtime.run((await WebAssembly.instantiate(bytes, runtime.importObject)).instance);
//   const signer = runtime.target;                   // the object holding the 33 functions

// The names of the module's global functions, as the module lists them (its qv_functions export);
// filled in when a runtime starts a module.
export let SIGNER_FUNCTIONS = Object.freeze([]);

const FAILED = 'signer operation failed';

// Argument tags shared with the module (api_args.h).
const TAG_UNDEFINED = 0;
const TAG_NULL = 1;
const TAG_FALSE = 2;
const TAG_TRUE = 3;
const TAG_NUMBER = 4;
const TAG_STRING = 5;
const TAG_LONG_STRING = 6;
const TAG_ARRAY = 7;
const TAG_LONG_ARRAY = 8;
const TAG_OTHER = 9;

const MAX_TEXT_BYTES = 1048576;
const MAX_ARRAY_ITEMS = 32;

// WASI error numbers.
const ESUCCESS = 0;
const EBADF = 8;
const EIO = 29;
const ENOSYS = 52;
const ESPIPE = 70;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function isArrayLike(v) {
  return Array.isArray(v) || (ArrayBuffer.isView(v) && !(v instanceof DataView));
}

// Turns the JavaScript arguments into a list of tagged values, measuring the bytes they need.
function prepare(value, nested) {
  switch (typeof value) {
    case 'undefined':
      return { tag: TAG_UNDEFINED, size: 1 };
    case 'boolean':
      return { tag: value ? TAG_TRUE : TAG_FALSE, size: 1 };
    case 'number':
      return { tag: TAG_NUMBER, value, size: 9 };
    case 'string': {
      // A UTF-16 unit takes at least one UTF-8 byte, so a longer string is too long in any case.
      if (value.length > MAX_TEXT_BYTES) return { tag: TAG_LONG_STRING, size: 1 };
      const bytes = encoder.encode(value);
      return { tag: TAG_STRING, bytes, size: 5 + bytes.length };
    }
    case 'object':
      if (value === null) return { tag: TAG_NULL, size: 1 };
      if (!nested && isArrayLike(value)) {
        if (value.length > MAX_ARRAY_ITEMS) return { tag: TAG_LONG_ARRAY, size: 1 };
        const items = [];
        let size = 5;
        for (let i = 0; i < value.length; i++) {
          const item = prepare(value[i], true);
          items.push(item);
          size += item.size;
        }
        return { tag: TAG_ARRAY, items, size };
      }
      return { tag: TAG_OTHER, size: 1 };
    default:
      return { tag: TAG_OTHER, size: 1 };
  }
}

function write(view, bytes, offset, item) {
  view.setUint8(offset++, item.tag);
  switch (item.tag) {
    case TAG_NUMBER:
      view.setFloat64(offset, item.value, true);
      return offset + 8;
    case TAG_STRING:
      view.setUint32(offset, item.bytes.length, true);
      bytes.set(item.bytes, offset + 4);
      return offset + 4 + item.bytes.length;
    case TAG_ARRAY:
      view.setUint32(offset, item.items.length, true);
      offset += 4;
      for (const child of item.items) offset = write(view, bytes, offset, child);
      return offset;
    default:
      return offset;
  }
}

function hexToBytes(hex, length) {
  if (typeof hex !== 'string' || hex.length !== length * 2 || !/^[0-9a-fA-F]*$/.test(hex)) return null;
  const out = new Uint8Array(length);
  for (let i = 0; i < length; i++) out[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return out;
}

function toHex(bytes) {
  let s = '';
  for (const b of bytes) s += b.toString(16).padStart(2, '0');
  return s;
}

function signatureBytes(signature) {
  if (signature instanceof Uint8Array) return signature.length === 80 ? signature : null;
  if (typeof signature !== 'string') return null;
  const fromHex = hexToBytes(signature, 80);
  if (fromHex) return fromHex;
  if (!/^[A-Za-z0-9+/]{106}([A-Za-z0-9+/]{2}|==|[A-Za-z0-9+/]=)$/.test(signature)) return null;
  const raw = atob(signature);
  if (raw.length !== 80) return null;
  return Uint8Array.from(raw, (c) => c.charCodeAt(0));
}

export class SignerRuntime {
  #target;
  #randomValues;
  #console;
  #exports = null;
  #lines = { 1: '', 2: '' };
  #importObject;

  constructor({ target = globalThis, crypto = globalThis.crypto, console = globalThis.console } = {}) {
    this.#target = target;
    // Taken once, so that replacing crypto.getRandomValues later cannot feed the module.
    this.#randomValues =
      crypto && typeof crypto.getRandomValues === 'function' ? crypto.getRandomValues.bind(crypto) : null;
    this.#console = console;
    this.#importObject = Object.freeze({ wasi_snapshot_preview1: Object.freeze(this.#wasi()) });
  }

  get importObject() {
    return this.#importObject;
  }

  get target() {
    return this.#target;
  }

  // Starts the module and defines its globals on the target. Returns a resolved Promise.
  run(instance) {
    if (this.#exports) throw new Error('signer runtime already started');
    const inst = instance instanceof WebAssembly.Instance ? instance : instance?.instance;
    if (!(inst instanceof WebAssembly.Instance)) throw new TypeError('run expects a WebAssembly.Instance');
    const exports = inst.exports;
    this.#exports = exports;
    exports._initialize();
    const version = exports.qv_start();
    const names = this.#functionNames();
    SIGNER_FUNCTIONS = names;
    const target = this.#target;
    const define = (name, value) =>
      Object.defineProperty(target, name, { value, writable: false, configurable: false, enumerable: true });
    define('_signerVersion', version);
    for (const name of names) {
      const fn = (...args) => {
        let result;
        try {
          result = this.#call(name, args);
        } catch {
          result = { error: FAILED };
        }
        return Promise.resolve(result);
      };
      Object.defineProperty(fn, 'name', { value: name });
      define(name, fn);
    }
    return Promise.resolve();
  }

  hashToQuinticExtension(elements) {
    const ex = this.#started();
    if (!Array.isArray(elements)) throw new TypeError('elements must be an array');
    const values = elements.map((e) => {
      const v = typeof e === 'bigint' ? e : Number.isSafeInteger(e) ? BigInt(e) : NaN;
      if (typeof v !== 'bigint' || v < 0n || v > 0xffffffffffffffffn) throw new RangeError('element is not a 64-bit value');
      return v;
    });
    const inPtr = ex.qv_alloc(values.length * 8);
    const outPtr = ex.qv_alloc(40);
    try {
      const view = new DataView(ex.memory.buffer);
      values.forEach((v, i) => view.setBigUint64(inPtr + 8 * i, v, true));
      if (ex.qv_hash_to_quintic(inPtr, values.length, outPtr) !== 1) throw new Error(FAILED);
      return toHex(new Uint8Array(ex.memory.buffer, outPtr, 40));
    } finally {
      ex.qv_free(inPtr);
      ex.qv_free(outPtr);
    }
  }

  verifySignature(publicKeyHex, hashHex, signature) {
    const ex = this.#started();
    const pk = hexToBytes(publicKeyHex, 40);
    const hash = hexToBytes(hashHex, 40);
    const sig = signatureBytes(signature);
    if (!pk || !hash || !sig) return false;
    const ptr = ex.qv_alloc(160);
    try {
      const mem = new Uint8Array(ex.memory.buffer);
      mem.set(pk, ptr);
      mem.set(hash, ptr + 40);
      mem.set(sig, ptr + 80);
      return ex.qv_verify(ptr, ptr + 40, ptr + 80) === 1;
    } finally {
      ex.qv_free(ptr);
    }
  }

  #started() {
    if (!this.#exports) throw new Error('signer runtime not started');
    return this.#exports;
  }

  // The module's function names, read from the JSON array its qv_functions export answers.
  #functionNames() {
    const ex = this.#exports;
    const ptr = ex.qv_functions();
    if (!ptr) throw new Error(FAILED);
    try {
      const length = new DataView(ex.memory.buffer).getUint32(ptr, true);
      const names = JSON.parse(decoder.decode(new Uint8Array(ex.memory.buffer, ptr + 4, length)));
      if (!Array.isArray(names) || !names.every((n) => typeof n === 'string' && n.startsWith('_'))) throw new Error(FAILED);
      return Object.freeze(names);
    } finally {
      ex.qv_free(ptr);
    }
  }

  #call(name, args) {
    const ex = this.#exports;
    const items = args.map((a) => prepare(a, false));
    const nameBytes = encoder.encode(name);
    let size = 4;
    for (const item of items) size += item.size;
    const namePtr = ex.qv_alloc(nameBytes.length);
    const argsPtr = ex.qv_alloc(size);
    let resultPtr = 0;
    try {
      let mem = new Uint8Array(ex.memory.buffer);
      mem.set(nameBytes, namePtr);
      const view = new DataView(ex.memory.buffer, argsPtr, size);
      const bytes = new Uint8Array(ex.memory.buffer, argsPtr, size);
      view.setUint32(0, items.length, true);
      let offset = 4;
      for (const item of items) offset = write(view, bytes, offset, item);
      resultPtr = ex.qv_call(namePtr, nameBytes.length, argsPtr, size);
      if (!resultPtr) return { error: FAILED };
      mem = new Uint8Array(ex.memory.buffer);
      const length = new DataView(ex.memory.buffer).getUint32(resultPtr, true);
      const result = mem.subarray(resultPtr + 4, resultPtr + 4 + length);
      const text = decoder.decode(result);
      result.fill(0);
      return JSON.parse(text);
    } finally {
      // Arguments and results may hold key material: clear them before handing the memory back.
      new Uint8Array(ex.memory.buffer, argsPtr, size).fill(0);
      ex.qv_free(argsPtr);
      ex.qv_free(namePtr);
      if (resultPtr) ex.qv_free(resultPtr);
    }
  }

  #memoryView() {
    return new DataView(this.#exports.memory.buffer);
  }

  #output(fd, bytes) {
    const text = this.#lines[fd] + decoder.decode(bytes);
    const lines = text.split('\n');
    this.#lines[fd] = lines.pop();
    for (const line of lines) {
      if (fd === 1) this.#console?.log?.(line);
      else this.#console?.error?.(line);
    }
  }

  // The WASI functions the module imports; everything else of WASI is absent.
  #wasi() {
    const now = () => BigInt(Date.now()) * 1000000n;
    const monotonic = () =>
      BigInt(Math.round((globalThis.performance ? globalThis.performance.now() : Date.now()) * 1e6));
    return {
      args_get: () => ESUCCESS,
      args_sizes_get: (argc, bufSize) => {
        const v = this.#memoryView();
        v.setUint32(argc, 0, true);
        v.setUint32(bufSize, 0, true);
        return ESUCCESS;
      },
      environ_get: () => ESUCCESS,
      environ_sizes_get: (count, bufSize) => {
        const v = this.#memoryView();
        v.setUint32(count, 0, true);
        v.setUint32(bufSize, 0, true);
        return ESUCCESS;
      },
      clock_res_get: (id, out) => {
        this.#memoryView().setBigUint64(out, 1000000n, true);
        return ESUCCESS;
      },
      clock_time_get: (id, precision, out) => {
        this.#memoryView().setBigUint64(out, id === 0 ? now() : monotonic(), true);
        return ESUCCESS;
      },
      fd_close: () => ESUCCESS,
      fd_fdstat_get: (fd, out) => {
        if (fd !== 1 && fd !== 2) return EBADF;
        const v = this.#memoryView();
        v.setUint8(out, 2); // character device
        v.setUint16(out + 2, 0, true);
        v.setBigUint64(out + 8, 0xffffffffffffffffn, true);
        v.setBigUint64(out + 16, 0xffffffffffffffffn, true);
        return ESUCCESS;
      },
      fd_fdstat_set_flags: () => ENOSYS,
      fd_prestat_get: () => EBADF,
      fd_prestat_dir_name: () => EBADF,
      fd_read: () => EBADF,
      fd_seek: () => ESPIPE,
      fd_write: (fd, iovs, iovsLen, written) => {
        if (fd !== 1 && fd !== 2) return EBADF;
        const v = this.#memoryView();
        let total = 0;
        for (let i = 0; i < iovsLen; i++) {
          const ptr = v.getUint32(iovs + 8 * i, true);
          const len = v.getUint32(iovs + 8 * i + 4, true);
          this.#output(fd, new Uint8Array(this.#exports.memory.buffer, ptr, len));
          total += len;
        }
        v.setUint32(written, total, true);
        return ESUCCESS;
      },
      poll_oneoff: () => ENOSYS,
      proc_exit: (code) => {
        throw new Error(`signer module exited with code ${code}`);
      },
      random_get: (buf, len) => {
        try {
          if (!this.#randomValues) return EIO;
          for (let off = 0; off < len; off += 65536) {
            const n = Math.min(65536, len - off);
            this.#randomValues(new Uint8Array(this.#exports.memory.buffer, buf + off, n));
          }
          return ESUCCESS;
        } catch {
          return EIO;
        }
      },
      sched_yield: () => ESUCCESS,
    };
  }
}

export function createSignerRuntime(options) {
  return new SignerRuntime(options);
}

export default SignerRuntime;
