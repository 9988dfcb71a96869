// Date patterns (date-fns tokens); the preference `dateFormatting` picks month-first or day-first.
import type { Preferences } from '../preferences';

const PATTERNS = {
  DAY_HOUR_MINUTE: ['d HH:mm', 'd HH:mm'],
  MONTH_DAY: ['M/d', 'd/M'],
  MONTH_DAY_HOUR_MINUTE: ['M/d HH:mm', 'd/M HH:mm'],
  MONTH_DAY_HOUR_MINUTE_SECOND: ['M/d HH:mm:ss', 'd/M HH:mm:ss'],
  MONTH_DAY_YEAR: ['M/d/yyyy', 'd/M/yyyy'],
  MONTH_DAY_YEAR_HOUR_MINUTE: ['M/d/yyyy HH:mm', 'd/M/yyyy HH:mm'],
  MONTH_DAY_YEAR_HOUR_MINUTE_SECOND: ['M/d/yyyy HH:mm:ss', 'd/M/yyyy HH:mm:ss'],
  HOUR_MINUTE: ['HH:mm', 'HH:mm'],
  HOUR_MINUTE_SECOND: ['HH:mm:ss', 'HH:mm:ss'],
} as const satisfies Record<string, readonly [string, string]>;

export type DatePatternKey = keyof typeof PATTERNS;

/** The pattern of a key in the order the preference asks for ("d/M/yyyy": day first). */
export function datePattern(key: DatePatternKey, dateFormatting: Preferences['dateFormatting']): string {
  return PATTERNS[key][dateFormatting === 'd/M/yyyy' ? 1 : 0];
}
