import { describe, expect, it } from 'vitest';
import {
  amountText,
  checkStake,
  checkTerms,
  dueNotice,
  duelResultCard,
  moveCursor,
  rosterTab,
  rosterTotals,
  timelineOf,
  effectiveTerms,
  isActive,
  isTerminal,
  noticeKey,
  payoutOf,
  readDismissed,
  readStakeDollars,
  samePinned,
  scoreDecimals,
  scorePair,
  scoreText,
  stakeUnits,
  startAllowed,
  startFromLocal,
  statusChip,
  wholeUtcHourMinutes,
  withDismissed,
  type Duel,
  type DuelReply,
  type TermsInput,
} from './duel_rules';

const LEADER_A = '0x' + 'a'.repeat(40);
const LEADER_B = '0x' + 'b'.repeat(40);
const NOW = Date.UTC(2026, 11, 14, 12, 10);
const HOUR = 3_600_000;

const side = (guild_id: number, leader_l1: string, stake_status = '') => ({ guild_id, name: `G${guild_id}`, leader_l1, roster_size: 3, roster_locked_at: 0, stake_status, stake_tx_hash: '' });
const offer = (over: Partial<DuelReply['offers'][number]> = {}): DuelReply['offers'][number] => ({
  offer_id: 5,
  seq: 1,
  from_guild_id: 1,
  created_by_l1: LEADER_A,
  metric: 'pnl',
  stake_amount: '100000000',
  start_time: NOW + 3 * HOUR,
  duration_secs: 86_400,
  min_members: 1,
  end_time: 0,
  status: 'accepted',
  created_at: 0,
  expires_at: 0,
  resolved_at: 0,
  ...over,
});
const duel = (over: Partial<Duel> = {}): Duel => ({
  duel_id: 9,
  status: 'accepted',
  challenger: side(1, LEADER_A),
  challenged: side(2, LEADER_B),
  terms: { metric: 'pnl', stake_amount: '100000000', start_time: NOW + 3 * HOUR, duration_secs: 86_400, min_members: 1, end_time: NOW + 27 * HOUR },
  pending_offer: { ...offer({ offer_id: 0, status: '' }) },
  offer_expires_at: 0,
  funding_deadline: String(NOW + 2 * HOUR),
  winner_guild_id: 0,
  score: { challenger_score: '', challenged_score: '', scored_at: 0 },
  created_at: 0,
  accepted_at: 0,
  live_at: 0,
  finished_at: 0,
  settled_at: 0,
  ...over,
});
const MEMO = 'ab'.repeat(32);
const reply = (d: Duel = duel(), stake = { escrow_account_index: 77, amount: '100000000', memo: MEMO, funding_deadline: String(NOW + 2 * HOUR) }): DuelReply => ({
  code: 200,
  duel: d,
  offers: [offer()],
  roster: [],
  stake_info: stake,
  payouts: [],
  scores: [],
});

describe('money', () => {
  it('100 USDC pays 198 to the winner and 2 in fees; 1 USDC pays 1,980,000 units', () => {
    expect(payoutOf(stakeUnits(100n))).toEqual({ pot: 200_000_000n, payout: 198_000_000n, fee: 2_000_000n });
    expect(payoutOf('1000000').payout).toBe(1_980_000n);
    expect(payoutOf('1').payout).toBe(1n);
    expect(payoutOf('0')).toEqual({ pot: 0n, payout: 0n, fee: 0n });
    // beyond 2^53 the integers stay exact
    expect(payoutOf('9007199254740993').payout).toBe(17834254524387166n);
  });

  it.each([
    ['198000000', '$198'],
    ['1980000', '$1.98'],
    ['100000000000', '$100,000'],
    ['1999999', '$1.99'],
  ])('amount %s reads %s', (units, want) => expect(amountText(units)).toBe(want));

  it.each([
    ['100', 100n],
    ['0', 0n],
    ['100000', 100_000n],
    ['100001', null],
    ['1.5', null],
    ['-1', null],
    ['', null],
  ])('stake %j is %s', (text, want) => expect(readStakeDollars(text)).toBe(want));
});

describe('start time', () => {
  it.each([
    ['on a whole hour 3 hours ahead', Date.UTC(2026, 11, 14, 15), true],
    ['14:30 UTC', Date.UTC(2026, 11, 14, 14, 30), false],
    ['59 minutes ahead', NOW + 59 * 60_000, false],
    ['30 days ahead on the hour', Date.UTC(2026, 11, 14, 12) + 30 * 86_400_000, true],
    ['31 days out', Date.UTC(2026, 11, 14, 13) + 31 * 86_400_000, false],
    ['no date', null, false],
  ])('%s', (_, start, ok) => expect(startAllowed(start, NOW)).toBe(ok));

  it.each([
    ['UTC', 0, 0],
    ['+05:30', -330, 30],
    ['+05:45', -345, 45],
    ['-03:30', 210, 30],
    ['-09:30', 570, 30],
    ['+01:00', -60, 0],
  ])('%s gives local minutes :%i', (_, offset, minutes) => {
    expect(wholeUtcHourMinutes(offset)).toBe(minutes);
    const start = startFromLocal('2026-12-20', 15, offset)!;
    expect(start % HOUR).toBe(0);
    expect(new Date(start - offset * 60_000).getUTCMinutes()).toBe(minutes);
  });

  it('refuses dates that do not exist', () => {
    expect(startFromLocal('2026-02-30', 10, 0)).toBeNull();
    expect(startFromLocal('20/12/2026', 10, 0)).toBeNull();
  });
});

describe('terms', () => {
  const input = (over: Partial<TermsInput> = {}): TermsInput => ({
    stake: '100',
    minMembers: '1',
    startMs: NOW + 3 * HOUR - (NOW % HOUR),
    durationSecs: 86_400,
    metric: 'pnl',
    opponent: 2,
    message: '',
    ...over,
  });
  const ctx = { nowMs: NOW, maxMembers: 3, mode: 'challenge' as const, ownGuildId: 1 };

  it.each([
    ['good terms', {}, {}],
    ['a fraction of a dollar', { stake: '1.5' }, { stake: 'guild_duel_stake_hint' }],
    ['no members', { minMembers: '0' }, { minMembers: 'guild_duel_min_members_hint' }],
    ['more members than the smaller guild', { minMembers: '4' }, { minMembers: 'guild_duel_min_members_max_hint' }],
    ['no opponent', { opponent: null }, { opponent: 'guild_duel_choose_opponent' }],
    ['the own guild', { opponent: 1 }, { opponent: 'guild_duel_choose_opponent' }],
    ['a start off the hour', { startMs: NOW + 3 * HOUR }, { start: 'guild_duel_start_hint' }],
  ])('%s', (_, over, errors) => expect(checkTerms(input(over), ctx).errors).toEqual(errors));

  it('sends the stake in units, "anyone" as guild 0, and a trimmed message only when given', () => {
    const c = checkTerms(input({ opponent: 0, message: '  hi  ' }), ctx);
    expect(c.terms).toMatchObject({ stake_amount: '100000000', min_members: 1, message: 'hi' });
    expect(checkTerms(input(), ctx).terms).not.toHaveProperty('message');
  });

  it('an unchanged counter is refused; a changed one passes', () => {
    const start = NOW + 3 * HOUR - (NOW % HOUR);
    const pending = { metric: 'pnl', stake_amount: '100000000', start_time: start, duration_secs: 86_400, min_members: 1 };
    const counter = { ...ctx, mode: 'counter' as const, offer: pending };
    expect(checkTerms(input({ opponent: undefined }), counter).errors).toEqual({ unchanged: 'guild_duel_counter_unchanged' });
    expect(checkTerms(input({ opponent: undefined, stake: '50' }), counter).errors).toEqual({});
    expect(checkTerms(input({ opponent: undefined, message: 'changed words only' }), counter).errors).toEqual({ unchanged: 'guild_duel_counter_unchanged' });
  });

  it('uses the agreed terms, else the pending offer', () => {
    expect(effectiveTerms(duel())?.stake_amount).toBe('100000000');
    const proposed = duel({ status: 'proposed', terms: { metric: '', stake_amount: '0', start_time: 0, duration_secs: 0, min_members: 0, end_time: 0 }, pending_offer: offer({ status: 'pending', stake_amount: '5000000' }) });
    expect(effectiveTerms(proposed)?.stake_amount).toBe('5000000');
  });
});

describe('statuses and scores', () => {
  it('groups and chips', () => {
    expect(['accepted', 'funded', 'live', 'proposed'].map(isActive)).toEqual([true, true, true, false]);
    expect(['settled', 'voided', 'finished', 'live'].map(isTerminal)).toEqual([true, true, false, false]);
    expect(statusChip(duel({ status: 'live' }), NOW)).toEqual({ key: 'guild_duel_status_live', tone: 'up' });
    expect(statusChip(duel({ status: 'live' }), NOW + 28 * HOUR)).toEqual({ key: 'guild_duel_status_settling', tone: 'warn' });
  });

  it.each([
    ['equal', '1.5', '1.5', 2],
    ['differ in cents', '1.25', '1.26', 2],
    ['differ in the third decimal', '1.251', '1.259', 3],
    ['differ only beyond 3', '1.2511', '1.2519', 4],
  ])('%s: %i decimals', (_, a, b, d) => expect(scoreDecimals(a, b)).toBe(d));

  it.each([
    ['pnl', '1234.567', '$1,234.56'],
    ['pnl', '-2.5', '-$2.50'],
    ['volume', '250000', '$250K'],
    ['guild_roi', '4.5', '+4.50%'],
    ['median_roi', '-1', '-1.00%'],
    ['roi_sqrt_volume', '3.14159', '3.14'],
    ['pnl', '', '—'],
  ])('%s score %s reads %s', (metric, score, want) => expect(scoreText(metric, score)).toBe(want));

  it('two scores close together get enough decimals to differ', () => {
    expect(scorePair('pnl', '10.121', '10.129')).toEqual(['$10.121', '$10.129']);
  });
});

describe('notices', () => {
  const incoming = duel({ status: 'proposed', pending_offer: offer({ status: 'pending', from_guild_id: 1 }) });

  it('the key changes with status or offer', () => {
    const k = noticeKey(2, incoming);
    expect(k).toBe('2:9:proposed:5');
    expect(noticeKey(2, { ...incoming, status: 'accepted' })).not.toBe(k);
    expect(noticeKey(2, { ...incoming, pending_offer: offer({ offer_id: 6, status: 'pending' }) })).not.toBe(k);
  });

  it('finds the first due duel that is neither dismissed nor open', () => {
    const stakeDue = duel({ duel_id: 10 });
    expect(dueNotice([incoming, stakeDue], 2, [], null, NOW)).toMatchObject({ kind: 'challenge', key: '2:9:proposed:5' });
    expect(dueNotice([incoming, stakeDue], 2, ['2:9:proposed:5'], null, NOW)).toMatchObject({ kind: 'stake', key: '2:10:accepted:0' });
    expect(dueNotice([incoming, stakeDue], 2, [], 9, NOW)?.duel.duel_id).toBe(10);
    // the challenger made the offer: nothing to answer, and its own stake is due
    expect(dueNotice([incoming], 1, [], null, NOW)).toBeNull();
    expect(dueNotice([stakeDue], 2, [], null, NOW + 3 * HOUR)).toBeNull();
    expect(dueNotice([duel({ challenged: side(2, LEADER_B, 'confirmed') })], 2, [], null, NOW)).toBeNull();
  });

  it('keeps the last 50 keys and reads damaged storage as empty', () => {
    let list: string[] = [];
    for (let i = 0; i < 55; i++) list = withDismissed(list, `k${i}`);
    expect(list).toHaveLength(50);
    expect(list[0]).toBe('k5');
    expect(withDismissed(['a', 'b'], 'a')).toEqual(['b', 'a']);
    expect(readDismissed('{oops')).toEqual([]);
    expect(readDismissed('{"a":1}')).toEqual([]);
    expect(readDismissed('["x", 3]')).toEqual(['x']);
  });
});

describe('stake checks against the agreed terms', () => {
  const viewer = { guildId: 2, address: LEADER_B };
  it('passes and pins what it will sign', () => {
    const c = checkStake(reply(), viewer, 77, NOW);
    expect(c).toEqual({ ok: true, pinned: { duelId: 9, escrow: 77, amount: '100000000', memo: MEMO, deadlineMs: NOW + 2 * HOUR } });
  });

  const info = { escrow_account_index: 77, amount: '100000000', memo: MEMO, funding_deadline: String(NOW + 2 * HOUR) };
  it.each([
    ['ten times the terms', reply(duel(), { ...info, amount: '1000000000' }), 77, 'amount'],
    ['a zero amount', reply(duel(), { ...info, amount: '0' }), 77, 'amount'],
    ['amount written as a decimal', reply(duel(), { ...info, amount: '100000000.0' }), 77, 'amount'],
    ['another escrow', reply(duel(), { ...info, escrow_account_index: 78 }), 77, 'escrow'],
    ['no escrow configured', reply(), null, 'no_escrow_configured'],
    ['a short memo', reply(duel(), { ...info, memo: 'abcd' }), 77, 'memo'],
    ['deadline passed', reply(duel(), { ...info, funding_deadline: String(NOW - 1) }), 77, 'deadline'],
    ['not accepted', reply(duel({ status: 'funded' })), 77, 'status'],
    ['already staked', reply(duel({ challenged: side(2, LEADER_B, 'confirmed') })), 77, 'already_staked'],
  ])('%s is refused', (_, r, escrow, reason) => expect(checkStake(r, viewer, escrow, NOW)).toEqual({ ok: false, reason }));

  it('a member who does not lead the side cannot stake', () => {
    expect(checkStake(reply(), { guildId: 2, address: LEADER_A }, 77, NOW)).toEqual({ ok: false, reason: 'not_leader' });
  });

  it('terms changed after the accepted offer are refused', () => {
    const r = reply(duel({ terms: { ...duel().terms, stake_amount: '1000000000' } }), { ...info, amount: '1000000000' });
    expect(checkStake(r, viewer, 77, NOW)).toEqual({ ok: false, reason: 'amount' });
  });

  it('compares pinned values with a fresh read', () => {
    const a = { duelId: 9, escrow: 77, amount: '1', memo: 'AB', deadlineMs: 1 };
    expect(samePinned(a, { ...a, memo: 'ab', deadlineMs: 2 })).toBe(true);
    expect(samePinned(a, { ...a, escrow: 78 })).toBe(false);
  });
});

describe('duel timeline', () => {
  const start = NOW + 3 * HOUR;
  const end = NOW + 27 * HOUR;
  it.each([
    ['funded, before the start', duel({ status: 'funded' }), NOW, 'guild_duel_next_up', 0, { kind: 'starts', ms: 3 * HOUR }],
    ['accepted, one stake in', duel({ challenger: side(1, LEADER_A, 'confirmed') }), NOW, 'guild_duel_funding', 0.5, { kind: 'stakes', count: 1 }],
    ['accepted, a refunded stake is not secured', duel({ challenged: side(2, LEADER_B, 'refunded') }), NOW, 'guild_duel_funding', 0, { kind: 'stakes', count: 0 }],
    ['live, a quarter through', duel({ status: 'live' }), start + 6 * HOUR, 'guild_duel_live_duel', 0.25, { kind: 'remaining', ms: 18 * HOUR }],
    ['live, a clock before the start clamps to 0', duel({ status: 'live' }), start - HOUR, 'guild_duel_live_duel', 0, { kind: 'remaining', ms: 25 * HOUR }],
    ['live past its end awaits the final scores', duel({ status: 'live' }), end + 1, 'guild_duel_live_duel', 1, { kind: 'awaiting' }],
    ['settled', duel({ status: 'settled' }), end + HOUR, 'guild_duel_completed', 1, { kind: 'final' }],
  ])('%s', (_name, d, now, label, progress, text) => {
    const t = timelineOf(d, now);
    expect(t).toMatchObject({ label, text });
    expect(t.progress).toBeCloseTo(progress, 10);
  });
});

describe('rosters and the result card', () => {
  it('totals add each side\'s scores exactly and leave the other side out', () => {
    const scores = [
      { guild_id: 1, l1_address: LEADER_A, pnl: '0.1', capital: '100', roi: '0', volume: '1000.35' },
      { guild_id: 1, l1_address: LEADER_B, pnl: '0.2', capital: '50.5', roi: '0', volume: '0.05' },
      { guild_id: 2, l1_address: '0x' + 'c'.repeat(40), pnl: '-7', capital: '9', roi: '0', volume: '1' },
    ];
    expect(rosterTotals(scores, 1)).toEqual({ pnl: '0.3', capital: '150.5', volume: '1000.4' });
    expect(rosterTotals(scores, 2)).toEqual({ pnl: '-7', capital: '9', volume: '1' });
    expect(rosterTotals([], 1)).toEqual({ pnl: '0', capital: '0', volume: '0' });
  });

  it.each([
    ['challenged', 'challenger', 'challenged'],
    [null, 'challenged', 'challenged'],
    [null, null, 'challenger'],
    ['bogus', null, 'challenger'],
  ] as const)('roster tab from the address %j with the viewer on %j is %s', (param, viewer, want) => expect(rosterTab(param, viewer)).toBe(want));

  const texts = { resultLine: 'G1 wins', free: 'Free', metricName: 'PnL' };
  it('a paid win shows the payout, a tie 0, a free duel the free text; score rows are told apart', () => {
    const scored = { challenger_score: '12.3456', challenged_score: '12.3412', scored_at: 1 };
    const won = duelResultCard(duel({ status: 'settled', winner_guild_id: 1, score: scored }), texts, undefined);
    expect(won.statId).toBe('payout');
    expect(won.stats).toEqual([
      { id: 'payout', title: 'G1 wins', value: '$198' },
      { id: 'challenger', title: 'G1 · PnL', value: '$12.345' },
      { id: 'challenged', title: 'G2 · PnL', value: '$12.341' },
    ]);
    expect(duelResultCard(duel({ status: 'settled', winner_guild_id: 1, score: scored }), texts, '197500000').stats[0]!.value).toBe('$197.50');
    expect(duelResultCard(duel({ status: 'settled', winner_guild_id: 0, score: scored }), texts, undefined).stats[0]!.value).toBe('$0');
    const free = duel({ status: 'settled', winner_guild_id: 1, terms: { ...duel().terms, stake_amount: '0' } });
    expect(duelResultCard(free, texts, undefined).stats[0]!.value).toBe('Free');
  });
});

describe('opponent picker keys', () => {
  it.each([
    [-1, 3, 1, 0],
    [-1, 3, -1, 2],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, 1, 2],
    [5, 3, 1, 0],
    [0, 0, 1, -1],
  ] as const)('from %i of %i moving %i lands on %i', (from, count, step, want) => expect(moveCursor(from, count, step)).toBe(want));
});
