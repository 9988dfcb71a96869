import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { StreamClient, control, getJson, start, testWallet } from '../test_support.ts';

const addr = (n: number) => '0x' + n.toString(16).padStart(40, '0');

describe('competitions, rankings and live points', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('lists competitions with their metadata text as given, and answers one by id or 404 with 29404', async () => {
    const seeded = await control(tb, 'POST', '/social/competitions', {
      competitions: [
        { competition_id: 7, leaderboard_key: 'team_2', start_time: 1_700_000_000, end_time: 1_900_000_000, metadata: "{'name': 'Team league', 'prize_pool': '50K QRV'}" },
        { competition_id: 8, leaderboard_key: 'open', start_time: 1_700_000_000_000, metadata: { name: "Trader's cup" } },
      ],
    });
    expect(seeded.status).toBe(200);
    const all = await getJson(tb, '/api/v1/competitions');
    expect(all.body.competitions).toHaveLength(2);
    expect(all.body.competitions[0]).toMatchObject({ competition_id: 7, guild_id: 0, metadata: "{'name': 'Team league', 'prize_pool': '50K QRV'}" });
    // undated: end 0; an object is sent as JSON text
    expect(all.body.competitions[1]).toMatchObject({ end_time: 0, metadata: '{"name":"Trader\'s cup"}' });
    expect((await getJson(tb, '/api/v1/competitions?competition_id=8')).body.competitions.map((c: { competition_id: number }) => c.competition_id)).toEqual([8]);
    const missing = await getJson(tb, '/api/v1/competitions?competition_id=9');
    expect([missing.status, missing.body.code]).toEqual([404, 29404]);
    expect((await getJson(tb, '/api/v1/competitions?competition_id=x')).body.code).toBe(20001);
    // a duplicate id or a bad record is refused and keeps the list
    expect((await control(tb, 'POST', '/social/competitions', { competitions: [{ competition_id: 1, leaderboard_key: 'a' }, { competition_id: 1, leaderboard_key: 'b' }] })).status).toBe(400);
    expect((await control(tb, 'POST', '/social/competitions', { competitions: [{ competition_id: 2 }] })).status).toBe(400);
    expect((await getJson(tb, '/api/v1/competitions')).body.competitions).toHaveLength(2);
  });

  it('ranks a competition by its key and a points ranking by type; a viewer without a place gets an unranked entry', async () => {
    await control(tb, 'POST', '/social/competitions', {
      rankings: {
        team_2: [
          { l1_address: addr(1), points: 30, metadata: "{'level': 'League 1', 'pnl': 12.5}" },
          { l1_address: addr(2), points: 20, metadata: { level: 'League 2' } },
        ],
        all: [{ l1_address: addr(3), points: 99.5 }],
      },
    });
    const board = await getJson(tb, `/api/v1/leaderboard?type=competition&competition_id=team_2&l1_address=${addr(2)}`);
    expect(board.body.entries.map((e: { entry: number; l1_address: string }) => [e.entry, e.l1_address])).toEqual([
      [1, addr(1)],
      [2, addr(2)],
    ]);
    expect(board.body.entries[0].metadata).toBe("{'level': 'League 1', 'pnl': 12.5}");
    const points = await getJson(tb, `/api/v1/leaderboard?type=all&l1_address=${addr(4)}`);
    expect(points.body.entries).toEqual([
      { l1_address: addr(3), points: 99.5, metadata: '{}', entry: 1, entryId: 1 },
      { l1_address: addr(4), points: 0, metadata: '{}', entry: 0, entryId: 0 },
    ]);
    expect((await getJson(tb, '/api/v1/leaderboard?l1_address=x&type=all')).body.code).toBe(20001);
  });

  it('answers an account’s live points total, 0 until set, over REST and on its stream channel (with the account’s token only)', async () => {
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: 1001, collateral: '10' });
    await control(tb, 'POST', '/accounts', { l1_address: addr(9), index: 1003 });
    for (const a of [1001, 1003]) tb.exchange.account(a).keys.set(4, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    const auth = (account: number) => `${Math.floor(Date.now() / 1000) + 600}:${account}:4:${'f'.repeat(160)}`;
    expect((await getJson(tb, '/api/v1/livePoints/total?account_index=1001')).body).toEqual({ code: 200, total_live_points: 0 });
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: 'live_points/1001', auth: auth(1003) });
    expect((await c.nextNew((m) => m.error !== undefined)).error.code).toBe(20013);
    c.send({ type: 'subscribe', channel: 'live_points/1001', auth: auth(1001) });
    expect(await c.next((m) => m.type === 'subscribed/live_points')).toEqual({ channel: 'live_points:1001', type: 'subscribed/live_points', total_live_points: 0 });
    await control(tb, 'POST', '/social/competitions', { live_points: [{ account_index: 1001, total: 12.25 }] });
    expect((await getJson(tb, '/api/v1/livePoints/total?account_index=1001')).body.total_live_points).toBe(12.25);
    expect((await c.next((m) => m.type === 'update/live_points')).total_live_points).toBe(12.25);
    expect((await control(tb, 'POST', '/social/competitions', { live_points: [{ account_index: 1001 }] })).status).toBe(400);
    c.close();
  });
});
