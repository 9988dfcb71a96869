import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Journal, JOURNAL_BODY_BYTES, JOURNAL_LIMIT, JOURNAL_TOTAL_BYTES } from './control_state.ts';
import type { ParsedRequest } from '../http.ts';
import type { Testbed } from '../server.ts';
import { control, start } from '../test_support.ts';

const MB = 1024 * 1024;

const post = (path: string, body: string, extra: Partial<ParsedRequest> = {}): ParsedRequest => ({
  method: 'POST',
  path,
  query: [],
  headers: { 'content-type': 'application/json' },
  contentType: 'application/json',
  fields: null,
  json: undefined,
  body,
  ...extra,
});

/** a JSON body of about `bytes` bytes, and what it parses to */
function bigJson(bytes: number): { text: string; json: unknown } {
  const text = JSON.stringify({ pad: 'x'.repeat(bytes - 10) });
  return { text, json: JSON.parse(text) };
}

describe('request journal bounds', () => {
  it('150 bodies of 3.9 MB keep a prefix each, within the total', () => {
    const j = new Journal();
    const { text, json } = bigJson(3.9 * MB);
    for (let i = 0; i < 150; i++) j.add(post('/api/v1/nope', text, { json }));
    expect(j.entries).toHaveLength(150);
    expect(j.bytes).toBeLessThanOrEqual(JOURNAL_TOTAL_BYTES);
    for (const e of j.entries) {
      expect(e.json).toBeUndefined();
      expect(e.body_bytes).toBe(text.length);
      expect(e.body_prefix).toBe(text.slice(0, JOURNAL_BODY_BYTES));
    }
    // what a reader is sent is within the bound too
    expect(JSON.stringify(j.entries).length).toBeLessThanOrEqual(JOURNAL_TOTAL_BYTES);
  });

  it('150 bodies of 3.9 MB grow the heap by little more than the prefixes kept', async () => {
    // in a process of its own, where the heap can be measured after a full collection: a kept
    // prefix that still shared memory with its body would keep all 585 MB alive
    const script = `
      const { Journal } = await import(process.argv[1]);
      const j = new Journal();
      gc();
      const before = process.memoryUsage().heapUsed;
      for (let i = 0; i < 150; i++) {
        const body = JSON.stringify({ i, pad: 'x'.repeat(3.9 * 1024 * 1024) });
        j.add({ method: 'POST', path: '/api/v1/nope', query: [], headers: {}, contentType: 'application/json', fields: null, json: undefined, body });
      }
      gc();
      console.log(JSON.stringify({ grown: process.memoryUsage().heapUsed - before, kept: j.entries.length }));`;
    const module = fileURLToPath(new URL('./control_state.ts', import.meta.url));
    const { stdout } = await promisify(execFile)(process.execPath, ['--expose-gc', '--import', 'tsx', '--input-type=module', '-e', script, module], { cwd: fileURLToPath(new URL('../..', import.meta.url)) });
    const { grown, kept } = JSON.parse(stdout) as { grown: number; kept: number };
    expect(kept).toBe(150);
    expect(grown).toBeLessThan(64 * MB);
    // the work is the 585 MB made and dropped: about 5 s on an idle machine, 20 s where page
    // faults are dear (a virtual machine beside a whole test run)
  }, 60_000);

  it('past the total the oldest entries go; the newest stay in order', () => {
    const j = new Journal();
    const { text } = bigJson(2 * MB);
    const n = Math.ceil(JOURNAL_TOTAL_BYTES / JOURNAL_BODY_BYTES) + 20;
    for (let i = 0; i < n; i++) j.add(post(`/p/${i}`, text));
    expect(j.bytes).toBeLessThanOrEqual(JOURNAL_TOTAL_BYTES);
    expect(j.entries.length).toBeLessThan(n);
    expect(j.entries.at(-1)!.path).toBe(`/p/${n - 1}`);
    const seqs = j.entries.map((e) => e.seq);
    expect(seqs).toEqual(seqs.map((_, k) => seqs[0] + k));
    // a small request after them is kept whole
    j.add(post('/api/v1/sendTx', 'tx_type=14', { contentType: 'application/x-www-form-urlencoded', fields: [['tx_type', '14']] }));
    expect(j.entries.at(-1)).toMatchObject({ path: '/api/v1/sendTx', fields: [['tx_type', '14']] });
    expect(j.entries.at(-1)!.body_prefix).toBeUndefined();
  });

  it('a large form keeps its leading fields whole and cuts the one that crosses the limit', () => {
    const j = new Journal();
    const info = 'i'.repeat(JOURNAL_BODY_BYTES * 2);
    const fields: [string, string][] = [['tx_type', '14'], ['tx_info', info], ['price_protection', 'false']];
    j.add(post('/api/v1/sendTx', new URLSearchParams(fields).toString(), { contentType: 'application/x-www-form-urlencoded', fields }));
    const kept = j.entries[0].fields!;
    expect(kept.map(([k]) => k)).toEqual(['tx_type', 'tx_info']);
    expect(kept[0]).toEqual(['tx_type', '14']);
    expect(info.startsWith(kept[1][1])).toBe(true);
    expect('tx_type'.length + 2 + 'tx_info'.length + kept[1][1].length).toBe(JOURNAL_BODY_BYTES);
  });

  it('small requests and stream frames are kept as sent, up to the count limit', () => {
    const j = new Journal();
    for (let i = 0; i < JOURNAL_LIMIT + 10; i++) j.add({ method: 'WS', path: '/stream', query: [], headers: {}, contentType: 'text', fields: null, json: { type: 'subscribe', channel: `c/${i}` }, connection: 1 });
    expect(j.entries).toHaveLength(JOURNAL_LIMIT);
    expect(j.entries[0].json).toEqual({ type: 'subscribe', channel: 'c/10' });
    expect(j.entries.at(-1)).toMatchObject({ json: { type: 'subscribe', channel: `c/${JOURNAL_LIMIT + 9}` }, connection: 1 });
    j.clear();
    expect([j.entries, j.bytes]).toEqual([[], 0]);
  });
});

describe('request journal over HTTP', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(() => tb.close());

  it('large bodies to an unknown path are answered 404 and journalled as a prefix', async () => {
    const { text } = bigJson(3.9 * MB);
    for (let i = 0; i < 3; i++) {
      const r = await fetch(`${tb.url}/api/v1/no-such-path`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: text });
      expect(r.status).toBe(404);
      await r.body?.cancel();
    }
    const { entries } = (await control(tb, 'GET', '/journal?path=/api/v1/no-such-path')).body;
    expect(entries).toHaveLength(3);
    for (const e of entries) {
      expect(e.json).toBeUndefined();
      expect(e.body_bytes).toBe(text.length);
      expect(e.body_prefix).toHaveLength(JOURNAL_BODY_BYTES);
    }
  });
});
