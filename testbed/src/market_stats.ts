import { ExchangeError } from './errors.ts';
import type { Params } from './http.ts';
import { MARKETS } from './markets.ts';
import { hashUnit } from './rng.ts';

/**
 * Exchange-wide statistics of the testbed: per-market configuration set by control (trading hours,
 * hidden, price cap), seeded daily metrics of the main and the partner chain, funding rates of the
 * exchange and three outside venues, execution-cost figures, integrator statistics, upcoming
 * earnings and an explorer log store filled by control. Every seeded figure is a pure function of
 * its kind, chain and day, so tests can recompute the sums the page shows.
 */

export interface MarketOverride {
  trading_hours?: string;
  hidden?: boolean;
  price_cap_bps?: number;
  /** The market's status in the order book details: "active" trades, anything else does not. */
  status?: MarketStatus;
}

export const MARKET_STATUSES = ['active', 'inactive'] as const;
export type MarketStatus = (typeof MARKET_STATUSES)[number];

const overrides = new Map<number, MarketOverride>();
let explorerLogs: Record<string, unknown>[] = [];

export function resetMarketStats(): void {
  overrides.clear();
  explorerLogs = [];
}

export function marketOverride(marketId: number): MarketOverride {
  return overrides.get(marketId) ?? {};
}

/** POST /__testbed/markets/config {market_id, trading_hours?, hidden?, price_cap_bps?, status?} */
export function setMarketConfig(body: Record<string, unknown>): MarketOverride {
  const id = body.market_id;
  if (typeof id !== 'number' || !Number.isInteger(id) || !MARKETS.some((m) => m.market_id === id)) throw new Error('market_id must be a listed market id');
  const next: MarketOverride = { ...marketOverride(id) };
  if (body.trading_hours !== undefined) {
    if (typeof body.trading_hours !== 'string' || body.trading_hours.length > 2000) throw new Error('trading_hours must be a string of at most 2000 characters');
    next.trading_hours = body.trading_hours;
  }
  if (body.hidden !== undefined) {
    if (typeof body.hidden !== 'boolean') throw new Error('hidden must be true or false');
    next.hidden = body.hidden;
  }
  if (body.price_cap_bps !== undefined) {
    if (typeof body.price_cap_bps !== 'number' || !Number.isInteger(body.price_cap_bps) || body.price_cap_bps < 0 || body.price_cap_bps > 10_000) throw new Error('price_cap_bps must be an integer from 0 to 10000');
    next.price_cap_bps = body.price_cap_bps;
  }
  if (body.status !== undefined) {
    if (!MARKET_STATUSES.includes(body.status as MarketStatus)) throw new Error(`status must be one of ${MARKET_STATUSES.join(', ')}`);
    next.status = body.status as MarketStatus;
  }
  overrides.set(id, next);
  return next;
}

/** POST /__testbed/explorer/logs {logs: [...]} appends explorer logs; {clear: true} empties the store first. */
export function addExplorerLogs(body: Record<string, unknown>): { count: number } {
  if (body.clear === true) explorerLogs = [];
  const logs = body.logs ?? [];
  if (!Array.isArray(logs) || logs.some((l) => l === null || typeof l !== 'object' || Array.isArray(l))) throw new Error('logs must be an array of objects');
  if (explorerLogs.length + logs.length > 100_000) throw new Error('the log store holds at most 100000 logs');
  explorerLogs.push(...(logs as Record<string, unknown>[]));
  return { count: explorerLogs.length };
}

/** The logs put in by the control, in their order. */
export function injectedExplorerLogs(): readonly Record<string, unknown>[] {
  return explorerLogs;
}

/** GET /api/accounts/{param}/logs: the stored logs of an account, newest first, paged. */
export function explorerAccountLogs(param: string, p: Params): unknown[] {
  const limit = Number(p.get('limit') ?? '100');
  const offset = Number(p.get('offset') ?? '0');
  if (!Number.isInteger(limit) || limit < 1 || limit > 100 || !Number.isInteger(offset) || offset < 0) throw new ExchangeError(20001, 'invalid param: limit or offset');
  const kind = p.get('pub_data_type');
  const mine = explorerLogs.filter((l) => String(l.account_index ?? '') === param && (!kind || String((l.pubdata_type ?? l.pub_data_type) ?? '') === kind));
  return mine.slice(offset, offset + limit);
}

// ---- seeded metrics -----------------------------------------------------------------------

const DAY = 86_400;
export const METRIC_KINDS = [
  'maker_fee',
  'taker_fee',
  'attribution_maker_fee',
  'attribution_taker_fee',
  'withdraw_fee',
  'transfer_fee',
  'liquidation_fee',
  'volume',
  'liquidation_volume',
  'open_interest',
  'active_account_count',
  'account_count',
  'buyback',
  'buyback_usdc',
] as const;
const PERIOD_DAYS: Record<string, number> = { w: 7, m: 30, q: 90, y: 365, all: 400 };
const KIND_SCALE: Record<string, number> = {
  maker_fee: 2_000,
  taker_fee: 8_000,
  attribution_maker_fee: 300,
  attribution_taker_fee: 500,
  withdraw_fee: 100,
  transfer_fee: 50,
  liquidation_fee: 900,
  volume: 40_000_000,
  liquidation_volume: 600_000,
  open_interest: 90_000_000,
  active_account_count: 4_000,
  account_count: 300,
  buyback: 20_000,
  buyback_usdc: 60_000,
};

/** One day's figure of a kind on a chain (partner figures are a third of the main chain's). */
export function metricValue(kind: string, chain: 'main' | 'partner', dayStart: number): number {
  const scale = KIND_SCALE[kind] ?? 1;
  const kindSeed = [...kind].reduce((s, c) => s * 31 + c.charCodeAt(0), 7) % 1_000_003;
  const unit = hashUnit(kindSeed, chain === 'main' ? 1 : 2, dayStart / DAY);
  const value = scale * (0.5 + unit) * (chain === 'main' ? 1 : 1 / 3);
  return kind.endsWith('_count') ? Math.round(value) : Math.round(value * 100) / 100;
}

export function exchangeMetrics(p: Params, chain: 'main' | 'partner', nowSec: number): { metrics: { timestamp: number; data: number }[] } {
  const kind = p.get('kind') ?? '';
  const period = p.get('period') ?? '';
  if (kind === 'tps') {
    const points = { h: 60, d: 24 * 12, w: 7 * 24 } as Record<string, number>;
    const step = { h: 60_000, d: 300_000, w: 3_600_000 } as Record<string, number>;
    if (!points[period]) throw new ExchangeError(20001, 'invalid param: period');
    const end = Math.floor((nowSec * 1000) / step[period]) * step[period];
    return {
      metrics: Array.from({ length: points[period] }, (_, i) => {
        const t = end - (points[period] - 1 - i) * step[period];
        return { timestamp: t, data: Math.round((20 + hashUnit(9, t / step[period]) * 80) * 100) / 100 };
      }),
    };
  }
  if (!(METRIC_KINDS as readonly string[]).includes(kind)) throw new ExchangeError(20001, 'invalid param: kind');
  const days = PERIOD_DAYS[period];
  if (!days) throw new ExchangeError(20001, 'invalid param: period');
  const today = Math.floor(nowSec / DAY) * DAY;
  return {
    metrics: Array.from({ length: days }, (_, i) => {
      const t = today - (days - 1 - i) * DAY;
      return { timestamp: t, data: metricValue(kind, chain, t) };
    }),
  };
}

// ---- funding, execution costs, partners, oracle ---------------------------------------

const OUTSIDE_VENUES = ['hyperliquid', 'binance', 'bybit'] as const;

/** Rates per 8 hours (fractions): the exchange's own and three outside venues per perpetual market. */
export function fundingRates(nowSec: number): { funding_rates: { market_id: number; exchange: string; symbol: string; rate: string }[] } {
  const hour = Math.floor(nowSec / 3600);
  const out: { market_id: number; exchange: string; symbol: string; rate: string }[] = [];
  for (const m of MARKETS.filter((x) => x.market_type === 'perp')) {
    out.push({ market_id: m.market_id, exchange: 'quarvel', symbol: m.symbol, rate: ((hashUnit(m.market_id, hour, 1) - 0.3) * 0.0004).toFixed(6) });
    OUTSIDE_VENUES.forEach((venue, i) => {
      out.push({ market_id: m.market_id, exchange: venue, symbol: m.symbol, rate: ((hashUnit(m.market_id, hour, i + 2) - 0.3) * 0.0004).toFixed(6) });
    });
  }
  return { funding_rates: out };
}

const COST_VENUES = ['quarvel', 'hyperliquid', 'binance', 'bybit', 'aster'];

export function executeStats(p: Params, nowSec: number) {
  const period = p.get('period') ?? 'd';
  const slippage = [];
  for (const market of ['BTC', 'ETH', 'SOL', 'XAU']) {
    for (const [vi, exchange] of COST_VENUES.entries()) {
      for (const size of [10_000, 100_000, 1_000_000]) {
        slippage.push({ exchange, market, size_usd: String(size), avg_slippage: (0.2 + vi * 0.4 + Math.log10(size) * 0.1).toFixed(4), data_count: 50 });
      }
    }
  }
  return { period, result: [{ timestamp: Math.floor(nowSec / DAY) * DAY, slippage }] };
}

export function boExecuteStats(nowSec: number) {
  const side = (price: number) => ({ avg_price: price.toFixed(4), slippage_c: '0.4000', fee_c: '0.1000' });
  const size = (usd: number, ok: boolean) =>
    ok
      ? { size_usd: String(usd), status: 'ok', samples: 40, fill_rate: '1.0000', up: side(0.51), down: side(0.5), total_c: '1.0000', total_pct: '1.9600', cost_usd: (usd * 0.0196).toFixed(2) }
      : { size_usd: String(usd), status: 'not_enough_data', samples: 2, fill_rate: '0', up: side(0), down: side(0), total_c: '0', total_pct: '0', cost_usd: '0' };
  const venue = (name: string) => ({ venue: name, strike_type: 'up_down', sizes: [size(100, true), size(1000, true), size(10_000, name !== 'quarvel')] });
  return {
    window_start: nowSec - DAY,
    window_end: nowSec,
    rounds: 96,
    symbols: ['BTC', 'ETH'].map((symbol) => ({ symbol, venues: ['quarvel', 'hyperliquid', 'polymarket'].map(venue) })),
  };
}

/** Integrator statistics: totals, and 30 daily rows with period=30d. */
export function partnerStats(p: Params, chain: 'main' | 'partner', nowSec: number) {
  const account = Number(p.get('account_index'));
  if (!Number.isInteger(account) || account < 0) throw new ExchangeError(20001, 'invalid param: account_index');
  const seed = account * 2 + (chain === 'main' ? 0 : 1);
  const today = Math.floor(nowSec / DAY) * DAY;
  const daily = Array.from({ length: 30 }, (_, i) => {
    const t = today - (30 - i) * DAY;
    const v = 10_000 + Math.round(hashUnit(seed, t / DAY) * 90_000);
    return {
      date: new Date(t * 1000).toISOString().slice(0, 10),
      total_fees_earned: (v * 0.0005).toFixed(2),
      total_taker_fees_earned: (v * 0.0004).toFixed(2),
      total_maker_fees_earned: (v * 0.0001).toFixed(2),
      total_volume: v.toFixed(2),
      total_taker_volume: (v * 0.7).toFixed(2),
      total_maker_volume: (v * 0.3).toFixed(2),
      total_trades: Math.round(v / 500),
      total_taker_trades: Math.round(v / 800),
      total_maker_trades: Math.round(v / 500) - Math.round(v / 800),
      unique_clients: 5 + Math.round(hashUnit(seed, t / DAY, 3) * 20),
    };
  });
  const sum = (f: (d: (typeof daily)[number]) => number) => daily.reduce((s, d) => s + f(d), 0);
  return {
    total_fees_earned: sum((d) => Number(d.total_fees_earned)).toFixed(2),
    total_taker_fees_earned: sum((d) => Number(d.total_taker_fees_earned)).toFixed(2),
    total_maker_fees_earned: sum((d) => Number(d.total_maker_fees_earned)).toFixed(2),
    total_volume: sum((d) => Number(d.total_volume)).toFixed(2),
    total_taker_volume: sum((d) => Number(d.total_taker_volume)).toFixed(2),
    total_maker_volume: sum((d) => Number(d.total_maker_volume)).toFixed(2),
    total_trades: sum((d) => d.total_trades),
    total_taker_trades: sum((d) => d.total_taker_trades),
    total_maker_trades: sum((d) => d.total_maker_trades),
    unique_clients: 40 + (seed % 7),
    daily_stats: p.get('period') === '30d' ? daily : [],
  };
}

/** The oracle's records; a market with a price cap reports its reference price (`reference`, decimal text). */
export function priceOracleInfo(nowMs: number, reference: (marketId: number) => string = () => '0') {
  const side = (marketId: number) => {
    const cap = marketOverride(marketId).price_cap_bps ?? 0;
    return {
      source: 'median',
      using_median: true,
      using_internal_price: false,
      median_sources: ['a', 'b', 'c'],
      underlying: null,
      price_cap_bps: String(cap),
      price_cap_reference_price: cap > 0 ? reference(marketId) : '0',
      last_accepted_at_ms: nowMs,
      awaiting_sources: [],
      awaiting_verification: false,
      stale: false,
    };
  };
  return {
    computed_at_ms: nowMs,
    markets: MARKETS.filter((m) => m.market_type === 'perp').map((m) => ({ symbol: m.symbol, pre_market: false, index: side(m.market_id), mark: side(m.market_id) })),
  };
}
