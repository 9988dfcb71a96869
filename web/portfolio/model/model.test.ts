import { afterEach, describe, expect, it } from 'vitest';
import { clampCustomRange, customResolution, defaultCustomRange, hourlySwitchAtMs, queryRange, selectedTimeline, withTimeline } from './periods';
import { maxDrawdown, statistics, statisticList, statTypes, type Statistics } from './stats';
import { estimatedFeesSaved, feeComparisonRows, venueRates, VENUES } from './fees';
import { axisRange, chartSeries, moneyLabel, timeLabelMode, withLeadingZero, withPendingPoint, RETURN_CAP } from './series';
import { calendarCells, calendarDays, calendarQuery, canGoNext, canGoPrevious, dayValues, monthSummary, poolDailyReturns, poolReturnText } from './calendar';
import { coreHolderPart, isCoreHolder, teamAccessRules, type TeamAccessInput } from './eligibility';
import { readPnlSeries, type PnlPoint } from './records';
import type { FeeTierConfig, FeeTierRow } from '../../core/state/calc/fees';
import type { PortfolioDateSelection } from '../../core/state/preferences';

const H = 3_600;
const D = 86_400;
const at = (iso: string) => Date.parse(iso);
const sec = (iso: string) => Date.parse(iso) / 1000;

/** A record with only the fields a case names; the rest 0. */
function point(p: Partial<PnlPoint> & { interval_start_timestamp: number }): PnlPoint {
  return readPnlSeries({ resolution: '1h', pnl: [{ timestamp: p.interval_start_timestamp + H, is_final: true, ...p } as never], summary: undefined as never }).points[0];
}

describe('periods', () => {
  const now = at('2026-12-14T05:30:00Z');

  it.each([
    ['1d', '2026-12-13T05:00:00Z', '1h'],
    ['1w', '2026-12-07T05:00:00Z', '1h'],
    ['1m', '2026-11-14T00:00:00Z', '1d'],
    ['3m', '2026-09-14T00:00:00Z', '1d'],
    ['ytd', '2026-01-01T00:00:00Z', '1d'],
    ['all-time', '2025-01-16T00:00:00Z', '1d'],
  ] as const)('%s starts aligned at %s, ends at the end of the UTC day, resolution %s', (period, start, resolution) => {
    expect(queryRange(period, now)).toEqual({ startTimestamp: sec(start), endTimestamp: sec('2026-12-14T23:59:59Z'), resolution });
  });

  it.each([
    ['last 5 days', 5 * D, '1h'],
    ['last 7 days', 7 * D, '1h'],
    ['last 8 days', 8 * D, '1d'],
  ] as const)('a custom range of the %s is %s', (_, span, resolution) => {
    const end = now / 1000;
    expect(queryRange('custom', now, { startTimestamp: end - span, endTimestamp: end }).resolution).toBe(resolution);
  });

  it('an hourly custom range turns daily at start + 864,000 - 1 s', () => {
    const range = { startTimestamp: sec('2026-12-10T00:00:00Z'), endTimestamp: sec('2026-12-12T00:00:00Z') };
    const switchAt = hourlySwitchAtMs(range.startTimestamp);
    expect(switchAt).toBe((range.startTimestamp + 864_000 - 1) * 1000);
    expect(customResolution(range, switchAt - 1)).toBe('1h');
    expect(customResolution(range, switchAt)).toBe('1d');
  });

  it('a custom start is clamped into [2025-01-16, end]', () => {
    expect(clampCustomRange({ startTimestamp: sec('2024-06-01T00:00:00Z'), endTimestamp: sec('2025-02-01T00:00:00Z') }).startTimestamp).toBe(sec('2025-01-16T00:00:00Z'));
    expect(clampCustomRange({ startTimestamp: sec('2025-03-01T00:00:00Z'), endTimestamp: sec('2025-02-01T00:00:00Z') }).startTimestamp).toBe(sec('2025-02-01T00:00:00Z'));
  });

  describe('default custom range in a zone west of UTC', () => {
    const saved = process.env.TZ;
    afterEach(() => {
      process.env.TZ = saved;
    });
    it('takes the local dates as UTC dates', () => {
      process.env.TZ = 'America/Los_Angeles';
      // 02:00 UTC on the 14th is still the 13th in Los Angeles
      expect(defaultCustomRange(new Date(at('2026-12-14T02:00:00Z')))).toEqual({ startTimestamp: sec('2026-12-12T00:00:00Z'), endTimestamp: sec('2026-12-13T23:59:59Z') });
    });
  });

  it('a fixed period clears the matching custom range only', () => {
    const range = { startTimestamp: 1, endTimestamp: sec('2026-01-01T00:00:00Z') };
    const selection: PortfolioDateSelection = { statsTimeline: '1m', chartsTimeline: '1m', statsCustomRange: range, chartsCustomRange: range };
    const next = withTimeline(selection, 'charts', '1w');
    expect(next).toEqual({ statsTimeline: '1m', chartsTimeline: '1w', statsCustomRange: range });
    expect(selectedTimeline(next, 'charts')).toEqual({ timeline: '1w' });
    expect(selectedTimeline(next, 'stats').timeline).toBe('custom');
    // a stored custom range is clamped
    expect(withTimeline(next, 'charts', range).chartsCustomRange?.startTimestamp).toBe(sec('2025-01-16T00:00:00Z'));
  });
});

describe('statistics', () => {
  const summary = { total_pnl: 12, trade_pnl: 10, pool_pnl: 2, staking_pnl: 0, total_roi: 0.05, volume: 5000 };
  const series = (values: number[], lastFinal = true) =>
    values.map((v, i) => point({ interval_start_timestamp: i * D, total_pnl: v, total_cum_pnl: v, is_final: i < values.length - 1 || lastFinal }));

  it('equal final PnLs give a Sharpe ratio of 0; a running record is left out', () => {
    const s = statistics({ points: series([5, 5, 5, 400], false), summary, type: 'total', timeline: '1m', resolution: '1d', streamVolume: null });
    expect(s.sharpeRatio).toBe(0);
    expect(s.averageDailyReturns).toBe(5);
    expect(s.volatility).toBe(0);
  });

  it.each([
    ['1d', 365],
    ['1h', 8_760],
  ] as const)('a %s series is annualised over %i periods', (resolution, periods) => {
    // mean 2, population deviation 1
    const s = statistics({ points: series([1, 3]), summary, type: 'total', timeline: '1m', resolution, streamVolume: null });
    expect(s.sharpeRatio).toBeCloseTo(2 * Math.sqrt(periods), 9);
  });

  it('cumulative 0, 10, 4, 12, 2 has a maximum drawdown of 10', () => {
    expect(maxDrawdown([0, 10, 4, 12, 2])).toBe(10);
    expect(maxDrawdown([-5, -8, -1])).toBe(3);
  });

  it('reads PnL and return of the type, and the stream volume for all-time only', () => {
    const trade = statistics({ points: series([1, 2]), summary, type: 'trade', timeline: 'all-time', resolution: '1d', streamVolume: 77 });
    expect([trade.pnl, trade.returnPercentage, trade.volume]).toEqual([10, null, 77]);
    const total = statistics({ points: series([1, 2]), summary, type: 'total', timeline: 'custom', resolution: '1d', streamVolume: 77 });
    expect([total.pnl, total.returnPercentage, total.volume]).toEqual([12, 0.05, 5000]);
  });

  const stats: Statistics = { pnl: -3, returnPercentage: null, averageDailyReturns: 1, volatility: 1, sharpeRatio: 0, maxDrawdown: null, volume: 10, resolution: '1h' };
  it.each([
    ['total', ['pnl', 'volume', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown', 'estimated_fees']],
    ['trade', ['pnl', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown', 'estimated_fees']],
    ['pool', ['pnl', 'average_returns', 'volatility', 'sharpe_ratio', 'max_drawdown']],
  ] as const)('the %s list holds %j in order', (type, ids) => {
    const list = statisticList({ stats, type, feesSaved: 4, feeComparisonHidden: false });
    expect(list.map((i) => i.id)).toEqual(ids);
    expect(list[0].tone).toBe('down');
    expect(list.find((i) => i.id === 'average_returns')?.title[0]).toBe('avg_hourly_pnl');
    expect(list.find((i) => i.id === 'max_drawdown')?.sharable).toBe(false);
  });

  it('the fee item opens the comparison unless the edition hides it', () => {
    expect(statisticList({ stats, type: 'total', feesSaved: 4, feeComparisonHidden: false }).at(-1)?.opensFeeComparison).toBe(true);
    expect(statisticList({ stats, type: 'total', feesSaved: 4, feeComparisonHidden: true }).at(-1)?.opensFeeComparison).toBe(false);
  });

  it.each([
    [false, false, ['total', 'trade', 'pool', 'staking']],
    [true, false, ['total', 'trade', 'staking']],
    [false, true, ['total', 'trade', 'pool']],
  ])('pool account %s, partner edition %s offers %j', (isPoolAccount, partnerEdition, types) => {
    expect(statTypes({ isPoolAccount, partnerEdition })).toEqual(types);
  });
});

describe('fees', () => {
  it.each([
    [0, 'hyperliquid', 0.00045],
    [10_000_000, 'hyperliquid', 0.0004],
    [10_000_000, 'binance', 0.0005],
    [15_000_000, 'binance', 0.0004],
    [30_000_000_000, 'binance', 0.00017],
    [10_000_000, 'bybit', 0.00055],
  ] as const)('at a volume of %i %s charges taker %f', (volume, id, taker) => {
    expect(venueRates(VENUES.find((v) => v.id === id)!, volume).taker).toBeCloseTo(taker, 12);
  });

  it.each([
    [10_000_000, 0, 4_833.33],
    [10_000_000, 0.0002, 2_833.33],
    [0, 0, null],
    [null, 0, null],
    [1_000, null, null],
  ])('a volume of %s at own taker rate %s saves %s', (volume, own, saved) => {
    const result = estimatedFeesSaved(volume, own);
    if (saved === null) expect(result).toBeNull();
    else expect(Math.round(result! * 100) / 100).toBe(saved);
  });

  const row = (maker: number, taker: number) => ({ maker, taker }) as FeeTierRow;
  const config = { standard: row(0, 0.0002), plus: row(0, 0.00018), premium: [row(0.00002, 0.00014)] } as FeeTierConfig;

  it('comparison rows are the own tiers then the venues, to the cent, "-" without volume', () => {
    const rows = feeComparisonRows(1_234.567, config);
    expect(rows.map((r) => [r.id, r.maker, r.taker])).toEqual([
      ['quarvel_standard_tier', 0, 0.25],
      ['quarvel_premium_tier', 0.02, 0.17],
      ['hyperliquid', 0.19, 0.56],
      ['binance', 0.25, 0.62],
      ['bybit', 0.25, 0.68],
    ]);
    expect(feeComparisonRows(0, config).every((r) => r.maker === null && r.taker === null)).toBe(true);
  });
});

describe('chart series', () => {
  it('a running 14:00 hour is drawn at 15:00 as pending', () => {
    const pts = [point({ interval_start_timestamp: sec('2026-12-14T13:00:00Z') }), point({ interval_start_timestamp: sec('2026-12-14T14:00:00Z'), is_final: false })];
    pts[1].timestamp = sec('2026-12-14T14:25:00Z');
    expect(withPendingPoint(pts, '1h')[1].timestamp).toBe(sec('2026-12-14T15:00:00Z'));
    const [s] = chartSeries(pts, { tab: 'pnl', type: 'total', resolution: '1h', isPoolAccount: false, partnerEdition: false });
    expect(s.pendingLast).toBe(true);
    expect(s.data.at(-1)?.[0]).toBe(at('2026-12-14T15:00:00Z'));
  });

  it('a first record 3 days after the start gets a zero point; one within a day does not', () => {
    const start = sec('2026-12-01T00:00:00Z');
    const late = [point({ interval_start_timestamp: start + 3 * D, total_equity: 50 }), point({ interval_start_timestamp: start + 4 * D, total_equity: 60 })];
    const padded = withLeadingZero(late, start);
    expect(padded.map((p) => [p.timestamp, p.total_equity])).toEqual([
      [start + 3 * D, 0],
      [start + 3 * D + H, 50],
      [start + 4 * D + H, 60],
    ]);
    expect(withLeadingZero(late, start + 2 * D + 1)).toHaveLength(2);
    // the cumulative tab always starts from zero
    const cum = chartSeries(late, { tab: 'cumulative_pnl', type: 'total', resolution: '1d', start: start + 3 * D, isPoolAccount: false, partnerEdition: false });
    expect(cum[0].data[0]).toEqual([(start + 3 * D) * 1000, 0]);
  });

  it('fewer than two records draw nothing', () => {
    expect(chartSeries([point({ interval_start_timestamp: 0 })], { tab: 'balance', type: 'total', resolution: '1d', isPoolAccount: false, partnerEdition: false })).toEqual([]);
  });

  it.each([
    [false, false, ['trade', 'pool', 'staking']],
    [true, false, ['trade', 'staking']],
    [false, true, ['trade', 'pool']],
  ])('the breakdown of a pool account %s in a partner edition %s stacks %j', (isPoolAccount, partnerEdition, names) => {
    const pts = [point({ interval_start_timestamp: 0 }), point({ interval_start_timestamp: D })];
    expect(chartSeries(pts, { tab: 'equity_breakdown', type: 'total', resolution: '1d', isPoolAccount, partnerEdition }).map((s) => s.name)).toEqual(names);
  });

  it('a return spike of 50 clamps the axis to the cap of 10', () => {
    const axis = axisRange([0.01, 50, -0.2], 0.000001, RETURN_CAP);
    expect(axis.clamped).toBe(true);
    expect(axis.max).toBe(10);
    expect(axis.min).toBeLessThanOrEqual(-0.2);
    expect(axisRange([0.01, 0.5, -0.2], 0.000001, RETURN_CAP).clamped).toBe(false);
  });

  it.each([
    [[0, 1_000], 100, 0, 1000],
    [[123.45, 567.8], 100, 100, 600],
    [[1.001, 1.003], 0.01, 1, 1.01],
    [[1.001, 1.003], 0.0001, 1.001, 1.003, 0.000001],
    [[5, 5], 0.01, 4.98, 5.02],
  ] as const)('values %j step %f from %f to %f', (values, step, min, max, minInterval: number = 0.01) => {
    const axis = axisRange(values, minInterval);
    expect([axis.step, axis.min, axis.max]).toEqual([step, min, max]);
  });

  it('labels carry the precision of the split lines, not only of the step', () => {
    const axis = axisRange([0, 10_012], 0.01);
    expect([axis.min, axis.max, axis.step, axis.labelStep]).toEqual([0, 11_000, 1_000, 10]);
    // 2,750 would read "3K" at the step's precision
    expect([1, 2, 3].map((i) => moneyLabel(axis.min + (i * (axis.max - axis.min)) / 4, axis.labelStep))).toEqual(['2.75K', '5.5K', '8.25K']);
  });

  it.each([
    [0, 1, '0'],
    [2_500_000, 100_000, '2.5M'],
    [1_500, 100, '1.5K'],
    [1_234.5, 0.1, '1234.5'],
    [3_000_000_000, 100_000_000, '3B'],
    [3_000_000_000, 1_000_000, '3000M'],
    [0.123, 0.001, '0.123'],
  ])('money label of %f at step %f is %s', (value, step, text) => {
    expect(moneyLabel(value, step)).toBe(text);
  });

  it.each([
    ['1d', 86_400_000, 'time'],
    ['1w', 5 * 86_400_000, 'day-time'],
    ['1m', 30 * 86_400_000, 'month-day'],
  ] as const)('%s over %i ms labels by %s', (timeline, span, mode) => {
    expect(timeLabelMode(timeline, span)).toBe(mode);
  });
});

describe('calendar', () => {
  it('April 2026 opens after 3 blank cells and fills 42 cells', () => {
    const cells = calendarCells({ year: 2026, month: 3 });
    expect(cells).toHaveLength(42);
    expect(cells.slice(0, 4).map((c) => c.kind)).toEqual(['blank', 'blank', 'blank', 'day']);
    expect(cells.filter((c) => c.kind === 'day')).toHaveLength(30);
  });

  it('days are the last day of the month before, then each day, at UTC midnight', () => {
    const days = calendarDays({ year: 2024, month: 1 });
    expect(days).toHaveLength(30);
    expect(days[0]).toBe(sec('2024-01-31T00:00:00Z'));
    expect(days.at(-1)).toBe(sec('2024-02-29T00:00:00Z'));
    expect(calendarQuery({ year: 2025, month: 0 }, at('2026-12-14T05:00:00Z'))).toEqual({ startTimestamp: sec('2025-01-01T00:00:00Z'), endTimestamp: sec('2026-12-14T23:59:59Z'), resolution: '1d' });
  });

  it('+100, -40 and 0 give 1 green and 1 red day, gains 100, losses -40, net 60; the day before does not count', () => {
    const m = { year: 2026, month: 11 };
    const pts = [
      point({ interval_start_timestamp: sec('2026-11-30T00:00:00Z'), total_pnl: 999 }),
      point({ interval_start_timestamp: sec('2026-12-01T00:00:00Z'), total_pnl: 100, volume: 5 }),
      point({ interval_start_timestamp: sec('2026-12-02T00:00:00Z'), total_pnl: -40 }),
      point({ interval_start_timestamp: sec('2026-12-03T00:00:00Z'), total_pnl: 0 }),
      point({ interval_start_timestamp: sec('2027-01-01T00:00:00Z'), total_pnl: 5 }),
    ];
    const values = dayValues(pts, m, 'total');
    expect(values.get(sec('2026-12-01T00:00:00Z'))).toEqual({ pnl: 100, volume: 5 });
    expect(values.has(sec('2027-01-01T00:00:00Z'))).toBe(false);
    expect(monthSummary(values, m)).toEqual({ greenDays: 1, redDays: 1, gains: 100, losses: -40, net: 60 });
  });

  it.each([
    [{ year: 2025, month: 0 }, false, true],
    [{ year: 2025, month: 1 }, true, true],
    [{ year: 2026, month: 11 }, true, false],
  ])('%j pages back %s and forward %s', (m, back, forward) => {
    expect(canGoPrevious(m)).toBe(back);
    expect(canGoNext(m, at('2026-12-14T05:00:00Z'))).toBe(forward);
  });

  it('pool returns land on their UTC day in seconds or milliseconds', () => {
    const map = poolDailyReturns([
      { timestamp: sec('2026-12-01T13:00:00Z'), daily_return: 0.012345678 },
      { timestamp: at('2026-12-02T01:00:00Z'), daily_return: -0.001 },
    ]);
    expect([...map.keys()]).toEqual([sec('2026-12-01T00:00:00Z'), sec('2026-12-02T00:00:00Z')]);
    expect(poolReturnText(0.012345678)).toBe('1.2346%');
  });
});

describe('team access and core holders', () => {
  const now = at('2026-12-14T00:00:00Z');
  const none: TeamAccessInput = {
    partnerEdition: false,
    stakedQrv: 0,
    totalEquity: 10,
    referralVolume: 0,
    createdAt: sec('2026-01-01T00:00:00Z'),
    wallet: '0xAbC0000000000000000000000000000000000001',
    allowList: [],
    userTier: 'standard',
    userTierLastUpdate: null,
    lastWeekVolume: null,
    nowMs: now,
  };
  const premium = { userTier: 'premium', userTierLastUpdate: now / 1000 - 604_800, lastWeekVolume: 1_000_000 };

  it.each([
    ['staked_qrv', { stakedQrv: 15_000 }, { stakedQrv: 14_999.99 }],
    ['total_equity', { totalEquity: 100_000 }, { totalEquity: 99_999 }],
    ['referral_volume', { referralVolume: 200_000_000 }, { referralVolume: 199_999_999 }],
    ['early_account', { createdAt: sec('2025-04-30T23:59:59Z') }, { createdAt: sec('2025-05-01T00:00:00Z') }],
    ['allow_list', { allowList: ['0xabc0000000000000000000000000000000000001'] }, { allowList: ['0xabc0000000000000000000000000000000000002'] }],
    ['premium_volume', premium, { ...premium, userTierLastUpdate: now / 1000 - 604_799 }],
    ['premium_volume', premium, { ...premium, lastWeekVolume: 999_999 }],
    ['premium_volume', premium, { ...premium, userTier: 'plus' }],
  ] as const)('%s: met by %j, not by %j', (rule, yes, no) => {
    expect(teamAccessRules({ ...none, ...yes })).toEqual([rule]);
    expect(teamAccessRules({ ...none, ...no })).toEqual([]);
  });

  it('nothing in a partner edition', () => {
    expect(teamAccessRules({ ...none, stakedQrv: 1e9, partnerEdition: true })).toEqual([]);
  });

  const pool = { account_index: 9, total_shares: '1000', assets: [{ asset_id: 2, balance: '500000' }] } as never;
  const account = {
    assets: [{ asset_id: 2, balance: 300_000 }],
    shares: [{ public_pool_index: 9, shares_amount: 500 }],
    pending_unlocks: [{ amount: 50_000 }],
    positions: [{ market_id: 120, sign: -1, position: '100000' }],
  } as never;
  const part = coreHolderPart(account, [pool]);
  const base = { pexaEdition: false, complete: true, subAccountCount: 0, parts: [part], l1Balance: 300_000 };

  it.each([
    ['holds 800,000 (spot, staked, unlocking, L1, less the short)', base, true],
    ['falls one QRV short', { ...base, l1Balance: 299_999 }, false],
    ['has more than 80 sub-accounts', { ...base, subAccountCount: 81 }, false],
    ['has an incomplete account list', { ...base, complete: false }, false],
    ['is in the pexa edition', { ...base, pexaEdition: true }, false],
  ])('a wallet that %s: %s', (_, input, eligible) => {
    expect(part).toEqual({ spotQrv: 300_000, stakedQrv: 250_000, pendingUnlocks: 50_000, hedgeShort: 100_000 });
    expect(isCoreHolder(input)).toBe(eligible);
  });
});
