import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet } from '../test_support.ts';
import { REFERRAL_PAYER, REFERRAL_SIGNATURE_TEXT, encodeCursor } from './program.ts';

const ACCOUNT = 1001;
const OTHER = 1002;
const KEY = 4;
const OTHER_WALLET = '0x' + '34'.repeat(20);
const auth = (account = ACCOUNT) => `${Math.floor(Date.now() / 1000) + 600}:${account}:${KEY}:${'f'.repeat(160)}`;
const referee = (n: number, extra: Record<string, unknown> = {}) => ({ l1_address: '0x' + n.toString(16).padStart(40, '0'), used_at: 1_785_196_800 + n, ...extra });

describe('referral program', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: OTHER_WALLET, index: OTHER });
    for (const a of [ACCOUNT, OTHER]) tb.exchange.account(a).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
  });
  afterAll(() => tb.close());

  const post = (path: string, fields: Record<string, string>, token?: string) =>
    getJson(tb, path, { method: 'POST', body: new URLSearchParams(fields), headers: token ? { authorization: token } : {} });
  const get = (path: string) => getJson(tb, path);

  it('creates a code once, then takes one custom code of at most 14 characters that no one else holds', async () => {
    expect((await post('/api/v1/referral/create', { account_index: String(ACCOUNT) })).status).toBe(401);
    const created = await post('/api/v1/referral/create', { account_index: String(ACCOUNT) }, auth());
    expect(created.body).toMatchObject({ code: 200, code_updated: false });
    expect(created.body.referral_code).toMatch(/^[A-Z0-9]{8}$/);
    expect((await post('/api/v1/referral/create', { account_index: String(ACCOUNT) }, auth())).body.referral_code).toBe(created.body.referral_code);
    expect((await get(`/api/v1/referral/get?account_index=${ACCOUNT}`)).body.referral_code).toBe(created.body.referral_code);

    await control(tb, 'POST', '/social/referrals', { account_index: OTHER, code: 'TAKEN' });
    const update = (code: string, account = ACCOUNT) => post('/api/v1/referral/update', { account_index: String(account), new_referral_code: code }, auth(account));
    expect((await update('TAKEN')).body.code).toBe(41001);
    expect((await update('ABCDEFGHIJKLMNO')).body.code).toBe(41006);
    expect((await update('WITH SPACE')).body.code).toBe(41006);
    expect((await post('/api/v1/referral/update', { account_index: String(ACCOUNT), new_referral_code: 'MINE' }, auth(OTHER))).status).toBe(401);
    expect((await update('ABCDEFGHIJKLMN')).body).toMatchObject({ code: 200 });
    expect((await get(`/api/v1/referral/get?account_index=${ACCOUNT}`)).body).toMatchObject({ referral_code: 'ABCDEFGHIJKLMN', code_updated: true });
    expect((await update('AGAIN')).body.code).toBe(41002);
  });

  it("a wallet joins with another account's code once, signed over its address and the code; discount eligibility is set by control", async () => {
    await control(tb, 'POST', '/social/referrals', { account_index: OTHER, code: 'FRIEND7' });
    const use = (code: string, signature = Buffer.from(testWallet.address + code + REFERRAL_SIGNATURE_TEXT).toString('base64')) =>
      post('/api/v1/referral/use', { l1_address: testWallet.address, referral_code: code, x: '', signature, source: 'x' });
    const refused = [
      [await use('NOSUCH'), 29404],
      [await use('FRIEND7', Buffer.from('forged').toString('base64')), 20001],
    ] as const;
    for (const [answer, code] of refused) expect(answer.body.code).toBe(code);
    expect((await use('FRIEND7')).body.code).toBe(200);
    expect((await use('FRIEND7')).body.code).toBe(41003);
    const read = () => get(`/api/v1/referral/userReferrals?l1_address=${testWallet.address}`);
    expect((await read()).body).toMatchObject({ used_code: 'FRIEND7', l1_eligible: false });
    await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, l1_eligible: true });
    expect((await read()).body.l1_eligible).toBe(true);
  });

  it('pages referred accounts with Base64 cursors and sums the totals of the whole list', async () => {
    const referees = Array.from({ length: 30 }, (_, i) => referee(i + 1, { tier: i < 4 ? 'premium' : 'standard', trade_stats: { volume: '10.5', maker_fees_paid: '0.25', taker_fees_paid: '0.5' }, live_points: 1 }));
    await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, referees, used_code: 'FRIEND' });
    const base = `/api/v1/referral/userReferrals?l1_address=${testWallet.address}`;
    const first = await get(base);
    expect(first.body.referrals).toHaveLength(25);
    expect(first.body).toMatchObject({ used_code: 'FRIEND', totals: { total_referrals: 30, total_premium_referrals: 4, volume: '315', maker_fees_paid: '7.5', taker_fees_paid: '15', live_points: 30, weekly_points: 0 } });
    expect(JSON.parse(Buffer.from(first.body.cursor, 'base64').toString())).toEqual({ index: 25, index2: -1 });
    const second = await get(`${base}&cursor=${encodeURIComponent(first.body.cursor)}`);
    expect(second.body.referrals.map((r: { l1_address: string }) => r.l1_address)).toEqual(referees.slice(25).map((r) => r.l1_address));
    expect(second.body.cursor).toBe(encodeCursor(-1, -1));
    expect((await get(`${base}&is_eligible=true`)).body.totals.total_referrals).toBe(4);
    expect((await get(`${base}&cursor=notbase64`)).status).toBe(400);
    expect((await get(`/api/v1/referral/userReferrals?l1_address=${OTHER_WALLET}`)).body.referrals).toEqual([]);
  });

  it('answers statistics as seeded, in seconds or milliseconds, and metadata with defaults and overrides', async () => {
    const stats = [
      { start_timestamp: 1_764_547_200, end_timestamp: 1_765_152_000, trade_stats: { maker_fees_paid: '1' } },
      { start_timestamp: 1_765_152_000_000, end_timestamp: 1_765_756_800_000, trade_stats: {} },
    ];
    await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, stats });
    const read = await get(`/api/v1/referral/stats?l1_address=${testWallet.address}&is_eligible=true`);
    expect(read.body.stats.map((s: { start_timestamp: number }) => s.start_timestamp)).toEqual([1_764_547_200, 1_765_152_000_000]);
    expect(read.body.stats[1].trade_stats).toMatchObject({ volume: '0', taker_fees_paid: '0' });

    const meta = () => get(`/api/v1/l1Metadata?l1_address=${testWallet.address}`);
    expect((await meta()).body).toMatchObject({ referral_program_kickback: 10, referral_program_kickback_history: [] });
    expect((await meta()).body.referrals_url).toBeUndefined();
    await control(tb, 'POST', '/social/l1-metadata', { l1_address: testWallet.address, referrals_url: 'https://evil.test/', referral_program_kickback: 20 });
    expect((await meta()).body).toMatchObject({ referrals_url: 'https://evil.test/', referral_program_kickback: 20 });
    expect((await get('/api/v1/l1Metadata?l1_address=nope')).status).toBe(400);
  });

  it('writes payouts as transfers from the payer, listed by type', async () => {
    await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, payouts: [{ asset_id: 2, amount: '12.5', timestamp: 1_765_000_000_000 }, { asset_id: 3, amount: '3' }] });
    const list = await get(`/api/v1/transfer/history?account_index=${ACCOUNT}&type=ReferralProgramPayout`);
    expect(list.body.transfers).toHaveLength(2);
    expect(list.body.transfers[1]).toMatchObject({ type: 'ReferralProgramPayout', asset_id: 2, amount: '12.5', timestamp: 1_765_000_000_000, from_account_index: REFERRAL_PAYER.account_index, to_account_index: ACCOUNT });
    expect((await get(`/api/v1/transfer/history?account_index=${ACCOUNT}&type=L2Transfer`)).body.transfers).toEqual([]);
  });

  it.each([
    ['no code and nothing to seed', { account_index: ACCOUNT }],
    ['a referee without an address', { account_index: ACCOUNT, referees: [{ used_at: 1 }] }],
    ['a payout in another asset', { account_index: ACCOUNT, payouts: [{ asset_id: 1, amount: '1' }] }],
    ['a week with a malformed figure', { account_index: ACCOUNT, stats: [{ start_timestamp: 1, end_timestamp: 2, trade_stats: { volume: 'lots' } }] }],
  ])('the control refuses %s', async (_n, body) => {
    expect((await control(tb, 'POST', '/social/referrals', body)).status).toBe(400);
  });
});
