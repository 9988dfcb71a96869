// Dates written with the page's date patterns (tokens yyyy, M, d, HH, mm, ss), in local time.
import { datePattern, type DatePatternKey } from '../../core/state/constants/date_patterns';
import type { Preferences } from '../../core/state/preferences';

const two = (n: number) => String(n).padStart(2, '0');

export function formatWithPattern(date: Date, pattern: string): string {
  return pattern.replace(/yyyy|HH|mm|ss|M|d/g, (token) => {
    switch (token) {
      case 'yyyy':
        return String(date.getFullYear());
      case 'HH':
        return two(date.getHours());
      case 'mm':
        return two(date.getMinutes());
      case 'ss':
        return two(date.getSeconds());
      case 'M':
        return String(date.getMonth() + 1);
      default:
        return String(date.getDate());
    }
  });
}

export function formatDateKey(date: Date, key: DatePatternKey, dateFormatting: Preferences['dateFormatting']): string {
  return formatWithPattern(date, datePattern(key, dateFormatting));
}
