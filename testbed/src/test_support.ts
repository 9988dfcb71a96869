import { WebSocket } from 'ws';
import { fromMsgpack } from './wire.ts';
import { startTestbed, type Testbed, type TestbedOptions } from './server.ts';
import type { TxInfo } from './txhash.ts';
import { caseWallet } from './tx_cases.ts';
import type { Verifier } from './verify.ts';
import { walletText } from './wallet_texts.ts';

/** Helpers for the testbed's own tests: a testbed on an ephemeral port and a stream client. */

/**
 * A verifier for tests of the exchange's bookkeeping that need no cryptography: the "hash" is the
 * nonce and account, and a signature is valid when it is the text "good". The real verifier is
 * exercised by the signer acceptance test.
 */
export const fakeVerifier: Verifier = {
  available: true,
  reason: '',
  txHash: (txType, info) => `${txType}-${String(info.AccountIndex ?? info.FromAccountIndex)}-${String(info.ApiKeyIndex)}-${String(info.Nonce)}`.padEnd(80, '0'),
  verify: (_pk, _hash, sig) => sig === 'good' || sig === 'f'.repeat(160),
  messageHash: (m) => m,
  validate: () => Promise.resolve(undefined),
};

/** The layer-1 wallet of the tests' accounts: a fixed test key. */
export const testWallet = caseWallet;

/** The wallet signature (L1Sig) of a key registration, transfer or integrator approval. */
export function walletSign(txType: number, info: Record<string, unknown>, chainId: number, wallet = testWallet): Promise<`0x${string}`> {
  return wallet.signMessage({ message: walletText(txType, info as TxInfo, chainId)! });
}

export function start(options: TestbedOptions = {}): Promise<Testbed> {
  return startTestbed({ port: 0, tickMs: 0, verifier: fakeVerifier, ...options });
}

export async function control(tb: Testbed, method: string, path: string, body?: unknown): Promise<{ status: number; body: any }> {
  const res = await fetch(`${tb.url}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  return { status: res.status, body: await res.json() };
}

export async function getJson(tb: Testbed, path: string, init?: RequestInit): Promise<{ status: number; body: any; headers: Headers }> {
  const res = await fetch(`${tb.url}${path}`, init);
  return { status: res.status, body: await res.json(), headers: res.headers };
}

/** A stream client that keeps every decoded frame and can wait for one. */
export class StreamClient {
  frames: any[] = [];
  raw: (string | Buffer)[] = [];
  private waiters: { pred: (m: any) => boolean; resolve: (m: any) => void; reject: (e: Error) => void; timer: NodeJS.Timeout }[] = [];
  closed: Promise<{ code: number }>;
  constructor(readonly ws: WebSocket) {
    ws.on('message', (data: Buffer, isBinary: boolean) => {
      this.raw.push(isBinary ? data : data.toString());
      const m = isBinary ? fromMsgpack(data) : JSON.parse(data.toString());
      this.frames.push(m);
      for (const w of [...this.waiters]) {
        if (w.pred(m)) {
          clearTimeout(w.timer);
          this.waiters.splice(this.waiters.indexOf(w), 1);
          w.resolve(m);
        }
      }
    });
    this.closed = new Promise((resolve) => ws.on('close', (code) => resolve({ code })));
  }

  static async open(tb: Testbed, query = 'encoding=json&readonly=true'): Promise<StreamClient> {
    const ws = new WebSocket(`${tb.wsUrl}/stream?${query}`);
    const c = new StreamClient(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once('open', () => resolve());
      ws.once('error', reject);
    });
    await c.next((m) => m.type === 'connected');
    return c;
  }

  send(msg: unknown): void {
    this.ws.send(JSON.stringify(msg));
  }

  /** the first frame (already received or coming) that matches */
  next(pred: (m: any) => boolean, ms = 8000): Promise<any> {
    const seen = this.frames.find(pred);
    if (seen !== undefined) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.findIndex((w) => w.timer === timer), 1);
        reject(new Error(`no matching frame within ${ms} ms; got ${JSON.stringify(this.frames.slice(-5)).slice(0, 600)}`));
      }, ms);
      this.waiters.push({ pred, resolve, reject, timer });
    });
  }

  /** a frame that arrives after this call */
  nextNew(pred: (m: any) => boolean, ms = 8000): Promise<any> {
    const from = this.frames.length;
    return this.next((m) => this.frames.indexOf(m) >= from && pred(m), ms);
  }

  close(): void {
    this.ws.close();
  }
}
