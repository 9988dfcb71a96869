// The checkable rules of the data-display pieces, apart from their drawing.

/** A meter's value: 0..100, anything not finite reads 0. */
export function meterValue(value: number | null | undefined): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

const pct = (x: number) => `${Math.round(x * 1000) / 10}%`;

/**
 * The meter's fill colour: from up towards warn up to 55, then from warn towards down, mixed in
 * the oklab space.
 */
export function meterColour(value: number): string {
  const v = meterValue(value);
  if (v <= 55) return `color-mix(in oklab, var(--color-warn) ${pct(v / 55)}, var(--color-up))`;
  return `color-mix(in oklab, var(--color-down) ${pct((v - 55) / 45)}, var(--color-warn))`;
}

export type SplitFigures = { long: number; short: number } | null;

/**
 * The long/short split as whole percentages: L = round(long) and S = 100 - L; null ("no open
 * positions") when either side is missing or not finite.
 */
export function longShortSplit(long: number | null | undefined, short: number | null | undefined): SplitFigures {
  if (typeof long !== 'number' || typeof short !== 'number' || !Number.isFinite(long) || !Number.isFinite(short)) return null;
  const l = Math.round(long);
  return { long: l, short: 100 - l };
}

export type MedalRank = 'gold' | 'silver' | 'bronze' | null;
export const medalOf = (rank: number | null | undefined): MedalRank =>
  rank === 1 ? 'gold' : rank === 2 ? 'silver' : rank === 3 ? 'bronze' : null;

export type StatusTone = { tone: 'up' | 'warn' | 'neutral'; key: 'active' | 'soon' | 'ended'; text: string; pulse: boolean };
export function statusTone(status: string): StatusTone {
  if (status === 'active') return { tone: 'up', key: 'active', text: 'Active', pulse: true };
  if (status === 'soon') return { tone: 'warn', key: 'soon', text: 'Soon', pulse: false };
  return { tone: 'neutral', key: 'ended', text: 'Ended', pulse: false };
}

/** Points of a ticket card's zig-zag bottom edge: 51 points every 2% of the width, alternately on the edge and 6 px above. */
export function ticketEdgePoints(): { xPct: number; up: boolean }[] {
  return Array.from({ length: 51 }, (_, i) => ({ xPct: i * 2, up: i % 2 === 1 }));
}

/** The clip path of a ticket card whose bottom edge is the zig-zag. */
export function ticketClipPath(): string {
  const edge = ticketEdgePoints()
    .reverse()
    .map((p) => `${p.xPct}% ${p.up ? 'calc(100% - 6px)' : '100%'}`);
  return `polygon(0 0, 100% 0, ${edge.join(', ')})`;
}

/** The 4 x 4 ordered-dither (Bayer) matrix. */
export const BAYER_4 = [
  [0, 8, 2, 10],
  [12, 4, 14, 6],
  [3, 11, 1, 9],
  [15, 7, 13, 5],
] as const;

/** A dot's dither phase b in [0, 1): its Bayer value at its row and column on the 3 px pitch, modulo 4, over 16. */
export function ditherPhase(x: number, y: number): number {
  const col = Math.floor(x / 3) % 4;
  const row = Math.floor(y / 3) % 4;
  return (BAYER_4[row] as readonly number[])[col]! / 16;
}

/** The profile path of an address, optionally of one of its accounts. */
export const profilePath = (address: string, accountIndex?: number | string) =>
  accountIndex === undefined ? `/profile/${address}` : `/profile/${address}/accounts/${accountIndex}`;
export const guildPath = (id: string | number): string => `/guilds/${encodeURIComponent(String(id))}`;
/** The text a guild's mark and accent are drawn from. */
export const guildMarkSeed = (id: string | number): string => `guild:${id}`;

/** Sideways step of the horizontal scroller: max(120 px, 80% of the visible width). */
export const scrollerStep = (visibleWidth: number) => Math.max(120, visibleWidth * 0.8);

export interface FadeState {
  start: number;
  end: number;
  overflows: boolean;
}

/** The scroll-fade widths at both ends of a region along one axis. */
export function fadeState(scrollPos: number, scrollSize: number, clientSize: number, width: number): FadeState {
  const overflow = scrollSize - clientSize;
  return {
    start: scrollPos > 1 ? width : 0,
    end: overflow - scrollPos > 1 ? width : 0,
    overflows: overflow > 1,
  };
}
