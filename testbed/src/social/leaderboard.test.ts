import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet } from '../test_support.ts';

const addr = (n: number) => '0x' + n.toString(16).padStart(40, '0');

describe('PnL leaderboard', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: 1001, collateral: '250' });
    await control(tb, 'POST', '/social/leaderboard', {
      entries: [
        { l1_address: addr(1), pnl: 500, roi: 250.7, volume: 10_000, account_value: 700 },
        { l1_address: addr(2), pnl: -20, roi: -12.345, volume: 90_000, account_value: 5_000 },
        { l1_address: addr(3), pnl: 80, roi: 12.345, volume: 1_000, account_value: 100, time_window: '24h' },
      ],
    });
    await control(tb, 'POST', '/social/profiles', { l1_address: addr(2), username: 'whale', guild_id: 4, guild_name: 'Deep' });
  });
  afterAll(() => tb.close());

  const board = (q: string) => getJson(tb, `/api/v1/pnlLeaderboard?${q}&limit=25&offset=0&sort_dir=desc`);
  const KNOWN = [addr(1), addr(2), addr(3), testWallet.address].map((a) => a.toLowerCase());
  // the testbed's own accounts rank too: only the traders of the case are compared
  const addresses = (r: { body: { entries: { l1_address: string }[] } }) => r.body.entries.map((e) => e.l1_address).filter((a) => KNOWN.includes(a.toLowerCase()));

  it('ranks seeded traders and real main accounts by the chosen sort, per window', async () => {
    const pnl = await board('time_window=7d&sort_by=pnl');
    expect(addresses(pnl)).toEqual([addr(1), testWallet.address, addr(2)]);
    expect(pnl.body.entries.find((e: { l1_address: string }) => e.l1_address === testWallet.address)).toMatchObject({ account_value: 250, pnl: 0 });
    expect(addresses(await board('time_window=24h&sort_by=pnl'))).toEqual([addr(1), addr(3), testWallet.address, addr(2)]);
    expect(addresses(await board('time_window=7d&sort_by=volume'))[0]).toBe(addr(2));
    expect(addresses(await getJson(tb, '/api/v1/pnlLeaderboard?limit=25&offset=0&sort_dir=asc&time_window=7d&sort_by=roi'))[0]).toBe(addr(2));
    // ranks follow the order with no gaps
    expect(pnl.body.entries.map((e: { rank: number }) => e.rank)).toEqual(pnl.body.entries.map((_: unknown, i: number) => i + 1));
  });

  it("a main account's PnL, return and volume are its PnL history's over the window", async () => {
    const now = (await control(tb, 'GET', '/info')).body.clock.now_ms / 1000;
    const today = now - (now % 86_400);
    const day = (ago: number, pnl: string, roi: string, volume: string) => ({ interval_start_timestamp: today - ago * 86_400, total_pnl: pnl, trade_pnl: pnl, total_roi: roi, volume });
    // a realised loss yesterday, a small gain today, and an old gain outside 30 days
    await control(tb, 'POST', '/pnl', { account_index: 1001, resolution: '1d', records: [day(40, '1000', '0.5', '9000'), day(1, '-286.4', '-0.2', '14000'), day(0, '6.4', '0.05', '1000')] });
    await control(tb, 'POST', '/pnl', { account_index: 1001, resolution: '1h', records: [{ interval_start_timestamp: now - (now % 3600), total_pnl: '-12.5', total_roi: '-0.01', volume: '500' }] });
    const entry = async (window: string) => (await board(`time_window=${window}&sort_by=pnl`)).body.entries.find((e: { l1_address: string }) => e.l1_address === testWallet.address);
    const cases: [string, { pnl: number; roi: number; volume: number }][] = [
      ['24h', { pnl: -12.5, roi: -1, volume: 500 }],
      ['7d', { pnl: -280, roi: -16, volume: 15_000 }],
      ['30d', { pnl: -280, roi: -16, volume: 15_000 }],
      ['all', { pnl: 720, roi: 26, volume: 24_000 }],
    ];
    for (const [window, want] of cases) {
      const e = await entry(window);
      expect(e.pnl, window).toBeCloseTo(want.pnl, 6);
      expect(e.roi, window).toBeCloseTo(want.roi, 4);
      expect(e.volume, window).toBeCloseTo(want.volume, 6);
    }
  });

  it('filters by address or username, guild and address list; pages by limit and offset', async () => {
    const found = await board(`time_window=7d&sort_by=pnl&search=${addr(2).toUpperCase().replace('0X', '0x')}`);
    expect(found.body.entries).toEqual([expect.objectContaining({ l1_address: addr(2), guild_id: 4, guild_name: 'Deep' })]);
    expect(addresses(await board('time_window=7d&sort_by=pnl&search=WHALE'))).toEqual([addr(2)]);
    expect(addresses(await board('time_window=7d&sort_by=pnl&guild_id=4'))).toEqual([addr(2)]);
    // a member's rank inside its guild (searched by address) next to its exchange-wide rank
    await control(tb, 'POST', '/social/profiles', { l1_address: addr(1), guild_id: 4, guild_name: 'Deep' });
    const inGuild = await board(`time_window=7d&sort_by=pnl&guild_id=4&search=${addr(2)}`);
    expect(inGuild.body.entries).toEqual([expect.objectContaining({ l1_address: addr(2), rank: 2 })]);
    expect(inGuild.body.entries[0].global_rank).toBeGreaterThan(2);
    expect(addresses(await board(`time_window=7d&sort_by=pnl&l1_addresses=${addr(1)},${addr(2)}`))).toEqual([addr(1), addr(2)]);
    const page = await getJson(tb, '/api/v1/pnlLeaderboard?limit=1&offset=1&sort_dir=desc&time_window=7d&sort_by=pnl');
    expect(page.body.entries).toEqual([expect.objectContaining({ rank: 2 })]);
  });

  it.each([
    ['an unknown window', 'time_window=1y&sort_by=pnl'],
    ['an unknown sort', 'time_window=7d&sort_by=luck'],
    ['a limit above 100', 'time_window=7d&sort_by=pnl&limit=101'],
  ])('refuses %s', async (_n, q) => {
    expect((await getJson(tb, `/api/v1/pnlLeaderboard?${q}&limit=25&offset=0&sort_dir=desc`)).status).toBe(400);
  });
});
