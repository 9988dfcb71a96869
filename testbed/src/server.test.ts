import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestbed, type Testbed } from './server.ts';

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
