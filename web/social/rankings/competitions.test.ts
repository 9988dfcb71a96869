import { describe, expect, it } from 'vitest';
import { BUILT_IN_COMPETITIONS, COMPETITION_TYPE_KEYS, endsInText, leagueRows, readCompetition, routeLookup, scoreHeader, scoreValue } from './competitions';
import { readRanking, shownLivePoints } from './hooks';
import { standingCard } from './share_standing';
import { competitionStatus, readMetadata } from './model';

const raw = (over: Partial<Parameters<typeof readCompetition>[0]> = {}) => ({ competition_id: 12, guild_id: 0, leaderboard_key: 'key_12', start_time: 1_700_000_000, end_time: 1_900_000_000, metadata: '{}', ...over });

describe('reading a competition', () => {
  it('takes id, name, texts, prize and scoring from single-quoted metadata; times in seconds or ms', () => {
    const c = readCompetition(raw({ metadata: "{'slug': 'team_2', 'name': 'Leagues', 'prize_pool': '50K QRV', 'score_columns': ['team_pnl', 'level', '']}" }));
    expect(c).toMatchObject({ id: 'team_2', competitionId: 12, type: 'competition', leaderboardKey: 'key_12', name: 'Leagues', prizePool: '50K QRV', scoring: ['team_pnl', 'level'] });
    expect([c.nameTextKey, c.descriptionTextKey]).toEqual(['competitions_team_2_name', 'competitions_team_2_description']);
    expect([c.startTime, c.endTime]).toEqual([1_700_000_000_000, 1_900_000_000_000]);
    expect(readCompetition(raw({ start_time: 1_700_000_000_000 })).startTime).toBe(1_700_000_000_000);
  });

  it('falls back to the number, the leaderboard key and no end; an apostrophe in JSON keeps the name', () => {
    const c = readCompetition(raw({ end_time: 0, metadata: 'not json' }));
    expect(c).toMatchObject({ id: '12', name: 'key_12', description: '', prizePool: null, scoring: [], endTime: null });
    expect(c.nameTextKey).toBeUndefined();
    expect(readCompetition(raw({ metadata: '{"name": "Trader\'s cup"}' })).name).toBe("Trader's cup");
    // metadata that arrives as an object is read as it is
    expect(readCompetition(raw({ metadata: { name: 'Obj', guild: 1 }, guild_id: 4 }))).toMatchObject({ name: 'Obj', guildId: 4 });
  });

  it('an undated competition is active once started and never ends', () => {
    const c = readCompetition(raw({ start_time: 100, end_time: 0 }));
    expect(competitionStatus(c, 50_000)).toBe('soon');
    expect(competitionStatus(c, 100_000)).toBe('active');
    expect(competitionStatus(c, 9e15)).toBe('active');
  });

  it('has the seventeen type entries', () => {
    expect(Object.keys(COMPETITION_TYPE_KEYS)).toHaveLength(17);
    expect(COMPETITION_TYPE_KEYS.sharpe.name).toBe('competitions_sharpe_ratio_name');
    expect(COMPETITION_TYPE_KEYS['rwa-challenge-roi'].description).toBe('competitions_roi_vol_oi_description');
    expect(COMPETITION_TYPE_KEYS.mobile_spot_pnl.name).toBe('mobile_competition_spot_pnl_name');
  });

  it.each([
    ['all', 'builtIn'],
    ['weekly', 'builtIn'],
    ['42', 'byNumber'],
    ['team_2', 'inList'],
    ['4x2', 'inList'],
  ])('route id %s is looked up %s', (id, kind) => expect(routeLookup(id).kind).toBe(kind));
});

describe('score columns', () => {
  const row = (meta: string, points = 0) => ({ points, meta: readMetadata(meta) });
  it.each([
    ['points', "{'points': 12.345}", '12.35'],
    ['pnl', "{'pnl': 12.5}", '$12.50'],
    ['roi', "{'roi': 12.5}", '12.5%'],
    ['roi_ref', '{"roi_ref": -5}', '-5%'],
    ['team_pnl', '{"team_pnl": 1000}', '$1,000.00'],
    ['members', '{"team": "Bears"}', 'Bears'],
    ['level', '{"level": "league 2"}', 'League 2'],
    ['weight_class', '{"weight class": "heavy"}', 'Heavy'],
    ['sharpe_ratio', '{"sharpe": 1.5}', '1.50'],
    ['best_market', '{"favorite_market": "ETH"}', 'ETH'],
    ['oi', '{"oi": 2500000}', '$2.50M'],
    ['prize', '{"prize": 500}', '500 QRV'],
    ['custom', '{"custom": "x"}', 'x'],
    ['pnl', 'not json', '$0.00'],
    ['level', 'not json', '-'],
  ])('%s of %s reads %s', (column, meta, text) => expect(scoreValue(column, row(meta))).toBe(text));

  it('the points rankings read the entry’s own points', () => {
    const [entry] = readRanking([{ l1_address: '0x1', points: 7.5, entry: 3, metadata: '' }]);
    expect(entry).toMatchObject({ rank: 3, points: 7.5 });
    expect(scoreValue(BUILT_IN_COMPETITIONS.all.scoring[0], entry)).toBe('7.50');
  });

  it('headers: known columns have their texts, others their own key', () => {
    expect([scoreHeader('roi_ref'), scoreHeader('level'), scoreHeader('best_market'), scoreHeader('my_column')]).toEqual(['ROI + Ref', 'League', 'Top Market', 'my_column']);
  });
});

describe('team leagues', () => {
  const rows = [
    ...Array.from({ length: 11 }, (_, i) => ({ l1_address: `0xa${i}`, meta: { level: 'League 2' } })),
    { l1_address: '0xb0', meta: { level: 'League 1' } },
    { l1_address: '0xc0', meta: { level: 'League 4' } },
    { l1_address: '0xd0', meta: { level: 'League 3' } },
  ];
  it('keeps the first nine of leagues 1 to 3 in order and adds the viewer when not among them', () => {
    const out = leagueRows(rows, '0xA10').map((r) => r.l1_address);
    expect(out).toEqual(['0xb0', ...Array.from({ length: 9 }, (_, i) => `0xa${i}`), '0xd0', '0xa10']);
    expect(leagueRows(rows, '0xa3')).toHaveLength(11);
    // a viewer outside every league is still shown at the end; an unknown viewer adds nothing
    expect(leagueRows(rows, '0xc0').at(-1)?.l1_address).toBe('0xc0');
    expect(leagueRows(rows, '0xff')).toHaveLength(11);
  });
});

describe('texts and live points', () => {
  it.each([
    [0, '0d 00h 00m'],
    [59_999, '0d 00h 00m'],
    [((26 * 60 + 5) * 60 + 30) * 1000, '1d 02h 05m'],
    [-5_000, '0d 00h 00m'],
  ])('%s ms left reads %s', (ms, text) => expect(endsInText(ms)).toBe(text));

  it.each([
    [5, 7, 7],
    [9, 7, 9],
    [null, 7, 7],
    [5, undefined, 5],
    [null, null, null],
    [NaN, 3, 3],
  ])('stream %s and total %s show %s', (stream, rest, shown) => expect(shownLivePoints(stream, rest)).toBe(shown));
});

describe('share standing', () => {
  it('titles the card with the name, the window and "PnL", and reads the figures as numbers', () => {
    expect(standingCard({ rank: 4, pnl: '50.5', roi: '12.3456', account_value: 'n/a' }, 'trader_joe', '7D')).toEqual({
      pnl: 50.5,
      roi: 12.3456,
      rank: 4,
      accountValue: 0,
      timeframe: '7D',
      leaderboardTitle: 'trader_joe · 7D PnL',
    });
  });
});
