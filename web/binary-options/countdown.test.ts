import { describe, expect, it } from 'vitest';
import { countdown } from './countdown';

describe('countdown', () => {
  const now = Date.UTC(2026, 11, 14, 9, 0, 0);
  it.each([
    [86_400_000, { kind: 'stamp', text: '15 Dec, 09:00' }],
    [86_399_000, { kind: 'ticker', hours: 23, minutes: 59, seconds: 59, text: '23:59:59' }],
    [65_500, { kind: 'ticker', hours: 0, minutes: 1, seconds: 6, text: '01:06' }],
    [-5_000, { kind: 'ticker', hours: 0, minutes: 0, seconds: 0, text: '00:00' }],
  ])('%s ms ahead', (ahead, expected) => {
    expect(countdown(now + ahead, now, 'UTC')).toEqual(expected);
  });
});
