// A scripted exchange for the pipeline's fake-clock tests: the REST client's fetch, answering each
// path from a script, a signing facade that signs nothing, and the stream's transaction channel.
import { sha256 } from '@noble/hashes/sha2';
import { vi } from 'vitest';
import { initCommonPackage, Platform } from '../../../init/init_common_package';
import { buildApiClients, type FetchAPI, type Middleware, type Transaction } from '../../../rest';
import { notifyTxListeners } from '../../../stream/tx_listeners';
import type { Signers, TxSigned } from '../../signer_facade';
import { MemoryStorage } from '../../testing/doubles';
import { TxStatus } from '../tx_kinds';

export interface SeenRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  fields: Record<string, string>;
  /** the fake clock's time when the request was sent */
  at: number;
}

/** An answer: JSON (default status 200), a text body, a network failure, or no answer until aborted. */
export type Answer = { status?: number; json?: unknown; text?: string } | 'network-error' | 'hang';
export type Script = (request: SeenRequest) => Answer | Promise<Answer>;

export const KEY = 4;
export const ACCOUNT = 77;

export function txRecord(hash: string, status: number = TxStatus.Executed, eventInfo = '{}'): Transaction {
  return {
    hash,
    type: 14,
    info: '{}',
    event_info: eventInfo,
    status,
    transaction_index: 1,
    l1_address: '0x' + '11'.repeat(20),
    account_index: ACCOUNT,
    nonce: 1,
    expire_at: 0,
    block_height: 1,
    queued_at: 0,
    executed_at: 0,
    sequence_index: 1,
    parent_hash: '',
    api_key_index: KEY,
    transaction_time: 0,
  };
}

/** What the query by hash answers for a transaction record. */
export const detail = (tx: Transaction): Answer => ({ json: { code: 200, ...tx, committed_at: 0, verified_at: 0 } });

export class FakeExchange {
  readonly requests: SeenRequest[] = [];
  private scripts = new Map<string, Script>();
  readonly signed: { operation: string; args: Record<string, unknown> }[] = [];
  readonly capture = vi.fn((_value: unknown, _context?: unknown) => '');
  readonly storage = new MemoryStorage();

  /** Answers requests to the path (the path alone, "POST /api/v1/sendTx" style keys are not needed). */
  on(path: string, script: Script | Answer): this {
    this.scripts.set(path, typeof script === 'function' ? script : () => script);
    return this;
  }

  /** Requests to the path, in order. */
  to(path: string): SeenRequest[] {
    return this.requests.filter((r) => r.path === path);
  }

  readonly fetch: FetchAPI = async (url, init = {}) => {
    const parsed = new URL(url);
    const fields: Record<string, string> = {};
    const body = init.body;
    if (body instanceof FormData || body instanceof URLSearchParams) body.forEach((v, k) => (fields[k] = String(v)));
    const request: SeenRequest = { method: init.method ?? 'GET', path: parsed.pathname, query: parsed.searchParams, fields, at: Date.now() };
    this.requests.push(request);
    const script = this.scripts.get(parsed.pathname);
    const answer = script ? await script(request) : { status: 404, json: { code: 29404, message: 'not found' } };
    const signal = init.signal;
    if (answer === 'network-error') throw new TypeError('fetch failed');
    if (answer === 'hang') {
      return new Promise<Response>((_, reject) => {
        if (signal?.aborted) return reject(signal.reason);
        signal?.addEventListener('abort', () => reject(signal.reason), { once: true });
      });
    }
    const status = answer.status ?? 200;
    if (answer.text !== undefined) return new Response(answer.text, { status, headers: { 'content-type': 'text/html' } });
    return new Response(JSON.stringify(answer.json ?? { code: status }), { status, headers: { 'content-type': 'application/json' } });
  };

  /**
   * A facade whose signatures are stand-ins: the hash names the operation and the nonce, the
   * transaction info holds the fields it was given.
   */
  readonly signers: Signers = new Proxy({} as Signers, {
    get: (_target, operation: string) => async (args: Record<string, unknown>) => {
      this.signed.push({ operation, args });
      if (operation.startsWith('get')) return { body: `text of ${operation} ${String(args.nonce)}` };
      const signed: TxSigned = {
        txHash: `${operation}-${String(args.nonce)}`,
        txInfo: JSON.stringify({ AccountIndex: args.accountIndex, ApiKeyIndex: KEY, Nonce: args.nonce, ExpiredAt: 1 }),
      };
      return signed;
    },
  });

  /** The stream delivers these transactions on the account transaction channel. */
  publish(...txs: Transaction[]): void {
    notifyTxListeners(txs, (e) => {
      throw e;
    });
  }

  /** Hands this exchange to the core as the page does (local nonces on). */
  install(
    overrides: { skipNonce?: boolean; getPlatform?: () => number; sha256?: { digest(d: Uint8Array): Promise<Uint8Array> }; middleware?: Middleware[] } = {},
  ): this {
    initCommonPackage({
      setItem: (k, v) => this.storage.setItem(k, v),
      getItem: (k) => this.storage.getItem(k),
      env: 'mainnet',
      // a digest that settles within the fake clock's microtasks (Web Crypto answers from another thread)
      sha256: overrides.sha256 ?? { digest: async (d) => sha256(d) },
      apiClients: buildApiClients('http://exchange.test', overrides.middleware ?? [], { fetchApi: this.fetch, requestTimeoutMs: 0 }),
      websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
      captureException: this.capture,
      showToastFromError: () => undefined,
      signers: this.signers,
      getApiKeyIndex: () => KEY,
      getPlatform: (overrides.getPlatform ?? (() => Platform.PlatformWeb)) as () => Platform,
      isRegistered: () => true,
      rpcToken: null,
      skipNonce: overrides.skipNonce ?? true,
    });
    return this;
  }
}
