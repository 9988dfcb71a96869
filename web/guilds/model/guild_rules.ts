// Guild rules as plain functions over the exchange's records: the viewer's membership status, roles,
// form checks, the invite-address list, the ladder's directory fallback and paging, the members
// board order, and the cache edits each membership action makes on success.
import type { GuildCreateResult, GuildLeaderboardResult, GuildListResult, GuildMembershipResult, GuildResult, GuildJoinRequestResult, GuildInviteCodeCreateResult } from '../../core/rest';
import { guildMarkSeed } from '../../ui/display/display_rules';
import { markHash } from '../../ui/identicon/pixel_mark';

export { guildPath } from '../../ui/display/display_rules';

export const GUILD_REFETCH_MS = 300_000;
export const GUILD_STALE_MS = 30_000;
export const LADDER_PAGE_SIZE = 25;
export const TOP_LADDER_SIZE = 100;
export const BOARD_PAGE_SIZE = 100;
export const BOARD_MAX_ENTRIES = 500;
export const APPLICANT_BLOCK = 100;
export const NAME_MIN = 3;
export const NAME_MAX = 32;
export const DESCRIPTION_MAX = 500;
export const INVITE_ADDRESSES_MAX = 10;
export const MEMBERSHIP_CHANGING_CODES = [42003, 42013, 42014, 42015, 42016, 42024] as const;

export type GuildWindow = '24h' | '7d' | '30d' | 'all';
export const WINDOW_LABELS: Record<GuildWindow, string> = { '24h': '24H', '7d': '7D', '30d': '30D', all: 'Total' };

export type Role = 'leader' | 'admin' | 'member';
export type MembershipStatus = 'none' | 'requested' | 'invited' | 'member';
export type Membership = GuildMembershipResult;
export type JoinRequest = GuildJoinRequestResult['request'];
export type InviteCode = GuildInviteCodeCreateResult['invite_codes'][number];
export type LadderEntry = GuildLeaderboardResult['entries'][number];
export type Guild = GuildResult;
export type GuildMember = GuildResult['members'][number];
export type GuildSummary = GuildCreateResult;

/** A ladder page; `directory` marks a page read from the guild list because ranking failed. */
export type LadderPage = Omit<GuildLeaderboardResult, 'code' | 'message'> & { directory: boolean };

export const EMPTY_MEMBERSHIP: Membership = { code: 200, status: 'none', pending_requests: [], pending_invites: [] };

/** Any role but "leader" and "admin" reads as "member". */
export function readRole(role: string | undefined | null): Role {
  return role === 'leader' || role === 'admin' ? role : 'member';
}

/** A non-member is "invited" with an invite, else "requested" with a request, else "none". */
export function membershipStatus(m: Membership | undefined | null): MembershipStatus {
  if (!m) return 'none';
  if (m.status === 'member' && m.guild) return 'member';
  if ((m.pending_invites ?? []).length > 0) return 'invited';
  if ((m.pending_requests ?? []).length > 0) return 'requested';
  return 'none';
}

/** The membership with its status derived again from its lists. */
function rederive(m: Membership): Membership {
  const next = { ...m, status: 'none' };
  return { ...next, status: membershipStatus(next) };
}

/** The guild's accent: mark colour number of its mark text, mod 8. */
export const guildMarkColour = (guildId: number | string): number => markHash(guildMarkSeed(guildId)) % 8;

export const invitePath = (code: string): string => `/guilds/join/${encodeURIComponent(code)}`;
export const duelPath = (id: number | string): string => `/guilds/duels/${encodeURIComponent(String(id))}`;

// ---- forms ------------------------------------------------------------------------------------

export interface GuildFormCheck {
  name: string;
  description: string;
  /** a trimmed name of 1 or 2 characters */
  nameTooShort: boolean;
  valid: boolean;
}

/** Typed text is cut at the field's length; the check works on the trimmed texts. */
export function clampTyped(text: string, max: number): string {
  return [...text].slice(0, max).join('');
}

export function checkGuildForm(name: string, description: string): GuildFormCheck {
  const n = name.trim();
  const d = description.trim();
  const length = [...n].length;
  const nameTooShort = length > 0 && length < NAME_MIN;
  return { name: n, description: d, nameTooShort, valid: length >= NAME_MIN && length <= NAME_MAX && [...description].length <= DESCRIPTION_MAX };
}

export type AddressListCheck = { ok: true; addresses: string[] } | { ok: false };

/** 1 to 10 comma-separated addresses, every one well-formed; anything else sends nothing. */
export function parseInviteAddresses(text: string): AddressListCheck {
  const addresses = text
    .split(',')
    .map((a) => a.trim())
    .filter((a) => a !== '');
  if (addresses.length < 1 || addresses.length > INVITE_ADDRESSES_MAX) return { ok: false };
  if (!addresses.every((a) => /^0x[0-9a-fA-F]{40}$/.test(a))) return { ok: false };
  return { ok: true, addresses };
}

// ---- ladder -----------------------------------------------------------------------------------

/** The ladder cannot be ranked: exchange code 29500 with a message about the leaderboard. */
export function isLadderUnranked(code: number | undefined, message: string | undefined): boolean {
  return code === 29500 && (message ?? '').toLowerCase().includes('leaderboard');
}

/** A page of the guild list shaped as an unranked ladder page. */
export function directoryPage(list: GuildListResult): LadderPage {
  return {
    ranked_guild_count: list.total,
    total_guild_count: list.total,
    updated_at: 0,
    directory: true,
    entries: list.guilds.map((g) => ({
      rank: 0,
      guild_id: g.guild_id,
      name: g.name,
      accepts_join_requests: g.accepts_join_requests,
      member_count: g.member_count,
      ranked_member_count: 0,
      pnl: '0',
      volume: '0',
      open_exposure: '',
      long_percentage: undefined,
      duel_record: g.duel_record,
    })),
  };
}

export type LadderSource = { kind: 'top'; slice: [number, number] } | { kind: 'page'; offset: number; search: string };

/** Page 0 without a search shows the first 25 of the top-100 query; every other view pages on the server. */
export function ladderSource(page: number, search: string): LadderSource {
  const s = search.trim();
  if (page === 0 && s === '') return { kind: 'top', slice: [0, LADDER_PAGE_SIZE] };
  return { kind: 'page', offset: page * LADDER_PAGE_SIZE, search: s };
}

export const ladderPageCount = (totalGuilds: number): number => Math.ceil(Math.max(0, totalGuilds) / LADDER_PAGE_SIZE);

/** The ladder's PnL cell is empty ("—") while no member of the guild is ranked. */
export const ladderPnlShown = (e: Pick<LadderEntry, 'ranked_member_count'>): boolean => e.ranked_member_count > 0;

// ---- members board ----------------------------------------------------------------------------

export interface BoardEntry {
  rank: number;
  l1_address: string;
  global_rank?: number;
  pnl?: number | string;
  roi?: number | string;
  volume?: number | string;
  streak?: number;
  longest_streak?: number;
  net_position?: number | string;
  biggest_position_value?: number | string;
  biggest_position_asset?: string;
  long_percentage?: number | string;
  short_percentage?: number | string;
  [k: string]: unknown;
}

export interface MemberRow {
  member: GuildMember;
  entry: BoardEntry | undefined;
}

/** Board entries that are members first (in board order), then the members without an entry. */
export function memberRows(members: readonly GuildMember[], board: readonly BoardEntry[]): MemberRow[] {
  const byAddress = new Map(members.map((m) => [m.l1_address.toLowerCase(), m]));
  const rows: MemberRow[] = [];
  const seen = new Set<string>();
  for (const e of board) {
    const key = e.l1_address.toLowerCase();
    const member = byAddress.get(key);
    if (!member || seen.has(key)) continue;
    seen.add(key);
    rows.push({ member, entry: e });
  }
  for (const m of members) if (!seen.has(m.l1_address.toLowerCase())) rows.push({ member: m, entry: undefined });
  return rows;
}

/** Whether another board page should be read. */
export function wantsMoreBoard(held: number, total: number, lastPageLength: number): boolean {
  return held < total && held < BOARD_MAX_ENTRIES && lastPageLength > 0;
}

// ---- cache edits on success -------------------------------------------------------------------

export function withJoinRequest(m: Membership, request: JoinRequest): Membership {
  return rederive({ ...m, pending_requests: [...m.pending_requests.filter((r) => r.guild_id !== request.guild_id), request] });
}

export function withoutJoinRequest(m: Membership, guildId: number): Membership {
  return rederive({ ...m, pending_requests: m.pending_requests.filter((r) => r.guild_id !== guildId) });
}

export function withoutInvite(m: Membership, code: string): Membership {
  return rederive({ ...m, pending_invites: m.pending_invites.filter((i) => i.code !== code) });
}

export function memberOf(m: Membership, guild: GuildSummary, role: Role): Membership {
  return { ...m, status: 'member', role, guild: { ...guild, code: 200 } };
}

export function withoutMember(g: Guild, address: string): Guild {
  const a = address.toLowerCase();
  const members = g.members.filter((x) => x.l1_address.toLowerCase() !== a);
  return { ...g, members, member_count: members.length < g.members.length ? g.member_count - 1 : g.member_count };
}

/** A role change; handing over leadership makes the acting leader an admin. */
export function withRole(g: Guild, address: string, role: Role, actingAddress: string): Guild {
  const a = address.toLowerCase();
  const me = actingAddress.toLowerCase();
  const members = g.members.map((x) => {
    const key = x.l1_address.toLowerCase();
    if (key === a) return { ...x, role };
    if (role === 'leader' && key === me) return { ...x, role: 'admin' };
    return x;
  });
  return { ...g, members, leader_l1: role === 'leader' ? address : g.leader_l1 };
}

export function membershipAfterRole(m: Membership, role: Role): Membership {
  return role === 'leader' && m.status === 'member' ? { ...m, role: 'admin', guild: m.guild ? { ...m.guild } : m.guild } : m;
}

export function withOptIn(g: Guild, address: string, optIn: boolean): Guild {
  const a = address.toLowerCase();
  return { ...g, members: g.members.map((x) => (x.l1_address.toLowerCase() === a ? { ...x, duel_opt_in: optIn } : x)) };
}

export function withRevokedCode(codes: readonly InviteCode[], code: string, nowSec: number): InviteCode[] {
  return codes.map((c) => (c.code === code ? { ...c, status: 'revoked', resolved_at: nowSec } : c));
}

/** The standing line: the distance to the row above, without sign; null for the first row. */
export function toNextRank(values: readonly number[], index: number): number | null {
  if (index <= 0 || index >= values.length) return null;
  return Math.abs(values[index - 1]! - values[index]!);
}

/** A guild id from the address: a positive integer, else null. */
export function readGuildId(raw: string | undefined): number | null {
  if (!raw || !/^[1-9]\d{0,14}$/.test(raw)) return null;
  return Number(raw);
}

// ---- settings, applicants, sharing ------------------------------------------------------------

export interface SettingsCheck {
  name: string;
  description: string;
  changed: boolean;
  canSave: boolean;
}

/** The settings form can be saved when something changed, the trimmed name has 3 to 32 characters and the description at most 500. */
export function checkSettingsForm(saved: { name: string; description?: string | null; accepts_join_requests: boolean }, name: string, description: string, accepts: boolean): SettingsCheck {
  const form = checkGuildForm(name, description);
  const changed = form.name !== saved.name || form.description !== (saved.description ?? '').trim() || accepts !== saved.accepts_join_requests;
  return { name: form.name, description: form.description, changed, canSave: changed && form.valid };
}

/** Applicant statistics are asked for at most 100 addresses per request; duplicates (any case) are asked once. */
export function applicantBlocks(addresses: readonly string[]): string[][] {
  const seen = new Set<string>();
  const unique = addresses.filter((a) => {
    const k = a.toLowerCase();
    if (seen.has(k)) return false;
    seen.add(k);
    return true;
  });
  const blocks: string[][] = [];
  for (let i = 0; i < unique.length; i += APPLICANT_BLOCK) blocks.push(unique.slice(i, i + APPLICANT_BLOCK));
  return blocks;
}

/** An applicant's ROI: no decimals from 100 % up (either sign), else 2. */
export function applicantRoiText(roi: number | string | undefined | null): string {
  const n = Number(roi);
  if (roi === undefined || roi === null || roi === '' || !Number.isFinite(n)) return '—';
  const text = Math.abs(n) >= 100 ? Math.round(n).toString() : n.toFixed(2);
  return `${n > 0 ? '+' : ''}${text}%`;
}

/** The share dialog's outside addresses; a platform without a configured endpoint is not offered. */
export function guildShareTargets(settings: { xPostUrl: string; telegramShareUrl: string }, link: string, text: string): { x: string | null; telegram: string | null } {
  const enc = encodeURIComponent;
  return {
    x: settings.xPostUrl ? `${settings.xPostUrl}?text=${enc(`${text} ${link}`)}` : null,
    telegram: settings.telegramShareUrl ? `${settings.telegramShareUrl}?url=${enc(link)}&text=${enc(text)}` : null,
  };
}

// ---- members board and positions --------------------------------------------------------------

/** The long share of a split bar, clamped to 0..100; the short share is the rest. Null without data. */
export function splitOf(longPercentage: number | string | undefined | null): { long: number; short: number } | null {
  if (longPercentage === undefined || longPercentage === null || longPercentage === '') return null;
  const n = Number(longPercentage);
  if (!Number.isFinite(n)) return null;
  const long = Math.min(100, Math.max(0, n));
  return { long, short: 100 - long };
}

export interface Standing {
  rank: number;
  value: number;
  /** distance to the row above, without sign; null at the top */
  toNext: number | null;
}

/** The viewer's standing among the ranked rows (those with a board entry), in board order. */
export function standingOf(rows: readonly MemberRow[], address: string, metric: 'pnl' | 'roi' | 'volume'): Standing | null {
  const ranked = rows.filter((r) => r.entry);
  const values = ranked.map((r) => Number(r.entry![metric] ?? 0));
  const index = ranked.findIndex((r) => r.member.l1_address.toLowerCase() === address.toLowerCase());
  if (index < 0 || address === '') return null;
  return { rank: index + 1, value: values[index]!, toNext: toNextRank(values, index) };
}

/** The positions tab's trailer: gross exposure (sum of position values) and the number of markets. */
export function positionsTotals(positions: readonly { market_id: number; position_value: number | string }[]): { gross: number; markets: number } {
  const gross = positions.reduce((n, p) => n + Math.abs(Number(p.position_value) || 0), 0);
  return { gross, markets: new Set(positions.map((p) => p.market_id)).size };
}

/** The members board's duel status of a member. */
export function memberDuelStatus(member: { l1_address: string; duel_opt_in?: boolean }, activeRoster: readonly string[]): 'on_roster' | 'opted_in' | 'not_opted_in' {
  const a = member.l1_address.toLowerCase();
  if (activeRoster.some((r) => r.toLowerCase() === a)) return 'on_roster';
  return member.duel_opt_in === false ? 'not_opted_in' : 'opted_in';
}
