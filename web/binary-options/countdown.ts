// Countdowns of the up/down pages: a ticker of hours, minutes and seconds under a day, else the
// date and time of the moment itself.

export const TICKER_BELOW_MS = 86_400_000;

export type Countdown =
  | { kind: 'ticker'; hours: number; minutes: number; seconds: number; text: string }
  | { kind: 'stamp'; text: string };

const two = (n: number) => String(n).padStart(2, '0');

const stampFormat = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });

/** The countdown to `target` (ms) at `now`: a ticker while less than 24 h remain. */
export function countdown(target: number, now: number, timeZone?: string): Countdown {
  const left = Math.max(0, target - now);
  if (left >= TICKER_BELOW_MS) {
    const f = timeZone ? new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone }) : stampFormat;
    return { kind: 'stamp', text: f.format(new Date(target)) };
  }
  const total = Math.ceil(left / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return { kind: 'ticker', hours, minutes, seconds, text: hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${two(minutes)}:${two(seconds)}` };
}
