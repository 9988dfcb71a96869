// The testbed's guilds: guilds and their members, join requests (7 days on the testbed clock),
// invite codes, roles, leadership hand-over and archive, the guild ladder from the PnL board, and
// the guild's positions from the venue. Membership is per wallet: one guild per L1 address.
import { randomBytes } from 'node:crypto';
import { ExchangeError } from '../errors.ts';
import type { AccountState, Exchange } from '../exchange.ts';
import { MARKETS } from '../markets.ts';
import { quoteOf } from '../venue/ledger.ts';
import type { Social } from '../social/social.ts';

export const REQUEST_TTL_S = 7 * 86_400;
export const CODE_TTL_S = 7 * 86_400;
export const MAX_MEMBERS = 50;

export type Role = 'leader' | 'admin' | 'member';

export interface Member {
  l1_address: string;
  role: Role;
  joined_at: number;
  duel_opt_in: boolean;
}

export interface DuelRecord {
  wins: number;
  losses: number;
  ties: number;
  last5: string[];
}

export interface GuildState {
  guild_id: number;
  name: string;
  description: string;
  accepts_join_requests: boolean;
  max_members: number;
  leader_l1: string;
  created_at: number;
  archived: boolean;
  members: Map<string, Member>;
  duel_record: DuelRecord;
}

export interface JoinRequest {
  request_id: number;
  guild_id: number;
  l1_address: string;
  status: 'pending' | 'approved' | 'rejected' | 'cancelled';
  source: string;
  created_at: number;
  expires_at: number;
}

export interface InviteCode {
  code: string;
  guild_id: number;
  status: 'pending' | 'redeemed' | 'revoked' | 'expired' | 'declined';
  bound_l1?: string;
  created_by_l1: string;
  created_at: number;
  expires_at: number;
  resolved_at?: number;
  redeemed_by_l1?: string;
}

const key = (a: string) => a.toLowerCase();
const err = (code: number, message: string, status = 400) => new ExchangeError(code, message, status);
const WINDOWS = ['24h', '7d', '30d', 'all'];

export class GuildStore {
  readonly guilds = new Map<number, GuildState>();
  readonly requests: JoinRequest[] = [];
  readonly codes = new Map<string, InviteCode>();
  /** 29500 "leaderboard" from the guild ladder while set */
  ladderUnavailable = false;
  private nextGuildId = 1;
  private nextRequestId = 1;

  constructor(
    private exchange: Exchange,
    private social: Social,
    private nowSec: () => number,
  ) {}

  reset(): void {
    this.guilds.clear();
    this.requests.length = 0;
    this.codes.clear();
    this.ladderUnavailable = false;
    this.nextGuildId = 1;
    this.nextRequestId = 1;
  }

  // ---- reading ----------------------------------------------------------------------------------

  walletOf(accountIndex: number): string {
    return this.exchange.account(accountIndex).l1_address;
  }

  guildOf(l1: string): GuildState | undefined {
    for (const g of this.guilds.values()) if (!g.archived && g.members.has(key(l1))) return g;
    return undefined;
  }

  live(id: number): GuildState {
    const g = this.guilds.get(id);
    if (!g || g.archived) throw err(29404, 'guild not found', 404);
    return g;
  }

  roleOf(g: GuildState, l1: string): Role | undefined {
    return g.members.get(key(l1))?.role;
  }

  /** The guild the wallet leads or administers; 42009 otherwise. */
  managed(l1: string, leaderOnly = false): GuildState {
    const g = this.guildOf(l1);
    const role = g ? this.roleOf(g, l1) : undefined;
    if (!g || !(role === 'leader' || (!leaderOnly && role === 'admin'))) throw err(42009, leaderOnly ? 'only the guild leader may do this' : 'only the guild leader or an admin may do this');
    return g;
  }

  private sweep(): void {
    const now = this.nowSec();
    for (const c of this.codes.values()) if (c.status === 'pending' && c.expires_at <= now) Object.assign(c, { status: 'expired', resolved_at: c.expires_at });
  }

  private pendingRequests(filter: (r: JoinRequest) => boolean): JoinRequest[] {
    const now = this.nowSec();
    return this.requests.filter((r) => r.status === 'pending' && r.expires_at > now && filter(r));
  }

  summary(g: GuildState) {
    return {
      guild_id: g.guild_id,
      name: g.name,
      description: g.description,
      accepts_join_requests: g.accepts_join_requests,
      max_members: g.max_members,
      leader_l1: g.leader_l1,
      member_count: g.members.size,
      created_at: g.created_at,
      duel_record: g.duel_record,
    };
  }

  requestRecord(r: JoinRequest) {
    return { ...r, guild_name: this.guilds.get(r.guild_id)?.name ?? '' };
  }

  codeRecord(c: InviteCode) {
    return { ...c, guild_name: this.guilds.get(c.guild_id)?.name ?? '' };
  }

  membership(accountIndex: number) {
    this.sweep();
    const l1 = this.walletOf(accountIndex);
    const g = this.guildOf(l1);
    const pending_requests = this.pendingRequests((r) => key(r.l1_address) === key(l1)).map((r) => this.requestRecord(r));
    const pending_invites = [...this.codes.values()].filter((c) => c.status === 'pending' && c.bound_l1 && key(c.bound_l1) === key(l1)).map((c) => this.codeRecord(c));
    if (g) return { code: 200, status: 'member', role: this.roleOf(g, l1), guild: { code: 200, ...this.summary(g) }, pending_requests: [], pending_invites: [] };
    return { code: 200, status: pending_invites.length ? 'invited' : pending_requests.length ? 'requested' : 'none', pending_requests, pending_invites };
  }

  /**
   * The guild of the wallet that holds a referral code (any role): what an invite link tells about
   * its inviter. An unknown code is 29404; a code whose holder is in no guild answers no guild.
   */
  byReferralCode(code: string, inDuel: (id: number) => boolean) {
    const owner = this.social.referrals.owner(code.trim());
    if (owner === undefined) throw err(29404, 'referral code not found');
    const g = this.guildOf(this.walletOf(owner));
    if (!g) return { code: 200 };
    const { guild_id, name, accepts_join_requests, max_members, duel_record } = g;
    return { code: 200, guild: { guild_id, name, accepts_join_requests, max_members, member_count: g.members.size, duel_record, in_duel: inDuel(g.guild_id) } };
  }

  guildRecord(id: number, withPositions: boolean, inDuel: boolean) {
    const g = this.live(id);
    const figures = this.figures(g, '30d');
    return {
      code: 200,
      ...this.summary(g),
      members: [...g.members.values()].map((m) => ({ ...m })),
      stats: { time_window: '30d', pnl: figures.pnl.toFixed(6), volume: figures.volume.toFixed(6), rank: this.rankOf(g.guild_id, '30d'), ranked_member_count: figures.ranked, open_exposure: '0', long_percentage: 50, updated_at: this.nowSec() },
      ...(withPositions ? { positions: this.positions(g), positions_updated_at: this.nowSec() } : {}),
      competitions: [],
      in_duel: inDuel,
    };
  }

  list(limit: number, offset: number, search: string | undefined, inDuel: (id: number) => boolean) {
    const s = search?.trim().toLowerCase();
    const all = [...this.guilds.values()].filter((g) => !g.archived && (!s || g.name.toLowerCase().includes(s)));
    return {
      code: 200,
      total: all.length,
      guilds: all.slice(offset, offset + limit).map((g) => ({ ...this.summary(g), in_duel: inDuel(g.guild_id) })),
    };
  }

  // ---- ladder -----------------------------------------------------------------------------------

  /** The members' summed figures from the PnL board of the window. */
  figures(g: GuildState, window: string): { pnl: number; volume: number; ranked: number } {
    const board = this.social.pnl.query(this.exchange, this.social.profiles, { window, sortBy: 'pnl', sortDir: 'desc', limit: 1_000_000, offset: 0 }, this.nowSec() * 1000).entries as { l1_address: string; pnl: number; volume: number }[];
    let pnl = 0;
    let volume = 0;
    let ranked = 0;
    for (const e of board) {
      if (!g.members.has(key(e.l1_address))) continue;
      if (e.pnl === 0 && e.volume === 0) continue;
      pnl += e.pnl;
      volume += e.volume;
      ranked++;
    }
    return { pnl, volume, ranked };
  }

  private ladder(window: string) {
    const rows = [...this.guilds.values()].filter((g) => !g.archived).map((g) => ({ g, f: this.figures(g, window) }));
    rows.sort((a, b) => (b.f.ranked > 0 ? 1 : 0) - (a.f.ranked > 0 ? 1 : 0) || b.f.pnl - a.f.pnl || a.g.guild_id - b.g.guild_id);
    let rank = 0;
    return rows.map(({ g, f }) => ({
      rank: f.ranked > 0 ? ++rank : 0,
      guild_id: g.guild_id,
      name: g.name,
      accepts_join_requests: g.accepts_join_requests,
      member_count: g.members.size,
      ranked_member_count: f.ranked,
      pnl: f.pnl.toFixed(6),
      volume: f.volume.toFixed(6),
      open_exposure: '0',
      long_percentage: 50,
      duel_record: g.duel_record,
    }));
  }

  rankOf(id: number, window: string): number {
    return this.ladder(window).find((e) => e.guild_id === id)?.rank ?? 0;
  }

  leaderboard(q: { window: string; guildId?: number; search?: string; limit: number; offset: number }) {
    if (this.ladderUnavailable) throw err(29500, 'guild leaderboard is not available', 500);
    if (!WINDOWS.includes(q.window)) throw err(20001, 'invalid param: time_window');
    let entries = this.ladder(q.window);
    const total = entries.length;
    const ranked = entries.filter((e) => e.rank > 0).length;
    if (q.guildId !== undefined) entries = entries.filter((e) => e.guild_id === q.guildId);
    const s = q.search?.trim().toLowerCase();
    if (s) entries = entries.filter((e) => e.name.toLowerCase().includes(s));
    return { code: 200, ranked_guild_count: ranked, total_guild_count: s ? entries.length : total, updated_at: this.nowSec(), entries: entries.slice(q.offset, q.offset + q.limit) };
  }

  /** The members' open positions summed per market. */
  private positions(g: GuildState) {
    const byMarket = new Map<number, { long: bigint; short: bigint; entry: bigint; holders: Set<string>; accounts: number }>();
    for (const acc of this.exchange.accounts.values()) {
      if (!g.members.has(key(acc.l1_address))) continue;
      for (const p of acc.ledger.positions.values()) {
        if (p.size === 0n) continue;
        const row = byMarket.get(p.market) ?? { long: 0n, short: 0n, entry: 0n, holders: new Set<string>(), accounts: 0 };
        if (p.size > 0n) row.long += p.size;
        else row.short += -p.size;
        row.entry += p.entryQuote;
        row.holders.add(key(acc.l1_address));
        row.accounts++;
        byMarket.set(p.market, row);
      }
    }
    return [...byMarket.entries()].map(([market, r]) => {
      const def = MARKETS.find((m) => m.market_id === market)!;
      const net = r.long - r.short;
      const lots = r.long + r.short;
      const value = quoteOf(def, this.exchange.venue.mark(market), lots);
      const sd = 10 ** def.size_decimals;
      const signed = (v: bigint) => (Number(v) / 1e6).toFixed(6);
      return {
        market_id: market,
        symbol: def.symbol,
        sign: net >= 0n ? 1 : -1,
        position: (Math.abs(Number(net)) / sd).toFixed(def.size_decimals),
        long_size: (Number(r.long) / sd).toFixed(def.size_decimals),
        short_size: (Number(r.short) / sd).toFixed(def.size_decimals),
        position_value: signed(value),
        unrealized_pnl: signed(net >= 0n ? value - r.entry : r.entry - value),
        avg_entry_price: lots > 0n ? (Number(r.entry) / 1e6 / (Number(lots) / sd)).toFixed(def.price_decimals) : '0',
        roi: r.entry > 0n ? ((Number(value - r.entry) / Number(r.entry)) * 100 * (net >= 0n ? 1 : -1)).toFixed(2) : '0',
        member_count: r.holders.size,
        account_count: r.accounts,
      };
    });
  }

  // ---- membership changes -----------------------------------------------------------------------

  private checkName(name: string, except?: number): string {
    const n = name.trim();
    if ([...n].length < 3 || [...n].length > 32) throw err(42004, 'guild name must have 3 to 32 characters');
    for (const g of this.guilds.values()) if (!g.archived && g.guild_id !== except && g.name.toLowerCase() === n.toLowerCase()) throw err(42005, 'guild name is taken');
    return n;
  }

  private checkDescription(d: string | undefined): string {
    const t = (d ?? '').trim();
    if ([...t].length > 500) throw err(20001, 'invalid param: description has more than 500 characters');
    return t;
  }

  private addMember(g: GuildState, l1: string, role: Role): void {
    if (this.guildOf(l1)) throw err(42003, 'already a member of a guild');
    if (g.members.size >= g.max_members) throw err(42024, 'guild is full');
    g.members.set(key(l1), { l1_address: l1, role, joined_at: this.nowSec(), duel_opt_in: true });
    for (const r of this.requests) if (r.status === 'pending' && key(r.l1_address) === key(l1)) r.status = 'cancelled';
    this.social.profiles.setGuild(l1, g.guild_id, g.name);
  }

  private dropMember(g: GuildState, l1: string): void {
    g.members.delete(key(l1));
    this.social.profiles.setGuild(l1, 0, '');
  }

  create(accountIndex: number, name: string, description: string | undefined, accepts: boolean) {
    const l1 = this.walletOf(accountIndex);
    if (this.guildOf(l1)) throw err(42003, 'already a member of a guild');
    const g: GuildState = {
      guild_id: this.nextGuildId++,
      name: this.checkName(name),
      description: this.checkDescription(description),
      accepts_join_requests: accepts,
      max_members: MAX_MEMBERS,
      leader_l1: l1,
      created_at: this.nowSec(),
      archived: false,
      members: new Map(),
      duel_record: { wins: 0, losses: 0, ties: 0, last5: [] },
    };
    this.guilds.set(g.guild_id, g);
    this.addMember(g, l1, 'leader');
    return { code: 200, ...this.summary(g) };
  }

  update(accountIndex: number, name: string, description: string | undefined, accepts: boolean) {
    const g = this.managed(this.walletOf(accountIndex), true);
    g.name = this.checkName(name, g.guild_id);
    g.description = this.checkDescription(description);
    g.accepts_join_requests = accepts;
    for (const m of g.members.values()) this.social.profiles.setGuild(m.l1_address, g.guild_id, g.name);
    return { code: 200, ...this.summary(g) };
  }

  joinRequest(accountIndex: number, guildId: number, source: string | undefined) {
    const l1 = this.walletOf(accountIndex);
    const g = this.live(guildId);
    if (this.guildOf(l1)) throw err(42003, 'already a member of a guild');
    if (!g.accepts_join_requests) throw err(42013, 'the guild does not accept join requests');
    if (this.pendingRequests((r) => r.guild_id === guildId && key(r.l1_address) === key(l1)).length) throw err(42014, 'a join request is already pending');
    if (g.members.size >= g.max_members) throw err(42024, 'guild is full');
    const now = this.nowSec();
    const r: JoinRequest = { request_id: this.nextRequestId++, guild_id: guildId, l1_address: l1, status: 'pending', source: source ?? '', created_at: now, expires_at: now + REQUEST_TTL_S };
    this.requests.push(r);
    return { code: 200, request: this.requestRecord(r) };
  }

  joinCancel(accountIndex: number, guildId: number) {
    const l1 = this.walletOf(accountIndex);
    const found = this.pendingRequests((r) => r.guild_id === guildId && key(r.l1_address) === key(l1));
    if (!found.length) throw err(29404, 'join request not found', 404);
    for (const r of found) r.status = 'cancelled';
    return { code: 200, message: 'ok' };
  }

  guildRequests(accountIndex: number) {
    const g = this.managed(this.walletOf(accountIndex));
    return { code: 200, requests: this.pendingRequests((r) => r.guild_id === g.guild_id).map((r) => this.requestRecord(r)) };
  }

  resolve(accountIndex: number, requestId: number, action: string) {
    const g = this.managed(this.walletOf(accountIndex));
    if (action !== 'approve' && action !== 'reject') throw err(20001, 'invalid param: action must be approve or reject');
    const r = this.pendingRequests((x) => x.request_id === requestId && x.guild_id === g.guild_id)[0];
    if (!r) throw err(29404, 'join request not found', 404);
    if (action === 'approve') {
      this.addMember(g, r.l1_address, 'member');
      r.status = 'approved';
    } else r.status = 'rejected';
    return { code: 200, status: r.status };
  }

  createCodes(accountIndex: number, count: number | undefined, addresses: string[] | undefined) {
    const l1 = this.walletOf(accountIndex);
    const g = this.managed(l1);
    const targets: (string | undefined)[] = addresses?.length ? addresses : Array.from({ length: count ?? 1 }, () => undefined);
    if (targets.length < 1 || targets.length > 10) throw err(20001, 'invalid param: 1 to 10 codes at a time');
    for (const a of targets) if (a !== undefined && !/^0x[0-9a-fA-F]{40}$/.test(a)) throw err(20001, 'invalid param: l1_addresses must list addresses');
    const now = this.nowSec();
    const made = targets.map((bound) => {
      const c: InviteCode = { code: randomBytes(5).toString('hex').toUpperCase(), guild_id: g.guild_id, status: 'pending', ...(bound ? { bound_l1: bound } : {}), created_by_l1: l1, created_at: now, expires_at: now + CODE_TTL_S };
      this.codes.set(c.code, c);
      return c;
    });
    return { code: 200, invite_codes: made.map((c) => this.codeRecord(c)) };
  }

  inviteCodes(accountIndex: number) {
    this.sweep();
    const g = this.managed(this.walletOf(accountIndex));
    return { code: 200, invite_codes: [...this.codes.values()].filter((c) => c.guild_id === g.guild_id).reverse().map((c) => this.codeRecord(c)) };
  }

  private pendingCode(code: string): InviteCode {
    this.sweep();
    const c = this.codes.get(code.trim().toUpperCase());
    if (c?.status === 'expired') throw err(42017, 'invite code expired');
    if (!c || c.status !== 'pending' || !this.guilds.get(c.guild_id) || this.guilds.get(c.guild_id)!.archived) throw err(42016, 'invite code is invalid or used');
    return c;
  }

  redeem(accountIndex: number, code: string) {
    const l1 = this.walletOf(accountIndex);
    const c = this.pendingCode(code);
    if (c.bound_l1 && key(c.bound_l1) !== key(l1)) throw err(42016, 'invite code is invalid or used');
    const g = this.live(c.guild_id);
    this.addMember(g, l1, 'member');
    Object.assign(c, { status: 'redeemed', resolved_at: this.nowSec(), redeemed_by_l1: l1 });
    return { code: 200, ...this.summary(g) };
  }

  decline(accountIndex: number, code: string) {
    const l1 = this.walletOf(accountIndex);
    const c = this.pendingCode(code);
    if (!c.bound_l1 || key(c.bound_l1) !== key(l1)) throw err(42016, 'invite code is invalid or used');
    Object.assign(c, { status: 'declined', resolved_at: this.nowSec() });
    return { code: 200, message: 'ok' };
  }

  revoke(accountIndex: number, code: string) {
    const g = this.managed(this.walletOf(accountIndex));
    const c = this.pendingCode(code);
    if (c.guild_id !== g.guild_id) throw err(42016, 'invite code is invalid or used');
    Object.assign(c, { status: 'revoked', resolved_at: this.nowSec() });
    return { code: 200, message: 'ok' };
  }

  leave(accountIndex: number) {
    const l1 = this.walletOf(accountIndex);
    const g = this.guildOf(l1);
    if (!g) throw err(29404, 'not a member of a guild', 404);
    if (this.roleOf(g, l1) === 'leader') throw err(42009, 'the leader hands over leadership before leaving');
    this.dropMember(g, l1);
    return { code: 200, message: 'ok' };
  }

  remove(accountIndex: number, target: string) {
    const l1 = this.walletOf(accountIndex);
    const g = this.managed(l1);
    const role = this.roleOf(g, target);
    if (!role) throw err(29404, 'member not found', 404);
    const mine = this.roleOf(g, l1);
    if (key(target) === key(l1) || role === 'leader' || (mine === 'admin' && role === 'admin')) throw err(42009, 'this member cannot be removed by you');
    this.dropMember(g, target);
    return { code: 200, message: 'ok' };
  }

  setRole(accountIndex: number, target: string, role: string) {
    const l1 = this.walletOf(accountIndex);
    const g = this.managed(l1, true);
    if (role !== 'leader' && role !== 'admin' && role !== 'member') throw err(20001, 'invalid param: role');
    const m = g.members.get(key(target));
    if (!m || key(target) === key(l1)) throw err(29404, 'member not found', 404);
    m.role = role;
    if (role === 'leader') {
      g.members.get(key(l1))!.role = 'admin';
      g.leader_l1 = m.l1_address;
    }
    return { code: 200, message: 'ok' };
  }

  archive(accountIndex: number) {
    const g = this.managed(this.walletOf(accountIndex), true);
    if (g.members.size !== 1) throw err(42011, 'archive needs the leader to be the last member');
    for (const m of [...g.members.values()]) this.dropMember(g, m.l1_address);
    g.archived = true;
    return { code: 200, message: 'ok' };
  }

  optIn(accountIndex: number, on: boolean) {
    const l1 = this.walletOf(accountIndex);
    const g = this.guildOf(l1);
    if (!g) throw err(29404, 'not a member of a guild', 404);
    g.members.get(key(l1))!.duel_opt_in = on;
    return { code: 200, duel_opt_in: on };
  }

  /** The accounts of a wallet (for scores and positions). */
  accountsOf(l1: string): AccountState[] {
    return [...this.exchange.accounts.values()].filter((a) => key(a.l1_address) === key(l1));
  }
}
