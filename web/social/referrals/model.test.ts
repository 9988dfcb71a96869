import { describe, expect, it } from 'vitest';
import {
  affiliateConsoleTarget,
  affiliateConsoleUrl,
  axisTicks,
  canSaveCode,
  kickbackEarned,
  kickbackEarnedText,
  kickbackRate,
  kickbackRateAt,
  nextPayoutEstimate,
  nextPayoutTime,
  nextReferralsCursor,
  normaliseCode,
  otherVolume,
  payoutText,
  readPayouts,
  referralRow,
  referralUpgradeCheck,
  shareAddress,
  splitWeeks,
  tableHeight,
  weekStart,
  weeklySeries,
  xShareText,
  TELEGRAM_SHARE_TEXT,
  type StatsEntryWire,
} from './model';
import { isReferralPayer } from '../../services/referrals/model';

const NB = '\u00a0';
const sec = (iso: string) => Date.parse(iso) / 1000;
const fees = (maker: string, taker = '0') => ({ maker_fees_paid: maker, taker_fees_paid: taker, volume: '0' });
// Mondays of three weeks; "now" is Wednesday of the third
const W1 = sec('2026-11-23T00:00:00Z');
const W2 = sec('2026-11-30T00:00:00Z');
const W3 = sec('2026-12-07T00:00:00Z');
const NOW = Date.parse('2026-12-09T12:00:00Z');

describe('kickback rates', () => {
  it.each([
    [10, 0.1],
    [25, 0.25],
    ['15', 0.15],
    [0, 0.1],
    [-5, 0.1],
    ['abc', 0.1],
    [null, 0.1],
    [Infinity, 0.1],
  ])('percentage %s gives rate %s', (pct, rate) => expect(kickbackRate(pct)).toBe(rate));

  const meta = {
    referral_program_kickback: 30,
    referral_program_kickback_history: [
      { date: W2 * 1000, percentage: 20 },
      { date: W3 * 1000, percentage: 25 },
    ],
  };
  it.each([
    ['before every entry: the default, not the current rate', W1, 0.1],
    ['exactly at an entry', W2, 0.2],
    ['between entries', W2 + 3600, 0.2],
    ['after the newest', W3 + 10, 0.25],
  ])('%s', (_n, t, rate) => expect(kickbackRateAt(meta, t)).toBe(rate));

  it('without history the current rate applies at any time', () => {
    expect(kickbackRateAt({ referral_program_kickback: 30, referral_program_kickback_history: [] }, W1)).toBe(0.3);
  });
});

describe('weeks', () => {
  it.each([
    ['Monday midnight', '2026-12-07T00:00:00Z', W3],
    ['Sunday late', '2026-12-13T23:59:59Z', W3],
    ['Wednesday', '2026-12-09T12:00:00Z', W3],
    ['across a year', '2027-01-01T10:00:00Z', sec('2026-12-28T00:00:00Z')],
  ])('week start of %s', (_n, at, start) => expect(weekStart(Date.parse(at))).toBe(start));

  it.each([
    ['no payout yet: next Monday after now', null, sec('2026-12-14T00:00:00Z')],
    ['payout this week', W3 + 100, sec('2026-12-14T00:00:00Z')],
    ['payout long ago: steps past now', W1 + 100, sec('2026-12-14T00:00:00Z')],
  ])('next payout: %s', (_n, last, next) => expect(nextPayoutTime(last, NOW)).toBe(next));

  const entries = (unit: number): StatsEntryWire[] => [
    { start_timestamp: W2 * unit, end_timestamp: W3 * unit, trade_stats: fees('2') },
    { start_timestamp: W3 * unit, end_timestamp: (W3 + 604_800) * unit, trade_stats: fees('5') },
    { start_timestamp: W1 * unit, end_timestamp: W2 * unit, trade_stats: fees('1') },
  ];
  it('seconds and milliseconds split the same; a full-length last week ending later is current', () => {
    const s = splitWeeks(entries(1), NOW);
    const ms = splitWeeks(entries(1000), NOW);
    expect(ms).toEqual(s);
    expect(s.completed.map((w) => w.start)).toEqual([W1, W2]);
    expect(s.current?.start).toBe(W3);
  });
  it('a short last week is current even when it has ended; nothing ending later counts as completed', () => {
    const s = splitWeeks([{ start_timestamp: W1, end_timestamp: W1 + 3600, trade_stats: null }], NOW);
    expect(s.current?.start).toBe(W1);
    expect(s.completed).toEqual([]);
  });

  it('series: labels in UTC, kickback by the rate at each week start, volumes summed', () => {
    const meta = { referral_program_kickback: 20, referral_program_kickback_history: [{ date: W2 * 1000, percentage: 20 }] };
    const rows = weeklySeries(
      [...entries(1), { start_timestamp: W1 - 604_800, end_timestamp: W1, trade_stats: { ...fees('1'), free_maker_volume: '1.5', free_taker_volume: '2.25', non_free_maker_volume: '3', non_free_taker_volume: '0.0000005' } }],
      meta,
      NOW,
    );
    expect(rows.map((r) => r.label)).toEqual(['Nov 16', 'Nov 23', 'Nov 30', 'Dec 7']);
    expect(rows.map((r) => r.kickback)).toEqual([0.1, 0.1, 0.4, 1]);
    expect(rows[0]).toMatchObject({ freeVolume: 3.75, premiumVolume: 3.000001, current: false });
    expect(rows[3].current).toBe(true);
    expect(nextPayoutEstimate(entries(1), meta, NOW)).toBe(1);
    expect(nextPayoutEstimate(entries(1).slice(0, 1), meta, NOW)).toBe(0);
  });

  it('keeps the last 12 weeks', () => {
    const many = Array.from({ length: 20 }, (_, i) => ({ start_timestamp: W3 - (i + 1) * 604_800, end_timestamp: W3 - i * 604_800, trade_stats: fees('1') }));
    const rows = weeklySeries(many, null, NOW);
    expect(rows).toHaveLength(12);
    expect(rows[11].start).toBe(W3 - 604_800);
  });
});

describe('kickback earned', () => {
  const stats: StatsEntryWire[] = [
    { start_timestamp: W1, end_timestamp: W2, trade_stats: fees('10') },
    { start_timestamp: W2, end_timestamp: W3, trade_stats: fees('20', '10') },
    { start_timestamp: W3, end_timestamp: W3 + 604_800, trade_stats: fees('5') },
  ];
  it('without payouts every completed week accrues', () => {
    const e = kickbackEarned(stats, null, [], NOW);
    expect(e.accrued).toBeCloseTo(4.5, 10);
    expect(kickbackEarnedText(e, 'QRV')).toBe('$4.50');
  });
  it('only weeks ending after the newest payout accrue; paid amounts sum by asset', () => {
    const payouts = readPayouts([
      { id: 1, timestamp: (W2 + 3600) * 1000, asset_id: 2, amount: '12.5' },
      { id: 2, timestamp: (W1 + 3600) * 1000, asset_id: 3, amount: '1' },
    ]);
    expect(payouts.map((p) => p.id)).toEqual(['1', '2']);
    const e = kickbackEarned(stats, null, payouts, NOW);
    expect(e.accrued).toBeCloseTo(3.5, 10);
    expect(kickbackEarnedText(e, 'QRV')).toBe(`$4.50 + 12.50${NB}QRV`);
  });
});

describe('payout text', () => {
  it.each([
    [0.004, 12.5, `12.50${NB}QRV`],
    [3, 0, '$3.00'],
    [1234.5, 7, `$1,234.50 + 7.00${NB}QRV`],
    [0.009999999999, 0, '$0.01'],
    [0.01, 0.001, '$0.01'],
  ])('usd %s qrv %s', (usd, qrv, text) => expect(payoutText(usd, qrv, 'QRV')).toBe(text));
});

describe('referred-account rows', () => {
  const CUTOFF = sec('2026-07-28T00:00:00Z');
  const stats = { ...fees('3', '2'), volume: '100.1234567', web_volume: '50', mobile_browser_volume: '20', mobile_app_volume: '10' };
  it.each([
    ['joined one second before the cut-off: no kickback even with fees', CUTOFF - 1, stats, 0],
    ['joined at the cut-off', CUTOFF, stats, 0.5],
    ['no trade stats', CUTOFF + 10, null, 0],
  ])('%s', (_n, usedAt, tradeStats, kickback) => {
    expect(referralRow({ l1_address: '0xa', used_at: usedAt, trade_stats: tradeStats }, null, NOW).kickback).toBe(kickback);
  });
  it('reads tier, points and volumes', () => {
    const row = referralRow({ l1_address: '0xa', used_at: 1, tier: 'premium_2', trade_stats: stats, live_points: 2 }, null, NOW);
    expect(row).toMatchObject({ tier: 'premium', volume: 100.123457, feesPaid: 5, livePoints: 2, weeklyPoints: 0, points: 2 });
    expect(otherVolume(row)).toBe(20.123457);
    expect(referralRow({ l1_address: '0xa', used_at: 1, tier: '' }, null, NOW).tier).toBe('standard');
    expect(otherVolume({ volume: 10, webVolume: 8, mobileBrowserVolume: 5, mobileAppVolume: 0 })).toBe(0);
  });
});

describe('paging of referred accounts', () => {
  const b64 = (o: unknown) => btoa(JSON.stringify(o));
  it.each([
    ['no cursor', '', undefined],
    ['the end marker', b64({ index: -1, index2: -1 }), undefined],
    ['not Base64 JSON', '%%%', undefined],
    ['JSON that is not an object', b64(5), undefined],
    ['one of the two indexes still running', b64({ index: -1, index2: 4 }), b64({ index: -1, index2: 4 })],
  ])('%s', (_n, cursor, next) => expect(nextReferralsCursor(cursor)).toBe(next));
});

describe('affiliate console', () => {
  const allowed = ['https://console.example'];
  it.each([
    ['allowlisted https', 'https://console.example/start', 'https://console.example/start'],
    ['http is ignored', 'http://console.example/start', null],
    ['another https origin is ignored', 'https://evil.test/', null],
    ['credentials are ignored', 'https://u:p@console.example/', null],
    ['not an address', 'console', null],
    ['absent', undefined, null],
  ])('%s', (_n, url, result) => expect(affiliateConsoleUrl(url, allowed)?.href ?? null).toBe(result));
  it('nothing is allowed by default', () => expect(affiliateConsoleUrl('https://console.example/', [])).toBeNull());
  it('the token goes URL-encoded in the fragment', () => {
    expect(affiliateConsoleTarget(new URL('https://console.example/a?b=1#old'), 'ro:1:single:9:ab+/=')).toBe('https://console.example/a?b=1#token=ro%3A1%3Asingle%3A9%3Aab%2B%2F%3D');
  });
});

describe('checks', () => {
  it.each([
    [{ existence: 'Deciding', isMainAccount: true, totalsFailed: false, totals: null }, 'undecided'],
    [{ existence: 'KeysDontMatch', isMainAccount: true, totalsFailed: false, totals: null }, 'undecided'],
    [{ existence: 'DoesNotExist', isMainAccount: null, totalsFailed: false, totals: null }, false],
    [{ existence: 'Exists', isMainAccount: null, totalsFailed: false, totals: null }, 'undecided'],
    [{ existence: 'Exists', isMainAccount: false, totalsFailed: false, totals: { total_referrals: 3, total_premium_referrals: 0 } }, false],
    [{ existence: 'Exists', isMainAccount: true, totalsFailed: true, totals: null }, false],
    [{ existence: 'Exists', isMainAccount: true, totalsFailed: false, totals: null }, 'undecided'],
    [{ existence: 'Exists', isMainAccount: true, totalsFailed: false, totals: { total_referrals: 3, total_premium_referrals: 3 } }, false],
    [{ existence: 'Exists', isMainAccount: true, totalsFailed: false, totals: { total_referrals: 3, total_premium_referrals: 2 } }, true],
  ])('upgrade check %#', (input, result) => expect(referralUpgradeCheck(input)).toBe(result));

  const payers = { accounts: [7, 9], addresses: ['0xAbCd000000000000000000000000000000000001'] };
  it.each([
    [7, true],
    ['9', true],
    [8, false],
    ['0xabcd000000000000000000000000000000000001', true],
    ['0xabcd000000000000000000000000000000000002', false],
    [null, false],
  ])('payer %s', (who, yes) => expect(isReferralPayer(payers, who)).toBe(yes));
});

describe('custom code', () => {
  it('strips every space and upper-cases', () => expect(normaliseCode('  my co\tde ')).toBe('MYCODE'));
  it.each([
    ['page', 'abc', 'OLD', { sending: false, done: false }, true],
    ['page', '   ', 'OLD', { sending: false, done: false }, false],
    ['page', 'abcd', 'OLD', { sending: true, done: false }, false],
    ['page', 'abcd', 'OLD', { sending: false, done: true }, false],
    ['invite', 'ABC', 'OLD', { sending: false, done: false }, false],
    ['invite', 'ABCD', 'OLD', { sending: false, done: false }, true],
    ['invite', 'OLDC', 'OLDC', { sending: false, done: false }, false],
    ['invite', 'ABCD', 'OLD', { sending: true, done: false }, false],
  ] as const)('%s dialog, %j', (where, input, current, state, ok) => expect(canSaveCode(where, input, current, state)).toBe(ok));
});

describe('share addresses', () => {
  it('form-encodes url and text with %20 for spaces', () => {
    const url = shareAddress('https://t.example/share/url', 'https://app.example/?referral=AB+C&source=telegram', TELEGRAM_SHARE_TEXT);
    expect(url).toBe(
      'https://t.example/share/url?url=https%3A%2F%2Fapp.example%2F%3Freferral%3DAB%2BC%26source%3Dtelegram&text=Trade%20perps%20on%20Quarvel%21%20Join%20me%20with%20my%20referral%20code%20%F0%9F%9A%80%0A',
    );
    expect(xShareText('@quarvel')).toBe('Trade perps on @quarvel! Join me with my referral code 🚀\n');
  });
});

describe('chart ticks and table height', () => {
  it.each([
    [0, 1, [1, 0.5, 0]],
    [0, 7.3, [8, 6, 4, 2, 0]],
    [0, 123, [150, 100, 50, 0]],
    [0, 0.034, [0.04, 0.03, 0.02, 0.01, 0]],
    [0, NaN, [0]],
  ])('ticks of %s..%s', (lo, hi, ticks) => expect(axisTicks(lo, hi).ticks).toEqual(ticks));
  it.each([
    [0, true, 900, 31.68 + 8 * 44 + 8],
    [0, false, 900, 31.68 + 44 + 8],
    [40, false, 900, 31.68 + 12 * 44 + 8],
    [40, false, 1460, 31.68 + 25 * 44 + 8],
  ])('%s rows, loading %s, window %s', (rows, loading, h, px) => expect(tableHeight(rows, loading, h)).toBeCloseTo(px, 6));
});
