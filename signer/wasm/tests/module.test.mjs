// Loads the built module through the runtime exactly as the page does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSigner, loadBytes } from './helpers.mjs';

test('the runtime provides every import the module asks for', async () => {
  const { SignerRuntime } = await import(new URL('signer-runtime.js', (await import('./helpers.mjs')).wasmDir));
  const module = await WebAssembly.compile(await loadBytes());
  const imports = new SignerRuntime({ target: {} }).importObject;
  for (const imp of WebAssembly.Module.imports(module)) {
    assert.equal(typeof imports[imp.module]?.[imp.name], 'function', `${imp.module}.${imp.name}`);
  }
  const names = WebAssembly.Module.exports(module).map((e) => e.name);
  for (const name of ['memory', '_initialize', 'qv_start', 'qv_call', 'qv_alloc', 'qv_free']) assert.ok(names.includes(name), name);
});

test('start-up: version 2, the start-up line, the test call', async () => {
  const lines = [];
  const { signer } = await loadSigner({ console: { log: (l) => lines.push(l), error: (l) => lines.push(l) } });
  assert.equal(signer._signerVersion, 2);
  assert.deepEqual(lines, ['Webassembly Started']);
  assert.equal(await signer._quarvelTest(), 'Hello, World!');
});

test('the globals are functions that cannot be replaced or removed, and nothing else leaks', async () => {
  const { signer, runtime, names } = await loadSigner();
  assert.equal(names.length, 33);
  for (const name of names) {
    assert.equal(typeof signer[name], 'function', name);
    const d = Object.getOwnPropertyDescriptor(signer, name);
    assert.equal(d.writable, false, name);
    assert.equal(d.configurable, false, name);
    assert.throws(() => {
      signer[name] = () => {};
    }, TypeError);
    assert.throws(() => delete signer[name], TypeError);
  }
  const d = Object.getOwnPropertyDescriptor(signer, '_signerVersion');
  assert.equal(d.writable, false);
  assert.equal(d.configurable, false);
  // Only the version and the 33 functions land on the target, and the runtime hides its instance.
  assert.deepEqual(Object.keys(signer).sort(), [...names, '_signerVersion'].sort());
  assert.equal(Object.keys(runtime).length, 0);
  assert.throws(() => runtime.run({}), /already started/);
});

test('the globals land on globalThis by default', async () => {
  const { SignerRuntime } = await import(new URL('signer-runtime.js', (await import('./helpers.mjs')).wasmDir));
  const runtime = new SignerRuntime();
  const { instance } = await WebAssembly.instantiate(await loadBytes(), runtime.importObject);
  runtime.run(instance);
  assert.equal(globalThis._signerVersion, 2);
  assert.equal(await globalThis._quarvelTest(), 'Hello, World!');
  // A second module on the same global object cannot take over the first one's functions.
  const second = new SignerRuntime();
  const { instance: other } = await WebAssembly.instantiate(await loadBytes(), second.importObject);
  assert.throws(() => second.run(other), TypeError);
});

test('a failing random source stops signing; a replaced one is not used', async () => {
  let calls = 0;
  const source = { getRandomValues: (a) => { calls++; return globalThis.crypto.getRandomValues(a); } };
  const { signer } = await loadSigner({ crypto: source });
  const created = await signer._createClient('ab'.repeat(32), 304, 1, 0, 2, false);
  assert.equal(created.error, undefined);
  assert.ok(calls > 0);
  source.getRandomValues = () => {
    throw new Error('replaced');
  };
  const signed = await signer._signCreateSubAccount(1, 0);
  assert.equal(signed.error, undefined, 'the source taken at start is still used');

  const broken = {
    getRandomValues: () => {
      throw new Error('no entropy');
    },
  };
  const { signer: s2 } = await loadSigner({ crypto: broken });
  assert.deepEqual(await s2._createClient('ab'.repeat(32), 304, 1, 0, 2, false), {
    error: 'failed to read random bytes into buffer',
  });
  const { signer: s3 } = await loadSigner({ crypto: null });
  assert.deepEqual(await s3._createClient('ab'.repeat(32), 304, 1, 0, 2, false), {
    error: 'failed to read random bytes into buffer',
  });
  assert.deepEqual(await s3._signCreateSubAccount(1, 0), { error: 'client is not created for the account index 1' });
});
