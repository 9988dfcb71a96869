// The guild and duel REST operations of the testbed exchange, and their control for tests:
// - POST /__testbed/social/guilds {ladder_unavailable?, guilds?: [{leader_account_index, name,
//   description?, accepts_join_requests?, member_account_indexes?}]}: the ladder's 29500 switch and
//   seeded guilds (answers their ids)
// - POST /__testbed/social/duels {challenger_account_index, challenged_account_index, metric?,
//   stake_amount?, min_members?, duration_secs?}: a duel between the two leaders' guilds, challenged
//   and accepted at once, starting two whole hours ahead (answers its summary)
// - POST /__testbed/social/duels/<id>/tamper {stake_info?, terms?}: rewrites what leaders read
// - POST /__testbed/social/duels/<id>/scores {scores: [{l1_address, pnl?, capital?, roi?, volume?}]}
// - POST /__testbed/social/duels/<id>/advance {to: "live" | "finished" | "settled"}
import { ExchangeError } from '../errors.ts';
import type { Exchange } from '../exchange.ts';
import { Params, type ParsedRequest } from '../http.ts';
import type { Social } from '../social/social.ts';
import { DuelDesk } from './duel_desk.ts';
import { GuildStore } from './guild_store.ts';

export interface Answer {
  status: number;
  body: unknown;
}

export class Guilds {
  readonly store: GuildStore;
  readonly duels: DuelDesk;
  constructor(exchange: Exchange, social: Social, nowMs: () => number) {
    this.store = new GuildStore(exchange, social, () => Math.floor(nowMs() / 1000));
    this.duels = new DuelDesk(exchange, this.store, nowMs);
  }
  reset(): void {
    this.store.reset();
    this.duels.reset();
  }
  guildRecord(id: number, withPositions: boolean) {
    return this.store.guildRecord(id, withPositions, this.duels.busy(id));
  }
}

const bad = (m: string) => new ExchangeError(20001, `invalid param: ${m}`);

function required(p: Params, name: string): string {
  const v = p.get(name);
  if (v === undefined || v === '') throw bad(`${name} is required`);
  return v;
}

function int(p: Params, name: string, opts: { min?: number; max?: number; optional?: boolean } = {}): number {
  const v = p.get(name);
  if ((v === undefined || v === '') && opts.optional) return NaN;
  if (v === undefined || !/^-?\d{1,15}$/.test(v)) throw bad(`${name} must be an integer`);
  const n = Number(v);
  if (n < (opts.min ?? 0) || n > (opts.max ?? Number.MAX_SAFE_INTEGER)) throw bad(`${name} is out of range`);
  return n;
}

const bool = (p: Params, name: string, fallback: boolean): boolean => {
  const v = p.get(name);
  if (v === undefined || v === '') return fallback;
  if (v !== 'true' && v !== 'false') throw bad(`${name} must be true or false`);
  return v === 'true';
};

function addresses(p: Params, name = 'l1_addresses'): string[] {
  const v = p.get(name);
  if (!v) return [];
  const list = v.split(',').map((a) => a.trim()).filter((a) => a !== '');
  for (const a of list) if (!/^0x[0-9a-fA-F]{40}$/.test(a)) throw bad(`${name} must list addresses`);
  return list;
}

function address(p: Params, name = 'l1_address'): string {
  const v = required(p, name);
  if (!/^0x[0-9a-fA-F]{40}$/.test(v)) throw bad(`${name} must be an address`);
  return v;
}

/** The account's own auth token, for writes and for the account's private reads. */
function account(p: Params, req: ParsedRequest, exchange: Exchange): number {
  const index = int(p, 'account_index');
  exchange.account(index);
  const token = req.headers.authorization || p.get('auth');
  if (!token) throw new ExchangeError(20013, 'invalid auth: an auth token is required', 401);
  if (req.method === 'POST') exchange.checkWriteToken(token, index);
  else exchange.checkAuthToken(token, index);
  return index;
}

function terms(p: Params) {
  return {
    metric: required(p, 'metric'),
    stake_amount: required(p, 'stake_amount'),
    start_time: int(p, 'start_time'),
    duration_secs: int(p, 'duration_secs'),
    min_members: int(p, 'min_members'),
  };
}

type Route = (p: Params, req: ParsedRequest, g: Guilds, exchange: Exchange) => unknown;

const inDuel = (g: Guilds) => (id: number) => g.duels.busy(id);

const ROUTES: Record<string, Route> = {
  'GET /api/v1/guild': (p, _r, g) => g.guildRecord(int(p, 'guild_id', { min: 1 }), p.get('include_positions') === 'true'),
  'GET /api/v1/guild/list': (p, _r, g) => g.store.list(int(p, 'limit', { min: 1, max: 100 }), int(p, 'offset'), p.get('search'), inDuel(g)),
  'GET /api/v1/guild/leaderboard': (p, _r, g) => {
    const guild = int(p, 'guild_id', { optional: true, min: 1 });
    return g.store.leaderboard({ window: required(p, 'time_window'), guildId: Number.isNaN(guild) ? undefined : guild, search: p.get('search'), limit: int(p, 'limit', { min: 1, max: 100 }), offset: int(p, 'offset') });
  },
  'GET /api/v1/guild/byReferralCode': (p, _r, g) => g.store.byReferralCode(required(p, 'code'), inDuel(g)),
  'GET /api/v1/guild/membership': (p, r, g, x) => g.store.membership(account(p, r, x)),
  'GET /api/v1/guild/requests': (p, r, g, x) => g.store.guildRequests(account(p, r, x)),
  'GET /api/v1/guild/inviteCodes': (p, r, g, x) => g.store.inviteCodes(account(p, r, x)),
  'POST /api/v1/guild/create': (p, r, g, x) => g.store.create(account(p, r, x), required(p, 'name'), p.get('description'), bool(p, 'accepts_join_requests', true)),
  'POST /api/v1/guild/update': (p, r, g, x) => g.store.update(account(p, r, x), required(p, 'name'), p.get('description'), bool(p, 'accepts_join_requests', true)),
  'POST /api/v1/guild/join/request': (p, r, g, x) => g.store.joinRequest(account(p, r, x), int(p, 'guild_id', { min: 1 }), p.get('source')),
  'POST /api/v1/guild/join/cancel': (p, r, g, x) => g.store.joinCancel(account(p, r, x), int(p, 'guild_id', { min: 1 })),
  'POST /api/v1/guild/requests/resolve': (p, r, g, x) => g.store.resolve(account(p, r, x), int(p, 'request_id', { min: 1 }), required(p, 'action')),
  'POST /api/v1/guild/inviteCode/create': (p, r, g, x) => {
    const count = int(p, 'count', { optional: true, min: 1, max: 10 });
    return g.store.createCodes(account(p, r, x), Number.isNaN(count) ? undefined : count, addresses(p));
  },
  'POST /api/v1/guild/inviteCode/redeem': (p, r, g, x) => g.store.redeem(account(p, r, x), required(p, 'code')),
  'POST /api/v1/guild/inviteCode/decline': (p, r, g, x) => g.store.decline(account(p, r, x), required(p, 'code')),
  'POST /api/v1/guild/inviteCode/revoke': (p, r, g, x) => g.store.revoke(account(p, r, x), required(p, 'code')),
  'POST /api/v1/guild/leave': (p, r, g, x) => g.store.leave(account(p, r, x)),
  'POST /api/v1/guild/members/remove': (p, r, g, x) => g.store.remove(account(p, r, x), address(p)),
  'POST /api/v1/guild/role/update': (p, r, g, x) => g.store.setRole(account(p, r, x), address(p), required(p, 'role')),
  'POST /api/v1/guild/archive': (p, r, g, x) => g.store.archive(account(p, r, x)),
  'POST /api/v1/guild/duel/optIn': (p, r, g, x) => g.store.optIn(account(p, r, x), bool(p, 'opt_in', true)),
  'GET /api/v1/guild/duel/metrics': () => ({ code: 200, metrics: ['median_roi', 'guild_roi', 'pnl', 'volume', 'roi_sqrt_volume'] }),
  'GET /api/v1/guild/duel': (p, _r, g) => g.duels.publicDuel(int(p, 'duel_id', { min: 1 })),
  'GET /api/v1/guild/duel/list': (p, _r, g) => {
    const guild = int(p, 'guild_id', { optional: true, min: 1 });
    return g.duels.list({ guildId: Number.isNaN(guild) ? undefined : guild, status: p.get('status'), limit: int(p, 'limit', { min: 1, max: 100 }), cursor: p.get('cursor') });
  },
  'GET /api/v1/guild/myDuel': (p, r, g, x) => g.duels.myDuel(account(p, r, x), int(p, 'duel_id', { min: 1 })),
  'GET /api/v1/guild/myDuels': (p, r, g, x) => g.duels.myDuels(account(p, r, x), { status: p.get('status'), limit: int(p, 'limit', { min: 1, max: 100 }), cursor: p.get('cursor') }),
  'POST /api/v1/guild/duel/challenge': (p, r, g, x) => {
    const target = int(p, 'target_guild_id', { optional: true });
    return g.duels.challenge(account(p, r, x), terms(p), Number.isNaN(target) || target === 0 ? undefined : target, p.get('message'), addresses(p));
  },
  'POST /api/v1/guild/duel/counter': (p, r, g, x) => g.duels.counter(account(p, r, x), int(p, 'duel_id', { min: 1 }), int(p, 'offer_id', { min: 1 }), terms(p), p.get('message'), addresses(p)),
  'POST /api/v1/guild/duel/accept': (p, r, g, x) => g.duels.accept(account(p, r, x), int(p, 'duel_id', { min: 1 }), int(p, 'offer_id', { min: 1 }), addresses(p)),
  'POST /api/v1/guild/duel/decline': (p, r, g, x) => g.duels.decline(account(p, r, x), int(p, 'duel_id', { min: 1 }), int(p, 'offer_id', { min: 1 })),
  'POST /api/v1/guild/duel/cancel': (p, r, g, x) => g.duels.cancel(account(p, r, x), int(p, 'duel_id', { min: 1 })),
  'POST /api/v1/guild/duel/roster': (p, r, g, x) => g.duels.setRoster(account(p, r, x), int(p, 'duel_id', { min: 1 }), addresses(p)),
  'POST /api/v1/guild/duel/stake': (p, r, g, x) => g.duels.stake(account(p, r, x), int(p, 'duel_id', { min: 1 }), required(p, 'tx_hash')),
};

function run(f: () => unknown): Answer {
  try {
    return { status: 200, body: f() };
  } catch (e) {
    if (e instanceof ExchangeError) return { status: e.status, body: e.body() };
    throw e;
  }
}

/** The guild and duel operations; undefined for other paths. */
export function handleGuildRest(req: ParsedRequest, guilds: Guilds, exchange: Exchange): Answer | undefined {
  if (!req.path.startsWith('/api/v1/guild')) return undefined;
  const route = ROUTES[`${req.method} ${req.path}`];
  if (!route) {
    if (ROUTES[`GET ${req.path}`] || ROUTES[`POST ${req.path}`]) return { status: 405, body: { code: 20001, message: `method ${req.method} not allowed` } };
    return undefined;
  }
  return run(() => route(new Params(req), req, guilds, exchange));
}

/** The control of guilds and duels under /__testbed/social/; undefined for other paths. */
export function handleGuildControl(req: ParsedRequest, guilds: Guilds, exchange: Exchange): Answer | undefined {
  const path = req.path.replace(/^\/__testbed\/social/, '');
  const duel = /^\/duels\/(\d{1,9})\/(tamper|scores|advance)$/.exec(path);
  if (req.method !== 'POST' || (path !== '/guilds' && path !== '/duels' && !duel)) return undefined;
  const b = req.json;
  if (b === null || typeof b !== 'object' || Array.isArray(b)) return { status: 400, body: { code: 20001, message: 'the body must be a JSON object' } };
  const body = b as Record<string, unknown>;
  return run(() => {
    if (path === '/duels') {
      const index = (name: string) => {
        if (typeof body[name] !== 'number' || !Number.isSafeInteger(body[name])) throw bad(`${name} must be an account index`);
        return body[name];
      };
      const stake = body.stake_amount ?? '0';
      if (typeof stake !== 'string') throw bad('stake_amount must be a text of USDC units');
      return guilds.duels.controlSeed(index('challenger_account_index'), index('challenged_account_index'), {
        metric: typeof body.metric === 'string' ? body.metric : 'pnl',
        stake_amount: stake,
        min_members: typeof body.min_members === 'number' ? body.min_members : 1,
        duration_secs: typeof body.duration_secs === 'number' ? body.duration_secs : 86_400,
      });
    }
    if (duel) {
      const id = Number(duel[1]);
      if (duel[2] === 'tamper') return guilds.duels.controlTamper(id, body);
      if (duel[2] === 'advance') {
        if (typeof body.to !== 'string') throw bad('to must be live, finished or settled');
        return guilds.duels.controlAdvance(id, body.to);
      }
      if (!Array.isArray(body.scores)) throw bad('scores must be a list');
      return guilds.duels.controlScores(
        id,
        body.scores.map((s, i) => {
          const r = (s ?? {}) as Record<string, unknown>;
          if (typeof r.l1_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(r.l1_address)) throw bad(`scores[${i}].l1_address must be an address`);
          for (const k of ['pnl', 'capital', 'roi', 'volume']) if (r[k] !== undefined && (typeof r[k] !== 'number' || !Number.isFinite(r[k]))) throw bad(`scores[${i}].${k} must be a number`);
          return r as { l1_address: string };
        }),
      );
    }
    if (body.ladder_unavailable !== undefined) {
      if (typeof body.ladder_unavailable !== 'boolean') throw bad('ladder_unavailable must be true or false');
      guilds.store.ladderUnavailable = body.ladder_unavailable;
    }
    const seeded: number[] = [];
    for (const [i, raw] of (Array.isArray(body.guilds) ? body.guilds : []).entries()) {
      const s = (raw ?? {}) as Record<string, unknown>;
      if (typeof s.leader_account_index !== 'number' || typeof s.name !== 'string') throw bad(`guilds[${i}] needs leader_account_index and name`);
      const g = guilds.store.create(s.leader_account_index, s.name, typeof s.description === 'string' ? s.description : '', s.accepts_join_requests !== false);
      const members = Array.isArray(s.member_account_indexes) ? s.member_account_indexes : [];
      for (const m of members) {
        if (typeof m !== 'number') throw bad(`guilds[${i}].member_account_indexes must list account indexes`);
        const code = guilds.store.createCodes(s.leader_account_index, 1, undefined).invite_codes[0]!.code;
        guilds.store.redeem(m, code);
      }
      seeded.push(g.guild_id);
    }
    void exchange;
    return { ladder_unavailable: guilds.store.ladderUnavailable, guild_ids: seeded };
  });
}
