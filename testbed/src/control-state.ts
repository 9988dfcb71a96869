import type { ParsedRequest } from './http.ts';

export interface JournalEntry {
  seq: number;
  time: number;
  method: string;
  path: string;
  query: [string, string][];
  headers: Record<string, string>;
  content_type: string;
  fields: [string, string][] | null;
  json: unknown;
  /** for frames a client sent on the stream: the connection they came on */
  connection?: number;
}

const JOURNAL_LIMIT = 5000;

export class Journal {
  entries: JournalEntry[] = [];
  private seq = 0;
  add(r: Omit<ParsedRequest, 'body'> & { connection?: number }): void {
    this.entries.push({
      seq: ++this.seq,
      time: Date.now(),
      method: r.method,
      path: r.path,
      query: r.query,
      headers: r.headers,
      content_type: r.contentType,
      fields: r.fields,
      json: r.json,
      ...(r.connection !== undefined ? { connection: r.connection } : {}),
    });
    if (this.entries.length > JOURNAL_LIMIT) this.entries.splice(0, this.entries.length - JOURNAL_LIMIT);
  }
  clear(): void {
    this.entries = [];
  }
}

export interface Fault {
  id: number;
  /** HTTP method, or "*" for any */
  method: string;
  /** exact path, or a prefix followed by "*" */
  path: string;
  status?: number;
  body?: unknown;
  /** destroy the connection without an answer */
  drop?: boolean;
  delay_ms?: number;
  /**
   * after the exchange has handled the request: it acts (a transaction is accepted and executed),
   * then its answer is delayed, replaced by status and body, or dropped
   */
  after?: boolean;
  /** how many requests it still applies to; Infinity when unlimited */
  remaining: number;
  /** applies to every n-th matching request only (the others pass untouched); 1 by default */
  every?: number;
  /** matching requests seen so far (for `every`) */
  seen?: number;
}

export class Faults {
  list: Fault[] = [];
  private seq = 0;
  add(f: Omit<Fault, 'id'>): Fault {
    const fault = { ...f, id: ++this.seq };
    this.list.push(fault);
    return fault;
  }
  /** the first fault that matches, counted as used */
  take(method: string, path: string): Fault | undefined {
    const f = this.list.find(
      (x) => (x.method === '*' || x.method.toUpperCase() === method.toUpperCase()) && (x.path.endsWith('*') ? path.startsWith(x.path.slice(0, -1)) : x.path === path),
    );
    if (!f) return undefined;
    if (f.every && f.every > 1) {
      f.seen = (f.seen ?? 0) + 1;
      if (f.seen % f.every !== 0) return undefined;
    }
    f.remaining -= 1;
    if (f.remaining <= 0) this.list.splice(this.list.indexOf(f), 1);
    return f;
  }
  clear(): void {
    this.list = [];
  }
}
