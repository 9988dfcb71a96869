// A market's trading hours: the configuration text, its sessions moved into the user's time zone,
// whether the market is open now and when it next closes or opens. Pure; offsets come from
// date-fns-tz and every function takes "now" and the user's zone.
import { getTimezoneOffset, toZonedTime } from 'date-fns-tz';

/** Minutes of a day: [start, end], 0..1440; {0, 0} is a closed day. */
export interface Session {
  start: number;
  end: number;
}

export const DAY_MINUTES = 1440;
const CLOSED: Session = { start: 0, end: 0 };
const OPEN: Session = { start: 0, end: DAY_MINUTES };

export interface TradingHours {
  /** the market's zone; an unknown name reads as UTC */
  timeZone: string;
  /** Monday first */
  week: Session[][];
  /** "MMDD" -> sessions */
  special: Map<string, Session[]>;
}

/** Whether the zone is one the date library knows (an unknown one gives a NaN offset). */
export function isKnownTimeZone(zone: string): boolean {
  return zone !== '' && Number.isFinite(getTimezoneOffset(zone, new Date(0)));
}

function parseTime(text: string): number | null {
  if (!/^\d{4}$/.test(text)) return null;
  const hours = Number(text.slice(0, 2));
  const minutes = Number(text.slice(2));
  if (hours > 24 || minutes > 59) return null;
  const value = hours * 60 + minutes;
  return value > DAY_MINUTES ? null : value;
}

/**
 * One day's hours: "C" closed, "O" open all day, else sessions "HHMM-HHMM" joined by "&"
 * (an end of "0000" is the end of the day). A session that does not read, runs past 24:00 or ends
 * before it starts is dropped; a day left without sessions is closed.
 */
export function parseDaySpec(text: string): Session[] {
  const spec = text.trim();
  if (spec === 'C' || spec === '') return [CLOSED];
  if (spec === 'O') return [OPEN];
  const sessions: Session[] = [];
  for (const part of spec.split('&')) {
    const [from, to, extra] = part.trim().split('-');
    if (extra !== undefined || from === undefined || to === undefined) continue;
    const start = parseTime(from);
    let end = parseTime(to);
    if (start === null || end === null) continue;
    if (to === '0000') end = DAY_MINUTES;
    if (end < start) continue;
    sessions.push({ start, end });
  }
  return sessions.length > 0 ? sessions : [CLOSED];
}

/** The configuration text, or null when empty (always open). */
export function parseTradingHours(text: string | null | undefined): TradingHours | null {
  if (!text || text.trim() === '') return null;
  const [zoneField = '', weekField = '', specialField = ''] = text.split(';');
  const zone = zoneField.trim() || 'UTC';
  const days = weekField.split(',');
  const week: Session[][] = [];
  for (let i = 0; i < 7; i += 1) week.push(parseDaySpec(days[i] ?? 'C'));
  const special = new Map<string, Session[]>();
  for (const entry of specialField.split(',')) {
    const [day, spec] = entry.trim().split('/');
    if (!day || spec === undefined || !/^\d{4}/.test(day)) continue;
    const key = day.slice(0, 4);
    const month = Number(key.slice(0, 2));
    const date = Number(key.slice(2));
    if (month < 1 || month > 12 || date < 1 || date > 31) continue;
    special.set(key, parseDaySpec(spec));
  }
  return { timeZone: isKnownTimeZone(zone) ? zone : 'UTC', week, special };
}

/** Open every minute of every day: seven full days and no special days. */
export function isAlwaysOpen(hours: TradingHours | null): boolean {
  if (!hours) return true;
  return hours.special.size === 0 && hours.week.every((day) => day.length === 1 && day[0].start === 0 && day[0].end === DAY_MINUTES);
}

/** Offset of a zone at a moment, in minutes; an unknown zone is UTC. */
export function zoneOffsetMinutes(zone: string, at: Date): number {
  const ms = getTimezoneOffset(zone, at);
  return Number.isFinite(ms) ? Math.round(ms / 60_000) : 0;
}

/** Sorts by start and merges sessions that touch (one starts where the previous ends); none -> closed. */
export function mergeSessions(sessions: readonly Session[]): Session[] {
  const sorted = [...sessions].sort((a, b) => a.start - b.start || a.end - b.end);
  const out: Session[] = [];
  for (const s of sorted) {
    const last = out[out.length - 1];
    if (last && last.end === s.start) last.end = Math.max(last.end, s.end);
    else out.push({ ...s });
  }
  return out.length > 0 ? out : [{ ...CLOSED }];
}

type Spill = { day: -1 | 0 | 1; session: Session };

/** One session moved by d minutes: on its day, wholly on a neighbour, or split over two days. */
export function shiftSession(session: Session, d: number): Spill[] {
  const s = session.start + d;
  const e = session.end + d;
  if (s >= 0 && e <= DAY_MINUTES) return [{ day: 0, session: { start: s, end: e } }];
  if (e <= 0) return [{ day: -1, session: { start: s + DAY_MINUTES, end: e + DAY_MINUTES } }];
  if (s >= DAY_MINUTES) return [{ day: 1, session: { start: s - DAY_MINUTES, end: e - DAY_MINUTES } }];
  if (s < 0) {
    return [
      { day: -1, session: { start: s + DAY_MINUTES, end: DAY_MINUTES } },
      { day: 0, session: { start: 0, end: e } },
    ];
  }
  return [
    { day: 0, session: { start: s, end: DAY_MINUTES } },
    { day: 1, session: { start: 0, end: e - DAY_MINUTES } },
  ];
}

/** The week moved by d minutes, wrapping around it (Monday's previous day is Sunday). */
export function shiftWeek(week: readonly Session[][], d: number): Session[][] {
  const out: Session[][] = week.map(() => []);
  week.forEach((sessions, day) => {
    for (const session of sessions) for (const spill of shiftSession(session, d)) out[(day + spill.day + 7) % 7].push(spill.session);
  });
  return out.map(mergeSessions);
}

const monthDayKey = (month: number, day: number) => `${String(month).padStart(2, '0')}${String(day).padStart(2, '0')}`;

/** Special days moved by d minutes over the calendar of the given year. */
export function shiftSpecial(special: ReadonlyMap<string, Session[]>, d: number, year: number): Map<string, Session[]> {
  const moved = new Map<string, Session[]>();
  for (const [key, sessions] of special) {
    const month = Number(key.slice(0, 2));
    const day = Number(key.slice(2));
    for (const session of sessions) {
      for (const spill of shiftSession(session, d)) {
        const date = new Date(Date.UTC(year, month - 1, day + spill.day));
        const target = monthDayKey(date.getUTCMonth() + 1, date.getUTCDate());
        const list = moved.get(target) ?? [];
        list.push(spill.session);
        moved.set(target, list);
      }
    }
  }
  for (const [key, list] of moved) moved.set(key, mergeSessions(list));
  return moved;
}

/** A calendar date of the user's zone (month 1..12, weekday 0 = Monday). */
export interface LocalDate {
  year: number;
  month: number;
  day: number;
  weekday: number;
}

function localDate(year: number, month: number, day: number): LocalDate {
  const d = new Date(Date.UTC(year, month - 1, day));
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate(), weekday: (d.getUTCDay() + 6) % 7 };
}

export const addDays = (date: LocalDate, n: number) => localDate(date.year, date.month, date.day + n);

/** The hours in the user's zone at one moment: the moved week and special days and the shift. */
export interface UserHours {
  d: number;
  week: Session[][];
  special: Map<string, Session[]>;
}

export function userHours(hours: TradingHours, now: Date, userZone: string): UserHours {
  const d = zoneOffsetMinutes(userZone, now) - zoneOffsetMinutes(hours.timeZone, now);
  const year = toZonedTime(now, isKnownTimeZone(userZone) ? userZone : 'UTC').getFullYear();
  return { d, week: shiftWeek(hours.week, d), special: shiftSpecial(hours.special, d, year) };
}

const clipFrom = (list: readonly Session[], f: number) => list.map((s) => ({ start: Math.max(s.start, f), end: s.end })).filter((s) => s.end > s.start);
const clipTo = (list: readonly Session[], f: number) => list.map((s) => ({ start: s.start, end: Math.min(s.end, f) })).filter((s) => s.end > s.start);

/** The sessions of a user-local date (special days of the market's calendar taken into account). */
export function sessionsOfDate(hours: UserHours, date: LocalDate): Session[] {
  const special = (x: LocalDate) => hours.special.get(monthDayKey(x.month, x.day));
  const own = special(date);
  const weekly = hours.week[date.weekday];
  if (hours.d === 0) return own ?? weekly;
  const f = hours.d > 0 ? hours.d : DAY_MINUTES + hours.d;
  const next = special(addDays(date, 1));
  const previous = special(addDays(date, -1));
  const afterFromSpecial = (own?.some((s) => s.end >= f) ?? false) || (next?.some((s) => s.start < f) ?? false);
  const beforeFromSpecial = (previous?.some((s) => s.end >= f) ?? false) || (own?.some((s) => s.start < f) ?? false);
  const after = clipFrom(afterFromSpecial ? (own ?? []) : weekly, f);
  const before = clipTo(beforeFromSpecial ? (own ?? []) : weekly, f);
  const merged = mergeSessions([...before, ...after]).filter((s) => s.end > s.start);
  return merged.length > 0 ? merged : [{ ...CLOSED }];
}

const isOpenAllDay = (list: readonly Session[]) => list.length === 1 && list[0].start === 0 && list[0].end === DAY_MINUTES;
const isClosedAllDay = (list: readonly Session[]) => list.every((s) => s.end <= s.start);

/** How far ahead special days are searched (the coming twelve months). */
const SEARCH_DAYS = 366;

export interface HoursMoment {
  /** days after today (0 = today) */
  dayOffset: number;
  date: LocalDate;
  /** minute of that day */
  minute: number;
}

export interface HoursStatus {
  open: boolean;
  /** every session of the day is empty */
  closedAllDay: boolean;
  /** today's sessions in the user's zone */
  today: Session[];
  /** the user's current minute */
  minute: number;
  /** open: when it closes; closed: when it opens; null when never */
  next: HoursMoment | null;
  /** the user's offset from UTC in minutes */
  userOffset: number;
}

/** Open or closed now, today's sessions and the next close or opening. */
export function tradingHoursStatus(hours: TradingHours, now: Date, userZone: string): HoursStatus {
  const zone = isKnownTimeZone(userZone) ? userZone : 'UTC';
  const local = toZonedTime(now, zone);
  const today = localDate(local.getFullYear(), local.getMonth() + 1, local.getDate());
  const minute = local.getHours() * 60 + local.getMinutes();
  const user = userHours(hours, now, zone);
  const sessions = sessionsOfDate(user, today);
  const current = sessions.find((s) => s.end > s.start && s.start <= minute && minute <= s.end);
  let next: HoursMoment | null = null;
  if (current) {
    if (current.end !== DAY_MINUTES) next = { dayOffset: 0, date: today, minute: current.end };
    else {
      for (let i = 1; i <= SEARCH_DAYS && !next; i += 1) {
        const date = addDays(today, i);
        const list = sessionsOfDate(user, date);
        if (isOpenAllDay(list)) continue;
        next = { dayOffset: i, date, minute: list[0].start === 0 ? list[0].end : 0 };
      }
    }
  } else {
    const later = sessions.find((s) => s.end > s.start && s.start > minute);
    if (later) next = { dayOffset: 0, date: today, minute: later.start };
    for (let i = 1; i <= SEARCH_DAYS && !next; i += 1) {
      const date = addDays(today, i);
      const list = sessionsOfDate(user, date);
      if (isClosedAllDay(list)) continue;
      const first = list.find((s) => s.end > s.start);
      if (first) next = { dayOffset: i, date, minute: first.start };
    }
  }
  return { open: !!current, closedAllDay: isClosedAllDay(sessions), today: sessions, minute, next, userOffset: zoneOffsetMinutes(zone, now) };
}

const WEEKDAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/** "HH:mm" of a minute of the day (1440 reads 24:00). */
export function minuteText(minute: number): string {
  return `${String(Math.floor(minute / 60)).padStart(2, '0')}:${String(minute % 60).padStart(2, '0')}`;
}

/** "UTC+1", "UTC-5", "UTC+5:30", "UTC+0". */
export function utcOffsetText(offsetMinutes: number): string {
  const sign = offsetMinutes < 0 ? '-' : '+';
  const abs = Math.abs(offsetMinutes);
  const minutes = abs % 60;
  return `UTC${sign}${Math.floor(abs / 60)}${minutes ? `:${String(minutes).padStart(2, '0')}` : ''}`;
}

/** Empty for today, the weekday within the coming week, else "25 December". */
export function closingLabel(moment: HoursMoment): string {
  if (moment.dayOffset === 0) return '';
  if (moment.dayOffset < 7) return WEEKDAYS[moment.date.weekday];
  return `${moment.date.day} ${MONTHS[moment.date.month - 1]}`;
}

export interface StatusText {
  key: 'market_is_open' | 'market_is_open_until' | 'market_is_closed' | 'market_is_closed_until';
  fallback: string;
  values: { closingLabel?: string; time?: string; timezone?: string };
}

/** The open-until / closed-until sentence of a status. */
export function statusText(status: HoursStatus): StatusText {
  if (!status.next) {
    return status.open ? { key: 'market_is_open', fallback: 'Market is open', values: {} } : { key: 'market_is_closed', fallback: 'Market is closed', values: {} };
  }
  const values = { closingLabel: closingLabel(status.next), time: minuteText(status.next.minute), timezone: utcOffsetText(status.userOffset) };
  return status.open
    ? { key: 'market_is_open_until', fallback: 'Market is open until {{closingLabel}} {{time}} {{timezone}}', values }
    : { key: 'market_is_closed_until', fallback: 'Market is closed until {{closingLabel}} {{time}} {{timezone}}', values };
}

/** Fills "{{name}}" placeholders; a blank label leaves no double space. */
export function fillText(template: string, values: Record<string, string | undefined>): string {
  return template.replace(/\{\{\s*(\w+)\s*\}\}/g, (_m, name: string) => values[name] ?? '').replace(/\s{2,}/g, ' ').trim();
}

/** The browser's zone, "UTC" when unknown. */
export function browserTimeZone(): string {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return zone && isKnownTimeZone(zone) ? zone : 'UTC';
  } catch {
    return 'UTC';
  }
}

/** Parsed hours of each market text, kept once per text (the zone fallback is decided once). */
const parsedCache = new Map<string, TradingHours | null>();
export function cachedTradingHours(text: string | null | undefined): TradingHours | null {
  const key = text ?? '';
  if (!parsedCache.has(key)) parsedCache.set(key, parseTradingHours(key));
  return parsedCache.get(key) ?? null;
}
