// The pipeline against the in-process testbed exchange: the real signer module, an account whose
// key is registered with its wallet's signature, the core initialised as the page does it, and the
// stream client following the account's channels. Node only.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { WebSocket } from 'ws';
import { vi } from 'vitest';
import { initCommonPackage, Platform } from '../../../init/init_common_package';
import { webCryptoSha256 } from '../../../init/web_crypto_sha256';
import { buildApiClients } from '../../../rest';
import { createAppStore, type AppStore } from '../../../state/store';
import type { SocketLike } from '../../../stream/connection';
import { createWebSocketStore, type WebSocketStore } from '../../../stream/store';
import { createSigners, type Signers } from '../../signer_facade';
import { createPageSignerLoader, pageSignerHooks, type SignerRuntimeLike } from '../../signer_loader';
import { MemoryStorage } from '../../testing/doubles';

const wasmDir = new URL('../../../../../build/signer/wasm/', import.meta.url);
export const haveSignerModule = existsSync(new URL('signer.wasm', wasmDir));
export const KEY = 3;

const testbedFile = (name: string) => fileURLToPath(new URL(`../../../../../testbed/src/${name}`, import.meta.url));

export interface JournalEntry {
  seq: number;
  method: string;
  path: string;
  fields: [string, string][] | null;
}

interface Testbed {
  url: string;
  wsUrl: string;
  chainId: number;
  journal: { entries: JournalEntry[] };
  exchange: {
    verifier: { txHash(txType: number, info: unknown, chainId: number): string; verify(pk: string, hash: string, sig: string): boolean };
  };
  close(): Promise<void>;
}

export interface PipelineTestbed {
  testbed: Testbed;
  signers: Signers;
  account: number;
  /** the registered public key of KEY (hex) */
  publicKey: string;
  app: AppStore;
  stream: WebSocketStore;
  capture: ReturnType<typeof vi.fn>;
  storage: MemoryStorage;
  /** the layer-1 wallet of the account */
  wallet: { address: string; signMessage(o: { message: string }): Promise<string> };
  control(method: string, path: string, body?: unknown): Promise<any>;
  /** the form fields of the submissions to a path since the journal mark */
  submissions(path: string, since?: number): Record<string, string>[];
  journalMark(): number;
  /** every signed transaction the journal holds verifies under the registered key */
  verifyJournal(): { checked: number; failures: string[] };
  close(): Promise<void>;
}

async function until(f: () => boolean, ms = 5_000): Promise<void> {
  const end = Date.now() + ms;
  while (!f()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 5));
  }
}

export interface PipelineTestbedOptions {
  /** the account's starting collateral (the testbed's default when absent) */
  collateral?: string;
  /** called with the signers before anything uses them (to wrap or time their calls) */
  instrumentSigners?: (signers: Signers) => void;
  /** errors of the stream client; thrown by default, so that a test sees them */
  streamCapture?: (error: unknown) => void;
}

/**
 * The limit for a hook that calls openPipelineTestbed: it starts a whole testbed in the process, loads
 * the signer module, registers a key and opens the stream (3 to 5 s beside eight busy processes,
 * past the default 10 s when the web layer's other workers run beside it too).
 */
export const OPEN_TESTBED_TIMEOUT_MS = 30_000;

export async function openPipelineTestbed(options: PipelineTestbedOptions = {}): Promise<PipelineTestbed> {
  const { startTestbed } = (await import(/* @vite-ignore */ testbedFile('server.ts'))) as { startTestbed(o: object): Promise<Testbed> };
  const { caseWallet } = (await import(/* @vite-ignore */ testbedFile('tx_cases.ts'))) as {
    caseWallet: { address: string; signMessage(o: { message: string }): Promise<string> };
  };
  const { parseJsonBig } = (await import(/* @vite-ignore */ testbedFile('jsonbig.ts'))) as { parseJsonBig(text: string): unknown };
  const testbed = await startTestbed({ port: 0, tickMs: 0 });

  const bytes = await readFile(new URL('signer.wasm', wasmDir));
  const { SignerRuntime } = (await import(/* @vite-ignore */ new URL('signer-runtime.js', wasmDir).href)) as {
    SignerRuntime: new (o: object) => SignerRuntimeLike;
  };
  const target = {};
  const moduleCapture = vi.fn();
  const loader = createPageSignerLoader({
    createRuntime: () => new SignerRuntime({ target, console: { log() {}, error() {} } }),
    fetch: async () => new Response(new Uint8Array(bytes), { headers: { 'content-type': 'application/wasm' } }),
  });
  await loader.load();
  await loader.ready();
  const signers = createSigners(pageSignerHooks({ loader, capture: moduleCapture, isReadOnlySession: () => false, getWindow: () => target }));
  options.instrumentSigners?.(signers);

  const control = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(`${testbed.url}/__testbed${path}`, {
      method,
      ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
    });
    return res.json();
  };

  // an account of the test wallet, with KEY registered by a key change the wallet signed
  const account: number = (await control('POST', '/accounts', { l1_address: caseWallet.address, ...(options.collateral ? { collateral: options.collateral } : {}) })).account.index;
  const client = await signers.createClient({ seed: 'a5'.repeat(32), chainId: testbed.chainId, accountIndex: account, nonce: 0, apiKeyIndex: KEY, skipNonce: true });
  const signature = await caseWallet.signMessage({ message: client.body! });
  const change = await signers.signChangePubKey({ accountIndex: account, signature, nonce: 0, apiKeyIndex: KEY });
  const form = new FormData();
  form.append('tx_type', '8');
  form.append('tx_info', change.txInfo);
  const sent = await (await fetch(`${testbed.url}/api/v1/sendTx`, { method: 'POST', body: form })).json();
  if (sent.code !== 200) throw new Error(`key registration refused: ${JSON.stringify(sent)}`);
  for (let i = 0; ; i++) {
    const keys = await (await fetch(`${testbed.url}/api/v1/apikeys?account_index=${account}&api_key_index=${KEY}`)).json();
    if (keys.api_keys?.[0]?.public_key === client.pk) break;
    if (i > 200) throw new Error('key not registered');
    await new Promise((r) => setTimeout(r, 10));
  }

  const capture = vi.fn(() => '');
  const storage = new MemoryStorage();
  initCommonPackage({
    setItem: (k, v) => storage.setItem(k, v),
    getItem: (k) => storage.getItem(k),
    env: 'mainnet',
    sha256: webCryptoSha256(),
    apiClients: buildApiClients(testbed.url, []),
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException: capture,
    showToastFromError: () => undefined,
    signers,
    getApiKeyIndex: () => KEY,
    getPlatform: () => Platform.PlatformWeb,
    isRegistered: () => true,
    rpcToken: null,
    restApiBase: testbed.url,
    skipNonce: true,
  });

  const app = createAppStore();
  const stream = createWebSocketStore({
    app: () => app,
    settings: () => ({ flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 20, boEnabled: false }),
    socketFactory: () => (url) => new WebSocket(url) as unknown as SocketLike,
    capture:
      options.streamCapture ??
      ((e) => {
        throw e;
      }),
    isWendmark: () => false,
  });
  await stream.getState().init(`${testbed.wsUrl}/stream`, () => {}, async () => ({ token: null }), 'json', null);
  await until(() => stream.getState().ws !== null);
  const { token } = await signers.createAuthToken({ accountIndex: account, apiKeyIndex: KEY });
  app.setState({ accountIndex: account });
  await stream.getState().switchAccount(account, true, async () => true, async () => token);
  await until(() => stream.getState().channels[`account_tx/${account}`]?.timeout === null);

  const entries = () => testbed.journal.entries;
  return {
    testbed,
    signers,
    account,
    publicKey: client.pk,
    app,
    stream,
    capture,
    storage,
    wallet: caseWallet,
    control,
    journalMark: () => entries().at(-1)?.seq ?? 0,
    submissions: (path, since = 0) =>
      entries()
        .filter((e) => e.path === path && e.seq > since && e.method === 'POST')
        .map((e) => Object.fromEntries(e.fields ?? [])),
    verifyJournal() {
      const failures: string[] = [];
      let checked = 0;
      const check = (txType: number, text: string) => {
        const info = parseJsonBig(text) as Record<string, unknown>;
        if (Number(info.ApiKeyIndex) !== KEY) return;
        checked++;
        const hash = testbed.exchange.verifier.txHash(txType, info, testbed.chainId);
        if (!testbed.exchange.verifier.verify(client.pk, hash, info.Sig as string)) failures.push(text);
      };
      for (const e of entries()) {
        if (e.method !== 'POST' || !e.fields) continue;
        const f = Object.fromEntries(e.fields);
        if (e.path === '/api/v1/sendTx' && f.tx_type !== '8') check(Number(f.tx_type), f.tx_info);
        if (e.path === '/api/v1/sendTxBatch') {
          const types = JSON.parse(f.tx_types) as number[];
          (JSON.parse(f.tx_infos) as string[]).forEach((text, i) => check(types[i], text));
        }
        if (e.path === '/api/v1/fastwithdraw' || e.path === '/api/v1/qrvLease') check(12, f.tx_info);
      }
      return { checked, failures };
    },
    async close() {
      stream.dispose();
      await testbed.close();
    },
  };
}
