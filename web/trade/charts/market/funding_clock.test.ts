import { describe, expect, it } from 'vitest';
import { nextFundingCountdown, serverClock } from './FundingView';

const HOUR = Date.UTC(2026, 11, 16, 5, 0, 0);

describe('the funding countdown on the exchange clock', () => {
  it.each([
    ['no drift measured', HOUR + 30_000, undefined, '59:30'],
    // the local clock runs 45 s ahead: on the exchange the hour is still 15 s away
    ['local clock ahead', HOUR + 30_000, 45_000, '00:15'],
    ['local clock behind past the hour on the exchange', HOUR - 10_000, -20_000, '59:50'],
  ])('%s', (_, local, drift, text) => {
    expect(nextFundingCountdown(serverClock(local, drift))).toBe(text);
  });
});
