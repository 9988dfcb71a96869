// The account type change and the guild behind a referral code, as the page's prompts meet them.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';

const KEY = 4;
const MAIN = 2001;
const OTHER = 2002;
const LEADER = 2003;
const wallet = (i: number) => '0x' + i.toString(16).padStart(40, '0');
const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 3_600 * 24 * 40}:${account}:${KEY}:${'f'.repeat(160)}`;

describe('account type change and guild by referral code', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    for (const i of [MAIN, OTHER, LEADER]) {
      await control(tb, 'POST', '/accounts', { l1_address: wallet(i), index: i, collateral: '1000' });
      tb.exchange.account(i).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    }
  });
  afterAll(() => tb.close());

  // the page sends the change as a multipart form with the auth token in the header
  const change = async (account: number, tier: string, token: string | null = auth(account)) => {
    const form = new FormData();
    form.set('account_index', String(account));
    form.set('new_tier', tier);
    const res = await fetch(`${tb.url}/api/v1/changeAccountTier`, { method: 'POST', headers: token ? { authorization: token } : {}, body: form });
    return { status: res.status, body: (await res.json()) as { code: number; message?: string } };
  };
  const limits = async (account: number) => (await getJson(tb, `/api/v1/accountLimits?account_index=${account}`)).body;

  it('changes the type once a day, refusing unknown, unchanged and over-full types and other accounts', async () => {
    expect((await limits(MAIN)).user_tier).toBe('standard');
    const table: [string, Parameters<typeof change>, number][] = [
      ['no token', [MAIN, 'plus', null], 20013],
      ["another account's token", [MAIN, 'plus', auth(OTHER)], 20013],
      ['unknown type', [MAIN, 'gold'], 62002],
      ['a premium sub-tier is not a type', [MAIN, 'premium_3'], 62002],
      ['the current type', [MAIN, 'standard'], 62003],
    ];
    for (const [name, args, code] of table) expect((await change(...args)).body.code, name).toBe(code);

    expect((await change(MAIN, 'plus')).body.code).toBe(200);
    const after = await limits(MAIN);
    expect(after).toMatchObject({ user_tier: 'plus', user_tier_name: 'plus', current_taker_fee_tick: 100 });
    expect(Number(after.user_tier_last_update)).toBeGreaterThan(0);
    // the next change waits a day on the exchange's clock
    expect((await change(MAIN, 'premium')).body.code).toBe(62006);
    tb.clock.offsetMs = 86_400_000 + 1_000;
    try {
      expect((await change(MAIN, 'premium')).body.code).toBe(200);
      expect((await limits(MAIN)).user_tier).toBe('premium');
    } finally {
      tb.clock.offsetMs = 0;
    }

    // five sub-accounts do not fit the Standard type's four
    for (let i = 0; i < 5; i++) await control(tb, 'POST', '/accounts', { l1_address: wallet(OTHER), account_type: 1, collateral: '0' });
    expect((await change(OTHER, 'plus')).body.code).toBe(200);
    tb.clock.offsetMs = 86_400_000 + 1_000;
    try {
      expect((await change(OTHER, 'standard')).body.code).toBe(62010);
    } finally {
      tb.clock.offsetMs = 0;
    }
  });

  it("finds the guild of a referral code's holder; no guild, and 29404 for an unknown code", async () => {
    await control(tb, 'POST', '/social/referrals', { account_index: LEADER, code: 'OWLS1' });
    await control(tb, 'POST', '/social/referrals', { account_index: OTHER, code: 'LONER' });
    const [guildId] = (await control(tb, 'POST', '/social/guilds', { guilds: [{ leader_account_index: LEADER, name: 'Night Owls', accepts_join_requests: true }] })).body.guild_ids;
    const found = await getJson(tb, '/api/v1/guild/byReferralCode?code=owls1');
    expect(found.body).toEqual({
      code: 200,
      guild: { guild_id: guildId, name: 'Night Owls', accepts_join_requests: true, max_members: expect.any(Number), member_count: 1, duel_record: expect.any(Object), in_duel: false },
    });
    expect((await getJson(tb, '/api/v1/guild/byReferralCode?code=LONER')).body).toEqual({ code: 200 });
    expect((await getJson(tb, '/api/v1/guild/byReferralCode?code=NOPE')).body.code).toBe(29404);
    expect((await getJson(tb, '/api/v1/guild/byReferralCode')).body.code).toBe(20001);
  });
});
