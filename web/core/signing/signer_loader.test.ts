import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSigners } from './signer_facade';
import {
  createPageSignerLoader,
  createWorkerSignerLoader,
  pageSignerHooks,
  workerSignerHooks,
  type FetchLike,
  type WasmEngine,
} from './signer_loader';

const SOURCE = { instance: {} as WebAssembly.Instance, module: {} as WebAssembly.Module };

function fakeRuntime(target: Record<string, unknown>, register = true) {
  return {
    importObject: {},
    run: vi.fn(() => {
      if (register) target._createClient = async () => ({ pk: 'p', prv: 'q' });
    }),
  };
}

function engine(overrides: Partial<WasmEngine> = {}): WasmEngine & { instantiate: ReturnType<typeof vi.fn> } {
  return { instantiate: vi.fn(async () => SOURCE), ...overrides } as never;
}

const ok = () => new Response(new Uint8Array([0, 97, 115, 109]), { status: 200 });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('page loader', () => {
  it('falls back from streaming to the bytes and calls the module ready 10 ms after the start', async () => {
    const fetch = vi.fn<FetchLike>(async () => ok());
    const runtime = fakeRuntime({});
    const loader = createPageSignerLoader({
      createRuntime: () => runtime,
      fetch,
      engine: engine({ instantiateStreaming: vi.fn(async () => Promise.reject(new TypeError('bad content type'))) }),
    });
    let ready = false;
    void loader.ready().then(() => (ready = true));
    await expect(loader.load()).resolves.toBe(SOURCE);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(runtime.run).toHaveBeenCalledWith(SOURCE.instance);
    await vi.advanceTimersByTimeAsync(9);
    expect(ready).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(ready).toBe(true);
  });

  it('keeps a failed load: later loads and readiness fail the same way without fetching again', async () => {
    const fetch = vi.fn<FetchLike>(async () => new Response('missing', { status: 404 }));
    const loader = createPageSignerLoader({ createRuntime: () => fakeRuntime({}), fetch, engine: engine() });
    await expect(loader.load()).rejects.toThrow('Failed to fetch signer wasm: 404');
    await expect(loader.load()).rejects.toThrow('Failed to fetch signer wasm: 404');
    await expect(loader.ready()).rejects.toThrow('Failed to fetch signer wasm: 404');
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('lets a read-only session make tokens without the module', async () => {
    const loader = createPageSignerLoader({ createRuntime: () => fakeRuntime({}), engine: engine() });
    const readOnly = pageSignerHooks({ loader, capture: vi.fn(), isReadOnlySession: () => true });
    await expect(readOnly.waitForWasm()).resolves.toBe(true);
  });
});

describe('worker loader', () => {
  it('retries after 1, 2 and 4 seconds and keeps the fourth failure', async () => {
    const at: number[] = [];
    const fetch = vi.fn<FetchLike>(async () => {
      at.push(Date.now());
      return new Response('', { status: 503 });
    });
    const target = {};
    const loader = createWorkerSignerLoader({ createRuntime: () => fakeRuntime(target), target, fetch, engine: engine() });
    const load = loader.load();
    const failed = expect(load).rejects.toThrow('Failed to fetch signer wasm: 503');
    await vi.advanceTimersByTimeAsync(7_000);
    await failed;
    expect(at.map((t) => t - at[0])).toEqual([0, 1_000, 3_000, 7_000]);
    expect(loader.load()).toBe(load);
  });

  it('aborts a fetch after 30 seconds', async () => {
    const fetch = vi.fn<FetchLike>(
      (_url, init) =>
        new Promise((_, reject) => init?.signal?.addEventListener('abort', () => reject(init.signal!.reason))),
    );
    const target = {};
    const loader = createWorkerSignerLoader({ createRuntime: () => fakeRuntime(target), target, fetch, engine: engine() });
    const failed = expect(loader.load()).rejects.toThrow('Signer wasm fetch timed out after 30s');
    await vi.advanceTimersByTimeAsync(4 * 30_000 + 7_000);
    await failed;
    expect(fetch).toHaveBeenCalledTimes(4);
  });

  it('streams from the response and falls back to the bytes of a clone; waits for _createClient', async () => {
    const target: Record<string, unknown> = {};
    const streaming = vi.fn(async (r: Response | PromiseLike<Response>) => {
      await (await r).arrayBuffer(); // consumes the body before failing
      throw new TypeError('bad content type');
    });
    const wasm = engine({ instantiateStreaming: streaming as never });
    const loader = createWorkerSignerLoader({
      createRuntime: () => fakeRuntime(target),
      target,
      fetch: async () => ok(),
      engine: wasm,
    });
    await expect(loader.load()).resolves.toBeUndefined();
    expect(new Uint8Array(wasm.instantiate.mock.calls[0][0] as ArrayBuffer)).toEqual(new Uint8Array([0, 97, 115, 109]));
    expect(typeof target._createClient).toBe('function');
  });

  it('fails when the module never registers its globals within 10 seconds', async () => {
    const target = {};
    const loader = createWorkerSignerLoader({
      createRuntime: () => fakeRuntime(target, false),
      target,
      fetch: async () => ok(),
      engine: engine(),
    });
    const failed = expect(loader.load()).rejects.toThrow('Signer wasm initialization timed out');
    await vi.advanceTimersByTimeAsync(10_050);
    await failed;
  });

  it('refuses auth tokens before loading and tags module errors as the worker', async () => {
    const target: Record<string, unknown> = {};
    const capture = vi.fn();
    const loader = createWorkerSignerLoader({ createRuntime: () => fakeRuntime(target), target, fetch: async () => ok(), engine: engine() });
    const signers = createSigners(workerSignerHooks({ loader, capture, target }));
    await expect(signers.createAuthToken({ accountIndex: 1, apiKeyIndex: 4 })).rejects.toThrow('Signer wasm is not initialised');
    await loader.load();
    target._createAuthToken = async () => ({ error: 'client is not created for the account index 1' });
    await expect(signers.createAuthToken({ accountIndex: 1, apiKeyIndex: 4 })).rejects.toThrow('client is not created');
    expect(capture.mock.calls[0][1]).toEqual({
      tags: { error: 'client is not created for the account index 1', feature: 'strategy-worker-wasm' },
    });
  });
});
