import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chooseName, copyChoices, isProfileAddress, labelOf, normaliseProfile, ProfileBatcher, savedProfile, sourceLink, withoutX, type Profile } from './model';

const A = '0x' + 'ab'.repeat(20);
const profile = (p: Partial<Profile>): Profile => ({ l1_address: A, guild_id: 0, guild_name: '', ...p });
const PAGES = { xProfileUrl: 'https://x.example', ensProfileUrl: 'https://ens.example/name' };

describe('profile records', () => {
  it.each([
    [{ l1_address: A, display_name_source: 'weird', username: '', guild_id: '7' }, { l1_address: A, guild_id: 7, guild_name: '' }],
    [{ l1_address: A, display_name_source: 'x', x_handle: 'bob', guild_name: 'G' }, { l1_address: A, display_name_source: 'x', x_handle: 'bob', guild_id: 0, guild_name: 'G' }],
    [{ username: 'no address' }, null],
    [null, null],
  ])('%j reads as %j', (raw, read) => expect(normaliseProfile(raw)).toEqual(read));

  it.each([
    [A, true],
    ['0x' + '0'.repeat(40), false],
    ['0x123', false],
    [undefined, false],
  ])('profile address %s: %s', (a, ok) => expect(isProfileAddress(a)).toBe(ok));
});

describe('name choice', () => {
  it.each([
    ['username', profile({ display_name_source: 'username', username: 'alice' }), 'bob.eth', true, { name: 'alice', kind: 'username' }],
    ['username without one', profile({ display_name_source: 'username' }), 'bob.eth', true, null],
    ['ens resolved', profile({ display_name_source: 'ens' }), 'bob.eth', false, { name: 'bob.eth', kind: 'ens' }],
    ['ens unresolved', profile({ display_name_source: 'ens' }), null, true, null],
    ['x with a handle', profile({ display_name_source: 'x', x_handle: 'bob' }), null, true, { name: 'bob', kind: 'x' }],
    ['x without a handle: the short address, no link', profile({ display_name_source: 'x' }), 'bob.eth', true, null],
    ['address', profile({ display_name_source: 'address', username: 'alice' }), 'bob.eth', true, null],
    ['no source, ENS preference on', profile({}), 'bob.eth', true, { name: 'bob.eth', kind: 'ens' }],
    ['no profile, ENS preference off: the short address', null, 'bob.eth', false, null],
  ] as const)('%s', (_n, p, ens, pref, name) => {
    const chosen = chooseName(p, ens, pref);
    expect(chosen).toEqual(name);
    expect(labelOf(A, chosen)).toBe(name?.name ?? '0xabab...abab');
  });

  it.each([
    ['x by user id', 'x', 'bob', profile({ x_user_id: '123', x_handle: 'bob' }), 'https://x.example/i/user/123'],
    ['x by handle', 'x', 'bob_1', profile({ x_handle: 'bob_1' }), 'https://x.example/bob_1'],
    ['x handle that is not one', 'x', 'bob/../evil', profile({ x_handle: 'bob/../evil' }), null],
    ['ens name encoded', 'ens', 'a b#.eth', null, 'https://ens.example/name/a%20b%23.eth'],
    ['username has no link', 'username', 'alice', null, null],
  ] as const)('source link: %s', (_n, kind, name, p, link) => expect(sourceLink(kind, name, p, PAGES)).toBe(link));
  it('no configured page, no link', () => expect(sourceLink('ens', 'a.eth', null, { xProfileUrl: '', ensProfileUrl: '' })).toBeNull());
});

describe('wallet copy menu', () => {
  const A = '0x' + 'ab'.repeat(20);
  it.each([
    ['username', { name: 'satoshi', kind: 'username' as const }, [A, 'satoshi'], 'profile_copy_username'],
    ['ENS name', { name: 'vitalik.eth', kind: 'ens' as const }, [A, 'vitalik.eth'], 'profile_copy_ens_name'],
    ['X handle (no menu)', { name: 'qv', kind: 'x' as const }, [], null],
    ['bare address (no menu)', null, [], null],
  ])('%s', (_n, name, values, nameKey) => {
    const choices = copyChoices(A, name);
    expect(choices.map((c) => c.value)).toEqual(values);
    if (nameKey) expect(choices.map((c) => c.key)).toEqual(['profile_copy_l1_address', nameKey]);
  });
});

describe('cached profile after edits', () => {
  it('a save sets the source and the username (empty clears it); a new profile has guild 0', () => {
    expect(savedProfile(null, A, 'username', 'alice')).toEqual(profile({ display_name_source: 'username', username: 'alice' }));
    expect(savedProfile(profile({ username: 'alice', guild_id: 5 }), A, 'address', '')).toEqual(profile({ display_name_source: 'address', guild_id: 5 }));
    expect(savedProfile(profile({ username: 'alice' }), A, 'ens', undefined).username).toBe('alice');
  });
  it('disconnecting X while X is the source leaves no source, so the ENS rule applies', () => {
    const after = withoutX(profile({ display_name_source: 'x', x_handle: 'bob', x_user_id: '1' }));
    expect(after).toEqual(profile({}));
    expect(chooseName(after, 'bob.eth', true)).toEqual({ name: 'bob.eth', kind: 'ens' });
  });
});

describe('batched look-up', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const addr = (n: number) => '0x' + n.toString(16).padStart(40, '0');

  it.each([
    [30, 1],
    [250, 3],
  ])('%i addresses asked together go out in %i requests', async (count, requests) => {
    const fetchBlock = vi.fn(async (block: string[]) => block.map((a) => ({ l1_address: a, username: `u${a.slice(-3)}` })));
    const b = new ProfileBatcher(fetchBlock);
    const all = Promise.all(Array.from({ length: count }, (_, i) => b.lookup(addr(i + 1))));
    expect(fetchBlock).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10);
    const results = await all;
    expect(fetchBlock).toHaveBeenCalledTimes(requests);
    expect(fetchBlock.mock.calls.every(([block]) => block.length <= 100)).toBe(true);
    expect(results[count - 1]?.username).toBe(`u${addr(count).slice(-3)}`);
  });

  it('the same address twice is asked once; a non-address answers nothing at once; a missing profile is null', async () => {
    const fetchBlock = vi.fn(async () => [{ l1_address: addr(1).toUpperCase().replace('0X', '0x') }]);
    const b = new ProfileBatcher(fetchBlock);
    expect(await b.lookup('not an address')).toBeNull();
    const both = Promise.all([b.lookup(addr(1)), b.lookup(addr(1).toUpperCase().replace('0X', '0x')), b.lookup(addr(2))]);
    await vi.advanceTimersByTimeAsync(10);
    const [one, again, two] = await both;
    expect(fetchBlock).toHaveBeenCalledWith([addr(1), addr(2)]);
    expect(one?.guild_id).toBe(0);
    expect(again).toEqual(one);
    expect(two).toBeNull();
  });

  it('a failed block fails each of its waiters only', async () => {
    const fetchBlock = vi.fn(async (block: string[]) => {
      if (block.includes(addr(1))) throw new Error('down');
      return [];
    });
    const b = new ProfileBatcher(fetchBlock);
    const first = Array.from({ length: 100 }, (_, i) => b.lookup(addr(i + 1)));
    const last = b.lookup(addr(500));
    const settled = Promise.allSettled(first);
    await vi.advanceTimersByTimeAsync(10);
    expect((await settled).every((r) => r.status === 'rejected' && (r.reason as Error).message === 'down')).toBe(true);
    expect(await last).toBeNull();
  });
});
