// The key check against the in-process testbed exchange and the real signer module.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { IDBFactory } from 'fake-indexeddb';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AccountApi, ClientConfiguration } from '../rest';
import { configureErrorServices, resetErrorServices } from '../errors/error_services';
import { apiKeyPublicKeyFetcher, createPageSigning, type PageSigningDeps } from './page_signing';
import type { SignerRuntimeLike } from './signer_loader';
import { MemoryStorage } from './testing/doubles';

const wasmDir = new URL('../../../build/signer/wasm/', import.meta.url);
const haveModule = existsSync(new URL('signer.wasm', wasmDir));
const KEY = 4;

interface Testbed {
  url: string;
  chainId: number;
  close(): Promise<void>;
}

let testbed: Testbed;
let bytes: Buffer;
let SignerRuntime: new (o: object) => SignerRuntimeLike & { target: object };
/** The testbed's layer-1 test wallet, which signs key registrations. */
let wallet: { address: string; signMessage(o: { message: string }): Promise<string> };

beforeAll(async () => {
  if (!haveModule) return;
  const server = fileURLToPath(new URL('../../../testbed/src/server.ts', import.meta.url));
  const { startTestbed } = (await import(/* @vite-ignore */ server)) as { startTestbed: (o: object) => Promise<Testbed> };
  testbed = await startTestbed({ port: 0, tickMs: 0 });
  const cases = fileURLToPath(new URL('../../../testbed/src/tx_cases.ts', import.meta.url));
  ({ caseWallet: wallet } = (await import(/* @vite-ignore */ cases)) as { caseWallet: typeof wallet });
  bytes = await readFile(new URL('signer.wasm', wasmDir));
  ({ SignerRuntime } = await import(/* @vite-ignore */ new URL('signer-runtime.js', wasmDir).href));
  // loading the testbed's sources takes seconds on a loaded machine: more than the default 10 s hook
});

afterAll(async () => {
  await testbed?.close();
});

afterEach(() => {
  resetErrorServices();
});

async function post(path: string, body: unknown): Promise<any> {
  const res = await fetch(`${testbed.url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return res.json();
}

/** A page with its own module instance, storage and vault, talking to the testbed. */
function page(overrides: Partial<PageSigningDeps> = {}) {
  const target = {};
  const fetches: string[] = [];
  const capture = vi.fn();
  const storage = new MemoryStorage();
  const idb = new IDBFactory();
  const accountApi = new AccountApi(new ClientConfiguration({ basePath: testbed.url }));
  const signing = createPageSigning({
    chainId: testbed.chainId,
    capture,
    getApiKeyIndex: () => KEY,
    isRegistered: () => false,
    fetchPublicKey: apiKeyPublicKeyFetcher(() => accountApi),
    storage: () => storage,
    indexedDB: () => idb,
    getWindow: () => target,
    loader: {
      createRuntime: () => new SignerRuntime({ target, console: { log() {}, error() {} } }),
      fetch: async (url) => {
        fetches.push(url);
        return new Response(new Uint8Array(bytes), { headers: { 'content-type': 'application/wasm' } });
      },
    },
    ...overrides,
  });
  return { signing, target, fetches, capture, storage };
}

/** An exchange account whose key KEY is registered from the seed; answers the account and the key. */
async function registeredAccount(seed: string) {
  const account: number = (await post('/__testbed/accounts', { l1_address: wallet.address })).account.index;
  const { signing } = page();
  await signing.loadSignerModule();
  const client = await signing.signers.createClient({ seed, chainId: testbed.chainId, accountIndex: account, nonce: 0, apiKeyIndex: KEY, skipNonce: true });
  const signature = await wallet.signMessage({ message: client.body! });
  const change = await signing.signers.signChangePubKey({ accountIndex: account, signature, nonce: 0, apiKeyIndex: KEY });
  const form = new FormData();
  form.append('tx_type', '8');
  form.append('tx_info', change.txInfo);
  const sent = await (await fetch(`${testbed.url}/api/v1/sendTx`, { method: 'POST', body: form })).json();
  expect(sent.code).toBe(200);
  for (let i = 0; i < 100; i++) {
    const keys = await (await fetch(`${testbed.url}/api/v1/apikeys?account_index=${account}&api_key_index=${KEY}`)).json();
    if (keys.api_keys?.[0]?.public_key === client.pk) return { account, pk: client.pk };
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error('key not registered');
}

describe.skipIf(!haveModule)('verifyRememberedKey on the testbed', () => {
  // the first case compiles the signer module and registers a key on the testbed: about 5 s on a busy machine
  it('installs a remembered key that matches the exchange', async () => {
    const seed = '7c'.repeat(32);
    const { account, pk } = await registeredAccount(seed);
    const { signing, target, fetches, capture } = page();
    await signing.remembered.save(account, KEY, { pk, seed });
    const toast = { error: vi.fn(), warning: vi.fn() };
    configureErrorServices({ toast });

    // two checks before the module is loaded share one load
    expect(await Promise.all([signing.verifyRememberedKey(account), signing.verifyRememberedKey(account)])).toEqual(['verified', 'verified']);
    expect(fetches).toHaveLength(1);
    expect(capture).not.toHaveBeenCalled();
    // the module's self-test global is there: no extension warning
    expect(typeof (target as Record<string, unknown>)._quarvelTest).toBe('function');
    expect(toast.warning).not.toHaveBeenCalled();
    const token = await signing.signers.createAuthToken({ accountIndex: account, apiKeyIndex: KEY });
    expect(token.token).toMatch(new RegExp(`^\\d+:${account}:${KEY}:[0-9a-f]{160}$`));
  });

  it('answers "revoked" and installs nothing when the exchange holds another key', async () => {
    const { account } = await registeredAccount('7d'.repeat(32));
    const { signing, fetches, capture } = page();
    await signing.remembered.save(account, KEY, { pk: 'ab'.repeat(40), seed: '7e'.repeat(32) });
    expect(await signing.verifyRememberedKey(account)).toBe('revoked');
    expect(fetches).toHaveLength(0);
    expect(capture).not.toHaveBeenCalled();
  });

  it('answers "failed" for a seed that does not give the remembered key, and for no key at all', async () => {
    const { account, pk } = await registeredAccount('7f'.repeat(32));
    const { signing } = page();
    expect(await signing.verifyRememberedKey(account)).toBe('failed');
    await signing.remembered.save(account, KEY, { pk, seed: '80'.repeat(32) });
    expect(await signing.verifyRememberedKey(account)).toBe('failed');
  });

  it('answers "failed" without a report when remembered logins are reset during the check', async () => {
    const seed = '81'.repeat(32);
    const { account, pk } = await registeredAccount(seed);
    const accountApi = new AccountApi(new ClientConfiguration({ basePath: testbed.url }));
    const fetchKey = apiKeyPublicKeyFetcher(() => accountApi);
    let reset: () => Promise<void> = async () => {};
    const { signing, capture } = page({
      fetchPublicKey: async (a, k) => {
        const key = await fetchKey(a, k);
        await reset();
        return key;
      },
    });
    reset = () => signing.remembered.clear();
    await signing.remembered.save(account, KEY, { pk, seed });
    expect(await signing.verifyRememberedKey(account)).toBe('failed');
    expect(capture).not.toHaveBeenCalled();
    expect(await signing.remembered.read(account, KEY)).toBeNull();
  });

  it('answers at once for an account already known as registered unless forced', async () => {
    const { signing, fetches } = page({ isRegistered: () => true });
    expect(await signing.verifyRememberedKey(5)).toBe('verified');
    expect(await signing.verifyRememberedKey(5, true)).toBe('failed');
    expect(fetches).toHaveLength(0);
  });
});
