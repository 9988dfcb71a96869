import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';

const PROJECT = '7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91';

describe('content stand-ins', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('serves the translation resources a test sets, 404 for the others, and forgets them on reset', async () => {
    const set = await control(tb, 'POST', '/translations', { project: PROJECT, version: 'prod', lng: 'ja', ns: 'translations', resource: { connect_wallet: 'ウォレットを接続' } });
    expect(set.status).toBe(200);
    expect(await getJson(tb, `/__translations/${PROJECT}/prod/ja/translations`)).toMatchObject({ status: 200, body: { connect_wallet: 'ウォレットを接続' } });
    expect((await getJson(tb, `/__translations/${PROJECT}/prod/ja/settings`)).status).toBe(404);
    expect((await getJson(tb, `/__translations/${PROJECT}/prod/ja`)).status).toBe(404);
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, `/__translations/${PROJECT}/prod/ja/translations`)).status).toBe(404);
  });

  it.each([
    [{ project: PROJECT, version: 'prod', lng: '../ja', ns: 'translations', resource: {} }],
    [{ project: PROJECT, version: 'prod', lng: 'ja', resource: {} }],
    [{ project: PROJECT, version: 'prod', lng: 'ja', ns: 'translations', resource: ['x'] }],
  ])('refuses a malformed resource %#', async (request) => {
    expect((await control(tb, 'POST', '/translations', request)).status).toBe(400);
  });

  it('reports the country set by control at /location, 404 while unset, and forgets it on reset', async () => {
    expect((await getJson(tb, '/location')).status).toBe(404);
    await control(tb, 'POST', '/location', { country: 'kr' });
    expect(await getJson(tb, '/location')).toMatchObject({ status: 200, body: { country: 'kr' } });
    expect((await control(tb, 'POST', '/location', { country: 7 })).status).toBe(400);
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/location')).status).toBe(404);
  });

  it('lets a fault hold a translation answer back', async () => {
    await control(tb, 'POST', '/translations', { project: PROJECT, version: 'prod', lng: 'en', ns: 'settings', resource: { announcement: 'Hi' } });
    await control(tb, 'POST', '/faults', { path: '/__translations/*', delay_ms: 400 });
    const started = Date.now();
    expect((await getJson(tb, `/__translations/${PROJECT}/prod/en/settings`)).body).toEqual({ announcement: 'Hi' });
    expect(Date.now() - started).toBeGreaterThanOrEqual(350);
  });

  it('answers collector posts with 200 and journals them', async () => {
    const response = await fetch(`${tb.url}/__collect/track/?ip=1`, { method: 'POST', body: new URLSearchParams({ data: 'eyJldmVudCI6Ik9yZGVyIFBsYWNlZCJ9' }) });
    expect(response.status).toBe(200);
    const entries = (await control(tb, 'GET', '/journal?path=/__collect/track/')).body.entries;
    expect(entries).toHaveLength(1);
    expect(entries[0].fields).toEqual([['data', 'eyJldmVudCI6Ik9yZGVyIFBsYWNlZCJ9']]);
  });
});
