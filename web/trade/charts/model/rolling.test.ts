import { describe, expect, it } from 'vitest';
import { estimatedPoints, nextHourEstimate, rollCountdown, rollDate, rollFlagChangeIn, rollView, rollWindow, type RollingInfo } from './rolling';

const H = 3_600_000;
// Tuesday 2026-12-15 12:00 UTC (07:00 in New York)
const NOW = Date.UTC(2026, 11, 15, 12);
const day = (n: number) => NOW + n * 24 * H;

const info = (over: Partial<RollingInfo> = {}): RollingInfo =>
  ({
    symbol: 'OIL',
    current: { weight: 0.6, symbol: 'CLF7', platform: 'x' },
    next: { weight: 0.4, symbol: 'CLG7', platform: 'x' },
    roll_times_ms: [day(-2), day(-1), day(1), day(2), day(3)],
    estimated_roll_increase: '1.5',
    estimated_fundings: { [String(NOW + H)]: '0.0012', [String(NOW + 2 * H)]: '-0.0003', [String(NOW - H)]: '0.0009' },
    ...over,
  }) as RollingInfo;

describe('contract roll', () => {
  it('moves the next contract from 20 % to 40 % in the second of five steps summing to 100 %', () => {
    const v = rollView(info(), NOW, 2);
    expect(v.steps.map((s) => [s.beforeNext, s.afterNext, s.state])).toEqual([
      [0, 20, 'completed'],
      [20, 40, 'completed'],
      [40, 60, 'in-progress'],
      [60, 80, 'pending'],
      [80, 100, 'pending'],
    ]);
    expect(v.steps[1]).toMatchObject({ beforeCurrent: 80, afterCurrent: 60 });
    expect([v.currentStep, v.totalSteps, v.inProgress, v.nextRoll]).toEqual([3, 5, true, day(1)]);
    expect([v.currentWeight, v.nextWeight, v.indexDelta, v.estimatedRate]).toEqual([60, 40, '+1.50', '+0.0012%']);
  });

  it.each([
    ['fractions', 0.75, 0.25, [75, 25]],
    ['percentages', 75, 25, [75, 25]],
    ['a rounded fraction', 0.333, 0.667, [33, 67]],
  ])('reads weights given as %s', (_n, current, next, want) => {
    const v = rollView(info({ current: { weight: current, symbol: 'a', platform: 'x' }, next: { weight: next, symbol: 'b', platform: 'x' } }), NOW, 2);
    expect([v.currentWeight, v.nextWeight]).toEqual(want);
  });

  it('ends the roll at its last roll time and wakes exactly then when that is within a day', () => {
    const last = info({ roll_times_ms: [day(-3), NOW + 5 * H] });
    expect(rollView(last, NOW, 2).inProgress).toBe(true);
    expect(rollFlagChangeIn(last, NOW)).toBe(5 * H);
    expect(rollView(last, NOW + 5 * H, 2).inProgress).toBe(false);
    expect(rollFlagChangeIn(info(), NOW)).toBeNull();
    expect(rollFlagChangeIn(info({ roll_times_ms: [] }), NOW)).toBeNull();
  });

  it.each([
    [NOW + 59 * 60_000 + 5_000, '59:05'],
    [NOW + 26 * H + 61_000, '26:01:01'],
    [NOW, '-'],
    [null, '-'],
  ])('counts down to %s as %s', (target, text) => expect(rollCountdown(target, NOW)).toBe(text));

  it.each([
    ['the next full hour', { [String(NOW + H)]: '0.0012', [String(NOW + 2 * H)]: '-0.0003' }, '+0.0012%'],
    ['the earliest later one without it', { [String(NOW + 3 * H)]: '-0.0003', [String(NOW + 2 * H)]: '-0.00046' }, '-0.0005%'],
    ['nothing when all lie before', { [String(NOW - H)]: '0.0012' }, null],
  ])('takes the estimate of %s', (_n, fundings, text) => expect(nextHourEstimate({ estimated_fundings: fundings }, NOW + 60_000)).toBe(text));

  it('appends only the estimates after the last actual point, in seconds and in order', () => {
    expect(estimatedPoints(info(), (NOW + 30 * 60_000) / 1000)).toEqual([
      [(NOW + H) / 1000, 0.0012],
      [(NOW + 2 * H) / 1000, -0.0003],
    ]);
    expect(estimatedPoints(null, null)).toEqual([]);
  });

  it('writes roll dates in New York time, and the window from the first to the last day', () => {
    // 19:30 UTC is 14:30 in New York in December
    expect(rollDate(Date.UTC(2026, 11, 15, 19, 30))).toBe('Dec 15, 2:30 PM ET');
    // and in summer 18:30 UTC is 14:30 too
    expect(rollDate(Date.UTC(2026, 6, 1, 18, 30))).toBe('Jul 1, 2:30 PM ET');
    expect(rollWindow(info())).toBe('Dec 13–Dec 18');
    expect(rollWindow(info({ roll_times_ms: [] }))).toBe('-');
  });
});
