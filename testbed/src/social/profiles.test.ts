import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet } from '../test_support.ts';

const MAIN = 1001;
const SUB = 1002;
const OTHER = 1003;
const KEY = 4;
const OTHER_WALLET = '0x' + '34'.repeat(20);
const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 600}:${account}:${KEY}:${'f'.repeat(160)}`;

describe('public profiles', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: MAIN });
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: SUB, account_type: 1 });
    await control(tb, 'POST', '/accounts', { l1_address: OTHER_WALLET, index: OTHER });
    for (const a of [MAIN, SUB, OTHER]) tb.exchange.account(a).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
  });
  afterAll(() => tb.close());

  const save = (account: number, profile: unknown, token = auth(account)) =>
    getJson(tb, '/api/v1/setAccountMetadata', {
      method: 'POST',
      body: new URLSearchParams({ master_account_index: String(account), target_account_index: String(account), api_key_index: String(KEY), metadata: JSON.stringify({ profile }) }),
      headers: { authorization: token },
    });
  const profiles = (...addresses: string[]) => getJson(tb, `/api/v1/publicProfiles?l1_addresses=${addresses.join(',')}`);

  it('the owner saves a username and source in the main account; the look-up answers it, others have none', async () => {
    expect((await profiles(testWallet.address)).body.profiles).toEqual([]);
    expect((await save(MAIN, { username: 'alice_1', display_name_source: 'username' })).body.code).toBe(200);
    const read = await profiles(testWallet.address.toLowerCase(), OTHER_WALLET);
    expect(read.body.profiles).toEqual([{ l1_address: testWallet.address.toLowerCase(), username: 'alice_1', display_name_source: 'username', guild_id: 0, guild_name: '' }]);
    // an empty username clears it
    await save(MAIN, { username: '', display_name_source: 'address' });
    expect((await profiles(testWallet.address)).body.profiles[0]).toEqual({ l1_address: testWallet.address, display_name_source: 'address', guild_id: 0, guild_name: '' });
  });

  it.each([
    ['a username that is not one', MAIN, { username: 'a b' }, 70001],
    ['a source that is not one', MAIN, { display_name_source: 'nick' }, 20001],
    ['a sub-account', SUB, { username: 'subby' }, 21100],
  ])('refuses %s', async (_n, account, profile, code) => {
    expect((await save(account, profile)).body.code).toBe(code);
  });

  it('a username another wallet holds is taken; another account cannot write the profile', async () => {
    await save(OTHER, { username: 'Alice' });
    expect((await save(MAIN, { username: 'alice' })).body.code).toBe(70002);
    expect((await save(MAIN, { username: 'bob' }, auth(OTHER))).status).toBe(401);
  });

  it('metadata with a name is still the account naming', async () => {
    const r = await getJson(tb, '/api/v1/setAccountMetadata', {
      method: 'POST',
      body: new URLSearchParams({ master_account_index: String(MAIN), target_account_index: String(SUB), api_key_index: String(KEY), metadata: JSON.stringify({ name: 'Bot', description: '' }) }),
      headers: { authorization: auth(MAIN) },
    });
    expect(r.body.code).toBe(200);
    expect(tb.exchange.account(SUB).metadata.name).toBe('Bot');
  });

  it('the control links X and a guild; unlinking X drops an X source; more than 100 addresses are refused', async () => {
    await control(tb, 'POST', '/social/profiles', { l1_address: testWallet.address, display_name_source: 'x', x_user_id: '42', x_handle: 'alice', guild_id: 7, guild_name: 'Owls' });
    expect((await profiles(testWallet.address)).body.profiles[0]).toMatchObject({ display_name_source: 'x', x_handle: 'alice', guild_id: 7, guild_name: 'Owls' });
    await control(tb, 'POST', '/social/profiles', { l1_address: testWallet.address, x_user_id: '', x_handle: '' });
    const after = (await profiles(testWallet.address)).body.profiles[0];
    expect(after.display_name_source).toBeUndefined();
    expect(after.x_handle).toBeUndefined();
    const many = Array.from({ length: 101 }, (_, i) => '0x' + i.toString(16).padStart(40, '0'));
    expect((await profiles(...many)).status).toBe(400);
  });
  const post = (path: string, account: number, fields: Record<string, string>, token = auth(account)) =>
    getJson(tb, path, { method: 'POST', body: new URLSearchParams({ account_index: String(account), ...fields }), headers: { authorization: token } });

  it('links X: the authorisation address is on the set origin; only the code issued for the state, once; disconnect clears the x source', async () => {
    const redirect = 'https://app.example/connect/x/callback';
    expect((await post('/api/v1/connectX', SUB, { redirect_uri: redirect })).body.code).toBe(21100);
    expect((await post('/api/v1/connectX', MAIN, { redirect_uri: redirect }, auth(OTHER))).status).toBe(401);
    await control(tb, 'POST', '/social/profiles', { x_auth_origin: 'https://x-consent.test' });
    const started = await post('/api/v1/connectX', MAIN, { redirect_uri: redirect });
    const url = new URL(started.body.authorize_url);
    expect(url.origin).toBe('https://x-consent.test');
    expect(url.searchParams.get('redirect_uri')).toBe(redirect);
    const state = url.searchParams.get('state')!;
    const code = url.searchParams.get('testbed_code')!;
    expect((await post('/api/v1/connectXCallback', MAIN, { code: 'wrong', state })).body.code).toBe(70003);
    const linked = await post('/api/v1/connectXCallback', MAIN, { code, state });
    expect(linked.body).toMatchObject({ code: 200, x_user_id: String(9_000_000 + MAIN), x_handle: `trader_${MAIN}` });
    // a state is taken once
    expect((await post('/api/v1/connectXCallback', MAIN, { code, state })).body.code).toBe(70003);
    await save(MAIN, { display_name_source: 'x' });
    expect((await profiles(testWallet.address)).body.profiles[0]).toMatchObject({ x_handle: `trader_${MAIN}`, display_name_source: 'x' });
    expect((await post('/api/v1/disconnectX', MAIN, {})).body.code).toBe(200);
    const after = (await profiles(testWallet.address)).body.profiles[0];
    expect([after.x_handle, after.display_name_source]).toEqual([undefined, undefined]);
  });
});
