// The "Market Sessions" study: the Sydney, Tokyo, London and New York weekday sessions in their own
// time zones (daylight saving included), with each session's running high and low.

export interface TradingSession {
  title: string;
  timeZone: string;
  /** minutes of the local day, start inclusive, end exclusive */
  start: number;
  end: number;
  /** plot colour (at 8 % opacity for the background) */
  color: string;
}

export const MARKET_SESSIONS_ID = 'Market Sessions@tv-basicstudies-1';

export const TRADING_SESSIONS: readonly TradingSession[] = [
  { title: 'Sydney', timeZone: 'Australia/Sydney', start: 420, end: 960, color: '#5E85FF' },
  { title: 'Tokyo', timeZone: 'Asia/Tokyo', start: 540, end: 1080, color: '#FF9100' },
  { title: 'London', timeZone: 'Europe/London', start: 480, end: 1020, color: '#17A970' },
  { title: 'New York', timeZone: 'America/New_York', start: 480, end: 1020, color: '#CD2E42' },
];

interface LocalTime {
  weekday: number; // 0 Sunday .. 6 Saturday
  minutes: number;
  /** 00:00 UTC of the local calendar date, ms */
  day: number;
}

const formatters = new Map<string, Intl.DateTimeFormat>();
const WEEKDAYS: Record<string, number> = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };

function localTime(time: number, timeZone: string): LocalTime {
  let f = formatters.get(timeZone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-US', { timeZone, hourCycle: 'h23', weekday: 'short', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric' });
    formatters.set(timeZone, f);
  }
  const parts: Record<string, string> = {};
  for (const p of f.formatToParts(time)) parts[p.type] = p.value;
  return {
    weekday: WEEKDAYS[parts.weekday] ?? 0,
    minutes: Number(parts.hour) * 60 + Number(parts.minute),
    day: Date.UTC(Number(parts.year), Number(parts.month) - 1, Number(parts.day)),
  };
}

/** The session day (ms, UTC date of the local day) of a bar inside the session, else null. */
export function sessionDay(time: number, session: TradingSession): number | null {
  const t = localTime(time, session.timeZone);
  if (t.weekday === 0 || t.weekday === 6) return null;
  return t.minutes >= session.start && t.minutes < session.end ? t.day : null;
}

export interface SessionBar {
  time: number;
  high: number;
  low: number;
}

export interface SessionPoint {
  day: number | null;
  high: number | null;
  low: number | null;
}

export interface MarketSessionsInputs {
  enabled: readonly boolean[];
  highLowLines: boolean;
}

export const DEFAULT_SESSION_INPUTS: MarketSessionsInputs = { enabled: TRADING_SESSIONS.map(() => true), highLowLines: true };

/**
 * Runs the study over intraday bars (oldest first): per session, the session day of every bar and
 * the running high and low while the session day stays the same.
 */
export function computeMarketSessions(bars: readonly SessionBar[], inputs: MarketSessionsInputs = DEFAULT_SESSION_INPUTS): SessionPoint[][] {
  return TRADING_SESSIONS.map((session, k) => {
    let day: number | null = null;
    let high = -Infinity;
    let low = Infinity;
    return bars.map((bar) => {
      const d = inputs.enabled[k] === false ? null : sessionDay(bar.time, session);
      if (d === null) {
        day = null;
        return { day: null, high: null, low: null };
      }
      if (d !== day) {
        day = d;
        high = -Infinity;
        low = Infinity;
      }
      high = Math.max(high, bar.high);
      low = Math.min(low, bar.low);
      return inputs.highLowLines ? { day: d, high, low } : { day: d, high: null, low: null };
    });
  });
}
