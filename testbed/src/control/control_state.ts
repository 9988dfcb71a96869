import type { ParsedRequest } from '../http.ts';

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
  /**
   * Set when the body was larger than JOURNAL_BODY_BYTES: its size, and its first bytes as text.
   * Such an entry keeps no parsed JSON, and only the form fields that fit in that prefix (the
   * last one cut).
   */
  body_bytes?: number;
  body_prefix?: string;
}

/** entries kept at most */
export const JOURNAL_LIMIT = 5000;
/** the part of one request's body an entry keeps */
export const JOURNAL_BODY_BYTES = 128 * 1024;
/** what all entries keep together (bodies, headers, query and path), at most */
export const JOURNAL_TOTAL_BYTES = 32 * 1024 * 1024;

const pairBytes = (pairs: Iterable<[string, string]>): number => {
  let n = 0;
  for (const [k, v] of pairs) n += k.length + v.length;
  return n;
};

/**
 * A copy of a string that does not share memory with a larger one: the engine may keep a slice as
 * a view of the string it came from, which would keep the whole body alive.
 */
const detached = (s: string): string => Buffer.from(s, 'utf8').toString('utf8');

/** the form fields, in order, that fit in `limit` characters; the one that crosses it is cut */
function fieldsPrefix(fields: [string, string][], limit: number): [string, string][] {
  const out: [string, string][] = [];
  let left = limit;
  for (const [k, v] of fields) {
    if (left <= k.length) break;
    left -= k.length;
    out.push([detached(k), detached(v.length <= left ? v : v.slice(0, left))]);
    left -= Math.min(v.length, left);
    if (left === 0) break;
  }
  return out;
}

/**
 * The requests (and stream frames) the testbed received, oldest first, for tests to read back.
 * Bounded twice: by count, and by the bytes the entries keep, so that a run of large bodies (even
 * to unknown paths) cannot grow the heap; the oldest entries go first.
 */
export class Journal {
  entries: JournalEntry[] = [];
  private sizes: number[] = [];
  /** the bytes the kept entries account for */
  bytes = 0;
  private seq = 0;
  add(r: Omit<ParsedRequest, 'body'> & { body?: string; connection?: number }): void {
    const text = r.body ?? (typeof r.json === 'string' ? r.json : r.json === undefined ? '' : JSON.stringify(r.json));
    const bodyBytes = Buffer.byteLength(text);
    const large = bodyBytes > JOURNAL_BODY_BYTES;
    const entry: JournalEntry = {
      seq: ++this.seq,
      time: Date.now(),
      method: r.method,
      path: r.path,
      query: r.query,
      headers: r.headers,
      content_type: r.contentType,
      fields: large && r.fields ? fieldsPrefix(r.fields, JOURNAL_BODY_BYTES) : r.fields,
      json: large ? undefined : r.json,
      ...(r.connection !== undefined ? { connection: r.connection } : {}),
      ...(large ? { body_bytes: bodyBytes, body_prefix: detached(text.slice(0, JOURNAL_BODY_BYTES)) } : {}),
    };
    const size =
      r.path.length +
      pairBytes(r.query) +
      pairBytes(Object.entries(r.headers)) +
      r.contentType.length +
      (large ? JOURNAL_BODY_BYTES + pairBytes(entry.fields ?? []) : Math.max(bodyBytes, pairBytes(r.fields ?? [])));
    this.entries.push(entry);
    this.sizes.push(size);
    this.bytes += size;
    let drop = 0;
    let bytes = this.bytes;
    while (drop < this.entries.length - 1 && (this.entries.length - drop > JOURNAL_LIMIT || bytes > JOURNAL_TOTAL_BYTES)) bytes -= this.sizes[drop++];
    if (drop > 0) {
      this.entries.splice(0, drop);
      this.sizes.splice(0, drop);
      this.bytes = bytes;
    }
  }
  clear(): void {
    this.entries = [];
    this.sizes = [];
    this.bytes = 0;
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
