// The testbed's guild duels: challenges (to a guild or open), counteroffers that supersede the
// pending offer, accept with roster lock, decline, cancel, rosters; statuses driven by the testbed
// clock (offer expiry, funding deadline -> expired or voided, start, end, settlement); stakes paid
// by executed layer-2 transfers to the escrow account and matched by amount and memo; scores from
// the roster members' fills; the winner's payout floor(2 x stake x 0.99) from escrow, or refunds.
import { createHash } from 'node:crypto';
import { ExchangeError } from '../errors.ts';
import type { AccountState, Exchange } from '../exchange.ts';
import type { GuildState, GuildStore } from './guild_store.ts';

/** The escrow account of the duel stakes. */
export const ESCROW_ACCOUNT_INDEX = 900;
export const ESCROW_L1 = '0x' + '0'.repeat(36) + 'e5c0';
export const OFFER_TTL_MS = 86_400_000;
export const FUNDING_WINDOW_MS = 86_400_000;
/** how long after the end a finished duel waits for its settlement */
export const SETTLE_DELAY_MS = 300_000;
export const METRICS = ['median_roi', 'guild_roi', 'pnl', 'volume', 'roi_sqrt_volume'] as const;
export const DURATIONS = [86_400, 259_200, 604_800, 1_209_600];
const HOUR = 3_600_000;
const USDC = 3;

export interface Terms {
  metric: string;
  stake_amount: string;
  start_time: number;
  duration_secs: number;
  min_members: number;
  end_time: number;
}

export interface Offer extends Terms {
  offer_id: number;
  seq: number;
  from_guild_id: number;
  created_by_l1: string;
  message?: string;
  status: 'pending' | 'accepted' | 'declined' | 'expired' | 'superseded';
  created_at: number;
  expires_at: number;
  resolved_at: number;
}

interface Side {
  guild_id: number;
  name: string;
  leader_l1: string;
  roster: string[];
  roster_locked_at: number;
  stake_status: string;
  stake_tx_hash: string;
  staker_account: number;
}

export interface MemberScore {
  pnl: number;
  capital: number;
  roi: number;
  volume: number;
}

interface Payout {
  guild_id: number;
  to_account_index: number;
  amount: string;
  kind: 'payout' | 'refund';
  status: 'confirmed';
  tx_hash: string;
  created_at: number;
  confirmed_at: number;
}

export interface DuelState {
  duel_id: number;
  status: string;
  challenger: Side;
  challenged: Side;
  terms?: Terms;
  offers: Offer[];
  funding_deadline: number;
  winner_guild_id: number;
  score?: { challenger_score: string; challenged_score: string; scored_at: number };
  created_at: number;
  accepted_at: number;
  live_at: number;
  finished_at: number;
  settled_at: number;
  payouts: Payout[];
  memo: string;
  /** scores set through the control, by address */
  scoreOverrides: Map<string, MemberScore>;
  /** what the control rewrote in the viewer's copy */
  tamper?: { stake_info?: Record<string, unknown>; terms?: Partial<Terms> };
}

const key = (a: string) => a.toLowerCase();
const err = (code: number, message: string, status = 400) => new ExchangeError(code, message, status);
const ACTIVE = ['accepted', 'funded', 'live'];
const FAILED = ['declined', 'cancelled', 'expired', 'voided'];

export class DuelDesk {
  readonly duels = new Map<number, DuelState>();
  private nextDuelId = 1;
  private nextOfferId = 1;

  constructor(
    private exchange: Exchange,
    private store: GuildStore,
    private nowMs: () => number,
  ) {}

  reset(): void {
    this.duels.clear();
    this.nextDuelId = 1;
    this.nextOfferId = 1;
  }

  escrow(): AccountState {
    return this.exchange.accounts.get(ESCROW_ACCOUNT_INDEX) ?? this.exchange.createAccount(ESCROW_L1, { index: ESCROW_ACCOUNT_INDEX, collateral: '0' }, true);
  }

  // ---- lifecycle on the testbed clock -----------------------------------------------------------

  /** Moves every duel along the clock. */
  tick(): void {
    for (const d of this.duels.values()) this.step(d);
  }

  private step(d: DuelState): void {
    const now = this.nowMs();
    const pending = this.pending(d);
    if (d.status === 'proposed' && pending && pending.expires_at <= now) {
      pending.status = 'expired';
      pending.resolved_at = now;
      d.status = 'expired';
    }
    if (d.status === 'accepted' && d.funding_deadline <= now) {
      const paid = [d.challenger, d.challenged].filter((s) => s.stake_status === 'confirmed');
      d.status = paid.length ? 'voided' : 'expired';
      for (const s of paid) this.pay(d, s, BigInt(d.terms!.stake_amount), 'refund');
    }
    if (d.status === 'funded' && d.terms!.start_time <= now) this.goLive(d);
    if (d.status === 'live' && d.terms!.end_time <= now) this.finish(d);
    if (d.status === 'finished' && d.terms!.end_time + SETTLE_DELAY_MS <= now) this.settle(d);
  }

  private goLive(d: DuelState): void {
    d.status = 'live';
    d.live_at = this.nowMs();
  }

  private finish(d: DuelState): void {
    const scores = this.sideScores(d);
    d.score = { challenger_score: scores.challenger.toFixed(6), challenged_score: scores.challenged.toFixed(6), scored_at: this.nowMs() };
    d.status = 'finished';
    d.finished_at = this.nowMs();
  }

  private settle(d: DuelState): void {
    const a = Number(d.score!.challenger_score);
    const b = Number(d.score!.challenged_score);
    const stake = BigInt(d.terms!.stake_amount);
    const record = (g: GuildState | undefined, letter: string, win: number, loss: number, tie: number) => {
      if (!g) return;
      g.duel_record.wins += win;
      g.duel_record.losses += loss;
      g.duel_record.ties += tie;
      g.duel_record.last5 = [letter, ...g.duel_record.last5].slice(0, 5);
    };
    const gc = this.store.guilds.get(d.challenger.guild_id);
    const gd = this.store.guilds.get(d.challenged.guild_id);
    if (a === b) {
      d.winner_guild_id = 0;
      record(gc, 'T', 0, 0, 1);
      record(gd, 'T', 0, 0, 1);
      if (stake > 0n) for (const s of [d.challenger, d.challenged]) this.pay(d, s, stake, 'refund');
    } else {
      const winner = a > b ? d.challenger : d.challenged;
      d.winner_guild_id = winner.guild_id;
      record(gc, a > b ? 'W' : 'L', a > b ? 1 : 0, a > b ? 0 : 1, 0);
      record(gd, a > b ? 'L' : 'W', a > b ? 0 : 1, a > b ? 1 : 0, 0);
      if (stake > 0n) this.pay(d, winner, (2n * stake * 9_900n) / 10_000n, 'payout');
    }
    d.status = 'settled';
    d.settled_at = this.nowMs();
  }

  /** Moves USDC out of escrow to the side's staking account (perps to perps). */
  private pay(d: DuelState, s: Side, amount: bigint, kind: 'payout' | 'refund'): void {
    const now = this.nowMs();
    const escrow = this.escrow();
    const to = this.exchange.accounts.get(s.staker_account);
    const hash = createHash('sha256').update(`duel:${d.duel_id}:${kind}:${s.guild_id}`).digest('hex');
    if (to) {
      const venue = this.exchange.venue;
      venue.take(escrow, 0, USDC, amount);
      venue.give(to, 0, USDC, amount);
      const amountText = (Number(amount) / 1e6).toFixed(6);
      const entry = (type: string) => {
        const id = venue.allocateTransferId();
        return {
          id,
          record: {
            id: String(id),
            asset_id: USDC,
            amount: amountText,
            fee: '0',
            timestamp: now,
            type,
            from_l1_address: escrow.l1_address,
            to_l1_address: to.l1_address,
            from_account_index: escrow.index,
            to_account_index: to.index,
            from_route: 'perps',
            to_route: 'perps',
            tx_hash: hash,
          },
        };
      };
      escrow.ledger.transfers.push(entry('L2TransferOutflow'));
      to.ledger.transfers.push(entry('L2TransferInflow'));
      venue.flush();
    }
    if (kind === 'refund') s.stake_status = 'refunded';
    d.payouts.push({ guild_id: s.guild_id, to_account_index: s.staker_account, amount: amount.toString(), kind, status: 'confirmed', tx_hash: hash, created_at: now, confirmed_at: now });
  }

  // ---- scores -----------------------------------------------------------------------------------

  /** A roster member's figures: control overrides, else fills of the wallet's accounts inside the duel's window. */
  memberScore(d: DuelState, l1: string): MemberScore {
    const set = d.scoreOverrides.get(key(l1));
    if (set) return set;
    const accounts = this.store.accountsOf(l1);
    const ids = new Set(accounts.map((a) => a.index));
    const from = d.terms?.start_time ?? 0;
    const to = Math.min(d.terms?.end_time ?? 0, this.nowMs());
    let pnl = 0;
    let volume = 0;
    const seen = new Set<unknown>();
    for (const acc of accounts)
      for (const t of acc.ledger.trades as unknown as Record<string, unknown>[]) {
        if (seen.has(t)) continue;
        seen.add(t);
        const ts = Number(t.timestamp);
        if (ts < from || ts > to) continue;
        volume += Number(t.usd_amount ?? 0);
        if (ids.has(Number(t.ask_account_id))) pnl += Number(t.ask_account_pnl ?? 0);
        if (ids.has(Number(t.bid_account_id))) pnl += Number(t.bid_account_pnl ?? 0);
      }
    const capital = accounts.reduce((s, a) => s + Number(this.exchange.venue.accountValue(a)) / 1e6, 0);
    return { pnl, capital, volume, roi: capital > 0 ? (pnl / capital) * 100 : 0 };
  }

  sideScores(d: DuelState): { challenger: number; challenged: number } {
    const score = (s: Side) => {
      const m = s.roster.map((a) => this.memberScore(d, a));
      const pnl = m.reduce((x, y) => x + y.pnl, 0);
      const capital = m.reduce((x, y) => x + y.capital, 0);
      const volume = m.reduce((x, y) => x + y.volume, 0);
      const guildRoi = capital > 0 ? (pnl / capital) * 100 : 0;
      switch (d.terms?.metric) {
        case 'pnl':
          return pnl;
        case 'volume':
          return volume;
        case 'guild_roi':
          return guildRoi;
        case 'median_roi': {
          const r = m.map((x) => x.roi).sort((a, b) => a - b);
          if (!r.length) return 0;
          return r.length % 2 ? r[(r.length - 1) / 2]! : (r[r.length / 2 - 1]! + r[r.length / 2]!) / 2;
        }
        default:
          return guildRoi * Math.sqrt(volume);
      }
    };
    return { challenger: score(d.challenger), challenged: score(d.challenged) };
  }

  // ---- reading ----------------------------------------------------------------------------------

  pending(d: DuelState): Offer | undefined {
    return d.offers.find((o) => o.status === 'pending');
  }

  busy(guildId: number): boolean {
    for (const d of this.duels.values()) if (ACTIVE.includes(d.status) && (d.challenger.guild_id === guildId || d.challenged.guild_id === guildId)) return true;
    return false;
  }

  private get(id: number): DuelState {
    this.tick();
    const d = this.duels.get(id);
    if (!d) throw err(42026, 'duel not found', 404);
    return d;
  }

  private sideRecord(s: Side) {
    return { guild_id: s.guild_id, name: s.name, leader_l1: s.leader_l1, roster_size: s.roster.length, roster_locked_at: s.roster_locked_at, stake_status: s.stake_status, stake_tx_hash: s.stake_tx_hash };
  }

  private emptyOffer() {
    return { offer_id: 0, seq: 0, from_guild_id: 0, created_by_l1: '', metric: '', stake_amount: '0', start_time: 0, duration_secs: 0, min_members: 0, end_time: 0, status: '', created_at: 0, expires_at: 0, resolved_at: 0 };
  }

  summary(d: DuelState) {
    const pending = this.pending(d);
    return {
      duel_id: d.duel_id,
      status: d.status,
      challenger: this.sideRecord(d.challenger),
      challenged: this.sideRecord(d.challenged),
      terms: d.terms ?? { metric: '', stake_amount: '0', start_time: 0, duration_secs: 0, min_members: 0, end_time: 0 },
      pending_offer: pending ?? this.emptyOffer(),
      offer_expires_at: pending?.expires_at ?? 0,
      funding_deadline: String(d.funding_deadline),
      winner_guild_id: d.winner_guild_id,
      score: d.score ?? { challenger_score: '', challenged_score: '', scored_at: 0 },
      created_at: d.created_at,
      accepted_at: d.accepted_at,
      live_at: d.live_at,
      finished_at: d.finished_at,
      settled_at: d.settled_at,
    };
  }

  /** The duel reply; `viewer` (an L1 address) sees its own side's draft and, when due, its stake information. */
  reply(d: DuelState, viewer?: string) {
    const viewerGuild = viewer ? this.store.guildOf(viewer)?.guild_id : undefined;
    const started = ['live', 'finished', 'settled'].includes(d.status);
    const visible = (s: Side) => d.status !== 'proposed' || s.guild_id === viewerGuild;
    const roster = [d.challenger, d.challenged].filter(visible).flatMap((s) => s.roster.map((l1) => ({ l1_address: l1, guild_id: s.guild_id, selected_by_l1: s.leader_l1 })));
    const scores = started
      ? [d.challenger, d.challenged].flatMap((s) =>
          s.roster.map((l1) => {
            const m = this.memberScore(d, l1);
            return { guild_id: s.guild_id, l1_address: l1, pnl: m.pnl.toFixed(6), capital: m.capital.toFixed(6), roi: m.roi.toFixed(4), volume: m.volume.toFixed(6) };
          }),
        )
      : [];
    let summary = this.summary(d);
    if (started && d.status === 'live') {
      const s = this.sideScores(d);
      summary = { ...summary, score: { challenger_score: s.challenger.toFixed(6), challenged_score: s.challenged.toFixed(6), scored_at: this.nowMs() } };
    }
    const side = viewer ? [d.challenger, d.challenged].find((s) => s.guild_id === viewerGuild && key(s.leader_l1) === key(viewer)) : undefined;
    let stake_info = { escrow_account_index: 0, amount: '', memo: '', funding_deadline: '' };
    if (side && d.status === 'accepted' && side.stake_status !== 'confirmed' && BigInt(d.terms!.stake_amount) > 0n) {
      stake_info = { escrow_account_index: ESCROW_ACCOUNT_INDEX, amount: d.terms!.stake_amount, memo: d.memo, funding_deadline: String(d.funding_deadline) };
    }
    if (viewer && d.tamper) {
      if (d.tamper.stake_info && stake_info.amount) stake_info = { ...stake_info, ...(d.tamper.stake_info as typeof stake_info) };
      if (d.tamper.terms) summary = { ...summary, terms: { ...summary.terms, ...d.tamper.terms } };
    }
    return { code: 200, duel: summary, offers: d.offers.map((o) => ({ ...o })), roster, scores, payouts: d.payouts.map((p) => ({ ...p })), stake_info };
  }

  publicDuel(id: number) {
    return this.reply(this.get(id));
  }

  myDuel(accountIndex: number, id: number) {
    return this.reply(this.get(id), this.store.walletOf(accountIndex));
  }

  list(q: { guildId?: number; status?: string; limit: number; cursor?: string }, viewerGuild?: number) {
    this.tick();
    const status = q.status || 'all';
    const keep = (d: DuelState): boolean => {
      switch (status) {
        case 'all':
          return true;
        case 'live':
          return d.status === 'live';
        case 'upcoming':
          return d.status === 'funded';
        case 'finished':
          return d.status === 'finished' || d.status === 'settled';
        case 'open':
          return d.status === 'proposed' && d.challenged.guild_id === 0;
        case 'active':
          return ['proposed', 'accepted', 'funded', 'live'].includes(d.status);
        default:
          return d.status === status;
      }
    };
    const guild = q.guildId ?? viewerGuild;
    const all = [...this.duels.values()]
      .filter((d) => (guild === undefined || d.challenger.guild_id === guild || d.challenged.guild_id === guild) && keep(d))
      .sort((a, b) => b.duel_id - a.duel_id);
    const offset = q.cursor && /^\d+$/.test(q.cursor) ? Number(q.cursor) : 0;
    const page = all.slice(offset, offset + q.limit);
    return { code: 200, duels: page.map((d) => this.summary(d)), ...(offset + q.limit < all.length ? { next_cursor: String(offset + q.limit) } : {}) };
  }

  myDuels(accountIndex: number, q: { status?: string; limit: number; cursor?: string }) {
    const g = this.store.guildOf(this.store.walletOf(accountIndex));
    if (!g) return { code: 200, duels: [] };
    return this.list({ ...q, guildId: g.guild_id });
  }

  // ---- actions ----------------------------------------------------------------------------------

  private leaderGuild(accountIndex: number): { g: GuildState; l1: string } {
    const l1 = this.store.walletOf(accountIndex);
    const g = this.store.managed(l1, true);
    return { g, l1 };
  }

  private checkTerms(t: Omit<Terms, 'end_time'>, guilds: GuildState[]): Terms {
    const now = this.nowMs();
    if (!METRICS.includes(t.metric as never)) throw err(42032, 'invalid duel terms: metric');
    if (!/^\d{1,12}$/.test(t.stake_amount) || BigInt(t.stake_amount) % 1_000_000n !== 0n || BigInt(t.stake_amount) > 100_000_000_000n) throw err(42034, 'invalid stake');
    if (!Number.isSafeInteger(t.start_time) || t.start_time % HOUR !== 0 || t.start_time - now < HOUR || t.start_time - now > 30 * 86_400_000) throw err(42032, 'invalid duel terms: start');
    if (!DURATIONS.includes(t.duration_secs)) throw err(42032, 'invalid duel terms: duration');
    const most = Math.min(...guilds.map((g) => g.members.size));
    if (!Number.isInteger(t.min_members) || t.min_members < 1 || t.min_members > most) throw err(42032, 'invalid duel terms: minimum members');
    return { ...t, end_time: t.start_time + t.duration_secs * 1000 };
  }

  private roster(g: GuildState, addresses: string[]): string[] {
    const out: string[] = [];
    for (const a of addresses) {
      const m = g.members.get(key(a));
      if (!m) throw err(20001, `invalid param: ${a} is not a member of the guild`);
      if (!out.some((x) => key(x) === key(a))) out.push(m.l1_address);
    }
    return out;
  }

  private offer(from: GuildState, l1: string, t: Terms, message: string | undefined, seq: number): Offer {
    const now = this.nowMs();
    return { ...t, offer_id: this.nextOfferId++, seq, from_guild_id: from.guild_id, created_by_l1: l1, ...(message ? { message: message.trim().slice(0, 280) } : {}), status: 'pending', created_at: now, expires_at: now + OFFER_TTL_MS, resolved_at: 0 };
  }

  private side(g: GuildState | undefined): Side {
    return { guild_id: g?.guild_id ?? 0, name: g?.name ?? '', leader_l1: g?.leader_l1 ?? '', roster: [], roster_locked_at: 0, stake_status: '', stake_tx_hash: '', staker_account: 0 };
  }

  challenge(accountIndex: number, t: Omit<Terms, 'end_time'>, targetId: number | undefined, message: string | undefined, addresses: string[]) {
    this.tick();
    const { g, l1 } = this.leaderGuild(accountIndex);
    if (this.busy(g.guild_id)) throw err(42027, 'your guild is already in a duel');
    const target = targetId ? this.store.live(targetId) : undefined;
    if (target?.guild_id === g.guild_id) throw err(42029, 'a guild cannot duel itself');
    if (target && this.busy(target.guild_id)) throw err(42028, 'the other guild is in a duel');
    const terms = this.checkTerms(t, target ? [g, target] : [g]);
    const d: DuelState = {
      duel_id: this.nextDuelId++,
      status: 'proposed',
      challenger: { ...this.side(g), roster: this.roster(g, addresses) },
      challenged: this.side(target),
      offers: [],
      funding_deadline: 0,
      winner_guild_id: 0,
      created_at: this.nowMs(),
      accepted_at: 0,
      live_at: 0,
      finished_at: 0,
      settled_at: 0,
      payouts: [],
      memo: '',
      scoreOverrides: new Map(),
    };
    d.memo = createHash('sha256').update(`quarvel-duel-stake:${d.duel_id}`).digest('hex');
    d.offers.push(this.offer(g, l1, terms, message, 1));
    this.duels.set(d.duel_id, d);
    return this.reply(d, l1);
  }

  /** The side the viewer leads in this duel; an open challenge is answered by any other leader. */
  private answering(d: DuelState, accountIndex: number, offerId: number): { g: GuildState; l1: string; offer: Offer } {
    const { g, l1 } = this.leaderGuild(accountIndex);
    if (d.status !== 'proposed') throw err(42033, 'the duel is not waiting for an answer');
    const offer = this.pending(d);
    if (!offer || offer.offer_id !== offerId) throw err(42031, 'the offer is no longer current');
    const open = d.challenged.guild_id === 0;
    if (open ? g.guild_id === d.challenger.guild_id : g.guild_id !== d.challenger.guild_id && g.guild_id !== d.challenged.guild_id) throw err(42030, 'not your turn');
    if (offer.from_guild_id === g.guild_id) throw err(42030, 'not your turn');
    return { g, l1, offer };
  }

  counter(accountIndex: number, duelId: number, offerId: number, t: Omit<Terms, 'end_time'>, message: string | undefined, addresses: string[]) {
    const d = this.get(duelId);
    if (d.challenged.guild_id === 0) throw err(42032, 'an open challenge takes no counteroffer');
    const { g, l1, offer } = this.answering(d, accountIndex, offerId);
    const other = this.store.live(g.guild_id === d.challenger.guild_id ? d.challenged.guild_id : d.challenger.guild_id);
    const terms = this.checkTerms(t, [g, other]);
    const same = terms.metric === offer.metric && terms.stake_amount === offer.stake_amount && terms.start_time === offer.start_time && terms.duration_secs === offer.duration_secs && terms.min_members === offer.min_members;
    if (same) throw err(42032, 'the counteroffer changes nothing');
    offer.status = 'superseded';
    offer.resolved_at = this.nowMs();
    d.offers.push(this.offer(g, l1, terms, message, offer.seq + 1));
    const mine = g.guild_id === d.challenger.guild_id ? d.challenger : d.challenged;
    if (addresses.length) mine.roster = this.roster(g, addresses);
    return this.reply(d, l1);
  }

  accept(accountIndex: number, duelId: number, offerId: number, addresses: string[]) {
    const d = this.get(duelId);
    const { g, l1, offer } = this.answering(d, accountIndex, offerId);
    if (d.challenged.guild_id === 0) {
      if (this.busy(g.guild_id)) throw err(42027, 'your guild is already in a duel');
      d.challenged = this.side(g);
    } else if (this.busy(d.challenger.guild_id) || this.busy(d.challenged.guild_id)) throw err(42028, 'a guild of this duel is in another duel');
    const now = this.nowMs();
    if (offer.start_time - now < HOUR) throw err(42032, 'the offer starts too soon');
    const mine = g.guild_id === d.challenger.guild_id ? d.challenger : d.challenged;
    // short drafts are filled (opted-in members first, then the others); nothing changes on a refusal
    const locked = [d.challenger, d.challenged].map((s) => {
      const guild = this.store.live(s.guild_id);
      const roster = s === mine ? this.roster(g, addresses) : [...s.roster];
      const members = [...guild.members.values()].sort((a, b) => Number(b.duel_opt_in) - Number(a.duel_opt_in) || a.joined_at - b.joined_at);
      for (const m of members) if (roster.length < offer.min_members && !roster.some((x) => key(x) === key(m.l1_address))) roster.push(m.l1_address);
      if (roster.length < offer.min_members) throw err(42041, 'the roster is too small');
      return { s, guild, roster };
    });
    for (const { s, guild, roster } of locked) Object.assign(s, { roster, roster_locked_at: now, name: guild.name, leader_l1: guild.leader_l1 });
    offer.status = 'accepted';
    offer.resolved_at = now;
    const { offer_id: _i, seq: _s, from_guild_id: _f, created_by_l1: _c, message: _m, status: _st, created_at: _ca, expires_at: _e, resolved_at: _r, ...terms } = offer;
    d.terms = terms;
    d.accepted_at = now;
    if (BigInt(terms.stake_amount) === 0n) d.status = 'funded';
    else {
      d.status = 'accepted';
      d.funding_deadline = Math.min(now + FUNDING_WINDOW_MS, terms.start_time);
      this.escrow();
    }
    return this.reply(d, l1);
  }

  decline(accountIndex: number, duelId: number, offerId: number) {
    const d = this.get(duelId);
    const { l1, offer } = this.answering(d, accountIndex, offerId);
    offer.status = 'declined';
    offer.resolved_at = this.nowMs();
    d.status = 'declined';
    return this.reply(d, l1);
  }

  cancel(accountIndex: number, duelId: number) {
    const d = this.get(duelId);
    const { g, l1 } = this.leaderGuild(accountIndex);
    const isSide = g.guild_id === d.challenger.guild_id || g.guild_id === d.challenged.guild_id;
    if (!isSide) throw err(42030, 'not a side of this duel');
    if (d.status === 'proposed') {
      const offer = this.pending(d);
      if (offer && offer.from_guild_id !== g.guild_id) throw err(42030, 'answer the offer instead');
      if (offer) Object.assign(offer, { status: 'superseded', resolved_at: this.nowMs() });
    } else if (d.status === 'accepted') {
      if (d.challenger.stake_status === 'confirmed' || d.challenged.stake_status === 'confirmed') throw err(42039, 'a stake is already paid');
    } else throw err(42033, 'the duel can no longer be cancelled');
    d.status = 'cancelled';
    return this.reply(d, l1);
  }

  setRoster(accountIndex: number, duelId: number, addresses: string[]) {
    const d = this.get(duelId);
    const { g, l1 } = this.leaderGuild(accountIndex);
    if (d.status !== 'proposed') throw err(42033, 'rosters are locked');
    const s = g.guild_id === d.challenger.guild_id ? d.challenger : g.guild_id === d.challenged.guild_id ? d.challenged : undefined;
    if (!s) throw err(42030, 'not a side of this duel');
    s.roster = this.roster(g, addresses);
    return this.reply(d, l1);
  }

  /** Matches an executed transfer leader -> escrow (USDC, the stake, the duel's memo). */
  stake(accountIndex: number, duelId: number, txHash: string) {
    const d = this.get(duelId);
    const { g, l1 } = this.leaderGuild(accountIndex);
    const s = g.guild_id === d.challenger.guild_id ? d.challenger : g.guild_id === d.challenged.guild_id ? d.challenged : undefined;
    if (!s) throw err(42030, 'not a side of this duel');
    if (s.stake_status === 'confirmed') throw err(42036, 'the stake is already recorded');
    if (d.status !== 'accepted') throw err(42033, 'no stake is due');
    const tx = this.exchange.txs.get(txHash.toLowerCase().replace(/^0x/, ''));
    if (!tx || this.exchange.hiddenTxs.has(tx.hash) || tx.type !== 12 || tx.status !== 2) throw err(42037, 'the stake transfer is not found yet');
    const info = JSON.parse(tx.info) as Record<string, unknown>;
    const from = Number(info.FromAccountIndex);
    const fromAcc = this.exchange.accounts.get(from);
    if (!fromAcc || key(fromAcc.l1_address) !== key(l1) || Number(info.ToAccountIndex) !== ESCROW_ACCOUNT_INDEX) throw err(42034, 'the transfer does not pay this stake');
    if (Number(info.AssetIndex) !== USDC || Number(info.FromRouteType) !== 0 || Number(info.ToRouteType) !== 0 || String(info.Amount) !== d.terms!.stake_amount) throw err(42034, 'the transfer does not pay this stake');
    const memo = Array.isArray(info.Memo) ? Buffer.from(info.Memo as number[]).toString('hex') : '';
    if (memo !== d.memo) throw err(42035, 'the memo does not name this duel');
    for (const other of this.duels.values()) for (const side of [other.challenger, other.challenged]) if (side.stake_tx_hash === tx.hash) throw err(42036, 'the transfer is already recorded');
    s.stake_status = 'confirmed';
    s.stake_tx_hash = tx.hash;
    s.staker_account = from;
    if (d.challenger.stake_status === 'confirmed' && d.challenged.stake_status === 'confirmed') d.status = 'funded';
    return this.reply(d, l1);
  }

  // ---- control ----------------------------------------------------------------------------------

  /**
   * A duel between the two leaders' guilds, challenged and accepted at once (each roster: its leader
   * and the members needed to reach the minimum); a free duel is funded, a paid one awaits stakes.
   */
  controlSeed(challengerAccount: number, challengedAccount: number, t: { metric: string; stake_amount: string; min_members: number; duration_secs: number }) {
    this.tick();
    const start = Math.floor(this.nowMs() / HOUR) * HOUR + 2 * HOUR;
    const challenged = this.leaderGuild(challengedAccount);
    const d = this.challenge(challengerAccount, { ...t, start_time: start }, challenged.g.guild_id, undefined, [this.store.walletOf(challengerAccount)]);
    const offer = d.offers[0]!;
    return this.accept(challengedAccount, d.duel.duel_id, offer.offer_id, [challenged.l1]).duel;
  }

  controlTamper(id: number, body: Record<string, unknown>) {
    const d = this.get(id);
    d.tamper = { ...(body.stake_info ? { stake_info: body.stake_info as Record<string, unknown> } : {}), ...(body.terms ? { terms: body.terms as Partial<Terms> } : {}) };
    return { duel_id: id, tamper: d.tamper };
  }

  controlScores(id: number, list: { l1_address: string; pnl?: number; capital?: number; roi?: number; volume?: number }[]) {
    const d = this.get(id);
    for (const s of list) d.scoreOverrides.set(key(s.l1_address), { pnl: s.pnl ?? 0, capital: s.capital ?? 0, roi: s.roi ?? 0, volume: s.volume ?? 0 });
    return { duel_id: id, scores: list.length };
  }

  /** Moves a duel to its next stage now: funded -> live -> finished -> settled. */
  controlAdvance(id: number, to: string) {
    const d = this.get(id);
    const order = ['funded', 'live', 'finished', 'settled'];
    const want = order.indexOf(to);
    if (want < 1 || order.indexOf(d.status) < 0 || order.indexOf(d.status) >= want) throw err(20001, `cannot advance a ${d.status} duel to ${to}`);
    while (order.indexOf(d.status) < want) {
      if (d.status === 'funded') this.goLive(d);
      else if (d.status === 'live') this.finish(d);
      else this.settle(d);
    }
    return this.summary(d);
  }
}

export const isFailedStatus = (s: string): boolean => FAILED.includes(s);
