// Small texts and shapes of the market panels: countdowns, news ages and hosts, sparklines and the
// funding figures.

const two = (n: number) => String(n).padStart(2, '0');

/** "1d 04h" from a day up, "03:05:09" below a day, "0d 00h" once the end has passed. */
export function competitionCountdown(endMs: number, nowMs: number): string {
  const total = Math.floor((endMs - nowMs) / 1000);
  if (total <= 0) return '0d 00h';
  const days = Math.floor(total / 86_400);
  const hours = Math.floor((total % 86_400) / 3600);
  if (days >= 1) return `${days}d ${two(hours)}h`;
  return `${two(hours)}:${two(Math.floor((total % 3600) / 60))}:${two(total % 60)}`;
}

/** Milliseconds to the next whole hour of the clock corrected by the measured drift (server - local). */
export function msToNextHour(nowMs: number, driftMs: number): number {
  const t = nowMs + driftMs;
  const hour = 3_600_000;
  const rest = hour - (((t % hour) + hour) % hour);
  return rest === hour ? hour : rest;
}

/** "mm:ss" of a duration in milliseconds (whole seconds, rounded down). */
export function minutesSeconds(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

/** The age of a news item: whole minutes (at least 1) under an hour, then hours, then days. */
export function newsAge(createdAtMs: number, nowMs: number): string {
  const minutes = Math.max(1, Math.floor((nowMs - createdAtMs) / 60_000));
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  return `${Math.floor(hours / 24)}d`;
}

const TRAILING_LABELS = ['co.uk', 'com', 'net', 'org', 'io', 'ai', 'info', 'biz'];

/** The host of a link (or a bare host) without a leading "www" label and without one trailing generic label. */
export function shortHost(linkOrHost: string): string {
  let host = linkOrHost.trim();
  try {
    host = new URL(host).hostname;
  } catch {
    host = host.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').split(/[/?#]/)[0];
  }
  if (/^www\./i.test(host)) host = host.slice(4);
  const lower = host.toLowerCase();
  for (const label of TRAILING_LABELS) {
    if (lower.endsWith(`.${label}`)) return host.slice(0, host.length - label.length - 1);
  }
  return host;
}

/** Whether a link may be followed: the plain and secure web schemes only. */
export function isWebLink(link: string): boolean {
  try {
    const { protocol } = new URL(link);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

// ---- sparkline -----------------------------------------------------------------------------

export const SPARKLINE_WIDTH = 70;
export const SPARKLINE_HEIGHT = 24;
export const SPARKLINE_MARGIN = 1.5;

/** The points of a price series scaled between its minimum and maximum (a flat series counts as range 1). */
export function sparklinePoints(series: readonly number[], width = SPARKLINE_WIDTH, height = SPARKLINE_HEIGHT, margin = SPARKLINE_MARGIN): [number, number][] {
  const values = series.filter((v) => Number.isFinite(v));
  if (values.length === 0) return [];
  const min = Math.min(...values);
  const max = Math.max(...values);
  const range = max - min || 1;
  const innerW = width - 2 * margin;
  const innerH = height - 2 * margin;
  const step = values.length > 1 ? innerW / (values.length - 1) : 0;
  return values.map((v, i) => [margin + i * step, margin + innerH - ((v - min) / range) * innerH]);
}

/** An SVG path through the sparkline's points. */
export function sparklinePath(points: readonly [number, number][]): string {
  return points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${round2(x)} ${round2(y)}`).join(' ');
}

const round2 = (v: number) => Math.round(v * 100) / 100;

// ---- funding -------------------------------------------------------------------------------

/** A rate in percent with its sign and 4 decimals ("+0.0125%"). */
export function signedPercent(rate: number, decimals = 4): string {
  const text = Math.abs(rate).toFixed(decimals);
  const zero = Number(text) === 0;
  return `${zero ? '' : rate < 0 ? '-' : '+'}${text}%`;
}

export interface FundingFigures {
  hourly: string;
  eightHour: string;
  annual: string;
  /** the 1-hour cap: funding_clamp_big / 8 */
  cap: string | null;
}

/** The funding tooltip's figures from the 1-hour rate (percent) and the market's big clamp (percent). */
export function fundingFigures(hourlyRate: number, clampBig: number | null | undefined): FundingFigures {
  return {
    hourly: signedPercent(hourlyRate),
    eightHour: signedPercent(hourlyRate * 8),
    annual: signedPercent(hourlyRate * 24 * 365, 2),
    cap: typeof clampBig === 'number' && Number.isFinite(clampBig) ? `${(clampBig / 8).toFixed(4)}%` : null,
  };
}
