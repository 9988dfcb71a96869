// Rankings: ROI texts of the PnL leaderboard, its top-100 figures, the ranking entries' metadata
// reader, competition prize amounts and statuses, the live-points merge, and the side of a
// trade seen from one account.
import { formatCompactUsd, formatPercent } from '../../core/state/calc/format';

export { readMetadata, sortCompetitions } from '../../services/competitions';

export const PNL_PAGE_SIZE = 25;
export const TOP_COUNT = 100;

/** "+" for gains; whole percent from 100 % up, else at most 2 decimals; rounded toward minus infinity. */
export function roiText(roiPercent: number): string {
  if (!Number.isFinite(roiPercent)) return '—';
  const digits = Math.abs(roiPercent) >= 100 ? 0 : 2;
  const text = formatPercent(roiPercent / 100, 0, digits);
  return roiPercent > 0 ? `+${text}` : text;
}

const DASH = '—';
const finite = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN;
  return Number.isFinite(n) ? n : null;
};

export interface TraderCells {
  /** net position, compact money with its sign */
  exposure: string;
  /** "ETH · $1.2M", or a dash without a position */
  largest: string;
  /** "70% / 30%", or a dash without positions */
  split: string;
  /** "3 d" */
  streak: string;
  /** the longest streak, shown under it */
  best: number;
}

/** The figures of a trader row beyond rank, name, guild, PnL, ROI, volume and account value. */
export function traderCells(e: {
  net_position: unknown;
  biggest_position_asset: unknown;
  biggest_position_value: unknown;
  long_percentage: unknown;
  short_percentage: unknown;
  streak: unknown;
  longest_streak: unknown;
}): TraderCells {
  const net = finite(e.net_position);
  const biggest = finite(e.biggest_position_value);
  const asset = typeof e.biggest_position_asset === 'string' ? e.biggest_position_asset : '';
  const long = finite(e.long_percentage);
  const short = finite(e.short_percentage);
  return {
    exposure: net === null ? DASH : net < 0 ? `-${formatCompactUsd(-net)}` : formatCompactUsd(net),
    largest: asset !== '' && biggest !== null && biggest > 0 ? `${asset} · ${formatCompactUsd(biggest)}` : DASH,
    split: long !== null && short !== null && long + short > 0 ? `${Math.round(long)}% / ${Math.round(short)}%` : DASH,
    streak: `${Math.max(0, Math.floor(finite(e.streak) ?? 0))} d`,
    best: Math.max(0, Math.floor(finite(e.longest_streak) ?? 0)),
  };
}

/**
 * The text a search sends: an address (any case) as the lower-case address, a name without a
 * leading "@" and the blanks around it; nothing for an empty search.
 */
export function leaderboardSearchTerm(text: string): string | null {
  const trimmed = text.trim();
  if (/^0x[0-9a-f]{40}$/i.test(trimmed)) return trimmed.toLowerCase();
  const name = trimmed.replace(/^@+/, '').trim();
  return name === '' ? null : name;
}

export const pageCount = (total: number): number => Math.ceil(Math.max(0, total) / PNL_PAGE_SIZE);

/** The top list's figures: summed PnL and volume, and how many are in profit. */
export function topFigures(entries: readonly { pnl: number; volume: number }[]): { pnl: number; volume: number; inProfit: number; count: number } {
  let pnl = 0;
  let volume = 0;
  let inProfit = 0;
  for (const e of entries) {
    pnl += Number(e.pnl) || 0;
    volume += Number(e.volume) || 0;
    if (e.pnl > 0) inProfit++;
  }
  return { pnl, volume, inProfit, count: entries.length };
}

// ---- ranking metadata ---------------------------------------------------------------------------


export function metaNumber(meta: Record<string, unknown>, key: string): number {
  const v = meta[key];
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
}

export function metaText(meta: Record<string, unknown>, key: string): string {
  const v = meta[key];
  return typeof v === 'string' && v !== '' ? v : typeof v === 'number' ? String(v) : '-';
}

// ---- competitions -------------------------------------------------------------------------------

export type CompetitionStatus = 'soon' | 'active' | 'ended';

export function competitionStatus(c: { startTime: number; endTime?: number | null }, nowMs: number): CompetitionStatus {
  if (c.startTime > nowMs) return 'soon';
  if (c.endTime == null || c.endTime > nowMs) return 'active';
  return 'ended';
}


/** The QRV amount of a prize text: 0 unless it names QRV; K and M multiply. */
export function prizeAmount(text: string | null | undefined): number {
  if (!text || !/\bQRV\b/i.test(text)) return 0;
  const clean = text.replace(/,/g, '');
  const m = /(\d+(?:\.\d+)?)/.exec(clean);
  if (!m) return 0;
  let n = Number(m[1]);
  if (/\d\s*K\b/i.test(clean) || /\bK\b/.test(clean)) n *= 1_000;
  else if (/\d\s*M\b/i.test(clean) || /\bM\b/.test(clean)) n *= 1_000_000;
  return n;
}

export function prizeSumText(sum: number): string {
  if (sum >= 1_000_000) return `${sum / 1_000_000}M QRV`;
  if (sum >= 1_000) return `${sum / 1_000}K QRV`;
  return `${sum.toLocaleString('en-US')} QRV`;
}

// ---- live points ---------------------------------------------------------------------------------

export interface PointsRow {
  l1_address: string;
  points: number;
  rank: number;
}

/**
 * The viewer's live points merged into the ranking: the row takes the live value when it is at least
 * its points (compared in single precision); when that passes rows above, it moves to the first row
 * with fewer points, takes that rank, and the passed rows move down one.
 */
export function mergeLivePoints(rows: readonly PointsRow[], viewer: string, live: number | null | undefined): PointsRow[] {
  const at = rows.findIndex((r) => r.l1_address.toLowerCase() === viewer.toLowerCase());
  if (at < 0 || live == null || !Number.isFinite(live)) return [...rows];
  const row = rows[at];
  const points = Math.fround(live) >= Math.fround(row.points) ? live : row.points;
  const target = rows.findIndex((r, i) => i < at && r.points < points);
  if (target < 0) return rows.map((r, i) => (i === at ? { ...r, points } : r));
  const out = [...rows];
  out.splice(at, 1);
  out.splice(target, 0, { ...row, points, rank: rows[target].rank });
  for (let i = target + 1; i <= at; i++) out[i] = { ...out[i], rank: out[i].rank + 1 };
  return out;
}

// ---- trades seen from an account -------------------------------------------------------------------

/** "sell" when (the account is the taker) equals (the taker sold), else "buy". */
export function tradeSide(trade: { taker_account_index: number; is_taker_ask: boolean }, account: number): 'buy' | 'sell' {
  return (trade.taker_account_index === account) === trade.is_taker_ask ? 'sell' : 'buy';
}
