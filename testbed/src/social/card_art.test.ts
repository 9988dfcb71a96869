import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { start } from '../test_support.ts';

describe('share-card artwork', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(() => tb.close());

  it('serves the artwork by name with CORS and nothing outside it', async () => {
    const ok = await fetch(`${tb.url}/fe/sharable-card/desktop/bull-green.webp`, { headers: { origin: 'http://127.0.0.1:4174' } });
    expect(ok.status).toBe(200);
    expect(ok.headers.get('content-type')).toBe('image/webp');
    expect(ok.headers.get('access-control-allow-origin')).toBe('http://127.0.0.1:4174');
    const bytes = Buffer.from(await ok.arrayBuffer());
    expect(bytes.subarray(0, 4).toString()).toBe('RIFF');
    for (const path of ['/fe/sharable-card/desktop/nope.webp', '/fe/sharable-card/desktop/..%2F..%2Fpackage.json', '/fe/sharable-card/other/bull-green.webp']) {
      expect((await fetch(`${tb.url}${path}`)).status, path).toBe(404);
    }
    expect((await fetch(`${tb.url}/x/intent/post?url=a&text=b&hashtags=`)).status).toBe(200);
  });
});
