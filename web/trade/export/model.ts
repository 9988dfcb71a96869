// History export rules: date presets and ranges, the typed date text, timestamps, the request's
// filters, the saved file's name and the export page's result lines. Calendar days are ISO texts
// "yyyy-mm-dd", which compare as they sort.

export type ExportType = 'trade' | 'funding';
export type ExportOutcome = 'downloaded' | 'empty' | 'failed';
export type DateOrder = 'M/d/yyyy' | 'd/M/yyyy';
/** a calendar day "yyyy-mm-dd" */
export type Day = string;

export interface DayRange {
  from: Day | null;
  to: Day | null;
}

export const MIN_EXPORT_DAY: Day = '2025-01-17';
export const NO_EXPORT_DATA_CODE = 22504;
export const POLL_INTERVAL_MS = 2_000;
export const MAX_NETWORK_ERRORS = 15;
export const EXPORT_TIMEOUT_MS = 2_700_000;
/** the object address of a saved file is released this long after the link is followed */
export const OBJECT_URL_RELEASE_MS = 60_000;
const DAY_MS = 86_400_000;

// ---- days -----------------------------------------------------------------------------------

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export const dayOfUtc = (ms: number): Day => new Date(ms).toISOString().slice(0, 10);
export const dayOfLocal = (d: Date): Day => `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function dayMs(day: Day): number {
  return Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
}

export const addDays = (day: Day, n: number): Day => dayOfUtc(dayMs(day) + n * DAY_MS);
const later = (a: Day, b: Day) => (a > b ? a : b);
const earlier = (a: Day, b: Day) => (a < b ? a : b);

/** Calendar days from `from` to `to`, both counted. */
export const rangeDayCount = (from: Day, to: Day): number => Math.round((dayMs(to) - dayMs(from)) / DAY_MS) + 1;

// ---- presets --------------------------------------------------------------------------------

export type Preset = string;
export const PAGE_DEFAULT_PRESET = 'last_30_days';
export const BUTTON_DEFAULT_PRESET = 'last_14_days';

/** The export page's presets: three last-days spans, ytd, one per year from 2025, custom. */
export function pagePresets(today: Day): Preset[] {
  const years: Preset[] = [];
  for (let y = 2025; y <= Number(today.slice(0, 4)); y++) years.push(`year_${y}`);
  return ['last_7_days', 'last_30_days', 'last_90_days', 'ytd', ...years, 'custom'];
}

export const BUTTON_PRESETS: readonly Preset[] = ['last_14_days', 'last_30_days', 'last_90_days', 'ytd', 'custom'];

/** The range a preset spans on `today`; null for `custom` (and unknown ids). */
export function presetRange(preset: Preset, today: Day): { from: Day; to: Day } | null {
  const days = /^last_(\d+)_days$/.exec(preset);
  if (days) return { from: addDays(today, -(Number(days[1]) - 1)), to: today };
  if (preset === 'ytd') return { from: later(`${today.slice(0, 4)}-01-01`, MIN_EXPORT_DAY), to: today };
  const year = /^year_(\d{4})$/.exec(preset);
  if (year) return { from: later(`${year[1]}-01-01`, MIN_EXPORT_DAY), to: earlier(`${year[1]}-12-31`, today) };
  return null;
}

/** The label of a preset: a translation key with its values, or a plain text (a year). */
export function presetLabel(preset: Preset): { key: string; values?: Record<string, unknown> } | { text: string } {
  const days = /^last_(\d+)_days$/.exec(preset);
  if (days) return { key: 'count_days_short', values: { count: Number(days[1]) } };
  if (preset === 'ytd') return { key: 'pnl_balance_chart_timeline_ytd_title' };
  const year = /^year_(\d{4})$/.exec(preset);
  if (year) return { text: year[1] };
  return { key: 'custom' };
}

/** From and to present, from not after to, from not before the minimum, to not after today. */
export function isValidRange(range: DayRange, today: Day): boolean {
  const { from, to } = range;
  return from !== null && to !== null && from <= to && from >= MIN_EXPORT_DAY && to <= today;
}

/** The export page's timestamps: 00:00:00.000 UTC of from to 23:59:59.999 UTC of to. */
export function utcTimestamps(from: Day, to: Day): { startTimestamp: number; endTimestamp: number } {
  return { startTimestamp: dayMs(from), endTimestamp: dayMs(to) + DAY_MS - 1 };
}

/** The table button's timestamps: local midnight of from to local 23:59:59.999 of to. */
export function localTimestamps(from: Day, to: Day): { startTimestamp: number; endTimestamp: number } {
  const at = (day: Day, h: number, m: number, s: number, ms: number) =>
    new Date(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)), h, m, s, ms).getTime();
  return { startTimestamp: at(from, 0, 0, 0, 0), endTimestamp: at(to, 23, 59, 59, 999) };
}

// ---- date text ------------------------------------------------------------------------------

export const datePlaceholder = (order: DateOrder) => (order === 'd/M/yyyy' ? 'DD/MM/YYYY' : 'MM/DD/YYYY');
export const DATE_TEXT_MAX_LENGTH = 10;

/** Keeps digits and "/" and groups them as two, two and four characters. */
export function normaliseDateText(text: string): string {
  const kept = text.replace(/[^\d/]/g, '');
  const parts = kept.split('/');
  if (parts.length >= 3) return `${parts[0].slice(0, 2)}/${parts[1].slice(0, 2)}/${parts[2].slice(0, 4)}`;
  if (parts.length === 2) {
    const [a, b] = parts;
    return b.length <= 2 ? `${a.slice(0, 2)}/${b}` : `${a.slice(0, 2)}/${b.slice(0, 2)}/${b.slice(2, 6)}`;
  }
  const digits = kept.slice(0, 8);
  return [digits.slice(0, 2), digits.slice(2, 4), digits.slice(4, 8)].filter((g) => g !== '').join('/');
}

/** A complete, valid date in the chosen order, else null. */
export function parseDateText(text: string, order: DateOrder): Day | null {
  const m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(text);
  if (!m) return null;
  const [first, second, year] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const [day, month] = order === 'd/M/yyyy' ? [first, second] : [second, first];
  if (month < 1 || month > 12 || day < 1) return null;
  const d = new Date(Date.UTC(year, month - 1, day));
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== day) return null;
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

/** A day as the date fields write it. */
export function formatDateText(day: Day, order: DateOrder): string {
  const [y, m, d] = [day.slice(0, 4), day.slice(5, 7), day.slice(8, 10)];
  return order === 'd/M/yyyy' ? `${d}/${m}/${y}` : `${m}/${d}/${y}`;
}

export interface DateEdit {
  /** the field's text before the change */
  previous: string;
  /** the text as typed */
  typed: string;
  /** the caret sits at the end of the typed text */
  caretAtEnd: boolean;
  order: DateOrder;
  maxDay: Day;
}

/**
 * One change of a date field: the text it shows and the day it holds. Text typed at the end that
 * reads a day before the minimum becomes the minimum; a day after the maximum leaves the side empty.
 */
export function applyDateEdit(edit: DateEdit): { text: string; day: Day | null } {
  let text = normaliseDateText(edit.typed);
  const deleted = edit.typed.length < edit.previous.length;
  let day = parseDateText(text, edit.order);
  if (!deleted && edit.caretAtEnd && day !== null && day < MIN_EXPORT_DAY) {
    text = formatDateText(MIN_EXPORT_DAY, edit.order);
    day = MIN_EXPORT_DAY;
  }
  if (day !== null && day < MIN_EXPORT_DAY) day = MIN_EXPORT_DAY;
  if (day !== null && day > edit.maxDay) day = null;
  return { text, day };
}

// ---- request and file -----------------------------------------------------------------------

export interface TableFilterValues {
  side: string;
  role: string;
  tradeType: string;
}

/** The export request's filters taken from the table's filters. */
export function tableFilterParams(type: ExportType, filters: TableFilterValues, aggregateByOrder: boolean) {
  const side = filters.side === 'asks' ? 'short' : filters.side === 'bids' ? 'long' : 'all';
  return type === 'trade' ? { side, role: filters.role, tradeType: filters.tradeType, aggregate: aggregateByOrder } : { side };
}

/** "quarvel-<type>-export-<ISO ms Z>-UTC.csv" at the moment of download. */
export const exportFileName = (type: ExportType, nowMs: number) => `quarvel-${type}-export-${new Date(nowMs).toISOString()}-UTC.csv`;

/** The account of a token that begins with the read-only marker: the number in its second field. */
export function tokenAccountIndex(token: string, marker: string): number | null {
  const t = token.trim();
  if (!t.startsWith(`${marker}:`)) return null;
  const second = t.split(':')[1];
  if (!/^\d{1,15}$/.test(second)) return null;
  return Number(second);
}

/** The export page's result: started text, then the empty types; null when nothing came back. */
export function resultLines(results: readonly { type: ExportType; outcome: ExportOutcome }[]): string[] | null {
  const downloaded = results.filter((r) => r.outcome === 'downloaded').length;
  const empty = results.filter((r) => r.outcome === 'empty');
  if (downloaded === 0 && empty.length === 0) return null;
  const lines: string[] = [];
  if (downloaded === 2) lines.push('export_both_started');
  else if (downloaded === 1) lines.push('export_started');
  for (const r of empty) lines.push(r.type === 'trade' ? 'export_no_trade_history' : 'export_no_funding_history');
  return lines;
}

/** The button dialog's range summary: one day, or from - to; null when invalid. */
export function rangeSummary(range: DayRange, format: (day: Day) => string): string | null {
  if (range.from === null || range.to === null || range.from > range.to) return null;
  return range.from === range.to ? format(range.from) : `${format(range.from)} - ${format(range.to)}`;
}
