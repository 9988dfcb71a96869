import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start } from '../test_support.ts';
import { ESCROW_ACCOUNT_INDEX } from './duel_desk.ts';

const KEY = 4;
const LEAD_A = 1001;
const LEAD_B = 1002;
const MEMBER_A = 1003;
const MEMBER_B = 1004;
const wallet = (i: number) => '0x' + i.toString(16).padStart(40, '0');
const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 3_600 * 24 * 40}:${account}:${KEY}:${'f'.repeat(160)}`;
const HOUR = 3_600_000;

describe('guilds and duels on the testbed', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    for (const i of [LEAD_A, LEAD_B, MEMBER_A, MEMBER_B]) {
      await control(tb, 'POST', '/accounts', { l1_address: wallet(i), index: i, collateral: '1000' });
      tb.exchange.account(i).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    }
  });
  afterAll(() => tb.close());

  const post = async (path: string, account: number, fields: Record<string, string | number | boolean> = {}) => {
    const body = new URLSearchParams(Object.entries({ account_index: account, ...fields }).map(([k, v]) => [k, String(v)] as [string, string]));
    const res = await fetch(`${tb.url}/api/v1/guild/${path}`, { method: 'POST', headers: { authorization: auth(account), 'content-type': 'application/x-www-form-urlencoded' }, body });
    return { status: res.status, body: (await res.json()) as any };
  };
  const get = (path: string, account?: number) => getJson(tb, `/api/v1/guild/${path}`, account ? { headers: { authorization: auth(account) } } : undefined);
  const membership = async (account: number) => (await get(`membership?account_index=${account}`, account)).body;

  it('walks a wallet through requests, invite codes, roles, leaving and archive', async () => {
    const g = (await post('create', LEAD_A, { name: '  Night Owls ', description: 'x', accepts_join_requests: true })).body;
    expect(g).toMatchObject({ name: 'Night Owls', leader_l1: wallet(LEAD_A), member_count: 1 });
    expect((await post('create', LEAD_B, { name: 'night owls' })).body.code).toBe(42005);
    expect((await post('create', LEAD_B, { name: 'ab' })).body.code).toBe(42004);
    expect((await post('create', LEAD_A, { name: 'Second' })).body.code).toBe(42003);
    // a request, approved
    expect((await post('join/request', MEMBER_A, { guild_id: g.guild_id })).body.request.status).toBe('pending');
    expect((await post('join/request', MEMBER_A, { guild_id: g.guild_id })).body.code).toBe(42014);
    expect((await membership(MEMBER_A)).status).toBe('requested');
    expect((await get(`requests?account_index=${MEMBER_A}`, MEMBER_A)).body.code).toBe(42009);
    const [req] = (await get(`requests?account_index=${LEAD_A}`, LEAD_A)).body.requests;
    expect((await post('requests/resolve', LEAD_A, { request_id: req.request_id, action: 'approve' })).body.status).toBe('approved');
    expect(await membership(MEMBER_A)).toMatchObject({ status: 'member', role: 'member', guild: { guild_id: g.guild_id, member_count: 2 } });
    // an invite bound to a wallet: another wallet cannot use it, its owner sees it and redeems it
    const [bound] = (await post('inviteCode/create', LEAD_A, { l1_addresses: wallet(MEMBER_B) })).body.invite_codes;
    expect((await post('inviteCode/redeem', LEAD_B, { code: bound.code })).body.code).toBe(42016);
    expect((await membership(MEMBER_B)).status).toBe('invited');
    expect((await post('inviteCode/redeem', MEMBER_B, { code: bound.code })).body.member_count).toBe(3);
    expect((await post('inviteCode/redeem', MEMBER_B, { code: bound.code })).body.code).toBe(42016);
    // a revoked code is refused
    const [open] = (await post('inviteCode/create', LEAD_A, { count: 1 })).body.invite_codes;
    await post('inviteCode/revoke', LEAD_A, { code: open.code });
    expect((await post('inviteCode/redeem', LEAD_B, { code: open.code })).body.code).toBe(42016);
    const statuses = (await get(`inviteCodes?account_index=${LEAD_A}`, LEAD_A)).body.invite_codes.map((c: { status: string }) => c.status);
    expect(statuses.sort()).toEqual(['redeemed', 'revoked']);
    // the leader cannot leave; after a hand-over the former leader is admin and may leave
    expect((await post('leave', LEAD_A)).body.code).toBe(42009);
    await post('role/update', LEAD_A, { l1_address: wallet(MEMBER_A), role: 'leader' });
    const roles = (await getJson(tb, `/api/v1/guild?guild_id=${g.guild_id}`)).body.members.map((m: { role: string }) => m.role);
    expect(roles).toEqual(['admin', 'leader', 'member']);
    expect((await post('leave', LEAD_A)).body.code).toBe(200);
    expect((await post('archive', MEMBER_A)).body.code).toBe(42011);
    await post('members/remove', MEMBER_A, { l1_address: wallet(MEMBER_B) });
    expect((await post('archive', MEMBER_A)).body.code).toBe(200);
    expect((await getJson(tb, `/api/v1/guild?guild_id=${g.guild_id}`)).status).toBe(404);
    expect((await membership(MEMBER_A)).status).toBe('none');
  });

  it('join requests expire after 7 days on the testbed clock; the ladder fails with 29500 by control', async () => {
    const g = (await post('create', LEAD_A, { name: 'Clocked' })).body;
    await post('join/request', MEMBER_A, { guild_id: g.guild_id });
    tb.clock.offsetMs = 7 * 86_400_000 + 1000;
    try {
      expect((await membership(MEMBER_A)).status).toBe('none');
    } finally {
      tb.clock.offsetMs = 0;
    }
    const ladder = await get('leaderboard?time_window=30d&limit=25&offset=0');
    expect(ladder.body.entries[0]).toMatchObject({ guild_id: g.guild_id, rank: 0, ranked_member_count: 0 });
    await control(tb, 'POST', '/social/guilds', { ladder_unavailable: true });
    const failed = await get('leaderboard?time_window=30d&limit=25&offset=0');
    expect(failed.body.code).toBe(29500);
    expect(failed.body.message).toContain('leaderboard');
  });

  async function acceptedDuel(stake: number) {
    const { body } = await control(tb, 'POST', '/social/guilds', {
      guilds: [
        { leader_account_index: LEAD_A, name: 'Alpha', member_account_indexes: [MEMBER_A] },
        { leader_account_index: LEAD_B, name: 'Beta', member_account_indexes: [MEMBER_B] },
      ],
    });
    const [a, b] = body.guild_ids as number[];
    const startTime = (Math.floor(Date.now() / HOUR) + 3) * HOUR;
    const terms = { metric: 'pnl', stake_amount: stake * 1_000_000, start_time: startTime, duration_secs: 86_400, min_members: 2 };
    const offered = (await post('duel/challenge', LEAD_A, { ...terms, target_guild_id: b, l1_addresses: wallet(LEAD_A) })).body;
    expect(offered.duel.status).toBe('proposed');
    const countered = (await post('duel/counter', LEAD_B, { ...terms, duel_id: offered.duel.duel_id, offer_id: offered.duel.pending_offer.offer_id })).body;
    expect(countered.code).toBe(42032);
    const changed = (await post('duel/counter', LEAD_B, { ...terms, stake_amount: (stake + 1) * 1_000_000, duel_id: offered.duel.duel_id, offer_id: offered.duel.pending_offer.offer_id })).body;
    expect(changed.offers.map((o: { status: string }) => o.status)).toEqual(['superseded', 'pending']);
    const accepted = (await post('duel/accept', LEAD_A, { duel_id: offered.duel.duel_id, offer_id: changed.duel.pending_offer.offer_id, l1_addresses: wallet(LEAD_A) })).body;
    return { a, b, duel: accepted };
  }

  function executedTransfer(from: number, amount: string, memo: string, hash: string) {
    const info = { FromAccountIndex: from, ToAccountIndex: ESCROW_ACCOUNT_INDEX, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: Number(amount), USDCFee: 0, Memo: [...Buffer.from(memo, 'hex')] };
    tb.exchange.txs.set(hash, { hash, type: 12, info: JSON.stringify(info), status: 2 } as never);
  }

  it('accepts with the rosters filled, matches stakes by amount and memo, and pays the winner 99 % of the pot', async () => {
    const { duel } = await acceptedDuel(100);
    expect(duel.duel).toMatchObject({ status: 'accepted', challenger: { roster_size: 2 }, challenged: { roster_size: 2 }, terms: { stake_amount: '101000000' } });
    const info = duel.stake_info;
    expect(info).toMatchObject({ escrow_account_index: ESCROW_ACCOUNT_INDEX, amount: '101000000' });
    expect(info.memo).toMatch(/^[0-9a-f]{64}$/);
    const id = duel.duel.duel_id;
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'aa' })).body.code).toBe(42037);
    executedTransfer(LEAD_A, '101000000', '00'.repeat(32), 'bb');
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'bb' })).body.code).toBe(42035);
    executedTransfer(LEAD_A, '1010000000', info.memo, 'cc');
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'cc' })).body.code).toBe(42034);
    executedTransfer(LEAD_A, '101000000', info.memo, 'dd');
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'dd' })).body.duel.challenger.stake_status).toBe('confirmed');
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'dd' })).body.code).toBe(42036);
    const bInfo = (await get(`myDuel?account_index=${LEAD_B}&duel_id=${id}`, LEAD_B)).body.stake_info;
    expect(bInfo.memo).toBe(info.memo);
    executedTransfer(LEAD_B, '101000000', info.memo, 'ee');
    expect((await post('duel/stake', LEAD_B, { duel_id: id, tx_hash: 'ee' })).body.duel.status).toBe('funded');
    // the transfers were inserted without moving money: put the two stakes in escrow
    tb.exchange.venue.give(tb.exchange.account(ESCROW_ACCOUNT_INDEX), 0, 3, 202_000_000n);
    await control(tb, 'POST', `/social/duels/${id}/scores`, { scores: [{ l1_address: wallet(MEMBER_B), pnl: 50 }, { l1_address: wallet(LEAD_A), pnl: 10 }] });
    expect((await control(tb, 'POST', `/social/duels/${id}/advance`, { to: 'live' })).body.status).toBe('live');
    const before = tb.exchange.account(LEAD_B).collateral;
    const settled = await control(tb, 'POST', `/social/duels/${id}/advance`, { to: 'settled' });
    expect(settled.body).toMatchObject({ status: 'settled', score: { challenger_score: '10.000000', challenged_score: '50.000000' } });
    const reply = (await get(`duel?duel_id=${id}`)).body;
    expect(reply.payouts).toEqual([expect.objectContaining({ kind: 'payout', amount: '199980000', to_account_index: LEAD_B, status: 'confirmed' })]);
    expect(tb.exchange.account(LEAD_B).collateral - before).toBe(199_980_000n);
    expect(tb.exchange.account(ESCROW_ACCOUNT_INDEX).collateral).toBe(2_020_000n);
  });

  it('seeds an accepted duel between two leaders by control: free duels are funded, rosters hold the leaders', async () => {
    await control(tb, 'POST', '/social/guilds', { guilds: [{ leader_account_index: LEAD_A, name: 'Owls', member_account_indexes: [MEMBER_A] }, { leader_account_index: LEAD_B, name: 'Hawks' }] });
    const seeded = await control(tb, 'POST', '/social/duels', { challenger_account_index: LEAD_A, challenged_account_index: LEAD_B });
    expect(seeded.body).toMatchObject({ status: 'funded', challenger: { name: 'Owls', roster_size: 1 }, challenged: { name: 'Hawks', roster_size: 1 }, terms: { metric: 'pnl', stake_amount: '0', min_members: 1 } });
    expect(seeded.body.terms.start_time % HOUR).toBe(0);
    const reply = (await get(`duel?duel_id=${seeded.body.duel_id}`)).body;
    expect(reply.roster.map((r: { l1_address: string }) => r.l1_address)).toEqual([wallet(LEAD_A), wallet(LEAD_B)]);
    // a second duel for a busy guild is refused as the exchange would
    expect((await control(tb, 'POST', '/social/duels', { challenger_account_index: LEAD_B, challenged_account_index: LEAD_A })).body.code).toBe(42027);
    expect((await control(tb, 'POST', '/social/duels', { challenger_account_index: LEAD_A })).status).toBe(400);
  });

  it('a missed funding deadline voids a half-paid duel and refunds the paid side; tamper rewrites only what leaders read', async () => {
    const { duel } = await acceptedDuel(10);
    const id = duel.duel.duel_id;
    await control(tb, 'POST', `/social/duels/${id}/tamper`, { stake_info: { amount: '110000000' } });
    expect((await get(`myDuel?account_index=${LEAD_A}&duel_id=${id}`, LEAD_A)).body.stake_info.amount).toBe('110000000');
    executedTransfer(LEAD_A, '11000000', duel.stake_info.memo, 'ff');
    expect((await post('duel/stake', LEAD_A, { duel_id: id, tx_hash: 'ff' })).body.duel.challenger.stake_status).toBe('confirmed');
    tb.exchange.venue.give(tb.exchange.account(ESCROW_ACCOUNT_INDEX), 0, 3, 11_000_000n);
    tb.clock.offsetMs = 3 * HOUR;
    try {
      const reply = (await get(`duel?duel_id=${id}`)).body;
      expect(reply.duel.status).toBe('voided');
      expect(reply.payouts).toEqual([expect.objectContaining({ kind: 'refund', amount: '11000000', to_account_index: LEAD_A })]);
    } finally {
      tb.clock.offsetMs = 0;
    }
  });
});
