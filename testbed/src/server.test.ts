import net from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MAX_BODY_BYTES } from './http.ts';
import { startTestbed, type Testbed } from './server.ts';
import { start } from './test-support.ts';

describe('status', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await startTestbed({ port: 0 });
  });
  afterAll(() => tb.close());

  it('answers GET / with status, network id and timestamp', async () => {
    const res = await fetch(`${tb.url}/`);
    expect(res.status).toBe(200);
    const body = (await res.json()) as Record<string, unknown>;
    expect(Object.keys(body).sort()).toEqual(['network_id', 'status', 'timestamp']);
    expect(body.status).toBe(200);
    expect(typeof body.network_id).toBe('number');
    expect(Math.abs((body.timestamp as number) - Date.now() / 1000)).toBeLessThan(5);
  });
});

/** Writes raw bytes on a fresh connection (all of them before reading) and answers what came back. */
function raw(port: number, data: Buffer | string): Promise<{ text: string; error?: string }> {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    let text = '';
    s.on('data', (d) => (text += d.toString('latin1')));
    s.on('error', (e) => resolve({ text, error: e.message }));
    s.on('close', () => resolve({ text }));
    s.write(data, () => s.end());
  });
}

function answer(text: string): { status: number; headers: Record<string, string>; body: unknown } {
  const [head, body] = text.split('\r\n\r\n');
  const [line, ...fields] = head.split('\r\n');
  const headers = Object.fromEntries(fields.map((f) => [f.slice(0, f.indexOf(':')).toLowerCase(), f.slice(f.indexOf(':') + 1).trim()]));
  return { status: Number(line.split(' ')[1]), headers, body: JSON.parse(body) };
}

describe('HTTP-level refusals', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(() => tb.close());

  const big = Buffer.alloc(MAX_BODY_BYTES + 2 * 1024 * 1024, 'a');
  const post = (headers: string) => `POST /api/v1/sendTx HTTP/1.1\r\nhost: x\r\ncontent-type: application/x-www-form-urlencoded\r\n${headers}\r\n`;

  it.each([
    ['with its length declared', Buffer.concat([Buffer.from(post(`content-length: ${big.length}\r\n`)), big])],
    ['in chunks', Buffer.concat([Buffer.from(post('transfer-encoding: chunked\r\n') + `${big.length.toString(16)}\r\n`), big, Buffer.from('\r\n0\r\n\r\n')])],
  ])('answers a body over the limit sent %s with 413 and Connection: close, not a reset', async (_name, request) => {
    const r = await raw(tb.port, request);
    expect(r.error).toBeUndefined();
    const a = answer(r.text);
    expect(a.status).toBe(413);
    expect(a.headers.connection).toBe('close');
    expect(a.body).toEqual({ code: 20001, message: `request body larger than ${MAX_BODY_BYTES} bytes` });
  });

  it.each([
    ['a malformed request line', 'GARBAGE\r\n\r\n', 400, 'bad request: malformed request line'],
    ['a request line with a broken version', 'GET / HTTX/1.1\r\n\r\n', 400, 'bad request: malformed request line'],
    ['a Content-Length that is not a number', 'POST /api/v1/sendTx HTTP/1.1\r\ncontent-length: abc\r\n\r\n', 400, 'bad request: invalid Content-Length'],
    ['two different Content-Lengths', 'POST /api/v1/sendTx HTTP/1.1\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\nab', 400, 'bad request: invalid Content-Length'],
    ['headers too large', `GET / HTTP/1.1\r\nx-big: ${'a'.repeat(64 * 1024)}\r\n\r\n`, 431, 'request headers too large'],
  ])('answers %s with a JSON {code, message}', async (_name, request, status, message) => {
    const a = answer((await raw(tb.port, request)).text);
    expect(a.status).toBe(status);
    expect(a.headers['content-type']).toMatch(/^application\/json/);
    expect(a.body).toEqual({ code: 20001, message });
  });

  it('still serves the next connection after each refusal', async () => {
    expect((await fetch(`${tb.url}/`)).status).toBe(200);
  });
});
