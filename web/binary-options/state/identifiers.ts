// Identifiers of "Up or Down" events: market symbols, event slugs, duration labels and the time
// range of an occurrence.

export interface BOSymbolInfo {
  /** the underlying, upper case */
  symbol: string;
  /** the market symbol in lower case: the occurrence's page */
  slug: string;
  /** ms */
  occurrenceStartAt: number;
  occurrenceEndAt: number;
}

const SYMBOL_PATTERN = /^([A-Z0-9]+)-UPDOWN-(\d+)([SMH])-(\d+)$/;
const UNIT_SECONDS: Record<string, number> = { S: 1, M: 60, H: 3600 };

/** "ETH-UPDOWN-5M-1767225600" read into its parts; null when the symbol is not an up/down market's. */
export function parseBOSymbol(marketSymbol: string | null | undefined): BOSymbolInfo | null {
  const m = SYMBOL_PATTERN.exec(marketSymbol ?? '');
  if (!m) return null;
  const n = Number(m[2]);
  const start = Number(m[4]);
  if (!Number.isSafeInteger(n) || !Number.isSafeInteger(start)) return null;
  return {
    symbol: m[1],
    slug: marketSymbol!.toLowerCase(),
    occurrenceStartAt: start * 1000,
    occurrenceEndAt: (start + n * UNIT_SECONDS[m[3]]) * 1000,
  };
}

/** The page slug of an occurrence: its series tag and its start in unix seconds. */
export function eventSlug(event: { tag: string; start_at: number }): string {
  return `${event.tag}-${Math.trunc(event.start_at / 1000)}`;
}

export interface ParsedSlug {
  tag: string;
  /** unix seconds */
  start: number;
}

/** A slug split at its last "-": the part after it must be 10 or more digits. */
export function parseEventSlug(slug: string | null | undefined): ParsedSlug | null {
  if (!slug) return null;
  const at = slug.lastIndexOf('-');
  if (at <= 0) return null;
  const digits = slug.slice(at + 1);
  if (!/^\d{10,}$/.test(digits)) return null;
  const start = Number(digits);
  if (!Number.isSafeInteger(start)) return null;
  return { tag: slug.slice(0, at), start };
}

export interface DurationLabel {
  key: 'duration_seconds' | 'duration_minutes' | 'duration_hours';
  count: number;
}

/** The translation key and count naming a duration in ms ("5 min"). */
export function durationLabel(ms: number): DurationLabel {
  const s = Math.round(ms / 1000);
  if (s < 60) return { key: 'duration_seconds', count: s };
  if (s < 3600) return { key: 'duration_minutes', count: Math.round(s / 60) };
  return { key: 'duration_hours', count: Math.round((s / 3600) * 100) / 100 };
}

const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(timeZone: string | undefined, seconds: boolean, zone: boolean): Intl.DateTimeFormat {
  const key = `${timeZone ?? ''}|${seconds}|${zone}`;
  let f = formatters.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat('en-GB', {
      hour: '2-digit',
      minute: '2-digit',
      ...(seconds ? { second: '2-digit' } : {}),
      hourCycle: 'h23',
      ...(zone ? { timeZoneName: 'short' } : {}),
      ...(timeZone ? { timeZone } : {}),
    });
    formatters.set(key, f);
  }
  return f;
}

function clock(ms: number, timeZone: string | undefined, seconds: boolean): string {
  return formatter(timeZone, seconds, false).format(new Date(ms));
}

/** The time zone's short name at an instant ("UTC", "GMT+1", "EST"). */
export function shortZoneName(ms: number, timeZone?: string): string {
  return formatter(timeZone, false, true).formatToParts(new Date(ms)).find((p) => p.type === 'timeZoneName')?.value ?? '';
}

/** "14:00–14:05 UTC": start and end on a 24-hour clock, seconds when the span is under a minute. */
export function occurrenceTimeRange(startMs: number, endMs: number, timeZone?: string): string {
  const seconds = endMs - startMs < 60_000;
  const zone = shortZoneName(startMs, timeZone);
  return `${clock(startMs, timeZone, seconds)}\u2013${clock(endMs, timeZone, seconds)}${zone ? ` ${zone}` : ''}`;
}
