import type { Clock } from './clock.ts';
import type { Withdrawals } from './funds/withdrawals.ts';
import { ExchangeError } from './errors.ts';
import { accountRecord, accountSummary, apiKeyRecord, isLive, type AccountState, type Exchange, type OrderState, type TxRecord } from './exchange.ts';
import { parseJsonBig } from './jsonbig.ts';
import type { TxInfo } from './txhash.ts';
import { QRV_INCENTIVES_ACCOUNT_INDEX } from './venue/leases.ts';
import { fmt } from './decimal.ts';
import type { MarketFeed } from './feed.ts';
import { Params, type ParsedRequest } from './http.ts';
import { ASSETS, RESOLUTIONS, marketById } from './markets.ts';
import { FEE_TIERS, SYSTEM_CONFIG, userTierOf, assetDetail, filterMarketNews, layer1Info, marketNewsRecords, orderBookDetail, tokenList } from './records.ts';
import { BO_DEFAULT_FEES } from './venue/binary_options.ts';
import { pnlAnswer, setTierLastUpdate, tierLastUpdate } from './pnl.ts';
import { FILES_PREFIX, exportQuery, prepareExport } from './export.ts';
import { boExecuteStats, executeStats, exchangeMetrics, explorerAccountLogs, fundingRates, partnerStats, priceOracleInfo } from './market_stats.ts';
import { decodePathPart } from './explorer.ts';
import { hashUnit } from './rng.ts';
import { rollingInfo, stockFinancials, upcomingEarnings } from './stocks.ts';
import { FAUCET_USDC, type DepositDesk } from './funds/deposits.ts';
import type { BridgeDesk } from './funds/bridges.ts';
import { relayGaslessDeposit } from './funds/gasless.ts';
import type { EvmChain } from './chain/chain.ts';
import type { RfqDesk } from './venue/rfq.ts';
import type { SavedAtomicOrders } from './venue/atomic_orders.ts';
import { UP_DOWN_MAX_LIMIT, UP_DOWN_RESOLUTIONS, parseDurationLabel, upDownMarket, upDownPage } from './up_down.ts';

const TRANSFER_TX_TYPE = 12;

export interface RestContext {
  exchange: Exchange;
  feed: MarketFeed;
  clock: Clock;
  chainId: number;
  /** the chain a request reads: the partner chain answers under /partner */
  chain?: 'main' | 'partner';
  /** the testbed's chains: the L1 information names their chain id and contracts */
  l1?: { main: { chainId: number } & Partial<EvmChain>; contractAddresses(): { name: string; address: string }[]; mintUsdc?(address: `0x${string}`, amount: bigint): Promise<void> };
  /** the intake of deposits (L1 deposits, bridges, the faucet) */
  funds?: DepositDesk;
  /** intent addresses and bridge records */
  bridges?: BridgeDesk;
  /** withdrawals: fast-withdraw checks, fees and the delay */
  withdrawals?: Withdrawals;
}

export interface Answer {
  status: number;
  body: unknown;
}

type Handler = (p: Params, ctx: RestContext, req: ParsedRequest) => unknown;

function required(p: Params, name: string): string {
  const v = p.get(name);
  if (v === undefined || v === '') throw new ExchangeError(20001, `invalid param: ${name} is required`);
  return v;
}

function int(p: Params, name: string, opts: { required?: boolean; min?: number; max?: number; fallback?: number } = {}): number {
  const v = opts.required ? required(p, name) : p.get(name);
  if (v === undefined || v === '') {
    if (opts.fallback !== undefined) return opts.fallback;
    throw new ExchangeError(20001, `invalid param: ${name} is required`);
  }
  if (!/^-?\d+$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name} must be an integer`);
  const n = Number(v);
  if (!Number.isSafeInteger(n) || (opts.min !== undefined && n < opts.min) || (opts.max !== undefined && n > opts.max)) {
    throw new ExchangeError(20001, `invalid param: ${name} is out of range`);
  }
  return n;
}

/** The auth token of a request: the Authorization header, else the auth or authorization parameter. */
function authToken(p: Params, req: ParsedRequest): string | undefined {
  return req.headers.authorization || p.get('auth') || p.get('authorization') || undefined;
}

/** Account-private reads accept no token (the testbed is open) but refuse a token that fails. */
function checkOptionalAuth(p: Params, req: ParsedRequest, ctx: RestContext, account: number): void {
  const token = authToken(p, req);
  if (token !== undefined) ctx.exchange.checkAuthToken(token, account);
}

/** Writes and account-bound lists need a valid auth token; answers its account. */
function requiredAuth(p: Params, req: ParsedRequest, ctx: RestContext): number {
  const token = authToken(p, req);
  if (token === undefined) throw new ExchangeError(20013, 'invalid auth: this operation needs an auth token', 401);
  // a read-only token reads, never writes
  return req.method === 'GET' ? ctx.exchange.checkAuthToken(token) : ctx.exchange.checkWriteToken(token);
}

function desk(ctx: RestContext): RfqDesk {
  const d = ctx.exchange.venue.rfq;
  if (!d) throw new ExchangeError(29500, 'internal server error: no request-for-quote desk');
  return d;
}

function saved(ctx: RestContext): SavedAtomicOrders {
  const d = ctx.exchange.venue.atomicOrders;
  if (!d) throw new ExchangeError(29500, 'internal server error: no saved atomic orders');
  return d;
}

/** Requests that write need the account's own auth token; a read-only token never writes. */
function checkWriteAuth(p: Params, req: ParsedRequest, ctx: RestContext, account: number): void {
  const token = authToken(p, req);
  if (token !== undefined) ctx.exchange.checkWriteToken(token, account);
}

/** Read-only tokens are made and revoked only with the account's auth token. */
function requireWriteAuth(p: Params, req: ParsedRequest, ctx: RestContext, account: number): void {
  const token = authToken(p, req);
  if (token === undefined) throw new ExchangeError(20013, 'invalid auth: an auth token is required', 401);
  ctx.exchange.checkWriteToken(token, account);
}

/** a cursor: the id of the last record of the previous page */
function cursorParam(p: Params): bigint | undefined {
  const c = p.get('cursor');
  if (c === undefined || c === '') return undefined;
  if (!/^\d{1,20}$/.test(c)) throw new ExchangeError(20001, 'invalid param: cursor');
  return BigInt(c);
}

/** market_id (255 = all), market_type (csv) and ask_filter (1 asks, 0 bids, -1 all) of order lists */
function filterOrders(p: Params, orders: OrderState[]): OrderState[] {
  const market = p.get('market_id');
  if (market !== undefined && market !== '' && market !== '255') orders = orders.filter((o) => o.market_index === Number(market));
  const types = p.get('market_type');
  if (types && !types.split(',').includes('all')) {
    const kinds = types.split(',');
    orders = orders.filter((o) => kinds.includes(marketById(o.market_index)?.market_type ?? ''));
  }
  const ask = p.get('ask_filter');
  if (ask === '1') orders = orders.filter((o) => o.is_ask);
  if (ask === '0') orders = orders.filter((o) => !o.is_ask);
  return orders;
}

const ok = <T extends object>(body: T) => ({ code: 200, ...body });

function orderBookDetails(p: Params, ctx: RestContext) {
  const market = p.get('market_id');
  const filter = p.get('filter') ?? 'all';
  if (!['all', 'perp', 'spot'].includes(filter)) throw new ExchangeError(20001, 'invalid param: filter');
  let sims = [...ctx.feed.sims.values()];
  if (market !== undefined && market !== '') {
    const id = int(p, 'market_id', { min: 0 });
    sims = sims.filter((s) => s.def.market_id === id);
    if (sims.length === 0) throw new ExchangeError(21602, 'invalid market index');
  }
  const now = ctx.clock.nowMs();
  return ok({
    order_book_details: filter === 'spot' ? [] : sims.filter((s) => s.def.market_type === 'perp').map((s) => orderBookDetail(s, now)),
    spot_order_book_details: filter === 'perp' ? [] : sims.filter((s) => s.def.market_type === 'spot').map((s) => orderBookDetail(s, now)),
  });
}

const POOL_FILTERS: Record<string, (a: AccountState) => boolean> = {
  all: (a) => a.account_type >= 2 && a.account_type <= 4,
  user: (a) => a.account_type === 2,
  protocol: (a) => a.account_type === 3,
  stake: (a) => a.account_type === 4,
  account_index: (a) => a.account_type >= 2 && a.account_type <= 4,
};

/**
 * Pool accounts (public pools 2, insurance funds 3, staking pools 4) below `index`, highest first.
 * With `filter=account_index` only the pools operated by that account's wallet.
 */
function publicPoolsMetadata(p: Params, ctx: RestContext) {
  const filter = p.get('filter') || 'all';
  const accept = POOL_FILTERS[filter];
  if (!accept) throw new ExchangeError(20001, 'invalid param: filter');
  const below = int(p, 'index', { required: true, min: 0 });
  const limit = int(p, 'limit', { required: true, min: 1, max: 100 });
  const accountText = p.get('account_index');
  const viewer = accountText !== undefined && accountText !== '' ? ctx.exchange.account(int(p, 'account_index', { min: 0 })) : undefined;
  if (filter === 'account_index' && !viewer) throw new ExchangeError(20001, 'invalid param: account_index is required');
  const venue = ctx.exchange.venue;
  const pools = [...ctx.exchange.accounts.values()]
    .filter((a) => accept(a) && a.index < below)
    .filter((a) => filter !== 'account_index' || a.l1_address.toLowerCase() === viewer?.l1_address.toLowerCase())
    .sort((a, b) => b.index - a.index)
    .slice(0, limit);
  return ok({
    public_pools: pools.map((a) => {
      const master = ctx.exchange.accountsByAddress(a.l1_address).find((m) => m.account_type === 0);
      const state = venue.pools?.pool(a.index);
      const info = venue.pools?.poolInfo(a.index);
      const assets = venue.assetRecords(a);
      // spot value: the pool's non-USDC balances at their markets' prices (none are priced here)
      const value = venue.accountValue(a);
      const share = viewer ? venue.pools?.accountShare(a.index, viewer.index) : undefined;
      return {
        code: 200,
        account_index: a.index,
        created_at: a.created_at,
        master_account_index: state?.operator ?? master?.index ?? a.index,
        account_type: a.account_type,
        name: a.metadata.name,
        l1_address: a.l1_address,
        annual_percentage_yield: (info?.annual_percentage_yield as string | undefined) ?? '0.0000',
        sharpe_ratio: (info?.sharpe_ratio as string | undefined) ?? '0.0000',
        status: state?.status ?? 0,
        operator_fee: (info?.operator_fee as string | undefined) ?? '0.0000',
        total_asset_value: fmt(value, 6),
        total_spot_value: '0.000000',
        total_perps_value: fmt(value, 6),
        total_shares: state ? state.totalShares.toString() : '0',
        ...(share ? { account_share: share } : {}),
        assets,
      };
    }),
  });
}

/** The metadata of one account (by index) or of every account of a wallet (by l1_address). */
function accountMetadata(p: Params, ctx: RestContext) {
  ctx.exchange.venue.pools?.subAccountDelays.flush();
  const by = required(p, 'by');
  const value = required(p, 'value');
  let accs: AccountState[];
  if (by === 'index') {
    if (!/^\d+$/.test(value)) throw new ExchangeError(21102);
    accs = [ctx.exchange.account(Number(value))];
  } else if (by === 'l1_address') {
    accs = ctx.exchange.accountsByAddress(value);
    if (accs.length === 0) throw new ExchangeError(21100);
  } else throw new ExchangeError(20001, 'invalid param: by must be "index" or "l1_address"');
  return ok({
    account_metadatas: accs.map((a) => {
      const r = accountRecord(a, ctx.exchange.venue);
      return {
        account_index: a.index,
        name: a.metadata.name,
        description: a.metadata.description,
        can_invite: r.can_invite,
        referral_points_percentage: r.referral_points_percentage,
        can_rfq: r.can_rfq,
        can_rfq_market_ids: r.can_rfq_market_ids,
        agent_enabled: r.agent_enabled,
        created_at: a.created_at,
        metadata: { color: a.metadata.color },
        instance: a.metadata.instance,
      };
    }),
  });
}

/** The account types a user may choose and their fee tier levels. */
const CHOOSABLE_TIERS: Record<string, number> = Object.fromEntries(
  ['standard', 'plus', 'premium'].map((name) => [name, FEE_TIERS.user_tiers.findIndex((t) => t.name === name)]),
);
const TIER_CHANGE_INTERVAL_SEC = 86_400;

/**
 * The account type change: the account's own auth token; a known type (62002) other than the
 * current one (62003), at most once every 24 hours (62006), and only to a type whose sub-account
 * limit covers the wallet's sub-accounts and pools (62010). Pool accounts keep their type.
 */
function changeAccountTier(p: Params, ctx: RestContext, req: ParsedRequest) {
  const index = int(p, 'account_index', { required: true, min: 0 });
  const acc = ctx.exchange.account(index);
  requireWriteAuth(p, req, ctx, index);
  const wanted = required(p, 'new_tier');
  const level = CHOOSABLE_TIERS[wanted];
  if (level === undefined || level < 0 || acc.account_type === 2) throw new ExchangeError(62002, 'invalid tier change');
  const current = userTierOf(acc.ledger.tier, 0n).name;
  if (current === wanted || (wanted === 'premium' && current.startsWith('premium'))) throw new ExchangeError(62003, 'already on this tier');
  const last = tierLastUpdate(acc);
  const now = ctx.clock.nowSec();
  if (last !== undefined && now - last < TIER_CHANGE_INTERVAL_SEC) throw new ExchangeError(62006, 'tier can be changed once every 24 hours');
  const used = ctx.exchange.accountsByAddress(acc.l1_address).filter((a) => a.account_type === 1 || a.account_type === 2).length;
  if (used > FEE_TIERS.user_tiers[level]!.max_sub_accounts) throw new ExchangeError(62010, 'too many sub accounts for this tier');
  acc.ledger.tier = level;
  setTierLastUpdate(acc, now);
  return { code: 200, message: 'ok' };
}

function accountByParam(p: Params, ctx: RestContext) {
  const by = required(p, 'by');
  const value = required(p, 'value');
  if (by === 'index') {
    if (!/^\d+$/.test(value)) throw new ExchangeError(21102);
    const acc = ctx.exchange.account(Number(value));
    return ok({ total: 1, accounts: [accountRecord(acc, ctx.exchange.venue)] });
  }
  if (by === 'l1_address') {
    const delays = ctx.exchange.venue.pools?.subAccountDelays;
    const accs = ctx.exchange.accountsByAddress(value).filter((a) => a.account_type !== 1 || !delays || delays.listed(a.created_at));
    if (accs.length === 0) throw new ExchangeError(21100);
    return ok({ total: accs.length, accounts: accs.map((a) => accountRecord(a, ctx.exchange.venue)) });
  }
  throw new ExchangeError(20001, 'invalid param: by must be "index" or "l1_address"');
}

function candleParams(p: Params) {
  const market = marketById(int(p, 'market_id', { required: true, min: 0 }));
  if (!market) throw new ExchangeError(21602, 'invalid market index');
  const resolution = required(p, 'resolution');
  const interval = RESOLUTIONS[resolution];
  if (!interval) throw new ExchangeError(22402, 'invalid resolution, resolution unsupported');
  // timestamps in milliseconds; small values are read as seconds
  const ms = (n: number) => (n < 100_000_000_000 ? n * 1000 : n);
  const start = ms(int(p, 'start_timestamp', { required: true, min: 0 }));
  const end = ms(int(p, 'end_timestamp', { required: true, min: 0 }));
  const countBack = int(p, 'count_back', { required: true, min: 0 });
  if (end < start) throw new ExchangeError(22400, 'invalid timestamps, end timestamp must be greater than start timestamp');
  return { market, resolution, interval, start, end, countBack };
}

/** Bucket starts from start to end (inclusive), at most count_back of the latest, at most 1,000. */
function buckets(start: number, end: number, interval: number, countBack: number, nowMs: number): number[] {
  const last = Math.floor(Math.min(end, nowMs) / interval) * interval;
  const first = Math.ceil(start / interval) * interval;
  const out: number[] = [];
  const n = Math.min(countBack, 1000);
  for (let t = last; t >= first && out.length < n; t -= interval) out.push(t);
  return out.reverse();
}

const ROUTES: Record<string, Handler> = {
  'GET /api/v1/announcement': (_p, ctx) => ({ code: 200, announcements: ctx.exchange.announcements }),
  'POST /api/v1/notification/ack': (p) => {
    int(p, 'account_index', { required: true, min: 0 });
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/withdraw/history': (p, ctx) => {
    const account = int(p, 'account_index', { required: true, min: 0 });
    const filter = p.get('filter') || 'all';
    if (!['all', 'pending', 'claimable'].includes(filter)) throw new ExchangeError(20001, 'invalid param: filter must be all, pending or claimable');
    const withdraws = ctx.exchange.withdrawals
      .filter((w) => w.account_index === account && (filter === 'all' || w.status === filter))
      .reverse()
      .map(({ account_index: _a, ...w }) => w);
    return { code: 200, withdraws, cursor: '' };
  },
  'GET /': (_p, ctx) => ({ status: 200, network_id: ctx.chainId, timestamp: ctx.clock.nowSec() }),
  'GET /info': () => ({ contract_address: '0x' + '11'.repeat(20) }),
  'GET /api/v1/orderBookDetails': orderBookDetails,
  'GET /api/v1/exchangeMetrics': (p, ctx) => ok(exchangeMetrics(p, ctx.chain ?? 'main', ctx.clock.nowSec())),
  'GET /api/v1/partnerStats': (p, ctx) => ok(partnerStats(p, ctx.chain ?? 'main', ctx.clock.nowSec())),
  'GET /api/v1/executeStats': (p, ctx) => executeStats(p, ctx.clock.nowSec()),
  'GET /api/v1/boExecuteStats': (_p, ctx) => boExecuteStats(ctx.clock.nowSec()),
  'GET /api/v1/funding-rates': (_p, ctx) => ok(fundingRates(ctx.clock.nowSec())),
  'GET /api/v1/upcomingEarnings': (_p, ctx) => ok(upcomingEarnings(ctx.clock.nowMs())),
  'GET /api/v1/priceOracleInfo': (_p, ctx) =>
    ok(priceOracleInfo(ctx.clock.nowMs(), (id) => fmt(ctx.exchange.venue.mark(id), marketById(id)?.price_decimals ?? 0))),
  'GET /api/v1/assetDetails': (p) => {
    const id = p.get('asset_id');
    if (id === undefined || id === '') return ok({ asset_details: ASSETS.map((a) => assetDetail(a.asset_id)) });
    const one = assetDetail(int(p, 'asset_id', { min: 0 }));
    if (!one) throw new ExchangeError(21809, 'asset not found');
    return ok({ asset_details: [one] });
  },
  'GET /api/v1/tokenlist': () => ok({ tokens: tokenList() }),
  'GET /api/v1/stockFinancials': (p, ctx) => ok(stockFinancials(p.get('market_id'), ctx.clock.nowMs())),
  'GET /api/v1/rollingInfo': (p, ctx) => ok(rollingInfo(required(p, 'symbol'), ctx.clock.nowMs())),
  'GET /api/v1/marketPriceCharts': (p, ctx) => {
    const ids = (p.get('market_ids') ?? '').split(',').filter((v) => v !== '');
    if (ids.some((v) => !/^\d+$/.test(v))) throw new ExchangeError(20001, 'invalid param: market_ids');
    const price_charts = ids
      .map((v) => ctx.feed.sims.get(Number(v)))
      .filter((sim) => sim !== undefined)
      .map((sim) => ({
        market_id: sim.def.market_id,
        // the day's shape: open, low, high, last
        prices: [sim.openPrice, sim.dailyLow, sim.dailyHigh, sim.mid].map((t) => Number(sim.priceText(t))),
      }));
    return ok({ resolution: '1h', price_charts });
  },
  'GET /api/v1/market-news': (p, ctx) => {
    const categories = (p.get('categories') ?? '').split(',');
    const list = filterMarketNews(marketNewsRecords(ctx.clock.nowSec()), categories).sort((a, b) => b.created_at - a.created_at);
    return ok({ market_news_list: list });
  },
  'GET /api/v1/systemConfig': () => ok(SYSTEM_CONFIG),
  'GET /api/v1/feeTiers': (p) => {
    const filter = p.get('filter') ?? 'all';
    if (!['all', 'bo', 'perps', 'spot'].includes(filter)) throw new ExchangeError(20001, 'invalid param: filter');
    return FEE_TIERS;
  },
  'GET /api/v1/layer1BasicInfo': (_p, ctx) => layer1Info(ctx.l1 ? { chainId: ctx.l1.main.chainId, contracts: ctx.l1.contractAddresses() } : undefined),
  'GET /api/v1/account': accountByParam,
  'GET /api/v1/accountsByL1Address': (p, ctx) => {
    const address = required(p, 'l1_address');
    const accs = ctx.exchange.accountsByAddress(address);
    if (accs.length === 0) throw new ExchangeError(21100);
    return ok({ l1_address: accs[0].l1_address, sub_accounts: accs.map((a) => accountSummary(a, ctx.exchange.venue)) });
  },
  'GET /api/v1/publicPoolsMetadata': publicPoolsMetadata,
  'GET /api/v1/accountMetadata': accountMetadata,
  'GET /api/v1/accountLimits': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    const acc = ctx.exchange.account(index);
    const tier = userTierOf(acc.ledger.tier, ctx.exchange.venue.pools?.effectiveQrv(index) ?? 0n);
    checkOptionalAuth(p, req, ctx, index);
    const tierUpdate = tierLastUpdate(acc);
    const boFees = ctx.exchange.venue.bo?.feesOf(index) ?? BO_DEFAULT_FEES;
    return ok({
      max_qlp_percentage: 0,
      max_qlp_amount: fmt(ctx.exchange.venue.pools?.maxQlpAmount(index) ?? 0n, 6),
      user_tier: tier.name.startsWith('premium') ? 'premium' : tier.name,
      can_create_public_pool: ctx.exchange.venue.pools?.creators.has(index) ?? false,
      user_tier_name: tier.name,
      bo_user_tier_name: boFees.tier,
      bo_fee_rate: boFees.taker,
      bo_maker_fee_rate: boFees.maker,
      current_maker_fee_tick: tier.maker_fee_ticks,
      current_taker_fee_tick: tier.taker_fee_ticks,
      leased_qrv: fmt(ctx.exchange.venue.pools?.leases.leased(index) ?? 0n, 2),
      effective_qrv_stakes: fmt(ctx.exchange.venue.pools?.effectiveStaked(index) ?? 0n, 2),
      ...(tierUpdate !== undefined ? { user_tier_last_update: String(tierUpdate) } : {}),
      volume_quota_remaining: 1000000,
      volume_quota_cap: 1000000,
      volume_quota_purchase_cap: 0,
    });
  },
  'POST /api/v1/changeAccountTier': (p, ctx, req) => changeAccountTier(p, ctx, req),
  'GET /api/v1/apikeys': (p, ctx) => {
    const acc = ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    const which = p.get('api_key_index');
    let keys = [...acc.keys.entries()].sort((a, b) => a[0] - b[0]);
    if (which !== undefined && which !== '' && which !== '255') {
      const k = int(p, 'api_key_index', { min: 0, max: 255 });
      keys = keys.filter(([i]) => i === k);
    }
    return ok({ api_keys: keys.map(([i, k]) => apiKeyRecord(acc, i, k)) });
  },
  'GET /api/v1/geoLocation': (_p, ctx) => {
    if (ctx.exchange.geoBlocked) throw new ExchangeError(20558, 'restricted jurisdiction');
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/faucet': async (p, ctx) => {
    // test funds: with do_l1_transfer the wallet's L1 USDC is minted; else a wallet without an
    // account gets one, and an existing main account gets test collateral
    const address = required(p, 'l1_address');
    if (!/^0x[0-9a-fA-F]{40}$/.test(address)) throw new ExchangeError(21131, 'invalid l1 address');
    const l1 = p.get('do_l1_transfer');
    if (l1 === 'true') {
      if (!ctx.l1?.mintUsdc) throw new ExchangeError(29500, 'internal server error: no L1 chain');
      await ctx.l1.mintUsdc(address as `0x${string}`, FAUCET_USDC * 1_000_000n);
      return { code: 200, message: 'ok' };
    }
    const main = ctx.exchange.accountsByAddress(address).find((a) => a.account_type === 0);
    if (!main) ctx.exchange.createAccount(address);
    else ctx.exchange.venue.setState(main, { collateral: main.collateral + FAUCET_USDC * 1_000_000n });
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/txFromL1TxHash': (p, ctx) => {
    const hash = required(p, 'hash');
    if (!/^(0x)?[0-9a-fA-F]{64}$/.test(hash)) throw new ExchangeError(20001, 'invalid param: hash');
    if (!ctx.funds) throw new ExchangeError(21500);
    return ok({ ...ctx.funds.txOfL1Hash(hash) });
  },
  'GET /api/v1/bridges': (p, ctx) => ok({ bridges: ctx.bridges?.list(required(p, 'l1_address')) ?? [] }),
  'GET /api/v1/bridges/isNextBridgeFast': (p, ctx) => {
    required(p, 'l1_address');
    return ok({ is_next_bridge_fast: ctx.bridges?.isNextBridgeFast ?? true });
  },
  'GET /api/v1/fastbridge/info': (_p, ctx) => ok({ fast_bridge_limit: ctx.bridges?.fastBridgeLimit ?? '1000000' }),
  'POST /api/v1/createIntentAddress': (p, ctx) => {
    if (!ctx.bridges) throw new ExchangeError(29500, 'internal server error: no bridge');
    const external = p.get('is_external_deposit');
    if (external !== undefined && external !== 'true' && external !== 'false') throw new ExchangeError(20001, 'invalid param: is_external_deposit');
    const intent = ctx.bridges.createIntentAddress({ chainId: int(p, 'chain_id', { required: true, min: 1 }), from: required(p, 'from_addr'), amount: required(p, 'amount'), external: external === 'true' });
    return ok({ intent_address: intent });
  },
  'POST /api/v1/gaslessDeposit': async (p, ctx) => {
    const chain = ctx.l1?.main;
    if (!chain || typeof chain.submitRaw !== 'function') throw new ExchangeError(29500, 'internal server error: no L1 chain');
    const tx_hash = await relayGaslessDeposit(chain as EvmChain, {
      token: required(p, 'token'),
      from: required(p, 'from'),
      amount: required(p, 'amount'),
      signature: required(p, 'signature'),
      valid_after: required(p, 'valid_after'),
      valid_before: p.get('valid_before'),
      deadline: p.get('deadline'),
      nonce: p.get('nonce'),
    });
    return ok({ tx_hash });
  },
  'GET /api/v1/deposit/history': (p, ctx) => {
    const account = int(p, 'account_index', { required: true, min: 0 });
    const address = required(p, 'l1_address');
    const acc = ctx.exchange.account(account);
    if (acc.l1_address.toLowerCase() !== address.toLowerCase()) throw new ExchangeError(21100, 'account not found for this address');
    const filter = p.get('filter') ?? 'all';
    const all = (ctx.funds?.history(account) ?? []).filter((e) => filter === 'all' || e.status === filter);
    const cursor = cursorParam(p);
    const from = cursor === undefined ? 0 : all.findIndex((e) => BigInt(e.id) === cursor) + 1;
    const page = all.slice(from, from + 20);
    const deposits = page.map(({ account_index: _a, l1_address: _l, ...e }) => e);
    return { code: 200, deposits, cursor: from + 20 < all.length ? String(page[page.length - 1].id) : '' };
  },
  'GET /api/v1/getMakerOnlyApiKeys': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    const acc = ctx.exchange.account(index);
    checkOptionalAuth(p, req, ctx, index);
    return ok({ api_key_indexes: [...acc.makerOnlyKeys] });
  },
  'POST /api/v1/setMakerOnlyApiKeys': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    const acc = ctx.exchange.account(index);
    checkWriteAuth(p, req, ctx, index);
    let list: unknown;
    try {
      list = JSON.parse(required(p, 'api_key_indexes'));
    } catch {
      throw new ExchangeError(20001, 'invalid param: api_key_indexes must be a JSON list');
    }
    if (!Array.isArray(list) || !list.every((k) => Number.isInteger(k) && k >= 0 && k <= 254)) {
      throw new ExchangeError(20001, 'invalid param: api_key_indexes must be a JSON list of key indexes');
    }
    acc.makerOnlyKeys = [...new Set(list as number[])].sort((a, b) => a - b);
    acc.makerOnlyText = required(p, 'api_key_indexes');
    return { code: 200, message: 'ok' };
  },
  'GET /api/v1/tokens': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    ctx.exchange.account(index);
    checkOptionalAuth(p, req, ctx, index);
    return ok({ api_tokens: ctx.exchange.readOnlyTokens.list(index) });
  },
  'POST /api/v1/tokens/create': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    ctx.exchange.account(index);
    requireWriteAuth(p, req, ctx, index);
    const access = required(p, 'sub_account_access');
    if (access !== 'true' && access !== 'false') throw new ExchangeError(20001, 'invalid param: sub_account_access must be true or false');
    const created = ctx.exchange.readOnlyTokens.create({
      account: index,
      name: required(p, 'name'),
      expiry: int(p, 'expiry', { required: true, min: 0 }),
      subAccountAccess: access === 'true',
      scopes: p.get('scopes') || 'read.*',
      nowSec: ctx.clock.nowSec(),
    });
    return ok(created);
  },
  'POST /api/v1/tokens/revoke': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    ctx.exchange.account(index);
    requireWriteAuth(p, req, ctx, index);
    const revoked = ctx.exchange.readOnlyTokens.revoke(index, int(p, 'token_id', { required: true, min: 0 }));
    return ok({ token_id: revoked.token_id, revoked: revoked.revoked });
  },
  'GET /api/v1/nextNonce': (p, ctx) => {
    const account = int(p, 'account_index', { required: true, min: 0 });
    const key = int(p, 'api_key_index', { required: true, min: 0, max: 255 });
    return ok({ nonce: ctx.exchange.nextNonce(account, key) });
  },
  'POST /api/v1/sendTx': async (p, ctx) => {
    const hash = await ctx.exchange.submit(required(p, 'tx_type'), required(p, 'tx_info'));
    return ok({ tx_hash: hash, predicted_execution_time_ms: ctx.clock.nowMs() + 50, volume_quota_remaining: 1000000, remaining_send_tx: 1000 });
  },
  'POST /api/v1/sendTxBatch': async (p, ctx) => {
    const hashes = await ctx.exchange.submitBatch(required(p, 'tx_types'), required(p, 'tx_infos'));
    return ok({ tx_hash: hashes, predicted_execution_time_ms: ctx.clock.nowMs() + 50, volume_quota_remaining: 1000000, remaining_send_tx: 1000 });
  },
  'POST /api/v1/fastwithdraw': async (p, ctx) => {
    const to = required(p, 'to_address');
    if (!/^0x[0-9a-fA-F]{40}$/.test(to)) throw new ExchangeError(20001, 'invalid param: to_address must be an address');
    // the bridge checks the target and the memo, then takes the transfer as sendTx does
    if (ctx.withdrawals) await ctx.withdrawals.fastWithdraw(required(p, 'tx_info'), to);
    else await ctx.exchange.submit(String(TRANSFER_TX_TYPE), required(p, 'tx_info'));
    return ok({});
  },
  'GET /api/v1/fastwithdraw/info': (p, ctx) => {
    ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    if (!ctx.withdrawals) throw new ExchangeError(29500, 'withdrawals are not served');
    return ok(ctx.withdrawals.fastWithdrawInfo());
  },
  'GET /api/v1/transferFeeInfo': (p, ctx) => {
    ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    const to = p.get('to_account_index') ? int(p, 'to_account_index', { min: 0 }) : undefined;
    return ok({ transfer_fee_usdc: ctx.withdrawals?.transferFee(to) ?? '0' });
  },
  'GET /api/v1/withdrawalDelay': (_p, ctx) => ({ seconds: ctx.withdrawals?.delaySec ?? 0 }),
  'POST /api/v1/qrvLease': async (p, ctx) => {
    const amount = BigInt(int(p, 'lease_amount', { required: true, min: 1 }));
    const days = int(p, 'duration_days', { required: true, min: 1, max: 3650 });
    const text = required(p, 'tx_info');
    const leases = ctx.exchange.venue.pools?.leases;
    if (!leases) throw new ExchangeError(29500, 'leases are not served');
    let info: TxInfo;
    try {
      info = parseJsonBig(text) as unknown as TxInfo;
    } catch {
      throw new ExchangeError(21501, 'invalid tx info');
    }
    const account = Number(info?.FromAccountIndex ?? -1);
    const lease = leases.check(account, info, amount, days);
    const hash = await ctx.exchange.submit(String(TRANSFER_TX_TYPE), text);
    leases.add(lease);
    return ok({ tx_hash: hash });
  },
  'GET /api/v1/leaseOptions': (_p, ctx) => {
    const leases = ctx.exchange.venue.pools?.leases;
    if (!leases) throw new ExchangeError(29500, 'leases are not served');
    return ok({ options: leases.options, qrv_incentives_account_index: QRV_INCENTIVES_ACCOUNT_INDEX });
  },
  'GET /api/v1/leases': (p, ctx) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    ctx.exchange.account(index);
    const cursorText = p.get('cursor');
    const cursor = cursorText ? int(p, 'cursor', { min: 1 }) : undefined;
    const limit = p.get('limit') ? int(p, 'limit', { min: 1, max: 100 }) : 20;
    return ok(ctx.exchange.venue.pools?.leases.page(index, cursor, limit) ?? { leases: [] });
  },
  'GET /api/v1/accountTxs': (p, ctx) => {
    const by = required(p, 'by');
    if (by !== 'account_index') throw new ExchangeError(20001, 'invalid param: by must be "account_index"');
    const account = int(p, 'value', { required: true, min: 0 });
    const limit = int(p, 'limit', { required: true, min: 1, max: 100 });
    const below = p.get('index') ? int(p, 'index', { min: 0 }) : Number.MAX_SAFE_INTEGER;
    const typesText = p.get('types');
    const types = typesText ? typesText.split(',').map((t) => Number(t.trim())) : null;
    if (types && types.some((t) => !Number.isInteger(t))) throw new ExchangeError(20001, 'invalid param: types');
    // the account's own transactions, and for a pool the staking and share transactions naming it
    const names = (t: TxRecord) => {
      if (t.account_index === account) return true;
      try {
        const info = JSON.parse(t.info) as { StakingPoolIndex?: number; PublicPoolIndex?: number };
        return info.StakingPoolIndex === account || info.PublicPoolIndex === account;
      } catch {
        return false;
      }
    };
    const txs = [...ctx.exchange.txs.values()]
      .filter((t) => !ctx.exchange.hiddenTxs.has(t.hash) && t.sequence_index < below && (!types || types.includes(t.type)) && names(t))
      .sort((a, b) => b.sequence_index - a.sequence_index)
      .slice(0, limit);
    return ok({ txs });
  },
  'POST /api/v1/setAccountMetadata': (p, ctx, req) => {
    const master = int(p, 'master_account_index', { required: true, min: 0 });
    const target = int(p, 'target_account_index', { required: true, min: 0 });
    int(p, 'api_key_index', { required: true, min: 0, max: 254 });
    ctx.exchange.account(master);
    checkWriteAuth(p, req, ctx, master);
    let metadata: unknown;
    try {
      metadata = JSON.parse(required(p, 'metadata'));
    } catch {
      throw new ExchangeError(20001, 'invalid param: metadata must be JSON');
    }
    const m = metadata as { name?: unknown; description?: unknown; instance?: unknown; metadata?: { color?: unknown } };
    if (typeof metadata !== 'object' || metadata === null || typeof m.name !== 'string' || typeof m.description !== 'string') {
      throw new ExchangeError(20001, 'invalid param: metadata needs a name and a description');
    }
    const write = () =>
      ctx.exchange.setMetadata(master, target, {
        name: m.name as string,
        description: m.description as string,
        instance: typeof m.instance === 'number' ? m.instance : 0,
        color: typeof m.metadata?.color === 'string' ? m.metadata.color : '',
      });
    const delays = ctx.exchange.venue.pools?.subAccountDelays;
    if (!delays || delays.metadataMs <= 0) write();
    else {
      // the checks run now, the write shows later
      ctx.exchange.account(target);
      delays.write(write);
    }
    return ok({});
  },
  'GET /api/v1/tx': (p, ctx) => {
    const by = required(p, 'by');
    const value = required(p, 'value');
    if (by === 'sequence_index') {
      const tx = [...ctx.exchange.txs.values()].find((t) => String(t.sequence_index) === value && !ctx.exchange.hiddenTxs.has(t.hash));
      if (!tx) throw new ExchangeError(21500);
      return ok({ ...tx });
    }
    if (by !== 'hash') throw new ExchangeError(20001, 'invalid param: by must be "hash" or "sequence_index"');
    return ok({ ...ctx.exchange.txById(value) });
  },
  'GET /api/v1/accountOrders': (p, ctx, req) => {
    const indexes = required(p, 'client_order_indexes')
      .split(',')
      .map((s) => s.trim())
      .filter((s) => s !== '');
    if (indexes.some((s) => !/^\d+$/.test(s))) throw new ExchangeError(20001, 'invalid param: client_order_indexes must be integers');
    const accountText = p.get('account_index');
    const token = authToken(p, req);
    let accounts = [...ctx.exchange.accounts.values()];
    if (accountText !== undefined && accountText !== '') {
      const index = int(p, 'account_index', { min: 0 });
      accounts = [ctx.exchange.account(index)];
      checkOptionalAuth(p, req, ctx, index);
    } else if (token !== undefined) {
      accounts = [ctx.exchange.account(ctx.exchange.checkAuthToken(token))];
    }
    const want = new Set(indexes.map(Number));
    const orders = accounts.flatMap((a) => [...a.orders.values()]).filter((o) => want.has(o.client_order_index));
    orders.sort((a, b) => (a.order_index < b.order_index ? 1 : -1));
    return ok({ orders: orders.map((o) => ctx.exchange.venue.orderRecord(o)) });
  },
  'GET /api/v1/accountActiveOrders': (p, ctx, req) => {
    const acc = ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    checkOptionalAuth(p, req, ctx, acc.index);
    let orders = [...acc.orders.values()].filter((o) => isLive(o.status));
    orders = filterOrders(p, orders);
    orders.sort((a, b) => (a.order_index < b.order_index ? 1 : -1));
    return ok({ orders: orders.map((o) => ctx.exchange.venue.orderRecord(o)) });
  },
  'GET /api/v1/accountInactiveOrders': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    const limit = int(p, 'limit', { required: true, min: 1, max: 1000 });
    const acc = ctx.exchange.account(index);
    checkOptionalAuth(p, req, ctx, index);
    let orders = filterOrders(p, [...acc.orders.values()].filter((o) => !isLive(o.status)));
    const between = p.get('between_timestamps');
    if (between) {
      const m = /^(\d+)-(\d+)$/.exec(between);
      if (!m) throw new ExchangeError(20001, 'invalid param: between_timestamps is "start-end" in seconds');
      orders = orders.filter((o) => o.updated_at >= Number(m[1]) && o.updated_at <= Number(m[2]));
    }
    // newest first by order index; the cursor is the last index of the page, so pages stay put as
    // orders are added
    orders.sort((a, b) => (a.order_index < b.order_index ? 1 : -1));
    const cursor = cursorParam(p);
    if (cursor !== undefined) orders = orders.filter((o) => o.order_index < cursor);
    const page = orders.slice(0, limit);
    const next = orders.length > limit ? page[page.length - 1].order_index.toString() : undefined;
    return ok({ ...(next ? { next_cursor: next } : {}), orders: page.map((o) => ctx.exchange.venue.orderRecord(o)) });
  },
  'GET /api/v1/trades': (p, ctx) => {
    required(p, 'sort_by');
    const limit = int(p, 'limit', { required: true, min: 1, max: 1000 });
    const market = p.get('market_id');
    const accountText = p.get('account_index');
    const asc = p.get('sort_dir') === 'asc';
    let trades: Record<string, unknown>[];
    if (accountText !== undefined && accountText !== '') {
      const acc = ctx.exchange.account(int(p, 'account_index', { min: 0 }));
      trades = [...acc.ledger.trades];
      const a = acc.index;
      const role = p.get('role') ?? 'all';
      if (!['all', 'maker', 'taker'].includes(role)) throw new ExchangeError(20001, 'invalid param: role');
      if (role !== 'all') trades = trades.filter((t) => ((t.ask_account_id === a) === t.is_maker_ask) === (role === 'maker'));
      const askFilter = p.get('ask_filter');
      if (askFilter === '1') trades = trades.filter((t) => t.ask_account_id === a);
      if (askFilter === '0') trades = trades.filter((t) => t.bid_account_id === a);
      if (p.get('aggregate') === 'true') {
        // the order split across the previous page is not sent again
        const skipAsk = p.get('skip_ask_order_id');
        const skipBid = p.get('skip_bid_order_id');
        if (skipAsk) trades = trades.filter((t) => !(t.ask_account_id === a && t.ask_id_str === skipAsk));
        if (skipBid) trades = trades.filter((t) => !(t.bid_account_id === a && t.bid_id_str === skipBid));
      }
    } else {
      trades = [...ctx.feed.sims.values()].flatMap((s) => s.recentTrades.map((t) => ctx.feed.tradeRecord(s, t)));
    }
    if (market !== undefined && market !== '' && market !== '255') trades = trades.filter((t) => t.market_id === Number(market));
    // the trades of one order, on either side
    const orderIndex = p.get('order_index_str') || p.get('order_index');
    if (orderIndex !== undefined && orderIndex !== '') trades = trades.filter((t) => String(t.ask_id_str ?? t.ask_id) === orderIndex || String(t.bid_id_str ?? t.bid_id) === orderIndex);
    const type = p.get('type') ?? 'all';
    if (type !== 'all') trades = trades.filter((t) => t.type === type);
    const marketTypes = p.get('market_type');
    if (marketTypes && !marketTypes.split(',').includes('all')) {
      const kinds = marketTypes.split(',').map((k) => (k === 'perp' ? 'perps' : k));
      trades = trades.filter((t) => kinds.includes(String(t.market_kind)));
    }
    const id = (t: Record<string, unknown>) => BigInt(String(t.trade_id_str));
    trades.sort((x, y) => (id(x) === id(y) ? 0 : (id(x) < id(y)) === asc ? -1 : 1));
    const cursor = cursorParam(p);
    if (cursor !== undefined) trades = trades.filter((t) => (asc ? id(t) > cursor : id(t) < cursor));
    const page = trades.slice(0, limit);
    const next = trades.length > limit ? String(page[page.length - 1].trade_id_str) : undefined;
    return ok({ ...(next ? { next_cursor: next } : {}), trades: page });
  },
  'GET /api/v1/positionFunding': (p, ctx, req) => {
    const acc = ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    checkOptionalAuth(p, req, ctx, acc.index);
    const limit = int(p, 'limit', { required: true, min: 1, max: 1000 });
    let list = [...acc.ledger.fundings].reverse();
    const markets = [p.get('market_id'), ...(p.get('market_ids') ?? '').split(',')].filter((m): m is string => m !== undefined && m !== '' && m !== '255');
    if (markets.length > 0) list = list.filter((f) => markets.includes(String(f.market_id)));
    const side = p.get('side') ?? 'all';
    if (side !== 'all') list = list.filter((f) => f.side === side);
    const start = p.get('start_timestamp');
    const end = p.get('end_timestamp');
    if (start) list = list.filter((f) => f.timestamp >= int(p, 'start_timestamp'));
    if (end) list = list.filter((f) => f.timestamp <= int(p, 'end_timestamp'));
    const cursor = cursorParam(p);
    if (cursor !== undefined) list = list.filter((f) => BigInt(f.id) < cursor);
    const page = list.slice(0, limit);
    const next = list.length > limit ? String(page[page.length - 1].id) : undefined;
    return ok({
      position_fundings: page.map((f) => ({
        timestamp: Math.floor(f.timestamp / 1000),
        market_id: f.market_id,
        funding_id: f.id,
        change: fmt(f.change, 6),
        rate: f.rate,
        position_size: fmt(f.size, marketById(f.market_id)?.size_decimals ?? 0),
        position_side: f.side,
        discount: '0',
      })),
      ...(next ? { next_cursor: next } : {}),
    });
  },
  'GET /api/v1/transfer/history': (p, ctx, req) => {
    const acc = ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    checkOptionalAuth(p, req, ctx, acc.index);
    const types = (p.get('type') ?? 'all').split(',');
    let list = [...acc.ledger.transfers].reverse();
    if (!types.includes('all')) list = list.filter((t) => types.some((k) => String(t.record.type).startsWith(k) || (k === 'L2Transfer' && t.record.type === 'L2SelfTransfer')));
    const cursor = cursorParam(p);
    if (cursor !== undefined) list = list.filter((t) => BigInt(t.id) < cursor);
    const page = list.slice(0, 50);
    return ok({ transfers: page.map((t) => t.record), cursor: list.length > 50 ? String(page[page.length - 1].id) : '' });
  },
  'GET /api/v1/export': (p, ctx, req) => {
    const index = int(p, 'account_index', { required: true, min: 0 });
    ctx.exchange.account(index);
    // a read-only token of the account (or of its wallet) may export too
    checkOptionalAuth(p, req, ctx, index);
    const { id } = prepareExport(ctx.exchange, exportQuery((name) => p.get(name), index));
    return ok({ data_url: `http://${req.headers.host ?? '127.0.0.1'}${FILES_PREFIX}${id}.csv` });
  },
  'GET /api/v1/liquidations': (p, ctx, req) => {
    const acc = ctx.exchange.account(int(p, 'account_index', { required: true, min: 0 }));
    checkOptionalAuth(p, req, ctx, acc.index);
    const limit = int(p, 'limit', { required: true, min: 1, max: 1000 });
    let list = [...acc.ledger.liquidations].reverse();
    const market = p.get('market_id');
    if (market !== undefined && market !== '' && market !== '255') list = list.filter((l) => l.record.market_id === Number(market));
    const cursor = cursorParam(p);
    if (cursor !== undefined) list = list.filter((l) => BigInt(l.id) < cursor);
    const page = list.slice(0, limit);
    const next = list.length > limit ? String(page[page.length - 1].id) : undefined;
    return ok({ liquidations: page.map((l) => l.record), ...(next ? { next_cursor: next } : {}) });
  },
  'GET /api/v2/pnl': (p, ctx, req) => {
    const by = required(p, 'by');
    const value = required(p, 'value');
    let acc: AccountState;
    if (by === 'index') acc = ctx.exchange.account(int(p, 'value', { min: 0 }));
    else if (by === 'l1_address') {
      const found = [...ctx.exchange.accounts.values()].find((a) => a.l1_address.toLowerCase() === value.toLowerCase() && a.account_type === 0);
      if (!found) throw new ExchangeError(21100);
      acc = found;
    } else throw new ExchangeError(20001, 'invalid param: by must be index or l1_address');
    checkOptionalAuth(p, req, ctx, acc.index);
    const start = int(p, 'start_timestamp', { required: true, min: 0 });
    const end = int(p, 'end_timestamp', { required: true, min: 0 });
    return pnlAnswer(acc, ctx.exchange.venue, required(p, 'resolution'), start, end, ctx.clock.nowSec());
  },
  'GET /api/v1/recentTrades': (p, ctx) => {
    const sim = ctx.feed.sims.get(int(p, 'market_id', { required: true, min: 0 }));
    if (!sim) throw new ExchangeError(21602, 'invalid market index');
    const limit = int(p, 'limit', { required: true, min: 1, max: 1000 });
    return ok({ trades: sim.recentTrades.slice(0, limit).map((t) => ctx.feed.tradeRecord(sim, t)) });
  },
  'GET /api/v1/candles': (p, ctx) => {
    const q = candleParams(p);
    const merge = p.get('merge_mark_price') === 'true';
    const c = buckets(q.start, q.end, q.interval, q.countBack, ctx.clock.nowMs()).map((t) => {
      const bar = ctx.feed.candle(q.market, q.interval, t);
      return merge ? { ...bar, O: bar.o, H: bar.h, L: bar.l, C: bar.c } : bar;
    });
    return ok({ r: q.resolution, c });
  },
  'GET /api/v1/markPriceCandles': (p, ctx) => {
    const q = candleParams(p);
    const c = buckets(q.start, q.end, q.interval, q.countBack, ctx.clock.nowMs()).map((t) => {
      const bar = ctx.feed.candle(q.market, q.interval, t);
      return { t: bar.t, o: bar.o, h: bar.h, l: bar.l, c: bar.c, sc: bar.c };
    });
    return ok({ r: q.resolution, c });
  },
  'GET /api/v1/upDownCandles': (p, ctx) => {
    const symbol = required(p, 'symbol');
    const market = upDownMarket(symbol);
    if (!market) throw new ExchangeError(20001, `invalid param: unknown symbol ${symbol}`);
    const label = required(p, 'duration');
    if (parseDurationLabel(label) === undefined) throw new ExchangeError(20001, 'invalid param: duration must be a label such as 5m, 1h or 90s');
    const resolution = p.get('resolution') || '1s';
    if (!UP_DOWN_RESOLUTIONS[resolution]) throw new ExchangeError(20001, 'invalid param: resolution must be 1s or 30s');
    const start = int(p, 'start_timestamp', { required: true, min: 0 });
    const end = int(p, 'end_timestamp', { required: true, min: 0 });
    if (end < start) throw new ExchangeError(20001, 'invalid param: end_timestamp must not be before start_timestamp');
    const limit = int(p, 'limit', { min: 1, max: UP_DOWN_MAX_LIMIT, fallback: UP_DOWN_MAX_LIMIT });
    return ok(upDownPage(market, ctx.feed.seed, label, resolution, start, end, limit, ctx.clock.nowSec(), ctx.feed.sims.get(market.market_id)?.tape?.scale));
  },
  'GET /api/v1/events': (p, ctx) => {
    const bo = ctx.exchange.venue.bo;
    const limit = int(p, 'limit', { min: 1, max: 100, fallback: 100 });
    const ids = (name: string) => {
      const v = p.get(name);
      if (v === undefined || v === '') return undefined;
      if (!/^\d+(,\d+)*$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name}`);
      return v.split(',').map(Number);
    };
    const seconds = (name: string) => {
      const v = p.get(name);
      return v === undefined || v === '' ? undefined : int(p, name, { min: 0 });
    };
    const sort = p.get('sort') ?? 'id';
    const order = p.get('order') ?? 'asc';
    const kind = p.get('event_kind');
    const active = p.get('active');
    if (!['id', 'start_at'].includes(sort)) throw new ExchangeError(20001, 'invalid param: sort');
    if (!['asc', 'desc'].includes(order)) throw new ExchangeError(20001, 'invalid param: order');
    if (kind !== undefined && kind !== '' && !['recurrent', 'one_off'].includes(kind)) throw new ExchangeError(20001, 'invalid param: event_kind');
    if (active !== undefined && active !== '' && !['true', 'false'].includes(active)) throw new ExchangeError(20001, 'invalid param: active');
    const cursor = p.get('cursor');
    if (!bo) return ok({ events: [] });
    return ok(
      bo.events({
        eventIds: ids('event_ids'),
        marketIds: ids('market_ids'),
        tag: p.get('tag') || undefined,
        eventKind: kind || undefined,
        startFrom: seconds('start_from'),
        startBefore: seconds('start_before'),
        active: active === 'true',
        sort: sort as 'id' | 'start_at',
        order: order as 'asc' | 'desc',
        ...(cursor ? { cursor } : {}),
        limit,
      }),
    );
  },
  'GET /api/v1/orderBookOrders': (p, ctx) => {
    const id = int(p, 'market_id', { required: true, min: 0 });
    const limit = int(p, 'limit', { required: true, min: 1, max: 250 });
    const bo = ctx.exchange.venue.bo;
    if (bo?.isBoMarket(id)) return ok(bo.bookOrders(id, limit));
    const book = ctx.exchange.venue.books.get(id);
    const def = marketById(id);
    if (!book || !def) throw new ExchangeError(21602, 'invalid market index');
    const side = (isAsk: boolean) =>
      book.side(isAsk).levels.flatMap((lv) => lv.orders).slice(0, limit).map((r) => ({
        order_index: Number(r.id), order_id: r.id.toString(), owner_account_index: r.account,
        initial_base_amount: fmt(r.remaining, def.size_decimals), remaining_base_amount: fmt(r.remaining, def.size_decimals),
        price: fmt(r.price, def.price_decimals), order_expiry: 0, transaction_time: 0,
      }));
    const asks = side(true);
    const bids = side(false);
    return ok({ total_asks: asks.length, asks, total_bids: bids.length, bids });
  },
  'POST /api/v1/rfq/create': (p, ctx, req) => {
    const account = requiredAuth(p, req, ctx);
    const amount = (name: string) => {
      const v = p.get(name);
      if (v === undefined || v === '') return 0n;
      if (!/^\d{1,15}$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name} must be a whole number`);
      return BigInt(v);
    };
    const market = int(p, 'market_index', { required: true, min: 0 });
    const direction = int(p, 'direction', { required: true, min: 0, max: 1 });
    return ok(desk(ctx).create(account, market, direction, amount('base_amount'), amount('quote_amount')));
  },
  'POST /api/v1/rfq/update': (p, ctx, req) => {
    const account = requiredAuth(p, req, ctx);
    return ok(desk(ctx).update(account, int(p, 'rfq_id', { required: true, min: 1 }), required(p, 'status')));
  },
  'GET /api/v1/rfq/get': (p, ctx, req) => {
    const record = desk(ctx).get(int(p, 'rfq_id', { required: true, min: 1 }));
    checkOptionalAuth(p, req, ctx, record.account_index);
    return ok(record);
  },
  'GET /api/v1/rfq/list': (p, ctx, req) => {
    const token = authToken(p, req);
    const account = p.get('account_index') ? int(p, 'account_index', { min: 0 }) : token ? ctx.exchange.checkAuthToken(token) : undefined;
    if (account === undefined) throw new ExchangeError(20001, 'invalid param: account_index is required');
    checkOptionalAuth(p, req, ctx, account);
    const status = p.get('status') || undefined;
    if (status && !['opened', 'order_created', 'closed'].includes(status)) throw new ExchangeError(20001, 'invalid param: status');
    const limit = int(p, 'limit', { min: 1, max: 100, fallback: 100 });
    return ok({ rfqs: desk(ctx).list(account, status).slice(0, limit) });
  },
  'POST /api/v1/atomic-orders/create': (p, ctx, req) => ok({ atomic_order: saved(ctx).create(requiredAuth(p, req, ctx), required(p, 'name'), required(p, 'legs')) }),
  'POST /api/v1/atomic-orders/update': (p, ctx, req) =>
    ok({ atomic_order: saved(ctx).update(requiredAuth(p, req, ctx), int(p, 'id', { required: true, min: 1 }), required(p, 'name'), required(p, 'legs')) }),
  'GET /api/v1/atomic-orders/get': (p, ctx, req) => ok({ atomic_order: saved(ctx).get(requiredAuth(p, req, ctx), int(p, 'id', { required: true, min: 1 })) }),
  'GET /api/v1/atomic-orders/list': (p, ctx, req) => ok({ atomic_orders: saved(ctx).list(requiredAuth(p, req, ctx)) }),
  'POST /api/v1/atomic-orders/delete': (p, ctx, req) => {
    saved(ctx).delete(requiredAuth(p, req, ctx), int(p, 'id', { required: true, min: 1 }));
    return ok({});
  },
  'GET /api/v1/fundings': (p, ctx) => {
    const q = candleParams(p);
    const fundings = buckets(q.start, q.end, Math.max(q.interval, 3_600_000), q.countBack, ctx.clock.nowMs()).map((t) => {
      const rate = (hashUnit(q.market.market_id, t / 3_600_000) - 0.5) * 0.002;
      return { timestamp: Math.floor(t / 1000), value: '0.0000', rate: Math.abs(rate).toFixed(4), direction: rate >= 0 ? 'long' : 'short' };
    });
    return ok({ resolution: q.resolution, fundings });
  },
};


/** What the partner chain answers (under /partner). */
const PARTNER_ROUTES = new Set(['GET /api/v1/exchangeMetrics', 'GET /api/v1/orderBookDetails', 'GET /api/v1/partnerStats']);

export async function handleRest(req: ParsedRequest, ctx: RestContext): Promise<Answer | undefined> {
  if (req.path.startsWith('/partner/')) {
    const path = req.path.slice('/partner'.length);
    if (!PARTNER_ROUTES.has(`${req.method} ${path}`)) return undefined;
    return handleRest({ ...req, path }, { ...ctx, chain: 'partner' });
  }
  const logs = /^\/api\/accounts\/([^/]+)\/logs$/.exec(req.path);
  if (logs && req.method === 'GET') {
    const account = decodePathPart(logs[1]);
    if (account === undefined) return { status: 400, body: { code: 20001, message: 'invalid param: account' } };
    try {
      return { status: 200, body: explorerAccountLogs(account, new Params(req)) };
    } catch (e) {
      if (e instanceof ExchangeError) return { status: e.status, body: e.body() };
      throw e;
    }
  }
  const handler = ROUTES[`${req.method} ${req.path}`];
  if (!handler) {
    if (ROUTES[`GET ${req.path}`] || ROUTES[`POST ${req.path}`]) return { status: 405, body: { code: 20001, message: `method ${req.method} not allowed` } };
    return undefined;
  }
  try {
    return { status: 200, body: await handler(new Params(req), ctx, req) };
  } catch (e) {
    if (e instanceof ExchangeError) return { status: e.status, body: e.body() };
    return { status: 500, body: { code: 29500, message: `internal server error: ${(e as Error).message}` } };
  }
}
