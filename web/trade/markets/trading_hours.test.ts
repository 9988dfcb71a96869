import { describe, expect, it } from 'vitest';
import {
  fillText,
  isAlwaysOpen,
  mergeSessions,
  minuteText,
  parseDaySpec,
  parseTradingHours,
  sessionsOfDate,
  statusText,
  tradingHoursStatus,
  userHours,
  utcOffsetText,
  type TradingHours,
} from './trading_hours';

const NEW_YORK = 'America/New_York;0930-1600,0930-1600,0930-1600,0930-1600,0930-1600,C,C;1225/C';

function hours(text: string): TradingHours {
  const parsed = parseTradingHours(text);
  if (!parsed) throw new Error('always open');
  return parsed;
}

function sentence(text: string, at: string, zone: string): string {
  const status = tradingHoursStatus(hours(text), new Date(at), zone);
  const t = statusText(status);
  return fillText(t.fallback, t.values);
}

describe('reading the hours', () => {
  it.each([
    ['2200-0000', [{ start: 1320, end: 1440 }]],
    ['0900-1200&1200-1500', [{ start: 540, end: 900 }]],
    ['0900-1300&1200-1500', [{ start: 540, end: 780 }, { start: 720, end: 900 }]],
    ['C', [{ start: 0, end: 0 }]],
    ['O', [{ start: 0, end: 1440 }]],
    // hours above 24, minutes above 59 and an end before the start are dropped
    ['2599-2600', [{ start: 0, end: 0 }]],
    ['0960-1000&1000-1100', [{ start: 600, end: 660 }]],
    ['1500-1200', [{ start: 0, end: 0 }]],
    ['junk', [{ start: 0, end: 0 }]],
  ])('%s', (spec, expected) => {
    expect(mergeSessions(parseDaySpec(spec))).toEqual(expected);
  });

  it('empty text and seven "O" days without special days are always open; a special day is not', () => {
    expect(parseTradingHours('')).toBeNull();
    expect(isAlwaysOpen(hours('UTC;O,O,O,O,O,O,O'))).toBe(true);
    expect(isAlwaysOpen(hours('UTC;O,O,O,O,O,O,O;1225/C'))).toBe(false);
    expect(isAlwaysOpen(hours('UTC;O,O,O,O,O,O,C'))).toBe(false);
  });

  it('reads an unknown zone as UTC (not a NaN offset that keeps the market closed)', () => {
    const parsed = hours('Mars/Base;0900-1700,0900-1700,0900-1700,0900-1700,0900-1700,C,C');
    expect(parsed.timeZone).toBe('UTC');
    // Monday 14 December 2026, 10:00 UTC
    expect(tradingHoursStatus(parsed, new Date('2026-12-14T10:00:00Z'), 'UTC').open).toBe(true);
  });
});

describe('sessions in the user zone', () => {
  const fromBerlin = (at: string) => userHours(hours(NEW_YORK), new Date(at), 'Europe/Berlin');

  it('New York seen from Berlin opens 15:30-22:00 on weekdays and is closed on 25 December', () => {
    const user = fromBerlin('2026-12-14T12:00:00Z');
    expect(user.d).toBe(360);
    // Thursday 24th, Friday 25th, Monday 28th
    expect(sessionsOfDate(user, { year: 2026, month: 12, day: 24, weekday: 3 })).toEqual([{ start: 930, end: 1320 }]);
    expect(sessionsOfDate(user, { year: 2026, month: 12, day: 25, weekday: 4 })).toEqual([{ start: 0, end: 0 }]);
    expect(sessionsOfDate(user, { year: 2026, month: 12, day: 28, weekday: 0 })).toEqual([{ start: 930, end: 1320 }]);
  });

  it('a session spilling past midnight lands on the next day and wraps Sunday to Monday', () => {
    const user = userHours(hours('UTC;C,C,C,C,C,C,2000-2300'), new Date('2026-12-14T12:00:00Z'), 'Asia/Tokyo');
    expect(user.d).toBe(540);
    // Sunday 20:00-23:00 UTC is Monday 05:00-08:00 in Tokyo
    expect(user.week[0].filter((s) => s.end > s.start)).toEqual([{ start: 300, end: 480 }]);
    expect(user.week[6].every((s) => s.start === s.end)).toBe(true);
  });

  it('a user behind the market sees a closed special day begin the evening before', () => {
    const user = userHours(hours('UTC;O,O,O,O,O,O,O;1225/C'), new Date('2026-12-14T12:00:00Z'), 'America/Los_Angeles');
    expect(user.d).toBe(-480);
    expect(sessionsOfDate(user, { year: 2026, month: 12, day: 24, weekday: 3 })).toEqual([{ start: 0, end: 960 }]);
    expect(sessionsOfDate(user, { year: 2026, month: 12, day: 25, weekday: 4 })).toEqual([{ start: 960, end: 1440 }]);
  });
});

describe('open now and the next change', () => {
  it.each([
    // Monday 14 December 2026; Berlin is UTC+1
    ['open in the session', NEW_YORK, '2026-12-14T15:00:00Z', 'Europe/Berlin', 'Market is open until 22:00 UTC+1'],
    ['before the session', NEW_YORK, '2026-12-14T10:00:00Z', 'Europe/Berlin', 'Market is closed until 15:30 UTC+1'],
    ['Friday evening: opens Monday', NEW_YORK, '2026-12-18T22:00:00Z', 'Europe/Berlin', 'Market is closed until Monday 15:30 UTC+1'],
    ['Christmas Eve evening: the holiday is skipped', NEW_YORK, '2026-12-24T22:00:00Z', 'Europe/Berlin', 'Market is closed until Monday 15:30 UTC+1'],
    ['a 24:00 session before a closed day names that day', 'UTC;O,O,O,O,O,C,C', '2026-12-18T10:00:00Z', 'UTC', 'Market is open until Saturday 00:00 UTC+0'],
    ['a user at UTC+5:30', 'UTC;0900-1700,0900-1700,0900-1700,0900-1700,0900-1700,C,C', '2026-12-14T08:00:00Z', 'Asia/Kolkata', 'Market is closed until 14:30 UTC+5:30'],
    ['closed for good', 'UTC;C,C,C,C,C,C,C', '2026-12-14T08:00:00Z', 'UTC', 'Market is closed'],
    ['open a week, closed on a special day months away', 'UTC;O,O,O,O,O,O,O;0704/C', '2026-12-14T08:00:00Z', 'UTC', 'Market is open until 4 July 00:00 UTC+0'],
  ])('%s', (_name, text, at, zone, expected) => {
    expect(sentence(text, at, zone)).toBe(expected);
  });

  it('counts the closing minute as open and the opening minute as open', () => {
    const parsed = hours('UTC;0930-1600,0930-1600,0930-1600,0930-1600,0930-1600,C,C');
    expect(tradingHoursStatus(parsed, new Date('2026-12-14T09:29:00Z'), 'UTC').open).toBe(false);
    expect(tradingHoursStatus(parsed, new Date('2026-12-14T09:30:00Z'), 'UTC').open).toBe(true);
    expect(tradingHoursStatus(parsed, new Date('2026-12-14T16:01:00Z'), 'UTC').open).toBe(false);
  });

  it('texts of minutes and offsets', () => {
    expect([minuteText(0), minuteText(930), minuteText(1440)]).toEqual(['00:00', '15:30', '24:00']);
    expect([utcOffsetText(60), utcOffsetText(-300), utcOffsetText(330), utcOffsetText(-570)]).toEqual(['UTC+1', 'UTC-5', 'UTC+5:30', 'UTC-9:30']);
  });
});
