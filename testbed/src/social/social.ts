// The testbed's social side: referral codes (read with GET /api/v1/referral/get, set by tests with
// POST /__testbed/social/referrals {account_index, code}) and the referral program around them:
// creation and the custom code, statistics, referred accounts, L1 metadata and payouts.
import { ExchangeError } from '../errors.ts';
import type { Exchange } from '../exchange.ts';
import { Params, type ParsedRequest } from '../http.ts';
import { ReferralCodes } from './referrals.ts';
import { Profiles } from './profiles.ts';
import { PnlLeaderboard, readTrader } from './leaderboard.ts';
import { ReferralProgram, USER_REFERRALS_PAGE, tradeStats, type Referee, type WeekStats } from './program.ts';
import { Rankings, readCompetition, readRankingEntry } from './rankings.ts';
import { XLink } from './x_link.ts';

export interface Answer {
  status: number;
  body: unknown;
}

export class Social {
  readonly referrals = new ReferralCodes();
  readonly program = new ReferralProgram(this.referrals);
  readonly profiles = new Profiles();
  readonly pnl = new PnlLeaderboard();
  readonly rankings = new Rankings();
  readonly x = new XLink();

  reset(): void {
    this.x.reset();
    this.pnl.reset();
    this.rankings.reset();
    this.referrals.clear();
    this.program.reset();
    this.profiles.reset();
  }
}

function accountIndex(raw: unknown): number {
  const n = typeof raw === 'string' && /^\d{1,15}$/.test(raw) ? Number(raw) : raw;
  if (typeof n !== 'number' || !Number.isSafeInteger(n) || n < 0) throw new ExchangeError(20001, 'invalid param: account_index must be an account index');
  return n;
}

function answer(run: () => unknown): Answer {
  try {
    return { status: 200, body: run() };
  } catch (e) {
    if (e instanceof ExchangeError) return { status: e.status, body: e.body() };
    throw e;
  }
}

type Route = (p: Params, req: ParsedRequest, social: Social, exchange: Exchange, now: () => number) => unknown;

function required(p: Params, name: string): string {
  const v = p.get(name);
  if (v === undefined || v === '') throw new ExchangeError(20001, `invalid param: ${name} is required`);
  return v;
}

function address(p: Params, name = 'l1_address'): string {
  const v = required(p, name);
  if (!/^0x[0-9a-fA-F]{40}$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name} must be an address`);
  return v;
}

/** The X link belongs to a wallet's main account. */
function mainAccount(p: Params, exchange: Exchange): number {
  const index = accountIndex(p.get('account_index'));
  if (exchange.account(index).account_type !== 0) throw new ExchangeError(21100, 'the X link is kept in the main account');
  return index;
}

/** Writes need the account's own auth token. */
function writeAuth(req: ParsedRequest, p: Params, exchange: Exchange, account: number): void {
  const token = req.headers.authorization || p.get('auth') || p.get('authorization');
  if (!token) throw new ExchangeError(20013, 'invalid auth: an auth token is required', 401);
  exchange.checkWriteToken(token, account);
}

/** Reads of a wallet's referrals accept no token, but a token that is sent must be valid for one of the wallet's accounts. */
function readAuth(req: ParsedRequest, p: Params, exchange: Exchange, l1: string): void {
  const token = req.headers.authorization || p.get('auth') || p.get('authorization');
  if (!token) return;
  const account = exchange.checkAuthToken(token);
  if (exchange.account(account).l1_address.toLowerCase() !== l1.toLowerCase()) throw new ExchangeError(20013, 'invalid auth: the token is for another wallet', 401);
}

/**
 * A metadata write that carries only a `profile` member is the owner's profile edit (the main
 * account's own metadata); every other write is the account naming's (undefined: not ours).
 */
function profileEdit(p: Params): Record<string, unknown> | undefined {
  let metadata: unknown;
  try {
    metadata = JSON.parse(p.get('metadata') ?? '');
  } catch {
    return undefined;
  }
  if (!metadata || typeof metadata !== 'object' || Array.isArray(metadata)) return undefined;
  const m = metadata as Record<string, unknown>;
  if (Object.keys(m).length !== 1 || !m.profile || typeof m.profile !== 'object' || Array.isArray(m.profile)) return undefined;
  return m.profile as Record<string, unknown>;
}

const ROUTES: Record<string, Route> = {
  'GET /api/v1/pnlLeaderboard': (p, _req, social, exchange, now) => {
    const int = (name: string, min: number, max: number) => {
      const v = required(p, name);
      if (!/^\d{1,6}$/.test(v) || Number(v) < min || Number(v) > max) throw new ExchangeError(20001, `invalid param: ${name}`);
      return Number(v);
    };
    const guild = p.get('guild_id');
    if (guild !== undefined && guild !== '' && !/^\d{1,15}$/.test(guild)) throw new ExchangeError(20001, 'invalid param: guild_id');
    const addresses = p.get('l1_addresses');
    return social.pnl.query(exchange, social.profiles, {
      window: required(p, 'time_window'),
      sortBy: required(p, 'sort_by'),
      sortDir: required(p, 'sort_dir'),
      limit: int('limit', 1, 100),
      offset: int('offset', 0, 1_000_000),
      search: p.get('search') || undefined,
      guildId: guild ? Number(guild) : undefined,
      addresses: addresses ? addresses.split(',').map((a) => a.trim()) : undefined,
    }, now());
  },
  'GET /api/v1/competitions': (p, _req, social) => {
    const id = p.get('competition_id');
    if (id === undefined || id === '') return social.rankings.list();
    if (!/^\d{1,15}$/.test(id)) throw new ExchangeError(20001, 'invalid param: competition_id');
    return social.rankings.list(Number(id));
  },
  'GET /api/v1/leaderboard': (p, req, social, exchange) => {
    const type = required(p, 'type');
    const viewer = p.get('l1_address') || undefined;
    if (viewer !== undefined) {
      if (!/^0x[0-9a-fA-F]{40}$/.test(viewer)) throw new ExchangeError(20001, 'invalid param: l1_address must be an address');
      readAuth(req, p, exchange, viewer);
    }
    return social.rankings.ranking(type, p.get('competition_id') || undefined, viewer);
  },
  'GET /api/v1/livePoints/total': (p, req, social, exchange) => {
    const index = accountIndex(p.get('account_index'));
    const acc = exchange.account(index);
    readAuth(req, p, exchange, acc.l1_address);
    return { code: 200, total_live_points: social.rankings.livePoints(index) };
  },
  'POST /api/v1/connectX': (p, req, social, exchange) => {
    const index = mainAccount(p, exchange);
    writeAuth(req, p, exchange, index);
    return { code: 200, ...social.x.connect(index, required(p, 'redirect_uri')) };
  },
  'POST /api/v1/connectXCallback': (p, req, social, exchange) => {
    const index = mainAccount(p, exchange);
    writeAuth(req, p, exchange, index);
    const linked = social.x.callback(index, required(p, 'code'), required(p, 'state'));
    social.profiles.setX(exchange.account(index).l1_address, linked);
    return { code: 200, ...linked };
  },
  'POST /api/v1/disconnectX': (p, req, social, exchange) => {
    const index = mainAccount(p, exchange);
    writeAuth(req, p, exchange, index);
    social.profiles.setX(exchange.account(index).l1_address, null);
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/publicProfiles': (p, _req, social) => {
    const list = required(p, 'l1_addresses').split(',').map((a) => a.trim()).filter((a) => a !== '');
    if (list.length > 100) throw new ExchangeError(20001, 'invalid param: at most 100 addresses');
    for (const a of list) if (!/^0x[0-9a-fA-F]{40}$/.test(a)) throw new ExchangeError(20001, 'invalid param: l1_addresses must list addresses');
    return { code: 200, profiles: social.profiles.list(list) };
  },
  'GET /api/v1/referral/get': (p, _req, social, exchange) => {
    const index = accountIndex(p.get('account_index'));
    exchange.account(index);
    const record = social.referrals.get(index);
    // an account without a code yet: HTTP 400 (the page then creates one)
    if (!record) throw new ExchangeError(29404, 'referral code not found', 400);
    return { code: 200, referral_code: record.code, code_updated: record.updated };
  },
  'POST /api/v1/referral/create': (p, req, social, exchange) => {
    const index = accountIndex(p.get('account_index'));
    exchange.account(index);
    writeAuth(req, p, exchange, index);
    return { code: 200, ...social.program.create(index) };
  },
  'POST /api/v1/referral/update': (p, req, social, exchange) => {
    const index = accountIndex(p.get('account_index'));
    exchange.account(index);
    writeAuth(req, p, exchange, index);
    social.program.update(index, required(p, 'new_referral_code'));
    return { code: 200, message: 'ok' };
  },
  'POST /api/v1/referral/use': (p, _req, social, exchange) => {
    const l1 = address(p);
    const own = exchange.accountsByAddress(l1).map((a) => a.index);
    if (own.length === 0) throw new ExchangeError(21100, 'account not found');
    social.program.use(l1, required(p, 'referral_code'), p.get('signature') ?? '', own);
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/referral/stats': (p, req, social, exchange) => {
    const l1 = address(p);
    readAuth(req, p, exchange, l1);
    return social.program.statsOf(l1);
  },
  'GET /api/v1/referral/userReferrals': (p, req, social, exchange) => {
    const l1 = address(p);
    readAuth(req, p, exchange, l1);
    const limitText = p.get('limit');
    if (limitText !== undefined && !/^\d{1,3}$/.test(limitText)) throw new ExchangeError(20001, 'invalid param: limit');
    const limit = limitText ? Math.min(100, Math.max(1, Number(limitText))) : USER_REFERRALS_PAGE;
    return social.program.userReferrals(l1, { cursor: p.get('cursor') || undefined, limit, isEligible: p.get('is_eligible') === 'true' });
  },
  'GET /api/v1/l1Metadata': (p, req, social, exchange) => {
    const l1 = address(p);
    readAuth(req, p, exchange, l1);
    return social.program.l1Metadata(l1);
  },
};

/** The exchange's social REST operations; undefined for other paths. */
export function handleSocialRest(req: ParsedRequest, social: Social, exchange: Exchange, now: () => number = Date.now): Answer | undefined {
  if (req.method === 'POST' && req.path === '/api/v1/setAccountMetadata') {
    const p = new Params(req);
    const edit = profileEdit(p);
    if (!edit) return undefined;
    return answer(() => {
      const master = accountIndex(p.get('master_account_index'));
      const target = accountIndex(p.get('target_account_index'));
      const acc = exchange.account(master);
      if (target !== master || acc.account_type !== 0) throw new ExchangeError(21100, 'a profile is kept in the main account');
      writeAuth(req, p, exchange, master);
      social.profiles.save(acc.l1_address, edit);
      return { code: 200, message: 'ok' };
    });
  }
  const route = ROUTES[`${req.method} ${req.path}`];
  if (!route) {
    if (ROUTES[`GET ${req.path}`] || ROUTES[`POST ${req.path}`]) return { status: 405, body: { code: 20001, message: `method ${req.method} not allowed` } };
    return undefined;
  }
  return answer(() => route(new Params(req), req, social, exchange, now));
}

const bad = (message: string) => new ExchangeError(20001, message);

function list(v: unknown, name: string): unknown[] {
  if (v === undefined) return [];
  if (!Array.isArray(v)) throw bad(`${name} must be a list`);
  return v;
}

function obj(v: unknown, name: string): Record<string, unknown> {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) throw bad(`${name} must be an object`);
  return v as Record<string, unknown>;
}

function readReferee(raw: unknown, i: number): Referee {
  const r = obj(raw, `referees[${i}]`);
  if (typeof r.l1_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(r.l1_address)) throw bad(`referees[${i}].l1_address must be an address`);
  if (typeof r.used_at !== 'number' || !Number.isSafeInteger(r.used_at) || r.used_at < 0) throw bad(`referees[${i}].used_at must be seconds`);
  const tier = typeof r.tier === 'string' ? r.tier : 'standard';
  const points = (k: string) => {
    if (r[k] === undefined) return undefined;
    if (typeof r[k] !== 'number' || !Number.isFinite(r[k])) throw bad(`referees[${i}].${k} must be a number`);
    return r[k] as number;
  };
  return {
    l1_address: r.l1_address,
    referral_code: typeof r.referral_code === 'string' ? r.referral_code : '',
    used_at: r.used_at,
    tier,
    source: typeof r.source === 'string' ? r.source : '',
    eligible: typeof r.eligible === 'boolean' ? r.eligible : tier !== '' && tier !== 'standard',
    ...(r.trade_stats !== undefined ? { trade_stats: tradeStats(r.trade_stats) } : {}),
    ...(points('live_points') !== undefined ? { live_points: points('live_points') } : {}),
    ...(points('weekly_points') !== undefined ? { weekly_points: points('weekly_points') } : {}),
  };
}

function readWeek(raw: unknown, i: number): WeekStats {
  const w = obj(raw, `stats[${i}]`);
  const t = (k: string) => {
    if (typeof w[k] !== 'number' || !Number.isSafeInteger(w[k]) || (w[k] as number) < 0) throw bad(`stats[${i}].${k} must be seconds or milliseconds`);
    return w[k] as number;
  };
  return { start_timestamp: t('start_timestamp'), end_timestamp: t('end_timestamp'), trade_stats: tradeStats(w.trade_stats) };
}

/**
 * The control under /__testbed/social/; undefined for other paths.
 * - POST /referrals {account_index, code?, referees?, stats?, payouts?, used_code?, l1_eligible?}: the
 *   account's code, its referred accounts and weekly statistics (by its wallet), the code its wallet
 *   joined with, whether its wallet is eligible for the referral discount, and payouts written as
 *   transfers from the payer ({asset_id, amount, timestamp ms}).
 * - POST /l1-metadata {l1_address, referrals_url?, referral_program_kickback?, referral_program_kickback_history?}
 * - POST /leaderboard {entries: [{l1_address, time_window?, pnl, roi, volume, account_value, streak, ...}]}: seeded traders
 * - POST /competitions {competitions?: [{competition_id, leaderboard_key, start_time?, end_time?
 *   (seconds or ms; 0 or absent: undated), guild_id?, metadata? (text as sent, or an object)}],
 *   rankings?: {<leaderboard key or type>: [{l1_address, points?, metadata?}]},
 *   live_points?: [{account_index, total}]}: `competitions` replaces the list; each ranking given
 *   replaces that ranking.
 * - POST /profiles {x_auth_origin?}: the origin of the X authorisation address (alone, or with a profile)
 * - POST /profiles {l1_address, username?, display_name_source?, x_user_id? + x_handle? ("" unlinks), guild_id? + guild_name?}
 */
export function handleSocialControl(req: ParsedRequest, social: Social, exchange: Exchange, now: () => number = Date.now): Answer | undefined {
  const path = req.path.replace(/^\/__testbed\/social/, '');
  const route = `${req.method} ${path}`;
  if (!['POST /referrals', 'POST /l1-metadata', 'POST /profiles', 'POST /leaderboard', 'POST /competitions'].includes(route)) return undefined;
  const b = req.json;
  if (b === null || typeof b !== 'object' || Array.isArray(b)) return { status: 400, body: { code: 20001, message: 'the body must be a JSON object' } };
  const body = b as Record<string, unknown>;
  if (route === 'POST /leaderboard') {
    return answer(() => {
      const entries = list(body.entries, 'entries').map(readTrader);
      social.pnl.seed(entries, now());
      return { entries: entries.length };
    });
  }
  if (route === 'POST /competitions') {
    return answer(() => {
      const nowSeconds = Math.floor(now() / 1000);
      const competitions = body.competitions === undefined ? undefined : list(body.competitions, 'competitions').map((c, i) => readCompetition(c, i, nowSeconds));
      const rankings = body.rankings === undefined ? [] : Object.entries(obj(body.rankings, 'rankings')).map(([key, entries]) => [key, list(entries, `rankings.${key}`).map((e, i) => readRankingEntry(e, key, i))] as const);
      const live = list(body.live_points, 'live_points').map((raw, i) => {
        const l = obj(raw, `live_points[${i}]`);
        if (typeof l.total !== 'number' || !Number.isFinite(l.total)) throw bad(`live_points[${i}].total must be a number`);
        return { account: accountIndex(l.account_index), total: l.total };
      });
      if (competitions) social.rankings.setCompetitions(competitions);
      for (const [key, entries] of rankings) social.rankings.setRanking(key, entries);
      for (const l of live) social.rankings.setLivePoints(l.account, l.total);
      return social.rankings.list();
    });
  }
  if (route === 'POST /profiles') {
    return answer(() => {
      if (body.x_auth_origin !== undefined) {
        if (typeof body.x_auth_origin !== 'string') throw bad('x_auth_origin must be text');
        social.x.setOrigin(body.x_auth_origin);
        if (body.l1_address === undefined) return { x_auth_origin: social.x.origin };
      }
      if (typeof body.l1_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(body.l1_address)) throw bad('l1_address must be an address');
      const edit: Record<string, unknown> = {};
      if (body.username !== undefined) edit.username = body.username;
      if (body.display_name_source !== undefined) edit.display_name_source = body.display_name_source;
      social.profiles.save(body.l1_address, edit);
      if (body.x_handle !== undefined) {
        if (typeof body.x_handle !== 'string' || typeof body.x_user_id !== 'string') throw bad('x_handle and x_user_id must be text');
        social.profiles.setX(body.l1_address, body.x_handle === '' ? null : { x_user_id: body.x_user_id, x_handle: body.x_handle });
      }
      if (body.guild_id !== undefined) {
        if (typeof body.guild_id !== 'number' || typeof body.guild_name !== 'string') throw bad('guild_id must be a number and guild_name text');
        social.profiles.setGuild(body.l1_address, body.guild_id, body.guild_name);
      }
      return social.profiles.list([body.l1_address])[0] ?? null;
    });
  }
  if (route === 'POST /l1-metadata') {
    return answer(() => {
      if (typeof body.l1_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(body.l1_address)) throw bad('l1_address must be an address');
      const meta: Parameters<typeof social.program.setMetadata>[1] = {};
      if (body.referrals_url !== undefined) {
        if (typeof body.referrals_url !== 'string') throw bad('referrals_url must be text');
        meta.referrals_url = body.referrals_url;
      }
      if (body.referral_program_kickback !== undefined) {
        if (typeof body.referral_program_kickback !== 'number') throw bad('referral_program_kickback must be a number');
        meta.referral_program_kickback = body.referral_program_kickback;
      }
      if (body.referral_program_kickback_history !== undefined) {
        meta.referral_program_kickback_history = list(body.referral_program_kickback_history, 'referral_program_kickback_history').map((h, i) => {
          const e = obj(h, `referral_program_kickback_history[${i}]`);
          if (typeof e.date !== 'number' || typeof e.percentage !== 'number') throw bad('history entries need date (ms) and percentage');
          return { date: e.date, percentage: e.percentage };
        });
      }
      social.program.setMetadata(body.l1_address, meta);
      return social.program.l1Metadata(body.l1_address);
    });
  }
  const { account_index, code } = body;
  const seeds = ['referees', 'stats', 'payouts', 'used_code', 'l1_eligible'].some((k) => body[k] !== undefined);
  if (code !== undefined && (typeof code !== 'string' || code.trim() === '')) return { status: 400, body: { code: 20001, message: 'code must be a code' } };
  if (code === undefined && !seeds) return { status: 400, body: { code: 20001, message: 'code is required' } };
  return answer(() => {
    const index = accountIndex(account_index);
    const acc = exchange.account(index);
    const referees = list(body.referees, 'referees').map(readReferee);
    const stats = list(body.stats, 'stats').map(readWeek);
    const payouts = list(body.payouts, 'payouts').map((raw, i) => {
      const p = obj(raw, `payouts[${i}]`);
      if (p.asset_id !== 2 && p.asset_id !== 3) throw bad(`payouts[${i}].asset_id must be 2 (QRV) or 3 (USDC)`);
      if (typeof p.amount !== 'string' || !/^\d+(\.\d+)?$/.test(p.amount)) throw bad(`payouts[${i}].amount must be a decimal text`);
      if (p.timestamp !== undefined && (typeof p.timestamp !== 'number' || !Number.isSafeInteger(p.timestamp))) throw bad(`payouts[${i}].timestamp must be milliseconds`);
      return { asset_id: p.asset_id, amount: p.amount, timestamp: (p.timestamp as number | undefined) ?? now() };
    });
    if (body.used_code !== undefined && typeof body.used_code !== 'string') throw bad('used_code must be text');
    if (body.l1_eligible !== undefined && typeof body.l1_eligible !== 'boolean') throw bad('l1_eligible must be true or false');
    const record = typeof code === 'string' ? social.referrals.set(index, code.trim()) : social.referrals.get(index);
    if (body.referees !== undefined) social.program.seedReferees(acc.l1_address, referees);
    if (body.stats !== undefined) social.program.seedStats(acc.l1_address, stats);
    if (typeof body.used_code === 'string') social.program.setUsedCode(acc.l1_address, body.used_code);
    if (typeof body.l1_eligible === 'boolean') social.program.setDiscountEligible(acc.l1_address, body.l1_eligible);
    for (const p of payouts) social.program.pay(exchange, acc, p);
    return { account_index: index, referral_code: record?.code ?? null, code_updated: record?.updated ?? false };
  });
}
