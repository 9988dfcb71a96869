import { describe, expect, it } from 'vitest';
import { competitionStatus, leaderboardSearchTerm, mergeLivePoints, metaNumber, metaText, pageCount, prizeAmount, prizeSumText, readMetadata, roiText, sortCompetitions, topFigures, tradeSide, traderCells } from './model';

describe('PnL leaderboard figures', () => {
  it.each([
    [250.7, '+250%'],
    [12.345, '+12.34%'],
    [-12.345, '-12.35%'],
    [0, '0%'],
    [-150.2, '-151%'],
    [NaN, '—'],
  ])('ROI %s reads %s', (roi, text) => expect(roiText(roi)).toBe(text));

  it('sums the top list and counts those in profit; pages of 25', () => {
    expect(topFigures([{ pnl: 10, volume: 5 }, { pnl: -4, volume: 1 }, { pnl: 0, volume: 2 }])).toEqual({ pnl: 6, volume: 8, inProfit: 1, count: 3 });
    expect([0, 1, 25, 26].map(pageCount)).toEqual([0, 1, 1, 2]);
  });
});

describe('trader row figures', () => {
  const row = { net_position: '1250000', biggest_position_asset: 'ETH', biggest_position_value: '980000', long_percentage: 70.4, short_percentage: 29.6, streak: 3, longest_streak: 9 };
  it.each([
    ['a long trader', row, { exposure: '$1.25M', largest: 'ETH · $980.00K', split: '70% / 30%', streak: '3 d', best: 9 }],
    ['net short', { ...row, net_position: -52_000 }, { exposure: '-$52.00K', largest: 'ETH · $980.00K', split: '70% / 30%', streak: '3 d', best: 9 }],
    [
      'no positions and no streak',
      { net_position: '0', biggest_position_asset: '', biggest_position_value: '0', long_percentage: 0, short_percentage: 0, streak: 0, longest_streak: 0 },
      { exposure: '$0.00', largest: '—', split: '—', streak: '0 d', best: 0 },
    ],
    ['figures the server left out', { ...row, net_position: undefined, long_percentage: null, biggest_position_value: 'x' }, { exposure: '—', largest: '—', split: '—', streak: '3 d', best: 9 }],
  ])('%s', (_n, entry, cells) => expect(traderCells(entry)).toEqual(cells));

  it.each([
    ['  whale_b ', 'whale_b'],
    ['@whale_b', 'whale_b'],
    ['0x00A100A100A100A100A100A100A100A100A100A1', '0x00a100a100a100a100a100a100a100a100a100a1'],
    ['   ', null],
    ['@', null],
  ])('search %j sends %j', (text, term) => expect(leaderboardSearchTerm(text)).toBe(term));
});

describe('ranking metadata', () => {
  it.each([
    ['JSON', '{"pnl": 12.5, "name": "Ann"}', 12.5, 'Ann'],
    ['single quotes', "{'pnl': 12.5, 'name': 'Ann'}", 12.5, 'Ann'],
    ['an apostrophe in a JSON text keeps its row', '{"pnl": 3, "name": "O\'Neil"}', 3, "O'Neil"],
    ['not JSON', 'pnl=5', 0, '-'],
    ['a list', '[1,2]', 0, '-'],
    ['absent', null, 0, '-'],
  ])('%s', (_n, text, pnl, name) => {
    const meta = readMetadata(text);
    expect(metaNumber(meta, 'pnl')).toBe(pnl);
    expect(metaText(meta, 'name')).toBe(name);
  });
});

describe('competitions', () => {
  it.each([
    ['50K QRV', 50_000],
    ['1,200 QRV', 1_200],
    ['5,000 USDC', 0],
    ['2M qrv', 2_000_000],
    ['QRV prizes', 0],
  ])('prize %s counts %s', (text, n) => expect(prizeAmount(text)).toBe(n));
  it.each([
    [2_500_000, '2.5M QRV'],
    [51_200, '51.2K QRV'],
    [999, '999 QRV'],
  ])('sum %s reads %s', (sum, text) => expect(prizeSumText(sum)).toBe(text));

  it('an undated competition sorts after every dated one and is active once started', () => {
    const list = sortCompetitions([
      { id: 'b', endTime: null },
      { id: 'c', endTime: 5 },
      { id: 'a', endTime: 9 },
      { id: 'd', endTime: 5 },
    ]);
    expect(list.map((c) => c.id)).toEqual(['a', 'c', 'd', 'b']);
    expect(competitionStatus({ startTime: 10 }, 11)).toBe('active');
    expect(competitionStatus({ startTime: 10, endTime: 11 }, 11)).toBe('ended');
    expect(competitionStatus({ startTime: 12, endTime: 20 }, 11)).toBe('soon');
  });
});

describe('live points', () => {
  const rows = [
    { l1_address: '0xa', points: 100, rank: 1 },
    { l1_address: '0xb', points: 50, rank: 2 },
    { l1_address: '0xc', points: 40, rank: 3 },
    { l1_address: '0xv', points: 30, rank: 4 },
    { l1_address: '0xd', points: 10, rank: 5 },
  ];
  it('passing two rows moves the viewer up and those rows down one rank', () => {
    expect(mergeLivePoints(rows, '0xV', 60).map((r) => [r.l1_address, r.points, r.rank])).toEqual([
      ['0xa', 100, 1],
      ['0xv', 60, 2],
      ['0xb', 50, 3],
      ['0xc', 40, 4],
      ['0xd', 10, 5],
    ]);
  });
  it('equal or lower live points leave the order; the higher of the two is kept', () => {
    expect(mergeLivePoints(rows, '0xv', 40).map((r) => r.l1_address)).toEqual(rows.map((r) => r.l1_address));
    expect(mergeLivePoints(rows, '0xv', 20)[3].points).toBe(30);
    expect(mergeLivePoints(rows, '0xnobody', 999)).toEqual(rows);
  });
});

describe('trade side of an account', () => {
  it.each([
    ['a maker against a selling taker', { taker_account_index: 2, is_taker_ask: true }, 1, 'buy'],
    ['a maker against a buying taker', { taker_account_index: 2, is_taker_ask: false }, 1, 'sell'],
    ['the selling taker', { taker_account_index: 1, is_taker_ask: true }, 1, 'sell'],
    ['the buying taker', { taker_account_index: 1, is_taker_ask: false }, 1, 'buy'],
  ] as const)('%s is %s', (_n, trade, account, side) => expect(tradeSide(trade, account)).toBe(side));
});
