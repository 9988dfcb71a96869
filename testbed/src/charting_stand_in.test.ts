import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestbed, type Testbed } from './server.ts';

describe('charting library stand-in', () => {
  let tb: Testbed;
  const path = '/fe/charting_library/30.0.0/charting_library.js';
  beforeAll(async () => {
    tb = await startTestbed({ port: 0, tickMs: 0 });
  });
  afterAll(() => tb.close());

  it('serves a script that registers the widget constructor, to any origin', async () => {
    const res = await fetch(`${tb.url}${path}`);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toMatch(/^text\/javascript/);
    expect(res.headers.get('access-control-allow-origin')).toBe('*');
    const source = await res.text();
    const window: Record<string, unknown> = {};
    new Function('window', source)(window);
    expect(typeof (window.TradingView as { widget: unknown }).widget).toBe('function');
  });

  it('answers a fault set at the library path instead', async () => {
    await fetch(`${tb.url}/__testbed/faults`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ method: 'GET', path, status: 404, count: 1 }) });
    expect((await fetch(`${tb.url}${path}`)).status).toBe(404);
    expect((await fetch(`${tb.url}${path}`)).status).toBe(200);
  });
});
