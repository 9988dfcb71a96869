import { describe, expect, it } from 'vitest';
import { createLinkAccessLoader, LINK_ACCESS_KEY, linkAccessToken } from './link_access';

const NOW = 1_800_000_000;
const SECRET = 'c'.repeat(64);
const ADDRESS = '0x' + 'ab'.repeat(20);

function memory() {
  const map = new Map<string, string>();
  return { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), removeItem: (k: string) => void map.delete(k), map };
}

async function load(href: string, current = href, enabled = true) {
  const store = memory();
  const loader = createLinkAccessLoader({ enabled: () => enabled, marker: 'ro', nowSec: () => NOW, store: () => store, currentHref: () => current });
  const answer = (await loader({ request: new Request(href), params: {}, context: undefined } as never)) as Response | null;
  return { location: answer?.headers.get('location') ?? null, stored: store.map.get(LINK_ACCESS_KEY) ?? null, store };
}

describe('link access loader', () => {
  const token = `ro:5:single:${NOW + 60}:${SECRET}`;
  const q = (t: string, a = ADDRESS) => `auth_token=${encodeURIComponent(t)}&l1_address=${a}`;

  it('keeps an acceptable token and sends the browser to the same path without the two parameters', async () => {
    const href = `http://x/leaderboard?tab=1&${q(token)}#top`;
    const r = await load(href);
    expect(r.location).toBe('/leaderboard?tab=1#top');
    expect(JSON.parse(r.stored!)).toEqual({ token, address: ADDRESS });
    expect(linkAccessToken('ro', NOW, r.store)).toBe(token);
    expect(linkAccessToken('ro', NOW + 60, r.store)).toBeNull();
    // a navigation that is not the current URL drops the hash
    expect((await load(href, 'http://x/other')).location).toBe('/leaderboard?tab=1');
  });

  it.each([
    ['fourth field "12a"', q(`ro:5:single:12a:${SECRET}`)],
    ['an expired token', q(`ro:5:single:${NOW}:${SECRET}`)],
    ['a bad address', q(token, '0x12')],
    ['no address', `auth_token=${encodeURIComponent(token)}`],
  ])('stores nothing for %s but still cleans the address', async (_name, query) => {
    const r = await load(`http://x/referrals?${query}`);
    expect(r.stored).toBeNull();
    expect(r.location).toBe('/referrals');
  });

  it('does nothing outside its edition or without the parameters', async () => {
    expect(await load(`http://x/referrals?${q(token)}`, undefined, false)).toMatchObject({ location: null, stored: null });
    expect(await load('http://x/referrals?tab=2')).toMatchObject({ location: null, stored: null });
  });
});
