import { describe, expect, it } from 'vitest';
import { formatDateKey } from './date_text';

// local times: single-digit month, day, hour, minute and second, then two-digit ones at the year's end
const EARLY = new Date(2026, 0, 5, 3, 4, 9);
const LATE = new Date(2026, 11, 31, 23, 59, 58);

describe('date texts', () => {
  it.each([
    ['DAY_HOUR_MINUTE', 'M/d/yyyy', '5 03:04', '31 23:59'],
    ['DAY_HOUR_MINUTE', 'd/M/yyyy', '5 03:04', '31 23:59'],
    ['MONTH_DAY', 'M/d/yyyy', '1/5', '12/31'],
    ['MONTH_DAY', 'd/M/yyyy', '5/1', '31/12'],
    ['MONTH_DAY_HOUR_MINUTE', 'M/d/yyyy', '1/5 03:04', '12/31 23:59'],
    ['MONTH_DAY_HOUR_MINUTE', 'd/M/yyyy', '5/1 03:04', '31/12 23:59'],
    ['MONTH_DAY_HOUR_MINUTE_SECOND', 'M/d/yyyy', '1/5 03:04:09', '12/31 23:59:58'],
    ['MONTH_DAY_HOUR_MINUTE_SECOND', 'd/M/yyyy', '5/1 03:04:09', '31/12 23:59:58'],
    ['MONTH_DAY_YEAR', 'M/d/yyyy', '1/5/2026', '12/31/2026'],
    ['MONTH_DAY_YEAR', 'd/M/yyyy', '5/1/2026', '31/12/2026'],
    ['MONTH_DAY_YEAR_HOUR_MINUTE', 'M/d/yyyy', '1/5/2026 03:04', '12/31/2026 23:59'],
    ['MONTH_DAY_YEAR_HOUR_MINUTE', 'd/M/yyyy', '5/1/2026 03:04', '31/12/2026 23:59'],
    ['MONTH_DAY_YEAR_HOUR_MINUTE_SECOND', 'M/d/yyyy', '1/5/2026 03:04:09', '12/31/2026 23:59:58'],
    ['MONTH_DAY_YEAR_HOUR_MINUTE_SECOND', 'd/M/yyyy', '5/1/2026 03:04:09', '31/12/2026 23:59:58'],
    ['HOUR_MINUTE', 'M/d/yyyy', '03:04', '23:59'],
    ['HOUR_MINUTE', 'd/M/yyyy', '03:04', '23:59'],
    ['HOUR_MINUTE_SECOND', 'M/d/yyyy', '03:04:09', '23:59:58'],
    ['HOUR_MINUTE_SECOND', 'd/M/yyyy', '03:04:09', '23:59:58'],
  ] as const)('%s with %s', (key, order, early, late) => {
    expect(formatDateKey(EARLY, key, order)).toBe(early);
    expect(formatDateKey(LATE, key, order)).toBe(late);
  });
});
