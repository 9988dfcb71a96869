import { TranslationResources, type VisitorLocation } from '../content.ts';
import { exportDesk, fileBehaviour } from '../export.ts';
import type { Clock } from '../clock.ts';
import type { Faults, Journal } from './control_state.ts';
import { ExchangeError } from '../errors.ts';
import { accountRecord, isLive, type AccountState, type Exchange, type OutcomeKind, type ScriptedOutcome } from '../exchange.ts';
import { fmt } from '../decimal.ts';
import { ASSETS, marketById } from '../markets.ts';
import { FEE_TIERS } from '../records.ts';
import { addExplorerLogs, setMarketConfig } from '../market_stats.ts';
import { quoteOf } from '../venue/ledger.ts';
import { setPnlFixture, setTierLastUpdate } from '../pnl.ts';
import { toUnits, type Venue } from '../venue/venue.ts';
import type { MarketFeed } from '../feed.ts';
import type { ParsedRequest } from '../http.ts';
import type { LoadGenerator } from '../loadgen.ts';
import { parseChannel, type StreamServer } from '../stream/stream.ts';
import type { Answer } from '../rest.ts';
import type { L1Network } from '../chain/network.ts';

/** hashes of the orders the control API places */
let controlOrders = 0;

/**
 * The control API for tests under /__testbed/: journal, faults, scripted transaction outcomes, stream
 * control, clock offset, market steps, load generator, accounts and reset. Bodies are JSON objects.
 */
export interface ControlContext {
  exchange: Exchange;
  /** resources of the translation stand-in (GET /__translations/<project>/<version>/<lng>/<ns>) */
  translations: TranslationResources;
  /** the country GET /location reports (null: 404) */
  location: VisitorLocation;
  feed: MarketFeed;
  stream: StreamServer;
  journal: Journal;
  faults: Faults;
  clock: Clock;
  load: LoadGenerator;
  chainId: number;
  tickMs: number;
  l1: L1Network;
  reset(): void;
}

class BadRequest extends Error {}

function body(req: ParsedRequest): Record<string, unknown> {
  if (req.json === undefined) {
    if (req.body.trim() === '') return {};
    throw new BadRequest('the body must be a JSON object (content-type application/json)');
  }
  if (req.json === null || typeof req.json !== 'object' || Array.isArray(req.json)) throw new BadRequest('the body must be a JSON object');
  return req.json as Record<string, unknown>;
}

function optInt(b: Record<string, unknown>, name: string, min: number, max: number): number | undefined {
  const v = b[name];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'number' || !Number.isInteger(v) || v < min || v > max) throw new BadRequest(`${name} must be an integer from ${min} to ${max}`);
  return v;
}

function optBool(b: Record<string, unknown>, name: string): boolean | undefined {
  const v = b[name];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'boolean') throw new BadRequest(`${name} must be true or false`);
  return v;
}

function optString(b: Record<string, unknown>, name: string): string | undefined {
  const v = b[name];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string') throw new BadRequest(`${name} must be a string`);
  return v;
}

function reqInt(b: Record<string, unknown>, name: string, min: number, max: number): number {
  const v = optInt(b, name, min, max);
  if (v === undefined) throw new BadRequest(`${name} is required`);
  return v;
}

function accountState(ctx: ControlContext, acc: AccountState) {
  const v = ctx.exchange.venue;
  return {
    index: acc.index,
    collateral: fmt(acc.collateral, 6),
    tier: acc.ledger.tier,
    trading_mode: acc.ledger.tradingMode,
    assets: v.assetRecords(acc),
    positions: v.positionRecords(acc),
    open_orders: [...acc.orders.values()].filter((o) => isLive(o.status)).map((o) => v.orderRecord(o)),
    api_keys: [...acc.keys.entries()].sort((a, b) => a[0] - b[0]).map(([index, k]) => ({ api_key_index: index, public_key: k.public_key, nonce: k.nonce })),
    maker_only_api_keys: acc.makerOnlyKeys,
    maker_only_text: acc.makerOnlyText ?? null,
    approved_integrators: acc.integrators,
  };
}

const OUTCOMES: OutcomeKind[] = ['reject', 'never_publish', 'pending_then_executed', 'failed'];

function failure(e: unknown): Answer {
  if (e instanceof BadRequest) return { status: 400, body: { code: 20001, message: e.message } };
  if (e instanceof ExchangeError) return { status: e.status, body: e.body() };
  return { status: 500, body: { code: 29500, message: (e as Error).message } };
}

/** The answer to a control request; a step of the stepped clock answers once its work has run. */
export function handleControl(req: ParsedRequest, ctx: ControlContext): Answer | Promise<Answer> {
  try {
    const body = route(req, ctx);
    if (body instanceof Promise) return body.then((b: unknown) => ({ status: 200, body: b }), failure);
    return { status: 200, body };
  } catch (e) {
    return failure(e);
  }
}

/** The longest step of the stepped clock: a day of exchange time. */
export const MAX_STEP_MS = 86_400_000;

/** Steps the stepped clock; then what fell due in the venue (expiries, TWAP slices, funding) happens. */
async function stepClock(ctx: ControlContext, target: { ms: number } | { toMs: number }) {
  await ctx.clock.step(target);
  ctx.exchange.venue.sweep();
  return { now_ms: ctx.clock.nowMs(), clock: ctx.clock.info() };
}

/**
 * One control operation: its method and path under /__testbed, whether it reads a JSON object body
 * (checked before the action runs; an empty body reads as {}), and the action, which checks the
 * fields it takes and answers the response body or a promise of it.
 */
interface ControlOperation {
  method: 'GET' | 'POST' | 'DELETE';
  path: string;
  body: boolean;
  action(ctx: ControlContext, b: Record<string, unknown>, req: ParsedRequest): unknown;
}

const OPERATIONS: ControlOperation[] = [
  { method: 'GET', path: '/info', body: false, action: (ctx) => {
    return {
      chain_id: ctx.chainId,
      seed: ctx.feed.seed,
      tick_ms: ctx.tickMs,
      clock_offset_ms: ctx.clock.nowMs() - Date.now(),
      clock: ctx.clock.info(),
      verification: ctx.exchange.verifier.available ? { available: true } : { available: false, reason: ctx.exchange.verifier.reason },
      stream: ctx.stream.settings,
      memory: (({ rss, heapUsed, external }) => ({ rss, heap_used: heapUsed, external }))(process.memoryUsage()),
    };
  } },
  { method: 'POST', path: '/reset', body: false, action: (ctx) => {
    ctx.reset();
    return { ok: true };
  } },
  { method: 'POST', path: '/markets/config', body: true, action: (_ctx, b) => {
    try {
      return setMarketConfig(b);
    } catch (e) {
      throw new BadRequest((e as Error).message);
    }
  } },
  { method: 'POST', path: '/explorer/logs', body: true, action: (_ctx, b) => {
    try {
      return addExplorerLogs(b);
    } catch (e) {
      throw new BadRequest((e as Error).message);
    }
  } },
  { method: 'GET', path: '/journal', body: false, action: (ctx, _b, req) => {
    const q = new URLSearchParams(req.query);
    let entries = ctx.journal.entries;
    const path = q.get('path');
    const method = q.get('method');
    const since = q.get('since');
    if (path) entries = entries.filter((e) => e.path === path);
    if (method) entries = entries.filter((e) => e.method === method.toUpperCase());
    if (since && /^\d+$/.test(since)) entries = entries.filter((e) => e.seq > Number(since));
    return { entries };
  } },
  { method: 'DELETE', path: '/journal', body: false, action: (ctx) => {
    ctx.journal.clear();
    return { ok: true };
  } },
  { method: 'GET', path: '/faults', body: false, action: (ctx) => {
    return { faults: ctx.faults.list };
  } },
  { method: 'POST', path: '/faults', body: true, action: (ctx, b) => {
    const path = optString(b, 'path');
    if (!path || !path.startsWith('/')) throw new BadRequest('path is required and begins with "/"');
    const status = optInt(b, 'status', 100, 599);
    const drop = optBool(b, 'drop') ?? false;
    const delay = optInt(b, 'delay_ms', 0, 120_000);
    const count = optInt(b, 'count', 0, 1_000_000) ?? 1;
    const every = optInt(b, 'every', 1, 1_000);
    if (status === undefined && !drop && delay === undefined) throw new BadRequest('a fault needs status, drop or delay_ms');
    const fault = ctx.faults.add({
      method: (optString(b, 'method') ?? '*').toUpperCase(),
      path,
      ...(status !== undefined ? { status } : {}),
      ...(b.body !== undefined ? { body: b.body } : {}),
      drop,
      ...(delay !== undefined ? { delay_ms: delay } : {}),
      ...(optBool(b, 'after') ? { after: true } : {}),
      ...(every !== undefined && every > 1 ? { every } : {}),
      remaining: count === 0 ? Infinity : count,
    });
    return { fault: { ...fault, remaining: count === 0 ? null : count } };
  } },
  { method: 'POST', path: '/translations', body: true, action: (ctx, b) => {
    const segments = ['project', 'version', 'lng', 'ns'].map((name) => {
      const value = optString(b, name);
      if (value === undefined || !TranslationResources.validSegment(value)) throw new BadRequest(`${name} is required: letters, digits, ".", "_" or "-"`);
      return value;
    });
    const resource = b.resource;
    if (resource === null || typeof resource !== 'object' || Array.isArray(resource)) throw new BadRequest('resource must be a JSON object');
    const [project, version, lng, ns] = segments;
    ctx.translations.set(project, version, lng, ns, resource as Record<string, unknown>);
    return { ok: true, resources: ctx.translations.size };
  } },
  { method: 'POST', path: '/location', body: true, action: (ctx, b) => {
    if (b.country !== null && typeof b.country !== 'string') throw new BadRequest('country must be a string or null');
    ctx.location.country = b.country;
    return { ok: true, country: ctx.location.country };
  } },
  { method: 'DELETE', path: '/translations', body: false, action: (ctx) => {
    ctx.translations.clear();
    return { ok: true };
  } },
  { method: 'DELETE', path: '/faults', body: false, action: (ctx) => {
    ctx.faults.clear();
    return { ok: true };
  } },
  { method: 'GET', path: '/tx-outcomes', body: false, action: (ctx) => {
    return { outcomes: ctx.exchange.outcomes };
  } },
  { method: 'POST', path: '/tx-outcomes', body: true, action: (ctx, b) => {
    const kind = optString(b, 'kind') as OutcomeKind | undefined;
    if (!kind || !OUTCOMES.includes(kind)) throw new BadRequest(`kind must be one of ${OUTCOMES.join(', ')}`);
    const query = optString(b, 'query');
    if (query !== undefined && query !== 'pending' && query !== 'not_found') throw new BadRequest('query must be "pending" or "not_found"');
    const outcome: ScriptedOutcome = {
      kind,
      times: optInt(b, 'times', 1, 1_000_000) ?? 1,
      ...(b.code !== undefined ? { code: optInt(b, 'code', 0, 99999) } : {}),
      ...(b.message !== undefined ? { message: optString(b, 'message') } : {}),
      ...(b.event_info !== undefined ? { event_info: b.event_info } : {}),
      ...(b.delay_ms !== undefined ? { delay_ms: optInt(b, 'delay_ms', 0, 600_000) } : {}),
      ...(query !== undefined ? { query } : {}),
      ...(b.tx_type !== undefined ? { tx_type: optInt(b, 'tx_type', 0, 255) } : {}),
      ...(b.account_index !== undefined ? { account_index: optInt(b, 'account_index', 0, Number.MAX_SAFE_INTEGER) } : {}),
    };
    ctx.exchange.outcomes.push(outcome);
    return { outcome };
  } },
  { method: 'DELETE', path: '/tx-outcomes', body: false, action: (ctx) => {
    ctx.exchange.outcomes = [];
    return { ok: true };
  } },
  { method: 'GET', path: '/stream', body: false, action: (ctx) => {
    return { settings: ctx.stream.settings, ...ctx.stream.stats() };
  } },
  { method: 'POST', path: '/stream', body: true, action: (ctx, b) => {
    const separator = optString(b, 'separator');
    if (separator !== undefined && separator !== ':' && separator !== '/') throw new BadRequest('separator must be ":" or "/"');
    ctx.stream.configure({
      ...(optBool(b, 'ignore_subscribes') !== undefined ? { ignoreSubscribes: optBool(b, 'ignore_subscribes') } : {}),
      ...(optBool(b, 'answer_pings') !== undefined ? { answerPings: optBool(b, 'answer_pings') } : {}),
      ...(separator !== undefined ? { separator: separator as ':' | '/' } : {}),
      ...(b.ping_interval_ms !== undefined ? { pingIntervalMs: optInt(b, 'ping_interval_ms', 0, 3_600_000) } : {}),
    });
    const closed = optBool(b, 'close_sockets') ? ctx.stream.closeAll() : 0;
    return { settings: ctx.stream.settings, closed };
  } },
  { method: 'POST', path: '/stream/publish', body: true, action: (ctx, b) => {
    const name = optString(b, 'channel');
    const ch = name !== undefined ? parseChannel(name) : undefined;
    if (!ch) throw new BadRequest('channel is required and must be a channel name');
    const kind = optString(b, 'kind');
    if (!kind || !/^[a-z_]+$/.test(kind)) throw new BadRequest('kind is required (lower-case letters and "_")');
    const payload = b.payload;
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) throw new BadRequest('payload must be a JSON object');
    const sent = ctx.stream.publish(ch.canonical, kind, payload as Record<string, unknown>, optBool(b, 'snapshot') ?? false);
    return { sent };
  } },
  { method: 'POST', path: '/announcements', body: true, action: (ctx, b) => {
    // replaces the announcement feed
    const list = b.announcements;
    if (!Array.isArray(list)) throw new BadRequest('announcements must be a list');
    ctx.exchange.announcements = list.map((a, i) => {
      if (a === null || typeof a !== 'object' || Array.isArray(a)) throw new BadRequest(`announcements[${i}] must be an object`);
      const entry = a as Record<string, unknown>;
      const title = optString(entry, 'title');
      if (title === undefined) throw new BadRequest(`announcements[${i}].title is required`);
      return {
        title,
        content: optString(entry, 'content') ?? '',
        created_at: reqInt(entry, 'created_at', 0, 2 ** 40),
        expired_at: optInt(entry, 'expired_at', 0, 2 ** 40) ?? 0,
      };
    });
    return { ok: true, count: ctx.exchange.announcements.length };
  } },
  { method: 'POST', path: '/notifications', body: true, action: (ctx, b) => {
    // an account notification of kind "announcement" on notification/<account>
    const account = reqInt(b, 'account_index', 0, 2 ** 48);
    const id = optString(b, 'id');
    if (!id) throw new BadRequest('id is required');
    const notif = { id, account_index: account, kind: optString(b, 'kind') ?? 'announcement', content: { title: optString(b, 'title') ?? '', message: optString(b, 'message') ?? '' } };
    const sent = ctx.stream.publish(`notification/${account}`, 'notification', { notifs: [notif] });
    return { sent };
  } },
  { method: 'POST', path: '/clock', body: true, action: (ctx, b) => {
    const offset = optInt(b, 'offset_ms', -10 * 365 * 86_400_000, 10 * 365 * 86_400_000);
    const rate = b.rate;
    if (rate !== undefined && (typeof rate !== 'number' || !Number.isFinite(rate) || rate < 1 || rate > 1000)) throw new BadRequest('rate must be a number from 1 to 1000');
    const stepped = optBool(b, 'stepped');
    if (offset === undefined && rate === undefined && stepped === undefined) throw new BadRequest('offset_ms, rate or stepped is required');
    ctx.clock.set({ offsetMs: offset, rate: rate as number | undefined, stepped });
    // expiries, TWAP slices and funding due at the new time happen now
    ctx.exchange.venue.sweep();
    return { offset_ms: ctx.clock.nowMs() - Date.now(), clock: ctx.clock.info() };
  } },
  { method: 'POST', path: '/clock/step', body: true, action: (ctx, b) => {
    // the stepped clock moves on by `ms` or to `to_ms`, and answers once what fell due has run
    if (!ctx.clock.stepped) throw new BadRequest('the clock is not stepped: POST /clock {"stepped": true} first');
    const ms = optInt(b, 'ms', 0, MAX_STEP_MS);
    const to = optInt(b, 'to_ms', 0, 281474976710655);
    if ((ms === undefined) === (to === undefined)) throw new BadRequest('one of ms or to_ms is required');
    const now = ctx.clock.nowMs();
    if (to !== undefined && (to < now || to - now > MAX_STEP_MS)) throw new BadRequest(`to_ms must be from the exchange time (${now}) to a day after it`);
    return stepClock(ctx, ms !== undefined ? { ms } : { toMs: to! });
  } },
  { method: 'POST', path: '/market/step', body: true, action: (ctx, b) => {
    const n = optInt(b, 'count', 1, 10_000) ?? 1;
    for (let k = 0; k < n; k++) ctx.feed.step();
    return { height: ctx.feed.height };
  } },
  { method: 'POST', path: '/market/run', body: true, action: (ctx, b) => {
    const ms = optInt(b, 'interval_ms', 0, 60_000);
    if (ms === undefined) throw new BadRequest('interval_ms is required (0 stops the generator)');
    ctx.feed.run(ms);
    return { running: ctx.feed.running };
  } },
  { method: 'GET', path: '/load', body: false, action: (ctx) => {
    return ctx.load.status();
  } },
  { method: 'POST', path: '/load', body: true, action: (ctx, b) => {
    const rate = optInt(b, 'rate', 1, 100_000);
    if (rate === undefined) throw new BadRequest('rate (book deltas per second) is required');
    const market = optInt(b, 'market_id', 0, 1_000_000) ?? 0;
    if (!ctx.feed.sims.has(market)) throw new BadRequest(`unknown market ${market}`);
    const duration = optInt(b, 'duration_ms', 1, 3_600_000) ?? 60_000;
    const statsMarkets = optInt(b, 'stats_markets', 0, 10_000) ?? 0;
    const statsHz = optInt(b, 'stats_hz', 1, 100) ?? 4;
    ctx.load.start(rate, market, duration, { markets: statsMarkets, hz: statsHz });
    return ctx.load.status();
  } },
  { method: 'DELETE', path: '/load', body: false, action: (ctx) => {
    ctx.load.stop();
    return ctx.load.status();
  } },
  { method: 'POST', path: '/export', body: false, action: (ctx, _b, req) => {
    try {
      exportDesk(ctx.exchange).behaviour = fileBehaviour(body(req));
    } catch (e) {
      throw new BadRequest((e as Error).message);
    }
    return { ok: true };
  } },
  { method: 'POST', path: '/tokens', body: true, action: (ctx, b) => {
    // a read-only token of an account, made without the holder's signature (for checks that
    // open the export page as a visitor)
    const index = reqInt(b, 'account_index', 0, 281474976710654);
    ctx.exchange.account(index);
    const days = optInt(b, 'days', 1, 3650) ?? 1;
    const nowSec = ctx.clock.nowSec();
    return ctx.exchange.readOnlyTokens.create({ account: index, name: optString(b, 'name') ?? 'check', expiry: nowSec + days * 86_400, subAccountAccess: false, scopes: 'read.*', nowSec });
  } },
  { method: 'POST', path: '/withdrawals', body: true, action: (ctx, b) => {
    const record = {
      account_index: reqInt(b, 'account_index', 0, 281474976710654),
      id: ctx.exchange.withdrawals.length + 1,
      asset_id: 3,
      amount: optString(b, 'amount') ?? '1',
      timestamp: b.timestamp !== undefined ? reqInt(b, 'timestamp', 0, 99_999_999_999_999) : Date.now(),
      status: optString(b, 'status') ?? 'completed',
      type: 'secure',
      l1_tx_hash: '',
      l2_tx_hash: '',
      l1_claim_tx_hash: '',
      l1_claim_amount: '0',
    };
    ctx.exchange.withdrawals.push(record);
    return { withdrawal: record };
  } },
  { method: 'GET', path: '/wallet', body: false, action: (ctx) => {
    // the local test wallet of the default page build, with an account to trade on
    const wallet = ctx.l1.localWallet();
    const owned = ctx.exchange.accountsByAddress(wallet.address);
    const account = owned.find((a) => a.account_type === 0) ?? ctx.exchange.createAccount(wallet.address);
    return { ...wallet, account_index: account.index };
  } },
  { method: 'POST', path: '/geo', body: true, action: (ctx, b) => {
    ctx.exchange.geoBlocked = optBool(b, 'blocked') ?? false;
    return { blocked: ctx.exchange.geoBlocked };
  } },
  { method: 'POST', path: '/accounts/unlocks', body: true, action: (ctx, b) => {
    const acc = ctx.exchange.account(reqInt(b, 'index', 0, 281474976710654));
    const list = b.unlocks;
    if (!Array.isArray(list)) throw new BadRequest('unlocks is a list of {unlock_timestamp, amount, asset_index?}');
    acc.pendingUnlocks = list.map((x: unknown) => {
      const o = (x ?? {}) as Record<string, unknown>;
      return {
        unlock_timestamp: reqInt(o, 'unlock_timestamp', 0, 99_999_999_999_999),
        asset_index: optInt(o, 'asset_index', 0, 65535) ?? 3,
        amount: optString(o, 'amount') ?? '0',
      };
    });
    return { index: acc.index, pending_unlocks: acc.pendingUnlocks };
  } },
  { method: 'POST', path: '/rfq', body: true, action: (ctx, b) => {
    // how market makers answer the next requests for quote
    const desk = ctx.exchange.venue.rfq;
    if (!desk) throw new BadRequest('no request-for-quote desk');
    const count = (name: 'acknowledge' | 'provide' | 'pass') => optInt(b, name, 0, 20) ?? 0;
    desk.script = {
      acknowledge: count('acknowledge'),
      provide: count('provide'),
      pass: count('pass'),
      delay_ms: optInt(b, 'delay_ms', 0, 600_000) ?? desk.script.delay_ms,
      expire_ms: optInt(b, 'expire_ms', 1, 3_600_000) ?? desk.script.expire_ms,
    };
    return desk.script;
  } },
  { method: 'POST', path: '/accounts/integrators', body: true, action: (ctx, b) => {
    const acc = ctx.exchange.account(reqInt(b, 'index', 0, 281474976710654));
    const list = b.integrators;
    if (!Array.isArray(list)) throw new BadRequest('integrators is a list of {account_index, name?, approval_expiry}');
    acc.integrators = list.map((x: unknown) => {
      const o = (x ?? {}) as Record<string, unknown>;
      const name = optString(o, 'name');
      return {
        account_index: reqInt(o, 'account_index', 0, 281474976710654),
        ...(name !== undefined ? { name } : {}),
        approval_expiry: reqInt(o, 'approval_expiry', 0, 99_999_999_999_999),
        max_perps_taker_fee: 0,
        max_perps_maker_fee: 0,
        max_spot_taker_fee: 0,
        max_spot_maker_fee: 0,
      };
    });
    return { index: acc.index, approved_integrators: acc.integrators };
  } },
  { method: 'POST', path: '/accounts', body: true, action: (ctx, b) => {
    const address = optString(b, 'l1_address');
    if (!address) throw new BadRequest('l1_address is required');
    const acc = ctx.exchange.createAccount(address, {
      ...(b.index !== undefined ? { index: optInt(b, 'index', 1, 281474976710654) } : {}),
      ...(b.collateral !== undefined ? { collateral: optString(b, 'collateral') } : {}),
      ...(b.account_type !== undefined ? { account_type: optInt(b, 'account_type', 0, 5) } : {}),
    });
    return { account: accountRecord(acc, ctx.exchange.venue) };
  } },
  { method: 'POST', path: '/accounts/api-keys', body: true, action: (ctx, b) => {
    // an API key registered as its key change would register it, without the wallet's signatures
    // (for cases whose subject is not the sign-in)
    const acc = ctx.exchange.account(reqInt(b, 'index', 0, 281474976710654));
    const apiKeyIndex = reqInt(b, 'api_key_index', 0, 254);
    const publicKey = optString(b, 'public_key');
    if (!publicKey || !/^[0-9a-f]{80}$/.test(publicKey)) throw new BadRequest('public_key is 40 bytes in lowercase hex');
    const key = acc.keys.get(apiKeyIndex);
    acc.keys.set(apiKeyIndex, { public_key: publicKey, nonce: key?.nonce ?? 0, transaction_time: ctx.clock.nowMs() * 1000 });
    return { index: acc.index, api_key_index: apiKeyIndex, public_key: publicKey };
  } },
  { method: 'POST', path: '/fill', body: true, action: (ctx, b) => {
    const market = reqInt(b, 'market_id', 0, 1_000_000);
    const side = optString(b, 'side');
    if (side !== 'buy' && side !== 'sell') throw new BadRequest('side must be "buy" or "sell"');
    const size = reqInt(b, 'size', 1, Number.MAX_SAFE_INTEGER);
    const price = optInt(b, 'price', 1, 2 ** 32 - 1);
    return { filled: ctx.exchange.venue.controlFill(market, side, size, price) };
  } },
  { method: 'POST', path: '/accounts/orders', body: true, action: (ctx, b) => {
    // resting limit orders of an account, placed as its own create transactions would place them
    const acc = ctx.exchange.account(reqInt(b, 'index', 0, 281474976710654));
    if (!Array.isArray(b.orders) || b.orders.length === 0 || b.orders.length > 500) throw new BadRequest('orders is a list of 1 to 500 {market_id, side, price, size, expiry_ms?, post_only?}');
    const placed = (b.orders as unknown[]).map((x) => {
      const o = (x ?? {}) as Record<string, unknown>;
      const market = reqInt(o, 'market_id', 0, 1_000_000);
      if (!marketById(market)) throw new BadRequest(`unknown market ${market}`);
      const side = optString(o, 'side');
      if (side !== 'buy' && side !== 'sell') throw new BadRequest('side must be "buy" or "sell"');
      const expiry = optInt(o, 'expiry_ms', 1, 281474976710655) ?? ctx.clock.nowMs() + 28 * 86_400_000;
      const info = {
        MarketIndex: BigInt(market),
        ClientOrderIndex: 0n,
        BaseAmount: BigInt(reqInt(o, 'size', 1, 2 ** 48 - 1)),
        Price: BigInt(reqInt(o, 'price', 1, 2 ** 32 - 1)),
        IsAsk: side === 'sell' ? 1n : 0n,
        Type: 0n,
        TimeInForce: o.post_only === true ? 2n : 1n,
        ReduceOnly: 0n,
        TriggerPrice: 0n,
        OrderExpiry: BigInt(expiry),
      };
      const eventInfo = ctx.exchange.venue.place(acc, info, 0, `control-order-${++controlOrders}`);
      return (/"i":(\d+)/.exec(eventInfo) ?? [])[1] ?? null;
    });
    return { order_ids: placed };
  } },
  { method: 'POST', path: '/mark', body: true, action: (ctx, b) => {
    const market = reqInt(b, 'market_id', 0, 1_000_000);
    ctx.exchange.venue.setMark(market, reqInt(b, 'price', 1, 2 ** 32 - 1));
    return { ok: true };
  } },
  { method: 'POST', path: '/funding', body: true, action: (ctx, b) => {
    const rates = new Map<number, string>();
    const r = b.rates;
    if (r !== undefined) {
      if (r === null || typeof r !== 'object' || Array.isArray(r)) throw new BadRequest('rates is {market id: percentage text}');
      for (const [k, v] of Object.entries(r)) {
        if (!/^\d+$/.test(k) || typeof v !== 'string' || !/^-?\d+(\.\d{1,4})?$/.test(v)) throw new BadRequest('rates is {market id: percentage text with up to 4 decimals}');
        rates.set(Number(k), v);
      }
    }
    ctx.exchange.venue.funding(rates);
    ctx.exchange.venue.flush();
    return { ok: true };
  } },
  { method: 'POST', path: '/trades', body: true, action: (ctx, b) => {
    const type = optString(b, 'type');
    if (type !== 'liquidation' && type !== 'deleverage' && type !== 'market-settlement') throw new BadRequest('type must be liquidation, deleverage or market-settlement');
    const side = optString(b, 'side');
    if (side !== 'buy' && side !== 'sell') throw new BadRequest('side must be "buy" or "sell"');
    const trade = ctx.exchange.venue.controlTrade(
      reqInt(b, 'account_index', 0, 281474976710654),
      reqInt(b, 'market_id', 0, 1_000_000),
      type,
      side,
      reqInt(b, 'size', 1, Number.MAX_SAFE_INTEGER),
      optInt(b, 'price', 1, 2 ** 32 - 1),
    );
    return { trade };
  } },
  { method: 'POST', path: '/pnl', body: true, action: (ctx, b) => {
    const acc = ctx.exchange.account(reqInt(b, 'account_index', 0, 281474976710654));
    const resolution = optString(b, 'resolution');
    try {
      return { records: setPnlFixture(acc, resolution ?? '', b.records) };
    } catch (e) {
      throw new BadRequest((e as Error).message);
    }
  } },
  { method: 'GET', path: '/accounts/state', body: false, action: (ctx, _b, req) => {
    const q = new URLSearchParams(req.query);
    const index = q.get('index');
    if (!index || !/^\d+$/.test(index)) throw new BadRequest('index is required');
    return accountState(ctx, ctx.exchange.account(Number(index)));
  } },
  { method: 'POST', path: '/accounts/state', body: true, action: (ctx, b) => {
    const acc = ctx.exchange.account(reqInt(b, 'index', 0, 281474976710654));
    const dec = (v: unknown, name: string, d: number) => {
      if (typeof v !== 'string') throw new BadRequest(`${name} must be a decimal text`);
      try {
        return toUnits(v, d);
      } catch {
        throw new BadRequest(`${name} must be a decimal text with at most ${d} decimals`);
      }
    };
    const state: Parameters<Venue['setState']>[1] = {};
    if (b.collateral !== undefined) state.collateral = dec(b.collateral, 'collateral', 6);
    if (b.assets !== undefined) {
      if (b.assets === null || typeof b.assets !== 'object' || Array.isArray(b.assets)) throw new BadRequest('assets is {asset id: balance text}');
      state.assets = new Map();
      for (const [k, v] of Object.entries(b.assets)) {
        const a = ASSETS.find((x) => String(x.asset_id) === k);
        if (!a) throw new BadRequest(`unknown asset ${k}`);
        state.assets.set(a.asset_id, dec(v, `assets.${k}`, a.decimals));
      }
    }
    if (b.positions !== undefined) {
      if (!Array.isArray(b.positions)) throw new BadRequest('positions is a list of {market_id, size, entry_price, margin_mode?, imf?}');
      state.positions = b.positions.map((x: unknown) => {
        const o = (x ?? {}) as Record<string, unknown>;
        const def = marketById(reqInt(o, 'market_id', 0, 1_000_000));
        if (!def || def.market_type !== 'perp') throw new BadRequest('positions name perpetual markets');
        const size = dec(o.size, 'size', def.size_decimals);
        const price = dec(o.entry_price ?? '0', 'entry_price', def.price_decimals);
        return {
          market: def.market_id,
          size,
          entryQuote: quoteOf(def, price, size < 0n ? -size : size),
          ...(o.margin_mode !== undefined ? { marginMode: reqInt(o, 'margin_mode', 0, 1) as 0 | 1 } : {}),
          ...(o.imf !== undefined ? { imf: reqInt(o, 'imf', 1, 10_000) } : {}),
        };
      });
    }
    if (b.tier !== undefined) state.tier = reqInt(b, 'tier', 0, FEE_TIERS.user_tiers.length - 1);
    const tierUpdate = optInt(b, 'tier_last_update', 0, 99_999_999_999);
    ctx.exchange.venue.setState(acc, state);
    if (b.trading_mode !== undefined) ctx.exchange.venue.updateAccountConfig(acc, reqInt(b, 'trading_mode', 0, 1));
    // the account limits' user_tier_last_update: given, or now when the tier changes
    if (tierUpdate !== undefined || state.tier !== undefined) setTierLastUpdate(acc, tierUpdate ?? ctx.clock.nowSec());
    return accountState(ctx, acc);
  } },
  { method: 'POST', path: '/leases', body: true, action: (ctx, b) => {
    // lease options, how long a new lease waits for its fee, and canceling a lease
    const leases = ctx.exchange.venue.pools?.leases;
    if (!leases) throw new BadRequest('the testbed runs no pools');
    if (b.options !== undefined) {
      if (!Array.isArray(b.options) || !b.options.every((o) => o && typeof o === 'object' && Number.isInteger((o as { duration_days?: unknown }).duration_days) && /^\d+(\.\d+)?$/.test(String((o as { annual_rate?: unknown }).annual_rate)))) {
        throw new BadRequest('options is a list of {duration_days (whole days), annual_rate (percent, decimal text)}');
      }
      leases.options = (b.options as { duration_days: number; annual_rate: unknown }[]).map((o) => ({ duration_days: o.duration_days, annual_rate: String(o.annual_rate) }));
    }
    const delay = optInt(b, 'fee_delay_ms', 0, 86_400_000);
    if (delay !== undefined) leases.feeDelayMs = delay;
    const cancel = optInt(b, 'cancel', 1, Number.MAX_SAFE_INTEGER);
    if (cancel !== undefined) leases.cancel(cancel);
    return { options: leases.options, fee_delay_ms: leases.feeDelayMs };
  } },
  { method: 'POST', path: '/sub-accounts/delays', body: true, action: (ctx, b) => {
    // slows the listing of new sub-accounts and the names written for accounts (ms; 0 = at once)
    const delays = ctx.exchange.venue.pools?.subAccountDelays;
    if (!delays) throw new BadRequest('the testbed runs no pools');
    const listing = optInt(b, 'listing_ms', 0, 3_600_000);
    const metadata = optInt(b, 'metadata_ms', 0, 3_600_000);
    if (listing !== undefined) delays.listingMs = listing;
    if (metadata !== undefined) delays.metadataMs = metadata;
    return { listing_ms: delays.listingMs, metadata_ms: delays.metadataMs };
  } },
  { method: 'POST', path: '/pools/limits', body: true, action: (ctx, b) => {
    // who may create pools and how much QRV an account has staked (its QLP allowance)
    const pools = ctx.exchange.venue.pools;
    if (!pools) throw new BadRequest('the testbed runs no pools');
    const index = reqInt(b, 'index', 0, Number.MAX_SAFE_INTEGER);
    ctx.exchange.account(index);
    const can = optBool(b, 'can_create_public_pool');
    if (can === true) pools.creators.add(index);
    if (can === false) pools.creators.delete(index);
    const staked = optString(b, 'staked_qrv');
    if (staked !== undefined) {
      if (!/^\d{1,12}$/.test(staked)) throw new BadRequest('staked_qrv is a whole number of QRV');
      pools.stakedQrv.set(index, BigInt(staked));
    }
    return { index, can_create_public_pool: pools.creators.has(index), max_qlp_amount: fmt(pools.maxQlpAmount(index), 6) };
  } },
  { method: 'POST', path: '/pools', body: true, action: (ctx, b) => {
    // a user pool made as its operator's creation transaction would (initial deposit in USDC)
    const pools = ctx.exchange.venue.pools;
    if (!pools) throw new BadRequest('the testbed runs no pools');
    const operator = ctx.exchange.account(reqInt(b, 'operator', 0, Number.MAX_SAFE_INTEGER));
    const deposit = optString(b, 'deposit') ?? '1000';
    if (!/^\d+(\.\d{1,3})?$/.test(deposit)) throw new BadRequest('deposit is a decimal text with at most 3 decimals');
    const info = {
      OperatorFee: BigInt(optInt(b, 'operator_fee', 0, 1_000_000) ?? 100_000),
      InitialTotalShares: toUnits(deposit, 3),
      MinOperatorShareRate: BigInt(optInt(b, 'min_operator_share_rate', 0, 10_000) ?? 500),
    };
    const allowed = pools.creators.has(operator.index);
    pools.creators.add(operator.index);
    let event: string;
    try {
      event = pools.create(operator, info as never);
    } finally {
      if (!allowed) pools.creators.delete(operator.index);
    }
    const index = (JSON.parse(event) as { a: number }).a;
    const name = optString(b, 'name');
    if (name !== undefined) ctx.exchange.setMetadata(operator.index, index, { name, description: optString(b, 'description') ?? '', instance: 0, color: '' });
    return { index, pool_info: pools.poolInfo(index) };
  } },
  { method: 'POST', path: '/pools/equity', body: true, action: (ctx, b) => {
    // a pool's equity (its share price moves with it) and, optionally, its daily share prices
    const pools = ctx.exchange.venue.pools;
    if (!pools) throw new BadRequest('the testbed runs no pools');
    const index = reqInt(b, 'index', 0, Number.MAX_SAFE_INTEGER);
    const equity = optString(b, 'equity');
    if (equity !== undefined) {
      if (!/^\d+(\.\d{1,6})?$/.test(equity)) throw new BadRequest('equity is a decimal text with at most 6 decimals');
      pools.setEquity(index, toUnits(equity, 6));
    }
    const prices = b.share_prices;
    if (prices !== undefined) {
      if (!Array.isArray(prices) || !prices.every((x) => x && typeof x === 'object' && Number.isInteger((x as { timestamp?: unknown }).timestamp) && /^\d+(\.\d+)?$/.test(String((x as { share_price?: unknown }).share_price)))) {
        throw new BadRequest('share_prices is a list of {timestamp (unix s), share_price (decimal text)}');
      }
      pools.setHistory(index, prices as { timestamp: number; share_price: string }[]);
    }
    const acc = ctx.exchange.account(index);
    return { index, pool_info: pools.poolInfo(index), total_asset_value: fmt(ctx.exchange.venue.accountValue(acc), 6) };
  } },
  { method: 'POST', path: '/bo/fees', body: true, action: (ctx, b) => {
    // an account's binary-options fee tier and multipliers, as its limits report them
    const bo = ctx.exchange.venue.bo;
    if (!bo) throw new BadRequest('the testbed lists no binary options');
    const index = reqInt(b, 'index', 0, Number.MAX_SAFE_INTEGER);
    const rate = (k: string) => {
      const v = optString(b, k);
      if (v !== undefined && !/^\d+(\.\d{1,6})?$/.test(v)) throw new BadRequest(`${k} is a decimal text with at most 6 decimals`);
      return v;
    };
    const tier = optString(b, 'tier');
    if (tier !== undefined && !FEE_TIERS.bo_tiers.some((t) => t.name === tier)) throw new BadRequest(`tier is one of ${FEE_TIERS.bo_tiers.map((t) => t.name).join(', ')}`);
    const now = bo.feesOf(index);
    const next = { tier: tier ?? now.tier, taker: rate('taker') ?? now.taker, maker: rate('maker') ?? now.maker };
    bo.feeSettings.set(index, next);
    return { index, bo_user_tier_name: next.tier, bo_fee_rate: next.taker, bo_maker_fee_rate: next.maker };
  } },
  { method: 'POST', path: '/bo/settle', body: true, action: (ctx, b) => {
    const bo = ctx.exchange.venue.bo;
    if (!bo) throw new BadRequest('the testbed lists no binary options');
    const id = reqInt(b, 'market_id', 0, Number.MAX_SAFE_INTEGER);
    const outcomeText = optString(b, 'outcome');
    const outcomes: Record<string, number> = { yes: 2, up: 2, no: 1, down: 1, none: 0, tie: 0 };
    if (outcomeText !== undefined && outcomes[outcomeText.toLowerCase()] === undefined) throw new BadRequest('outcome is yes, no or none');
    const price = optString(b, 'settlement_price');
    if (price !== undefined && !/^\d+(\.\d+)?$/.test(price)) throw new BadRequest('settlement_price is a decimal text');
    const m = bo.settleNow(id, {
      ...(outcomeText !== undefined ? { outcome: outcomes[outcomeText.toLowerCase()] } : {}),
      ...(price !== undefined ? { settlementPrice: price } : {}),
      hold: optBool(b, 'hold') ?? false,
    });
    return { ok: true, market_id: m.id, status: m.status, outcome: m.outcome, settlement_price: m.settlementPrice ?? null };
  } },
  { method: 'POST', path: '/bo/quotes', body: true, action: (ctx, b) => {
    // the synthetic makers of one market keep their current quotes until released
    const bo = ctx.exchange.venue.bo;
    if (!bo) throw new BadRequest('the testbed lists no binary options');
    const id = reqInt(b, 'market_id', 0, Number.MAX_SAFE_INTEGER);
    if (!bo.lookup(id)) throw new BadRequest(`unknown binary-options market ${id}`);
    // and, with `spread`, quote that many ticks (cents) from the fair price instead of 2
    const hold = optBool(b, 'hold');
    const spread = optInt(b, 'spread', 1, 45);
    if (hold === undefined && spread === undefined) throw new BadRequest('hold or spread is required');
    if (spread !== undefined) bo.setQuoteSpread(id, spread);
    if (hold === true) bo.heldQuotes.add(id);
    else if (hold === false) bo.heldQuotes.delete(id);
    return { ok: true, market_id: id, hold: bo.heldQuotes.has(id), spread: bo.quoteSpread.get(id) ?? 2 };
  } },
  { method: 'POST', path: '/bo/prices', body: true, action: (ctx, b) => {
    const bo = ctx.exchange.venue.bo;
    if (!bo) throw new BadRequest('the testbed lists no binary options');
    const symbol = optString(b, 'symbol')?.toUpperCase();
    if (!symbol || !['BTC', 'ETH'].includes(symbol)) throw new BadRequest('symbol is BTC or ETH');
    const withhold = optBool(b, 'withhold_start_price');
    if (withhold === undefined) throw new BadRequest('withhold_start_price is required');
    if (withhold) bo.withheld.add(symbol);
    else bo.withheld.delete(symbol);
    return { ok: true, symbol, withhold_start_price: withhold };
  } },
];

/** The control operations by method and path; a second operation of one method and path is a fault. */
const BY_KEY = new Map<string, ControlOperation>();
for (const op of OPERATIONS) {
  const key = `${op.method} ${op.path}`;
  if (BY_KEY.has(key)) throw new Error(`two control operations ${key}`);
  BY_KEY.set(key, op);
}

function route(req: ParsedRequest, ctx: ControlContext): unknown {
  const op = BY_KEY.get(`${req.method} ${req.path.replace(/^\/__testbed/, '')}`);
  if (!op) throw new ExchangeError(29404, `no control operation ${req.method} ${req.path}`, 404);
  return op.action(ctx, op.body ? body(req) : {}, req);
}
