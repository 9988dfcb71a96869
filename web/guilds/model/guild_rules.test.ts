import { describe, expect, it } from 'vitest';
import {
  EMPTY_MEMBERSHIP,
  applicantBlocks,
  applicantRoiText,
  checkSettingsForm,
  guildShareTargets,
  memberDuelStatus,
  positionsTotals,
  splitOf,
  standingOf,
  checkGuildForm,
  clampTyped,
  directoryPage,
  guildMarkColour,
  guildPath,
  invitePath,
  isLadderUnranked,
  ladderPageCount,
  ladderPnlShown,
  ladderSource,
  memberRows,
  membershipStatus,
  membershipAfterRole,
  parseInviteAddresses,
  readGuildId,
  readRole,
  toNextRank,
  wantsMoreBoard,
  withJoinRequest,
  withRevokedCode,
  withRole,
  withoutInvite,
  withoutJoinRequest,
  withoutMember,
  type Guild,
  type InviteCode,
  type JoinRequest,
  type Membership,
} from './guild_rules';
import { markTintIndex } from '../../ui/identicon/pixel_mark';

const A = '0x' + 'a'.repeat(40);
const B = '0x' + 'b'.repeat(40);
const C = '0x' + 'C'.repeat(40);

const request = (guild_id: number, request_id = guild_id * 10): JoinRequest => ({
  request_id,
  guild_id,
  guild_name: `g${guild_id}`,
  l1_address: A,
  status: 'pending',
  source: '',
  created_at: 1,
  expires_at: 2,
});
const invite = (code: string): InviteCode => ({ code, guild_id: 7, guild_name: 'g7', created_by_l1: B, status: 'pending', created_at: 1, expires_at: 2 });

const guild = (): Guild => ({
  guild_id: 7,
  name: 'Seven',
  description: '',
  accepts_join_requests: true,
  max_members: 50,
  leader_l1: A,
  member_count: 3,
  created_at: 1,
  duel_record: { wins: 0, losses: 0, ties: 0, last5: [] },
  members: [
    { l1_address: A, role: 'leader', joined_at: 1, duel_opt_in: true },
    { l1_address: B, role: 'member', joined_at: 2, duel_opt_in: true },
    { l1_address: C, role: 'admin', joined_at: 3, duel_opt_in: false },
  ],
  competitions: [],
  in_duel: false,
});

describe('membership status and roles', () => {
  it.each([
    ['no membership', undefined, 'none'],
    ['empty', EMPTY_MEMBERSHIP, 'none'],
    ['a request', { ...EMPTY_MEMBERSHIP, pending_requests: [request(1)] }, 'requested'],
    ['an invite wins over a request', { ...EMPTY_MEMBERSHIP, pending_requests: [request(1)], pending_invites: [invite('x')] }, 'invited'],
    ['member status without a guild is not a member', { ...EMPTY_MEMBERSHIP, status: 'member' }, 'none'],
  ] as const)('%s', (_, m, want) => {
    expect(membershipStatus(m as Membership | undefined)).toBe(want);
  });

  it.each([
    ['leader', 'leader'],
    ['admin', 'admin'],
    ['member', 'member'],
    ['owner', 'member'],
    [undefined, 'member'],
  ] as const)('role %s reads as %s', (raw, want) => expect(readRole(raw)).toBe(want));

  it('a join request replaces the one for the same guild and the status follows the lists', () => {
    let m = withJoinRequest(EMPTY_MEMBERSHIP, request(1, 10));
    m = withJoinRequest(m, request(1, 11));
    m = withJoinRequest(m, request(2));
    expect(m.pending_requests.map((r) => r.request_id)).toEqual([11, 20]);
    expect(m.status).toBe('requested');
    m = withoutJoinRequest(withoutJoinRequest(m, 1), 2);
    expect(m.status).toBe('none');
    const invited = { ...EMPTY_MEMBERSHIP, pending_invites: [invite('a'), invite('b')] };
    expect(withoutInvite(invited, 'a').pending_invites.map((i) => i.code)).toEqual(['b']);
    expect(withoutInvite(withoutInvite(invited, 'a'), 'b').status).toBe('none');
  });
});

describe('guild form and invites', () => {
  it.each([
    ['ab', false, true],
    ['  ab  ', false, true],
    ['abc', true, false],
    ['   ', false, false],
    ['x'.repeat(32), true, false],
  ])('name %j: valid %s, too short %s', (name, valid, short) => {
    const c = checkGuildForm(name, '');
    expect(c.valid).toBe(valid);
    expect(c.nameTooShort).toBe(short);
  });

  it('33 characters cannot be typed and a description over 500 is refused', () => {
    expect(clampTyped('y'.repeat(33), 32)).toHaveLength(32);
    expect(checkGuildForm('abc', 'd'.repeat(501)).valid).toBe(false);
    expect(checkGuildForm(' abc ', ' d ')).toMatchObject({ name: 'abc', description: 'd', valid: true });
  });

  const many = (n: number) => Array.from({ length: n }, (_, i) => '0x' + i.toString(16).padStart(40, '0')).join(', ');
  it.each([
    ['one', A, [A]],
    ['ten, spaces and empties dropped', ` ${many(10)}, ,`, many(10).split(', ')],
    ['eleven', many(11), null],
    ['one malformed among valid', `${A}, 0x123, ${B}`, null],
    ['nothing', ' , ', null],
  ])('%s', (_, text, want) => {
    const r = parseInviteAddresses(text);
    expect(r.ok ? r.addresses : null).toEqual(want);
  });
});

describe('ladder', () => {
  it('page 0 without a search is the first 25 of the top 100; a search pages on the server from its page', () => {
    expect(ladderSource(0, '')).toEqual({ kind: 'top', slice: [0, 25] });
    expect(ladderSource(0, '  ')).toEqual({ kind: 'top', slice: [0, 25] });
    expect(ladderSource(0, 'ab')).toEqual({ kind: 'page', offset: 0, search: 'ab' });
    expect(ladderSource(2, '')).toEqual({ kind: 'page', offset: 50, search: '' });
    expect([0, 1, 25, 26].map(ladderPageCount)).toEqual([0, 1, 1, 2]);
  });

  it('falls back to the directory only on 29500 about the leaderboard', () => {
    expect(isLadderUnranked(29500, 'Leaderboard not ready')).toBe(true);
    expect(isLadderUnranked(29500, 'database down')).toBe(false);
    expect(isLadderUnranked(29404, 'leaderboard')).toBe(false);
    const page = directoryPage({
      code: 200,
      total: 31,
      guilds: [{ guild_id: 3, name: 'T', accepts_join_requests: false, max_members: 50, member_count: 4, duel_record: { wins: 1, losses: 0, ties: 0, last5: ['W'] }, in_duel: false }],
    });
    expect(page).toMatchObject({ ranked_guild_count: 31, total_guild_count: 31, updated_at: 0, directory: true });
    expect(page.entries[0]).toMatchObject({ rank: 0, guild_id: 3, ranked_member_count: 0, pnl: '0', volume: '0', member_count: 4 });
  });

  it('a guild with no ranked member shows no PnL', () => {
    expect(ladderPnlShown({ ranked_member_count: 0 })).toBe(false);
    expect(ladderPnlShown({ ranked_member_count: 1 })).toBe(true);
  });
});

describe('members board', () => {
  it('lists board entries that are members in board order, then members without an entry', () => {
    const board = [
      { rank: 1, l1_address: '0x' + 'd'.repeat(40) },
      { rank: 2, l1_address: C.toLowerCase() },
      { rank: 3, l1_address: A },
    ];
    expect(memberRows(guild().members, board).map((r) => [r.member.l1_address, r.entry?.rank])).toEqual([
      [C, 2],
      [A, 3],
      [B, undefined],
    ]);
  });

  it.each([
    [100, 250, 100, true],
    [500, 900, 100, false],
    [200, 200, 100, false],
    [100, 250, 0, false],
  ])('held %i of %i, last page %i: read more %s', (held, total, last, want) => expect(wantsMoreBoard(held, total, last)).toBe(want));

  it('the distance to the next rank has no sign and none for the top row', () => {
    expect(toNextRank([50, 20, -5], 0)).toBeNull();
    expect(toNextRank([50, 20, -5], 2)).toBe(25);
  });
});

describe('cache edits', () => {
  it('a leadership transfer makes the new leader "leader" and the former leader "admin" in the cached guild and membership', () => {
    const g = withRole(guild(), B, 'leader', A.toUpperCase().replace('0X', '0x'));
    expect(g.members.map((m) => m.role)).toEqual(['admin', 'leader', 'admin']);
    expect(g.leader_l1).toBe(B);
    const promoted = withRole(guild(), B, 'admin', A);
    expect(promoted.members.map((m) => m.role)).toEqual(['leader', 'admin', 'admin']);
    expect(promoted.leader_l1).toBe(A);
    const m: Membership = { ...EMPTY_MEMBERSHIP, status: 'member', role: 'leader', guild: { ...guild(), code: 200 } };
    expect(membershipAfterRole(m, 'leader').role).toBe('admin');
    expect(membershipAfterRole(m, 'admin').role).toBe('leader');
  });

  it('removing a member compares addresses without case and counts once', () => {
    const g = withoutMember(guild(), C.toLowerCase());
    expect(g.members).toHaveLength(2);
    expect(g.member_count).toBe(2);
    expect(withoutMember(g, C).member_count).toBe(2);
  });

  it('a revoked code is marked with the time', () => {
    expect(withRevokedCode([invite('a'), invite('b')], 'b', 99).map((c) => [c.status, c.resolved_at])).toEqual([
      ['pending', undefined],
      ['revoked', 99],
    ]);
  });
});

describe('paths and marks', () => {
  it('encodes codes and ids in paths', () => {
    expect(invitePath('a/b?c')).toBe('/guilds/join/a%2Fb%3Fc');
    expect(guildPath(12)).toBe('/guilds/12');
  });

  it.each([
    ['12', 12],
    ['0', null],
    ['-3', null],
    ['1.5', null],
    ['abc', null],
    [undefined, null],
  ])('guild id %j reads as %j', (raw, want) => expect(readGuildId(raw)).toBe(want));

  it('the accent is the tint of the mark of "guild:" + id', () => {
    expect(guildMarkColour(42)).toBe(markTintIndex('guild:42'));
    // the hash reads UTF-16 units (over code points this one would be 2)
    expect(guildMarkColour('0x😀')).toBe(3);
    expect(new Set([1, 2, 3, 4, 5, 6, 7, 8, 9].map(guildMarkColour)).size).toBeGreaterThan(1);
  });
});

describe('settings, applicants and sharing', () => {
  const saved = { name: 'Seven', description: 'About', accepts_join_requests: true };
  it.each([
    ['nothing changed', 'Seven', 'About', true, false, false],
    ['only padding added', '  Seven ', ' About ', true, false, false],
    ['the switch flipped', 'Seven', 'About', false, true, true],
    ['renamed', 'Eight', 'About', true, true, true],
    ['renamed to two characters', 'Se', 'About', true, true, false],
    ['a description of 501 characters', 'Seven', 'x'.repeat(501), true, true, false],
  ])('%s: changed %s, can save %s', (_n, name, description, accepts, changed, canSave) =>
    expect(checkSettingsForm(saved, name as string, description as string, accepts as boolean)).toMatchObject({ changed, canSave }),
  );

  it('asks for applicants in blocks of 100, each address once', () => {
    const many = Array.from({ length: 230 }, (_, i) => '0x' + i.toString(16).padStart(40, '0'));
    const blocks = applicantBlocks([...many, many[0]!.toUpperCase().replace('0X', '0x')]);
    expect(blocks.map((b) => b.length)).toEqual([100, 100, 30]);
    expect(blocks.flat()).toEqual(many);
    expect(applicantBlocks([])).toEqual([]);
  });

  it.each([
    [12.345, '+12.35%'],
    [-5, '-5.00%'],
    [99.994, '+99.99%'],
    [100, '+100%'],
    [-250.6, '-251%'],
    [0, '0.00%'],
    [undefined, '—'],
    ['x', '—'],
  ])('applicant ROI %j reads %s', (roi, want) => expect(applicantRoiText(roi as number)).toBe(want));

  it('share addresses encode the text and link; an unset endpoint offers nothing', () => {
    const link = 'https://app.example/guilds/7';
    const t = guildShareTargets({ xPostUrl: 'https://x.example/intent/post', telegramShareUrl: 'https://t.example/share/url' }, link, 'Join A&B on Quarvel.');
    expect(t.x).toBe('https://x.example/intent/post?text=Join%20A%26B%20on%20Quarvel.%20https%3A%2F%2Fapp.example%2Fguilds%2F7');
    expect(new URL(t.telegram!).searchParams.get('url')).toBe(link);
    expect(new URL(t.telegram!).searchParams.get('text')).toBe('Join A&B on Quarvel.');
    expect(guildShareTargets({ xPostUrl: '', telegramShareUrl: '' }, link, 'x')).toEqual({ x: null, telegram: null });
  });
});

describe('members board columns', () => {
  const rows = memberRows(guild().members, [
    { rank: 1, l1_address: B, pnl: 50, roi: 3, volume: 9 },
    { rank: 2, l1_address: A.toUpperCase().replace('0X', '0x'), pnl: 20.5, roi: 7, volume: 1 },
  ]);
  it('the standing is the rank among ranked rows and the distance to the row above', () => {
    expect(standingOf(rows, A, 'pnl')).toEqual({ rank: 2, value: 20.5, toNext: 29.5 });
    expect(standingOf(rows, B, 'pnl')).toEqual({ rank: 1, value: 50, toNext: null });
    expect(standingOf(rows, C, 'pnl')).toBeNull();
    expect(standingOf(rows, '', 'pnl')).toBeNull();
  });

  it.each([
    [62.5, { long: 62.5, short: 37.5 }],
    [140, { long: 100, short: 0 }],
    [-3, { long: 0, short: 100 }],
    ['', null],
    [undefined, null],
  ])('split of %j', (long, want) => expect(splitOf(long as number)).toEqual(want));

  it('gross exposure adds the sizes of the values and counts markets', () => {
    expect(positionsTotals([{ market_id: 1, position_value: '100.5' }, { market_id: 2, position_value: -40 }, { market_id: 2, position_value: 'bad' }])).toEqual({ gross: 140.5, markets: 2 });
  });

  it('duel status: on the active roster first, else the opt-in (on by default)', () => {
    expect(memberDuelStatus({ l1_address: C, duel_opt_in: false }, [C.toLowerCase()])).toBe('on_roster');
    expect(memberDuelStatus({ l1_address: B, duel_opt_in: false }, [])).toBe('not_opted_in');
    expect(memberDuelStatus({ l1_address: B }, [])).toBe('opted_in');
  });
});
