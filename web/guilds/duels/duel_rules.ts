// Duel rules as plain functions: status groups, effective terms, stake and payout arithmetic in
// integers, the start-time checks, score and money texts, the challenge notice keys, and the checks
// a stake must pass against the agreed terms before anything is signed.
import Decimal from 'decimal.js';
import type { GuildDuelResult } from '../../core/rest';

export type DuelReply = GuildDuelResult;
export type Duel = GuildDuelResult['duel'];
export type DuelTerms = Pick<Duel['terms'], 'metric' | 'stake_amount' | 'start_time' | 'duration_secs' | 'min_members'> & { end_time?: number };

export const DUEL_POLL_MS = 30_000;
export const STAKE_REPORT_ATTEMPTS = 20;
export const STAKE_REPORT_INTERVAL_MS = 1_500;
export const DISMISSED_NOTICES_KEY = 'guild-duel-notices-dismissed';
export const DISMISSED_NOTICES_KEPT = 50;
export const STAKE_MAX_DOLLARS = 100_000;
export const USDC_UNITS = 1_000_000n;
export const MESSAGE_MAX = 280;
export const ROSTER_PAGE = 20;
export const HOUR_MS = 3_600_000;
export const START_MIN_AHEAD_MS = HOUR_MS;
export const START_MAX_AHEAD_MS = 30 * 86_400_000;
export const DEFAULT_DURATION_S = 604_800;
export const DEFAULT_MIN_MEMBERS = 3;
export const DURATIONS: readonly { secs: number; key: string; text: string }[] = [
  { secs: 86_400, key: 'guild_duel_duration_1d', text: '24 hours' },
  { secs: 259_200, key: 'guild_duel_duration_3d', text: '3 days' },
  { secs: 604_800, key: 'guild_duel_duration_7d', text: '7 days' },
  { secs: 1_209_600, key: 'guild_duel_duration_14d', text: '14 days' },
];
export const METRICS = ['median_roi', 'guild_roi', 'pnl', 'volume', 'roi_sqrt_volume'] as const;
export type Metric = (typeof METRICS)[number];
export const METRIC_NAMES: Record<Metric, string> = {
  median_roi: 'Median member ROI',
  guild_roi: 'Guild ROI',
  pnl: 'PnL',
  volume: 'Volume',
  roi_sqrt_volume: 'ROI × √volume',
};

// ---- statuses ---------------------------------------------------------------------------------

const ACTIVE = new Set(['accepted', 'funded', 'live']);
const STARTED = new Set(['live', 'finished', 'settled']);
const DONE = new Set(['finished', 'settled']);
const FAILED = new Set(['declined', 'cancelled', 'expired', 'voided']);
export const isActive = (s: string): boolean => ACTIVE.has(s);
export const isStarted = (s: string): boolean => STARTED.has(s);
export const isDone = (s: string): boolean => DONE.has(s);
export const isFailed = (s: string): boolean => FAILED.has(s);
export const isTerminal = (s: string): boolean => s === 'settled' || FAILED.has(s);

export type Tone = 'warn' | 'neutral' | 'up';

/** The status chip: its text key and tone; a live duel past its end reads "Settling". */
export function statusChip(duel: Pick<Duel, 'status'> & { terms?: Pick<Duel['terms'], 'end_time'> }, nowMs: number): { key: string; tone: Tone } {
  const s = duel.status;
  if (s === 'live' && duel.terms && duel.terms.end_time > 0 && readTimeMs(duel.terms.end_time) <= nowMs) return { key: 'guild_duel_status_settling', tone: 'warn' };
  const tone: Tone = s === 'proposed' || s === 'accepted' ? 'warn' : s === 'live' ? 'up' : 'neutral';
  return { key: `guild_duel_status_${s}`, tone };
}

/** A timestamp from the exchange: above 10^12 milliseconds, else seconds. */
export function readTimeMs(v: number | string | undefined | null): number {
  const n = typeof v === 'string' ? Number(v) : (v ?? 0);
  if (!Number.isFinite(n) || n <= 0) return 0;
  return n > 1e12 ? n : n * 1000;
}

/** An open challenge: proposed with no guild on the challenged side. */
export const isOpenChallenge = (d: Pick<Duel, 'status' | 'challenged'>): boolean => d.status === 'proposed' && !(d.challenged?.guild_id > 0);

/** The agreed terms, else the pending offer's. */
export function effectiveTerms(d: Pick<Duel, 'terms' | 'pending_offer'>): DuelTerms | null {
  if (d.terms && d.terms.metric) return d.terms;
  if (d.pending_offer && d.pending_offer.offer_id > 0) return d.pending_offer;
  return null;
}

export const sameTerms = (a: DuelTerms, b: DuelTerms): boolean =>
  a.metric === b.metric && String(a.stake_amount) === String(b.stake_amount) && a.start_time === b.start_time && a.duration_secs === b.duration_secs && a.min_members === b.min_members;

// ---- money ------------------------------------------------------------------------------------

/** Whole dollars (0 to 100,000) typed for a stake; null when not a whole number in range. */
export function readStakeDollars(text: string): bigint | null {
  const t = text.trim();
  if (!/^\d{1,6}$/.test(t)) return null;
  const v = BigInt(t);
  return v <= BigInt(STAKE_MAX_DOLLARS) ? v : null;
}

export const stakeUnits = (dollars: bigint): bigint => dollars * USDC_UNITS;

/** The pot, the winner's payout floor(2 x stake x 9,900 / 10,000) and the fee, in 10^-6 USDC. */
export function payoutOf(stakeUnitsText: string | bigint): { pot: bigint; payout: bigint; fee: bigint } {
  const stake = typeof stakeUnitsText === 'bigint' ? stakeUnitsText : BigInt(/^\d+$/.test(stakeUnitsText) ? stakeUnitsText : '0');
  const pot = 2n * stake;
  const payout = (pot * 9_900n) / 10_000n;
  return { pot, payout, fee: pot - payout };
}

/** An amount in 10^-6 USDC as dollars: no decimals when whole, else 2 (cut, not rounded). */
export function amountText(units: string | bigint): string {
  const u = new Decimal(String(units)).div(1_000_000);
  const whole = u.isInteger();
  const fixed = whole ? u.toFixed(0) : u.toFixed(2, Decimal.ROUND_DOWN);
  const [int, frac] = fixed.replace('-', '').split('.');
  const grouped = int!.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return `${u.isNegative() ? '-' : ''}$${grouped}${frac ? `.${frac}` : ''}`;
}

const MONEY_METRICS = new Set(['pnl', 'volume']);
const ROI_METRICS = new Set(['median_roi', 'guild_roi']);

function truncated(v: Decimal, d: number): string {
  return v.toFixed(d, Decimal.ROUND_DOWN);
}

/** Decimals for two scores side by side: the fewest of 2 and 3 that tell them apart; 2 when equal, 4 beyond. */
export function scoreDecimals(a: string, b: string): number {
  const x = new Decimal(a || '0');
  const y = new Decimal(b || '0');
  if (x.eq(y)) return 2;
  for (const d of [2, 3]) if (truncated(x, d) !== truncated(y, d)) return d;
  return 4;
}

function compact(v: Decimal): string {
  const abs = v.abs();
  const units: [number, string][] = [
    [1e9, 'B'],
    [1e6, 'M'],
    [1e3, 'K'],
  ];
  for (const [n, s] of units) if (abs.gte(n)) return `${v.isNegative() ? '-' : ''}$${truncated(abs.div(n), 2).replace(/\.?0+$/, '')}${s}`;
  return `${v.isNegative() ? '-' : ''}$${truncated(abs, 2)}`;
}

/** A score in its metric's style; `decimals` widens the fraction when two scores must differ. */
export function scoreText(metric: string, score: string | undefined | null, decimals = 2): string {
  if (score === undefined || score === null || score === '') return '—';
  const v = new Decimal(score);
  if (MONEY_METRICS.has(metric)) {
    if (v.abs().gte(100_000)) return compact(v);
    const [int, frac] = truncated(v.abs(), decimals).split('.');
    return `${v.isNegative() && !v.isZero() ? '-' : ''}$${int!.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${frac}`;
  }
  if (ROI_METRICS.has(metric)) return `${v.gt(0) ? '+' : ''}${truncated(v, decimals)}%`;
  return truncated(v, decimals).replace(/(\.\d*?)0+$/, '$1').replace(/\.$/, '');
}

/** Both scores with as many decimals as it takes to tell them apart. */
export function scorePair(metric: string, a: string | undefined, b: string | undefined): [string, string] {
  const d = a && b ? scoreDecimals(a, b) : 2;
  return [scoreText(metric, a, d), scoreText(metric, b, d)];
}

export function durationText(secs: number): { key: string; text: string; hours?: number } {
  const known = DURATIONS.find((d) => d.secs === secs);
  if (known) return { key: known.key, text: known.text };
  const hours = Math.round(secs / 3_600);
  return { key: 'count_hours_short', text: `${hours}h`, hours };
}

// ---- start time -------------------------------------------------------------------------------

/** A true modulo: the result has the sign of the divisor. */
export const mod = (a: number, n: number): number => ((a % n) + n) % n;

/**
 * The minutes that put a local time on a whole UTC hour. `offsetMinutes` is the engine's
 * `getTimezoneOffset()` (UTC minus local: negative east of UTC).
 */
export const wholeUtcHourMinutes = (offsetMinutes: number): number => mod(60 - mod(offsetMinutes, 60), 60);

/** Local date "YYYY-MM-DD" at the picked hour (minutes as above) as UTC milliseconds; null when the date does not parse. */
export function startFromLocal(dateText: string, hour: number, offsetMinutes: number): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dateText.trim());
  if (!m || !Number.isInteger(hour) || hour < 0 || hour > 23) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const local = Date.UTC(y, mo - 1, d, hour, wholeUtcHourMinutes(offsetMinutes));
  const check = new Date(Date.UTC(y, mo - 1, d));
  if (check.getUTCFullYear() !== y || check.getUTCMonth() !== mo - 1 || check.getUTCDate() !== d) return null;
  return local + offsetMinutes * 60_000;
}

/** A start is on a whole UTC hour, 1 hour to 30 days from now. */
export function startAllowed(startMs: number | null, nowMs: number): boolean {
  if (startMs === null || !Number.isFinite(startMs)) return false;
  if (mod(startMs, HOUR_MS) !== 0) return false;
  return startMs - nowMs >= START_MIN_AHEAD_MS && startMs - nowMs <= START_MAX_AHEAD_MS;
}

/** The default start: the next whole hour plus 72 hours. */
export const defaultStart = (nowMs: number): number => (Math.floor(nowMs / HOUR_MS) + 1) * HOUR_MS + 72 * HOUR_MS;

// ---- terms form -------------------------------------------------------------------------------

export interface TermsInput {
  stake: string;
  minMembers: string;
  startMs: number | null;
  durationSecs: number;
  metric: string;
  /** guild id; 0 = anyone; null = none chosen (challenge mode only) */
  opponent?: number | null;
  message: string;
}

export interface TermsCheck {
  errors: Partial<Record<'start' | 'stake' | 'minMembers' | 'opponent' | 'unchanged', string>>;
  terms?: DuelTerms & { message?: string };
}

/** The terms step's checks; `maxMembers` is the smaller of the two guilds' member counts. */
export function checkTerms(
  input: TermsInput,
  ctx: { nowMs: number; maxMembers: number; mode: 'challenge' | 'counter'; ownGuildId: number; offer?: DuelTerms | null },
): TermsCheck {
  const errors: TermsCheck['errors'] = {};
  if (!startAllowed(input.startMs, ctx.nowMs)) errors.start = 'guild_duel_start_hint';
  const dollars = readStakeDollars(input.stake);
  if (dollars === null) errors.stake = 'guild_duel_stake_hint';
  const min = /^\d+$/.test(input.minMembers.trim()) ? Number(input.minMembers.trim()) : NaN;
  if (!Number.isInteger(min) || min < 1) errors.minMembers = 'guild_duel_min_members_hint';
  else if (min > ctx.maxMembers) errors.minMembers = 'guild_duel_min_members_max_hint';
  if (ctx.mode === 'challenge') {
    const o = input.opponent;
    if (o === null || o === undefined || o === ctx.ownGuildId || (o !== 0 && o < 1)) errors.opponent = 'guild_duel_choose_opponent';
  }
  if (Object.keys(errors).length > 0) return { errors };
  const message = input.message.trim().slice(0, MESSAGE_MAX);
  const terms: DuelTerms & { message?: string } = {
    metric: input.metric,
    stake_amount: stakeUnits(dollars!).toString(),
    start_time: input.startMs!,
    duration_secs: input.durationSecs,
    min_members: min,
    ...(message ? { message } : {}),
  };
  if (ctx.mode === 'counter' && ctx.offer && sameTerms(terms, ctx.offer)) return { errors: { unchanged: 'guild_duel_counter_unchanged' } };
  return { errors: {}, terms };
}

// ---- notices ----------------------------------------------------------------------------------

export const noticeKey = (guildId: number, d: Pick<Duel, 'duel_id' | 'status' | 'pending_offer'>): string =>
  [guildId, d.duel_id, d.status, d.pending_offer?.offer_id || 0].join(':');

/** The stored list of dismissed keys; unreadable storage counts as empty. */
export function readDismissed(raw: string | null | undefined): string[] {
  if (!raw) return [];
  try {
    const v: unknown = JSON.parse(raw);
    return Array.isArray(v) ? v.filter((k): k is string => typeof k === 'string') : [];
  } catch {
    return [];
  }
}

export function withDismissed(list: readonly string[], key: string): string[] {
  return [...list.filter((k) => k !== key), key].slice(-DISMISSED_NOTICES_KEPT);
}

/** The viewer's side of a duel, when the viewer's guild is one. */
export function ownSide(d: Pick<Duel, 'challenger' | 'challenged'>, guildId: number | null | undefined): 'challenger' | 'challenged' | null {
  if (!guildId) return null;
  if (d.challenger?.guild_id === guildId) return 'challenger';
  if (d.challenged?.guild_id === guildId) return 'challenged';
  return null;
}

/** An offer waits for the viewer's guild: pending and made by the other side (an open challenge counts for any guild). */
export function offerAwaitsViewer(d: Pick<Duel, 'status' | 'pending_offer' | 'challenger' | 'challenged'>, guildId: number | null | undefined): boolean {
  if (!guildId || d.status !== 'proposed' || !d.pending_offer || d.pending_offer.offer_id <= 0) return false;
  if (d.pending_offer.status && d.pending_offer.status !== 'pending') return false;
  return d.pending_offer.from_guild_id !== guildId;
}

/** The first listed duel whose notice is due and not dismissed (and whose page is not open). */
export function dueNotice<D extends Duel>(duels: readonly D[], guildId: number, dismissed: readonly string[], openDuelId: number | null, nowMs: number): { duel: D; kind: 'challenge' | 'stake'; key: string } | null {
  const gone = new Set(dismissed);
  for (const d of duels) {
    if (d.duel_id === openDuelId) continue;
    const side = ownSide(d, guildId);
    let kind: 'challenge' | 'stake' | null = null;
    if (side && offerAwaitsViewer(d, guildId)) kind = 'challenge';
    else if (side && d.status === 'accepted' && d[side].stake_status !== 'confirmed') {
      const deadline = readTimeMs(d.funding_deadline);
      if (deadline === 0 || deadline > nowMs) kind = 'stake';
    }
    if (!kind) continue;
    const key = noticeKey(guildId, d);
    if (!gone.has(key)) return { duel: d, kind, key };
  }
  return null;
}

// ---- stake checks -----------------------------------------------------------------------------

/** What the stake confirmation shows and signs; compared again with a fresh read at confirm. */
export interface PinnedStake {
  duelId: number;
  escrow: number;
  amount: string;
  memo: string;
  deadlineMs: number;
}

export type StakeCheck = { ok: true; pinned: PinnedStake } | { ok: false; reason: 'status' | 'not_leader' | 'already_staked' | 'deadline' | 'no_stake_info' | 'amount' | 'escrow' | 'memo' | 'no_escrow_configured' };

/**
 * A stake is due and safe to sign: the duel is accepted, the viewer leads a side whose stake is not
 * confirmed, the deadline is ahead, the amount is the agreed stake (terms and the accepted offer,
 * the same integer text above 0), the escrow is the configured escrow account and the memo is 32 bytes.
 */
export function checkStake(reply: Pick<DuelReply, 'duel' | 'offers' | 'stake_info'>, viewer: { guildId: number | null; address: string }, configuredEscrow: number | null, nowMs: number): StakeCheck {
  const d = reply.duel;
  if (configuredEscrow === null) return { ok: false, reason: 'no_escrow_configured' };
  if (d.status !== 'accepted') return { ok: false, reason: 'status' };
  const side = ownSide(d, viewer.guildId);
  if (!side || d[side].leader_l1.toLowerCase() !== viewer.address.toLowerCase()) return { ok: false, reason: 'not_leader' };
  if (d[side].stake_status === 'confirmed') return { ok: false, reason: 'already_staked' };
  const info = reply.stake_info;
  if (!info || !info.amount) return { ok: false, reason: 'no_stake_info' };
  const deadlineMs = readTimeMs(info.funding_deadline || d.funding_deadline);
  if (deadlineMs === 0 || deadlineMs <= nowMs) return { ok: false, reason: 'deadline' };
  const amount = String(info.amount);
  const accepted = reply.offers.find((o) => o.status === 'accepted');
  if (!/^[1-9]\d*$/.test(amount) || amount !== String(d.terms?.stake_amount) || !accepted || amount !== String(accepted.stake_amount)) return { ok: false, reason: 'amount' };
  if (info.escrow_account_index !== configuredEscrow) return { ok: false, reason: 'escrow' };
  if (!/^(0x)?[0-9a-fA-F]{64}$/.test(String(info.memo))) return { ok: false, reason: 'memo' };
  return { ok: true, pinned: { duelId: d.duel_id, escrow: info.escrow_account_index, amount, memo: String(info.memo), deadlineMs } };
}

export const samePinned = (a: PinnedStake, b: PinnedStake): boolean =>
  a.duelId === b.duelId && a.escrow === b.escrow && a.amount === b.amount && a.memo.toLowerCase() === b.memo.toLowerCase();

// ---- timeline, roster totals, share card, pickers -------------------------------------------------

export type TimelineText = { kind: 'final' } | { kind: 'stakes'; count: number } | { kind: 'remaining'; ms: number } | { kind: 'awaiting' } | { kind: 'starts'; ms: number };

export interface Timeline {
  label: 'guild_duel_live_duel' | 'guild_duel_completed' | 'guild_duel_funding' | 'guild_duel_next_up';
  /** 0..1 */
  progress: number;
  text: TimelineText;
  /** the clock the view re-renders against */
  targetMs: number;
}

const endOf = (t: DuelTerms): number => (t.end_time ? readTimeMs(t.end_time) : t.start_time + t.duration_secs * 1000);

/** The duel's timeline: done is full, live runs from start to end, accepted fills by confirmed stakes. */
export function timelineOf(d: Pick<Duel, 'status' | 'terms' | 'pending_offer' | 'challenger' | 'challenged'>, nowMs: number): Timeline {
  const t = effectiveTerms(d);
  const start = t ? readTimeMs(t.start_time) : 0;
  const end = t ? endOf(t) : 0;
  if (isDone(d.status)) return { label: 'guild_duel_completed', progress: 1, text: { kind: 'final' }, targetMs: end };
  if (d.status === 'live') {
    const span = end - start;
    const progress = span > 0 ? Math.min(1, Math.max(0, (nowMs - start) / span)) : 1;
    return { label: 'guild_duel_live_duel', progress, text: end > nowMs ? { kind: 'remaining', ms: end - nowMs } : { kind: 'awaiting' }, targetMs: end };
  }
  if (d.status === 'accepted') {
    const count = [d.challenger, d.challenged].filter((s) => s.stake_status === 'confirmed').length;
    return { label: 'guild_duel_funding', progress: count / 2, text: { kind: 'stakes', count }, targetMs: start };
  }
  return { label: 'guild_duel_next_up', progress: 0, text: { kind: 'starts', ms: Math.max(0, start - nowMs) }, targetMs: start };
}

export interface RosterTotals {
  pnl: string;
  capital: string;
  volume: string;
}

/** One side's totals over its roster's scores (exact decimal sums). */
export function rosterTotals(scores: readonly { guild_id: number; pnl: string | number; capital: string | number; volume: string | number }[], guildId: number): RosterTotals {
  const sum = (k: 'pnl' | 'capital' | 'volume') =>
    scores
      .filter((s) => s.guild_id === guildId)
      .reduce((n, s) => n.plus(new Decimal(String(s[k] || 0))), new Decimal(0))
      .toString();
  return { pnl: sum('pnl'), capital: sum('capital'), volume: sum('volume') };
}

/** The roster tab shown: the address's choice when it names a side, else the viewer's side, else the challenger. */
export function rosterTab(param: string | null, viewerSide: 'challenger' | 'challenged' | null): 'challenger' | 'challenged' {
  if (param === 'challenger' || param === 'challenged') return param;
  return viewerSide ?? 'challenger';
}

/** Cyclic movement through `count` options; from no choice Down goes to the first, Up to the last. */
export function moveCursor(index: number, count: number, step: 1 | -1): number {
  if (count <= 0) return -1;
  if (index < 0 || index >= count) return step === 1 ? 0 : count - 1;
  return mod(index + step, count);
}

export interface DuelShareCard {
  stats: { id: string; title: string; value: string }[];
  statId: string;
}

/** The result's share card: the payout stat titled with the result line (0 for a tie, or free), and one score row per side. */
export function duelResultCard(
  d: Pick<Duel, 'challenger' | 'challenged' | 'winner_guild_id' | 'score' | 'terms' | 'pending_offer'>,
  texts: { resultLine: string; free: string; metricName: string },
  paidOut: string | undefined,
): DuelShareCard {
  const t = effectiveTerms(d);
  const stake = t && /^\d+$/.test(t.stake_amount) ? BigInt(t.stake_amount) : 0n;
  const value = stake === 0n ? texts.free : d.winner_guild_id ? amountText(paidOut ?? payoutOf(stake).payout) : amountText(0n);
  const metric = t?.metric ?? 'pnl';
  const [a, b] = scorePair(metric, d.score.challenger_score, d.score.challenged_score);
  return {
    statId: 'payout',
    stats: [
      { id: 'payout', title: texts.resultLine, value },
      { id: 'challenger', title: `${d.challenger.name} · ${texts.metricName}`, value: a },
      { id: 'challenged', title: `${d.challenged.name} · ${texts.metricName}`, value: b },
    ],
  };
}
