import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestbed, type Testbed } from './server.ts';
import { start } from './test_support.ts';
import { rawHttpCases, rawRequest } from './tx_cases.ts';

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

describe('HTTP-level refusals', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(() => tb.close());

  it.each(rawHttpCases().map((c) => [c.name, c] as const))('answers %s with its status and a JSON {code, message}, not a reset', async (_name, c) => {
    const a = await rawRequest('127.0.0.1', tb.port, c.request);
    expect(a.error).toBeUndefined();
    expect(a.status).toBe(c.status);
    expect(a.headers['content-type']).toMatch(/^application\/json/);
    expect(a.headers.connection).toBe('close');
    expect(a.body).toEqual({ code: 20001, message: c.message });
  });

  it('still serves the next connection after the refusals', async () => {
    expect((await fetch(`${tb.url}/`)).status).toBe(200);
  });
});
