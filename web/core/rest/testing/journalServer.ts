// A loopback HTTP server for tests that records every request it receives and answers with a
// scripted reply (JSON by default). Node only: use it from files marked for the node environment.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach } from 'vitest';

export interface JournalEntry {
  method: string;
  /** path and query as received */
  url: string;
  path: string;
  query: URLSearchParams;
  headers: IncomingMessage['headers'];
  body: string;
}

export type Reply =
  | { status?: number; json?: unknown; text?: string; headers?: Record<string, string> }
  | 'drop'
  | 'hang';

export interface JournalServer {
  origin: string;
  journal: JournalEntry[];
  /** Sets the reply for the following requests (a function may decide per request). */
  reply(reply: Reply | ((entry: JournalEntry) => Reply)): void;
  close(): Promise<void>;
}

export async function startJournalServer(): Promise<JournalServer> {
  const journal: JournalEntry[] = [];
  let next: Reply | ((entry: JournalEntry) => Reply) = { json: { code: 200 } };
  const server = createServer((req: IncomingMessage, res: ServerResponse) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const parsed = new URL(req.url ?? '/', 'http://127.0.0.1');
      const entry: JournalEntry = {
        method: req.method ?? '',
        url: req.url ?? '',
        path: parsed.pathname,
        query: parsed.searchParams,
        headers: req.headers,
        body: Buffer.concat(chunks).toString('utf8'),
      };
      journal.push(entry);
      const reply = typeof next === 'function' ? next(entry) : next;
      if (reply === 'drop') {
        req.socket.destroy();
        return;
      }
      if (reply === 'hang') return;
      const status = reply.status ?? 200;
      if (reply.text !== undefined) {
        res.writeHead(status, { 'content-type': 'text/plain', ...reply.headers });
        res.end(reply.text);
      } else {
        res.writeHead(status, { 'content-type': 'application/json', ...reply.headers });
        res.end(JSON.stringify(reply.json ?? { code: status }));
      }
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    journal,
    reply(r) {
      next = r;
    },
    close() {
      server.closeAllConnections();
      return new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

/**
 * One journal server for the calling test file (call at its top level): started before the first
 * test, closed after the last, and before every test its journal is emptied and its reply reset
 * to `defaultReply`.
 */
export function setupJournalServer(defaultReply: Reply = { json: { code: 200 } }): JournalServer {
  let started: JournalServer | undefined;
  const live = (): JournalServer => {
    if (!started) throw new Error('the journal server is started before the first test');
    return started;
  };
  beforeAll(async () => {
    started = await startJournalServer();
  });
  afterAll(() => started?.close());
  beforeEach(() => {
    live().journal.length = 0;
    live().reply(defaultReply);
  });
  return {
    get origin() {
      return live().origin;
    },
    get journal() {
      return live().journal;
    },
    reply: (reply) => live().reply(reply),
    close: () => live().close(),
  };
}
