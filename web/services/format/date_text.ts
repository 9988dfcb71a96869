// Dates written with the page's date patterns (date-fns tokens), in local time.
import { format } from 'date-fns';
import { datePattern, type DatePatternKey } from '../../core/state/constants/date_patterns';
import type { Preferences } from '../../core/state/preferences';

export function formatDateKey(date: Date, key: DatePatternKey, dateFormatting: Preferences['dateFormatting']): string {
  return format(date, datePattern(key, dateFormatting));
}
