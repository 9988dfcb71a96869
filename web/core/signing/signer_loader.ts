// Loading the signer module (signer.wasm with its host runtime) on the page and in the strategy
// worker, and the facade hooks of each.
import type { CaptureContext } from '../errors/error_services';
import { moduleErrorOf, type SignerHooks } from './signer_facade';

/** The module's host runtime: its import object, and `run`, which starts the program. */
export interface SignerRuntimeLike {
  readonly importObject: WebAssembly.Imports;
  run(instance: WebAssembly.Instance): unknown;
}

export type CreateSignerRuntime = () => SignerRuntimeLike | Promise<SignerRuntimeLike>;

export type FetchLike = (input: string, init?: { signal?: AbortSignal }) => Promise<Response>;

/** The engine's WebAssembly entry points the loaders use (tests hand in their own). */
export interface WasmEngine {
  instantiate(bytes: BufferSource, imports: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource>;
  instantiateStreaming?: (
    source: Response | PromiseLike<Response>,
    imports: WebAssembly.Imports,
  ) => Promise<WebAssembly.WebAssemblyInstantiatedSource>;
}

export const SIGNER_MODULE_PATH = '/signer/signer.wasm';
export const SIGNER_RUNTIME_PATH = '/signer/signer-runtime.js';

/** Time between the program's start and the moment the page calls it ready. */
export const PAGE_READY_DELAY_MS = 10;

function defaultFetch(): FetchLike {
  return (input, init) => globalThis.fetch(input, init);
}

function defaultEngine(): WasmEngine {
  return WebAssembly as unknown as WasmEngine;
}

/** Imports the host runtime served beside the module and creates one instance on the global object. */
export function importSignerRuntime(url: string = SIGNER_RUNTIME_PATH): CreateSignerRuntime {
  return async () => {
    const runtimeModule = (await import(/* @vite-ignore */ url)) as {
      SignerRuntime: new () => SignerRuntimeLike;
    };
    return new runtimeModule.SignerRuntime();
  };
}

async function bytesOf(response: Response): Promise<ArrayBuffer> {
  if (!response.ok) throw new Error(`Failed to fetch signer wasm: ${response.status}`);
  return response.arrayBuffer();
}

export interface PageSignerLoaderDeps {
  createRuntime?: CreateSignerRuntime;
  moduleUrl?: string;
  fetch?: FetchLike;
  engine?: WasmEngine;
}

export interface PageSignerLoader {
  /** Loads and starts the module once; every caller shares the one load (and its failure). */
  load(): Promise<WebAssembly.WebAssemblyInstantiatedSource>;
  /** Resolves 10 ms after the program started; fails when the load failed. */
  ready(): Promise<true>;
}

export function createPageSignerLoader(deps: PageSignerLoaderDeps = {}): PageSignerLoader {
  const createRuntime = deps.createRuntime ?? importSignerRuntime();
  const moduleUrl = deps.moduleUrl ?? SIGNER_MODULE_PATH;
  const fetchModule = deps.fetch ?? defaultFetch();
  const engine = deps.engine ?? defaultEngine();
  let instantiation: Promise<WebAssembly.WebAssemblyInstantiatedSource> | null = null;
  let markReady!: (value: true) => void;
  let failReady!: (reason: unknown) => void;
  const readiness = new Promise<true>((resolve, reject) => {
    markReady = resolve;
    failReady = reject;
  });
  // nobody may be waiting yet; a failed load is reported to whoever asks later
  readiness.catch(() => {});

  async function instantiate(imports: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
    if (typeof engine.instantiateStreaming === 'function') {
      try {
        return await engine.instantiateStreaming(fetchModule(moduleUrl), imports);
      } catch {
        // a server without the wasm content type, or a broken stream: read the bytes instead
      }
    }
    return engine.instantiate(await bytesOf(await fetchModule(moduleUrl)), imports);
  }

  async function loadOnce(): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
    const runtime = await createRuntime();
    const source = await instantiate(runtime.importObject);
    // the program keeps running and answers calls; its start is not awaited
    void Promise.resolve(runtime.run(source.instance)).catch(() => {});
    setTimeout(() => markReady(true), PAGE_READY_DELAY_MS);
    return source;
  }

  return {
    load() {
      if (!instantiation) {
        instantiation = loadOnce();
        instantiation.catch(failReady);
      }
      return instantiation;
    },
    ready: () => readiness,
  };
}

export const WORKER_FETCH_TIMEOUT_MS = 30_000;
export const WORKER_RETRY_DELAYS_MS = [1_000, 2_000, 4_000] as const;
export const WORKER_POLL_MS = 10;
export const WORKER_INIT_TIMEOUT_MS = 10_000;
export const WORKER_NOT_INITIALISED = 'Signer wasm is not initialised';
export const WORKER_INIT_TIMED_OUT = 'Signer wasm initialization timed out';

export interface WorkerSignerLoaderDeps {
  createRuntime: CreateSignerRuntime;
  /** The worker's global scope, where the module registers its globals. */
  target: object;
  moduleUrl?: string;
  fetch?: FetchLike;
  engine?: WasmEngine;
  sleep?: (ms: number) => Promise<void>;
}

export interface WorkerSignerLoader {
  /** The whole load-and-start sequence, once. */
  load(): Promise<void>;
  /** The sequence's promise, or null when loading never started. */
  started(): Promise<void> | null;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createWorkerSignerLoader(deps: WorkerSignerLoaderDeps): WorkerSignerLoader {
  const moduleUrl = deps.moduleUrl ?? SIGNER_MODULE_PATH;
  const fetchModule = deps.fetch ?? defaultFetch();
  const engine = deps.engine ?? defaultEngine();
  const sleep = deps.sleep ?? defaultSleep;
  let sequence: Promise<void> | null = null;

  async function attempt(runtime: SignerRuntimeLike): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
    const controller = new AbortController();
    const timer = setTimeout(
      () => controller.abort(new Error(`Signer wasm fetch timed out after ${WORKER_FETCH_TIMEOUT_MS / 1000}s`)),
      WORKER_FETCH_TIMEOUT_MS,
    );
    try {
      const response = await fetchModule(moduleUrl, { signal: controller.signal });
      if (!response.ok) throw new Error(`Failed to fetch signer wasm: ${response.status}`);
      if (typeof engine.instantiateStreaming !== 'function') {
        return await engine.instantiate(await response.arrayBuffer(), runtime.importObject);
      }
      const copy = response.clone();
      try {
        return await engine.instantiateStreaming(response, runtime.importObject);
      } catch {
        return await engine.instantiate(await copy.arrayBuffer(), runtime.importObject);
      }
    } finally {
      clearTimeout(timer);
    }
  }

  async function waitForGlobals(): Promise<void> {
    const target = deps.target as Record<string, unknown>;
    for (let waited = 0; typeof target._createClient !== 'function'; waited += WORKER_POLL_MS) {
      if (waited >= WORKER_INIT_TIMEOUT_MS) throw new Error(WORKER_INIT_TIMED_OUT);
      await sleep(WORKER_POLL_MS);
    }
  }

  async function run(): Promise<void> {
    const runtime = await deps.createRuntime();
    let source: WebAssembly.WebAssemblyInstantiatedSource | null = null;
    for (let i = 0; source === null; i++) {
      try {
        source = await attempt(runtime);
      } catch (error) {
        if (i >= WORKER_RETRY_DELAYS_MS.length) throw error;
        await sleep(WORKER_RETRY_DELAYS_MS[i]);
      }
    }
    void Promise.resolve(runtime.run(source.instance)).catch(() => {});
    await waitForGlobals();
  }

  return {
    load() {
      sequence ??= run();
      return sequence;
    },
    started: () => sequence,
  };
}

type Capture = (value: unknown, context?: CaptureContext) => unknown;

/** Awaits a module answer (the module's globals resolve to their answer object). */
export async function processWasmCall(value: unknown): Promise<unknown> {
  return await value;
}

function errorProcessor(capture: Capture, extraTags: Record<string, string>): SignerHooks['processWasmError'] {
  return (result) => {
    const text = moduleErrorOf(result);
    if (text === null) return result;
    const error = new Error(text);
    capture(error, { tags: { error: text, ...extraTags } });
    throw error;
  };
}

export interface PageHookDeps {
  loader: PageSignerLoader;
  capture: Capture;
  /** A read-only session (a stored `auth_token`) never needs the module. */
  isReadOnlySession: () => boolean;
  getWindow?: () => object;
}

export function pageSignerHooks(deps: PageHookDeps): SignerHooks {
  return {
    getWasm: deps.getWindow ?? (() => globalThis),
    processWasmCall,
    processWasmError: errorProcessor(deps.capture, {}),
    waitForWasm: () => (deps.isReadOnlySession() ? Promise.resolve(true) : deps.loader.ready()),
  };
}

export function workerSignerHooks(deps: { loader: WorkerSignerLoader; capture: Capture; target: object }): SignerHooks {
  return {
    getWasm: () => deps.target,
    processWasmCall,
    processWasmError: errorProcessor(deps.capture, { feature: 'strategy-worker-wasm' }),
    waitForWasm: () => deps.loader.started() ?? Promise.reject(new Error(WORKER_NOT_INITIALISED)),
  };
}
