// The referral program's arithmetic: kickback rates over time, weeks (Monday 00:00 UTC), the week
// split of the server's statistics, the weekly series, accrued and estimated kickbacks, payout
// texts, the per-row kickback, chart ticks and the page's record readers. All pure.
import { feesOf, read6, volumeOf, type TradeStatsWire } from '../../services/referrals/model';
import { formatUsd } from '../../core/state/calc/format';
import { roundTo } from '../../core/state/calc/amounts';

export const DEFAULT_KICKBACK_RATE = 0.1;
export const WEEK_SEC = 604_800;
/** Referrals that joined from this moment (2026-07-28 00:00:00 UTC) earn the per-row kickback. */
export const ROW_KICKBACK_CUTOFF_SEC = 1_785_196_800;
export const PAYOUT_PAGES = 20;
export const PAYOUTS_LISTED = 8;
export const WEEKS_CHARTED = 12;
export const PAYOUT_THRESHOLD = 0.01;
export const CUSTOM_CODE_MAX = 14;
export const CUSTOM_CODE_MIN = 4;
export const AFFILIATE_TOKEN_NAME = 'affiliate-console';
export const AFFILIATE_TOKEN_SECONDS = 3_600;
export const USDC_ASSET = 3;
export const QRV_ASSET = 2;
const NBSP = '\u00a0';

// ---- wire shapes (only what the page reads) --------------------------------------------------


export interface KickbackMetadata {
  referral_program_kickback?: unknown;
  referral_program_kickback_history?: readonly { date: number; percentage: unknown }[] | null;
  referrals_url?: string | null;
}

export interface StatsEntryWire {
  start_timestamp: number;
  end_timestamp: number;
  trade_stats?: TradeStatsWire | null;
}

/** A week of statistics with its bounds in seconds. */
export interface StatsWeek {
  start: number;
  end: number;
  tradeStats: TradeStatsWire | null;
}

export interface Payout {
  id: string;
  /** milliseconds */
  timestamp: number;
  assetId: number;
  amount: number;
}

// ---- reading figures ------------------------------------------------------------------------



export const freeVolumeOf = (s: TradeStatsWire | null | undefined): number => roundTo(read6(s?.free_maker_volume) + read6(s?.free_taker_volume), 6);
export const premiumVolumeOf = (s: TradeStatsWire | null | undefined): number => roundTo(read6(s?.non_free_maker_volume) + read6(s?.non_free_taker_volume), 6);

/** Seconds of a server timestamp that may be seconds or milliseconds. */
export function toSeconds(t: number): number {
  return t > 1_000_000_000_000 ? Math.floor(t / 1000) : t;
}

// ---- kickback rates -------------------------------------------------------------------------

/** A percentage as a rate: finite and above 0, divided by 100; else the default 0.1. */
export function kickbackRate(percentage: unknown): number {
  const n = typeof percentage === 'number' ? percentage : typeof percentage === 'string' && percentage.trim() !== '' ? Number(percentage) : NaN;
  return Number.isFinite(n) && n > 0 ? n / 100 : DEFAULT_KICKBACK_RATE;
}

export function currentKickbackRate(meta: KickbackMetadata | null | undefined): number {
  return kickbackRate(meta?.referral_program_kickback);
}

/** The rate at t (seconds): the history entry with the greatest date not after t; no history: the current rate. */
export function kickbackRateAt(meta: KickbackMetadata | null | undefined, t: number): number {
  const history = meta?.referral_program_kickback_history ?? [];
  if (history.length === 0) return currentKickbackRate(meta);
  const at = t * 1000;
  let best: { date: number; percentage: unknown } | null = null;
  for (const h of history) if (h.date <= at && (best === null || h.date > best.date)) best = h;
  return best === null ? DEFAULT_KICKBACK_RATE : kickbackRate(best.percentage);
}

// ---- weeks ----------------------------------------------------------------------------------

/** Monday 00:00 UTC of the week holding the instant, in seconds. */
export function weekStart(ms: number): number {
  const d = new Date(ms);
  const back = (d.getUTCDay() + 6) % 7;
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() - back) / 1000;
}

/** The first weekly payout moment after the last payout (seconds; absent: now) that is after now. */
export function nextPayoutTime(lastPayoutSec: number | null | undefined, nowMs: number): number {
  let t = weekStart(lastPayoutSec != null ? lastPayoutSec * 1000 : nowMs) + WEEK_SEC;
  while (t * 1000 <= nowMs) t += WEEK_SEC;
  return t;
}

/** Completed weeks and the current week of a statistics list. */
export function splitWeeks(stats: readonly StatsEntryWire[] | null | undefined, nowMs: number): { completed: StatsWeek[]; current: StatsWeek | null } {
  const nowSec = nowMs / 1000;
  const weeks = (stats ?? [])
    .map((s) => ({ start: toSeconds(s.start_timestamp), end: toSeconds(s.end_timestamp), tradeStats: s.trade_stats ?? null }))
    .sort((a, b) => a.start - b.start);
  const last = weeks[weeks.length - 1];
  const current = last && (last.end - last.start < WEEK_SEC || last.end > nowSec) ? last : null;
  const completed = weeks.filter((w) => w !== current && w.end <= nowSec);
  return { completed, current };
}

export interface WeekPoint {
  start: number;
  label: string;
  fees: number;
  kickback: number;
  freeVolume: number;
  premiumVolume: number;
  current: boolean;
}

const LABEL = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', timeZone: 'UTC' });

/** The chart's weeks: completed then current, the last 12. */
export function weeklySeries(stats: readonly StatsEntryWire[] | null | undefined, meta: KickbackMetadata | null | undefined, nowMs: number): WeekPoint[] {
  const { completed, current } = splitWeeks(stats, nowMs);
  const weeks = current ? [...completed, current] : completed;
  return weeks.slice(-WEEKS_CHARTED).map((w) => {
    const fees = feesOf(w.tradeStats);
    return {
      start: w.start,
      label: LABEL.format(new Date(w.start * 1000)),
      fees,
      kickback: fees * kickbackRateAt(meta, w.start),
      freeVolume: freeVolumeOf(w.tradeStats),
      premiumVolume: premiumVolumeOf(w.tradeStats),
      current: w === current,
    };
  });
}

/** Fees of the current week times the rate at its start; 0 without a current week. */
export function nextPayoutEstimate(stats: readonly StatsEntryWire[] | null | undefined, meta: KickbackMetadata | null | undefined, nowMs: number): number {
  const { current } = splitWeeks(stats, nowMs);
  return current ? feesOf(current.tradeStats) * kickbackRateAt(meta, current.start) : 0;
}

/** Paid amounts by asset and the kickback accrued since the newest payout (completed weeks ending after it, plus the current week). */
export function kickbackEarned(
  stats: readonly StatsEntryWire[] | null | undefined,
  meta: KickbackMetadata | null | undefined,
  payouts: readonly Payout[],
  nowMs: number,
): { paid: Map<number, number>; accrued: number } {
  const paid = new Map<number, number>();
  for (const p of payouts) paid.set(p.assetId, (paid.get(p.assetId) ?? 0) + p.amount);
  const newest = payouts.reduce<number | null>((m, p) => (m === null || p.timestamp > m ? p.timestamp : m), null);
  const { completed, current } = splitWeeks(stats, nowMs);
  let accrued = 0;
  for (const w of completed) if (newest === null || w.end * 1000 > newest) accrued += feesOf(w.tradeStats) * kickbackRateAt(meta, w.start);
  if (current) accrued += feesOf(current.tradeStats) * kickbackRateAt(meta, current.start);
  return { paid, accrued };
}

/** The header card's text: paid USDC plus the accrued kickback in dollars, and paid QRV. */
export function kickbackEarnedText(earned: { paid: Map<number, number>; accrued: number }, qrvSymbol: string): string {
  return payoutText((earned.paid.get(USDC_ASSET) ?? 0) + earned.accrued, earned.paid.get(QRV_ASSET) ?? 0, qrvSymbol);
}

/** "$U + Q SYM", or only the part at or above 0.01 (usd below: Q alone; else qrv below: U alone). */
export function payoutText(usd: number, qrv: number, symbol: string): string {
  const u = roundTo(usd, 8);
  const q = roundTo(qrv, 8);
  const U = formatUsd(u);
  const Q = `${formatUsd(q, { currency: false })}${NBSP}${symbol}`;
  if (u < PAYOUT_THRESHOLD) return Q;
  if (q < PAYOUT_THRESHOLD) return U;
  return `${U} + ${Q}`;
}

/** The table's kickback of a referred account: fees x the rate at the current week's start, for those who joined from the cut-off. */
export function rowKickback(row: { used_at: number; trade_stats?: TradeStatsWire | null }, meta: KickbackMetadata | null | undefined, nowMs: number): number {
  if (!row.trade_stats || row.used_at < ROW_KICKBACK_CUTOFF_SEC) return 0;
  return feesOf(row.trade_stats) * kickbackRateAt(meta, weekStart(nowMs));
}

// ---- other checks ---------------------------------------------------------------------------

export type Undecided = 'undecided';

/** Whether the account has referrals that could upgrade (standard referrals exist). */
export function referralUpgradeCheck(input: {
  existence: string;
  isMainAccount: boolean | null | undefined;
  totalsFailed: boolean;
  totals: { total_referrals: number; total_premium_referrals: number } | null | undefined;
}): boolean | Undecided {
  if (input.existence === 'Deciding' || input.existence === 'KeysDontMatch') return 'undecided';
  if (input.existence !== 'Exists') return false;
  if (input.isMainAccount == null) return 'undecided';
  if (!input.isMainAccount || input.totalsFailed) return false;
  if (!input.totals) return 'undecided';
  return input.totals.total_referrals - input.totals.total_premium_referrals > 0;
}


/** The affiliate console's address when it is https on an allowed origin; anything else counts as absent. */
export function affiliateConsoleUrl(referralsUrl: string | null | undefined, allowedOrigins: readonly string[]): URL | null {
  if (!referralsUrl) return null;
  let url: URL;
  try {
    url = new URL(referralsUrl);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' || url.username || url.password) return null;
  return allowedOrigins.includes(url.origin) ? url : null;
}

/** The console address with the token in its fragment. */
export function affiliateConsoleTarget(url: URL, token: string): string {
  const target = new URL(url.href);
  target.hash = `token=${encodeURIComponent(token)}`;
  return target.href;
}

/** Whether a page of referred accounts has a next one: a cursor that decodes to anything but index -1 / index2 -1. */
export function nextReferralsCursor(cursor: string | null | undefined): string | undefined {
  if (!cursor) return undefined;
  try {
    const bin = atob(cursor);
    const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
    const parsed = JSON.parse(new TextDecoder().decode(bytes)) as { index?: unknown; index2?: unknown };
    if (parsed === null || typeof parsed !== 'object') return undefined;
    if (parsed.index === -1 && parsed.index2 === -1) return undefined;
    return cursor;
  } catch {
    return undefined;
  }
}

// ---- the custom code ------------------------------------------------------------------------

/** The code as sent: every white space removed, upper case. */
export const normaliseCode = (text: string): string => text.replace(/\s+/g, '').toUpperCase();

/** The referrals page dialog saves any non-empty code; the invite dialog needs 4 characters and a change. */
export function canSaveCode(where: 'page' | 'invite', input: string, current: string | null | undefined, state: { sending: boolean; done: boolean }): boolean {
  if (state.sending) return false;
  if (where === 'page') return !state.done && normaliseCode(input) !== '';
  return input.length >= CUSTOM_CODE_MIN && input !== current;
}

// ---- share addresses -------------------------------------------------------------------------

export const TELEGRAM_SHARE_TEXT = 'Trade perps on Quarvel! Join me with my referral code 🚀\n';
export const xShareText = (handle: string): string => `Trade perps on ${handle}! Join me with my referral code 🚀\n`;

/** The share endpoint with `url` and `text` form-encoded, every "+" written as "%20". */
export function shareAddress(endpoint: string, url: string, text: string): string {
  return `${endpoint}?${new URLSearchParams({ url, text }).toString().replace(/\+/g, '%20')}`;
}

// ---- charts and tables ----------------------------------------------------------------------

/** Rounded ticks from high down to low with about `count` steps. */
export function axisTicks(lo: number, hi: number, count = 5): { low: number; high: number; ticks: number[] } {
  if (!Number.isFinite(lo) || !Number.isFinite(hi)) return { low: 0, high: 0, ticks: [0] };
  const span = hi - lo || Math.abs(hi) || 1;
  const raw = span / (Math.max(1, Math.min(count, 1000)) - 1);
  const magnitude = 10 ** Math.floor(Math.log10(raw));
  const step = magnitude * ([1, 2, 5, 10].find((m) => m >= raw / magnitude) ?? 10);
  const low = Math.floor(lo / step) * step;
  const high = Math.ceil(hi / step) * step;
  if (!Number.isFinite(low) || !Number.isFinite(high)) return { low: lo, high: hi, ticks: [hi] };
  const n = Math.round((high - low) / step);
  const places = Math.ceil(-Math.log10(step)) + 1;
  const ticks: number[] = [];
  for (let i = 0; i <= n; i++) {
    let v = high - i * step;
    if (places >= 0 && places <= 100) v = Number(v.toFixed(places));
    if (ticks.length === 0 || ticks[ticks.length - 1] !== v) ticks.push(v);
  }
  return { low, high, ticks };
}

/** The chart's value axis: lo 0, hi the largest value (at least 1), 5 ticks. */
export const valueAxis = (values: readonly number[]) => axisTicks(0, Math.max(1, ...values), 5);

export const ROW_HEIGHT = 44;
export const HEADER_HEIGHT = 31.68;
export const BOTTOM_PADDING = 8;

/** The referred-accounts table's height on desktop. */
export function tableHeight(rows: number, loading: boolean, innerHeight: number): number {
  const visible = Math.max(12, Math.floor((innerHeight - 360) / ROW_HEIGHT));
  return HEADER_HEIGHT + Math.min(Math.max(rows, loading ? 8 : 1), visible) * ROW_HEIGHT + BOTTOM_PADDING;
}

// ---- referred accounts ----------------------------------------------------------------------

export interface ReferralRowWire {
  l1_address: string;
  referral_code?: string;
  used_at: number;
  tier?: string | null;
  source?: string | null;
  trade_stats?: TradeStatsWire | null;
  live_points?: number | null;
  weekly_points?: number | null;
}

export interface ReferralRow {
  address: string;
  usedAt: number;
  tier: 'standard' | 'premium';
  source: string;
  webVolume: number;
  mobileBrowserVolume: number;
  mobileAppVolume: number;
  volume: number;
  feesPaid: number;
  kickback: number;
  livePoints: number;
  weeklyPoints: number;
  points: number;
}

export function referralRow(r: ReferralRowWire, meta: KickbackMetadata | null | undefined, nowMs: number): ReferralRow {
  const s = r.trade_stats ?? null;
  const live = r.live_points ?? 0;
  const weekly = r.weekly_points ?? 0;
  return {
    address: r.l1_address,
    usedAt: r.used_at,
    tier: !r.tier || r.tier === 'standard' ? 'standard' : 'premium',
    source: r.source ?? '',
    webVolume: read6(s?.web_volume),
    mobileBrowserVolume: read6(s?.mobile_browser_volume),
    mobileAppVolume: read6(s?.mobile_app_volume),
    volume: volumeOf(s),
    feesPaid: feesOf(s),
    kickback: rowKickback(r, meta, nowMs),
    livePoints: live,
    weeklyPoints: weekly,
    points: live + weekly,
  };
}

/** The volume tooltip's "other": what the three platforms leave of the total, never below 0. */
export const otherVolume = (row: Pick<ReferralRow, 'volume' | 'webVolume' | 'mobileBrowserVolume' | 'mobileAppVolume'>): number =>
  Math.max(0, roundTo(row.volume - row.webVolume - row.mobileBrowserVolume - row.mobileAppVolume, 6));




/** Payout transfers reduced to what the page reads; newest first. */
export function readPayouts(transfers: readonly { id?: string | number; timestamp: number; asset_id?: number; amount: string | number }[]): Payout[] {
  return transfers
    .map((t, i) => ({ id: String(t.id ?? i), timestamp: t.timestamp > 1_000_000_000_000 ? t.timestamp : t.timestamp * 1000, assetId: t.asset_id ?? USDC_ASSET, amount: Number(t.amount) || 0 }))
    .sort((a, b) => b.timestamp - a.timestamp);
}
