// Numeric normalisation of stream messages: the exchange sends amounts as text (or numbers); the
// handlers and the store keep numbers. Messages are fresh decoded objects and are changed in place.
// A malformed message throws here; the connection drops it and reports it. Malformed means: a number
// that is not finite anywhere in it, a "__proto__" key, a record or list where another shape is
// due, a map of ids whose key is not an id, or a numeric field that does not read as a finite number.
import Decimal from 'decimal.js';
import type { StreamMessage } from './connection';

type Obj = Record<string, unknown>;

const isPlainObject = (v: unknown): v is Obj => v !== null && typeof v === 'object' && !Array.isArray(v) && Object.getPrototypeOf(v) === Object.prototype;

/**
 * Walks the whole message (without recursion: nesting depth is the sender's choice) and throws on
 * a number that is not finite (MessagePack carries NaN and infinities), a "__proto__" key, or an
 * object that is not a plain one.
 */
function checkTree(root: unknown): void {
  const stack: unknown[] = [root];
  while (stack.length > 0) {
    const v = stack.pop();
    if (typeof v === 'number') {
      if (!Number.isFinite(v)) throw new TypeError(`not a finite number: ${v}`);
      continue;
    }
    if (v === null || typeof v !== 'object') continue;
    if (Array.isArray(v)) {
      for (const x of v) stack.push(x);
      continue;
    }
    if (!isPlainObject(v)) throw new TypeError('not a plain object');
    if (Object.hasOwn(v, '__proto__')) throw new TypeError('a "__proto__" key');
    for (const k in v) stack.push(v[k]);
  }
}

/** A finite number from a number or a numeric text; anything else throws. */
function num(v: unknown): number {
  let n = NaN;
  if (typeof v === 'number') n = v;
  else if (typeof v === 'string' && v.trim() !== '') n = Number(v);
  if (!Number.isFinite(n)) throw new TypeError(`not a number: ${typeof v === 'string' ? JSON.stringify(v.slice(0, 40)) : typeof v}`);
  return n;
}

/** a computed amount must stay finite (a huge fraction times 100 does not) */
function finite(n: number): number {
  if (!Number.isFinite(n)) throw new RangeError('amount out of range');
  return n;
}

/** to number, leaving an absent field absent */
function toNum(o: Obj, key: string): void {
  const v = o[key];
  if (v !== undefined && v !== null) o[key] = num(v);
}

/** to number; the field must be there */
function toNumRequired(o: Obj, key: string): void {
  o[key] = num(o[key]);
}

/** an integer the handlers use as a map key (market, request ids), when present */
function toInt(o: Obj, key: string): void {
  const v = o[key];
  if (v === undefined || v === null) return;
  const n = num(v);
  if (!Number.isSafeInteger(n)) throw new TypeError(`${key} is not an integer`);
  o[key] = n;
}

function toNumOrNull(o: Obj, key: string): void {
  const v = o[key];
  o[key] = v === undefined || v === null ? null : num(v);
}

function toNumOr0(o: Obj, key: string): void {
  const v = o[key];
  o[key] = v === undefined || v === null ? 0 : num(v);
}

function fields(o: Obj, keys: readonly string[], f: (o: Obj, key: string) => void): void {
  for (const k of keys) f(o, k);
}

function record(v: unknown): Obj {
  if (!isPlainObject(v)) throw new TypeError('expected a record');
  return v;
}

function eachOf(list: unknown, f: (o: Obj) => void): void {
  if (list === undefined || list === null) return;
  if (!Array.isArray(list)) throw new TypeError('expected a list');
  for (const o of list) f(record(o));
}

/** ids of markets, assets and accounts: the keys of the maps that carry them */
const ID_KEY = /^\d{1,15}$/;

function idMap(map: unknown): Obj | undefined {
  if (map === undefined || map === null) return undefined;
  if (!isPlainObject(map)) throw new TypeError('expected a map');
  for (const k in map) if (!ID_KEY.test(k)) throw new TypeError(`not an id: ${JSON.stringify(k.slice(0, 40))}`);
  return map;
}

function eachValue(map: unknown, f: (o: Obj) => void): void {
  const m = idMap(map);
  if (m) for (const k in m) f(record(m[k]));
}

/** each entry of a map of ids to lists of records */
function eachListOf(map: unknown, f: (o: Obj) => void): void {
  const m = idMap(map);
  if (m) for (const k in m) eachOf(m[k] ?? [], f);
}

/** the exact decimal of a field already known to read as a finite number */
const decimal = (v: unknown): Decimal => new Decimal(typeof v === 'string' ? v.trim() : num(v));

const round = (v: unknown, places: number): number => {
  num(v);
  return finite(decimal(v).toDecimalPlaces(places).toNumber());
};

function roundField(o: Obj, key: string, places: number): void {
  const v = o[key];
  if (v !== undefined && v !== null) o[key] = round(v, places);
}

/** daily_price_change arrives in percent and is kept as a fraction with four decimals */
function changeField(o: Obj): void {
  const v = o.daily_price_change;
  if (v !== undefined && v !== null) {
    num(v);
    o.daily_price_change = finite(decimal(v).div(100).toDecimalPlaces(4).toNumber());
  }
}

const TRADE_NUMBERS = ['size', 'price', 'usd_amount'] as const;
const TRADE_OR_0 = ['taker_fee', 'maker_fee', 'integrator_taker_fee', 'integrator_maker_fee'] as const;
const TRADE_OR_NULL = ['taker_position_size_before', 'taker_entry_quote_before', 'maker_position_size_before', 'maker_entry_quote_before', 'ask_account_pnl', 'bid_account_pnl'] as const;

function trade(t: Obj): void {
  fields(t, TRADE_NUMBERS, toNum);
  fields(t, TRADE_OR_0, toNumOr0);
  fields(t, TRADE_OR_NULL, toNumOrNull);
}

const PERPS_PRICES = [
  'last_trade_price', 'index_price', 'mid_price', 'best_bid_price', 'best_ask_price', 'current_funding_rate', 'mark_price',
  'open_interest', 'open_interest_limit', 'funding_clamp_big', 'funding_clamp_small',
] as const;
const SPOT_PRICES = ['last_trade_price', 'index_price', 'mid_price', 'best_bid_price', 'best_ask_price'] as const;
const BO_NUMBERS = ['daily_price_high', 'daily_price_low', 'last_trade_price', 'mid_price', 'best_bid_price', 'best_ask_price', 'open_interest'] as const;
const BO_VOLUMES = ['daily_quote_token_volume', 'lifetime_quote_token_volume', 'lifetime_base_token_volume'] as const;
const ORDER_NUMBERS = ['filled_base_amount', 'filled_quote_amount', 'initial_base_amount', 'remaining_base_amount', 'price', 'trigger_price'] as const;

function marketStats(stats: Obj, prices: readonly string[]): void {
  roundField(stats, 'daily_quote_token_volume', 2);
  changeField(stats);
  fields(stats, prices, toNum);
}

function sub(a: number, b: number): number {
  return finite(new Decimal(a).minus(b).toNumber());
}

/** balances as numbers plus the two available amounts derived from them */
export function normaliseAsset(a: Obj): void {
  fields(a, ['balance', 'margin_balance', 'locked_balance'], toNumOr0);
  const balance = a.balance as number;
  const locked = a.locked_balance as number;
  const margin = a.margin_balance as number;
  a.available_balance = Math.max(0, sub(balance, locked));
  const marginLocked = a.margin_mode === 'disabled' ? 0 : Math.max(0, sub(locked, balance));
  a.available_margin_balance = Math.max(0, sub(margin, marginLocked));
}

function positions(msg: Obj, snapshot: boolean): void {
  eachValue(msg.positions, (p) => {
    const imf = p.initial_margin_fraction;
    if (imf !== undefined && imf !== null) {
      num(imf);
      p.initial_margin_fraction = finite(decimal(imf).times(100).toNumber());
    }
    fields(p, ['position', 'avg_entry_price', 'allocated_margin'], toNum);
    // updates leave the totals as sent: the reducer keeps the stored ones
    if (snapshot) fields(p, ['total_funding_paid_out', 'total_discount'], toNumOr0);
  });
  if (msg.bo_positions === undefined || msg.bo_positions === null) msg.bo_positions = {};
  eachValue(msg.bo_positions, (p) => fields(p, ['entry_quote', 'sign', 'size', 'avg_entry_price'], toNum));
  eachOf(msg.shares, (s) => {
    toNum(s, 'shares_amount');
    toNum(s, 'principal_amount');
    toNumOr0(s, 'entry_timestamp');
  });
  if (!snapshot) {
    for (const key of ['last_funding_round', 'last_funding_discount']) {
      eachEntry(msg[key], (m, k) => {
        m[k] = num(m[k]);
      });
    }
  }
}

function eachEntry(map: unknown, f: (m: Obj, key: string) => void): void {
  const m = idMap(map);
  if (m) for (const k in m) f(m, k);
}

type Rule = (msg: Obj, snapshot: boolean) => void;

const RULES: Record<string, Rule> = {
  order_book: (msg) => {
    const book = record(msg.order_book);
    for (const side of [book.asks, book.bids]) eachOf(side, (l) => fields(l, ['price', 'size'], toNumRequired));
  },
  trade_fe: (msg) => {
    eachOf(msg.trades, trade);
    eachOf(msg.liquidation_trades, trade);
  },
  candle: (msg) => {
    toNum(msg, 'timestamp');
    eachOf(msg.candles, (c) => {
      toNumRequired(c, 't');
      fields(c, ['o', 'h', 'l', 'c', 'v', 'V', 'i'], toNum);
      fields(c, ['O', 'H', 'L', 'C'], toNum);
    });
  },
  mark_price_candle: (msg) => {
    toNum(msg, 'timestamp');
    eachOf(msg.candles, (c) => {
      toNumRequired(c, 't');
      fields(c, ['o', 'h', 'l', 'c', 'sc'], toNum);
    });
  },
  market_stats: (msg) => {
    toNum(msg, 'timestamp');
    eachValue(msg.market_stats, (s) => marketStats(s, PERPS_PRICES));
  },
  spot_market_stats: (msg) => {
    toNum(msg, 'timestamp');
    eachValue(msg.spot_market_stats, (s) => marketStats(s, SPOT_PRICES));
  },
  bo_market_stats: (msg) => {
    eachValue(msg.bo_market_stats, (s) => {
      for (const k of BO_VOLUMES) roundField(s, k, 2);
      changeField(s);
      fields(s, BO_NUMBERS, toNum);
    });
  },
  up_down_candle: (msg) => {
    eachOf(msg.candles, (c) => {
      // the series is ordered and merged by it
      toNumRequired(c, 'timestamp');
      fields(c, ['open', 'high', 'low', 'close'], toNum);
    });
  },
  asset_stats: (msg) => {
    eachValue(msg.asset_stats, (a) => fields(a, ['index_price', 'total_supplied'], toNum));
  },
  account_all_trades: (msg) => {
    toNum(msg, 'total_volume');
    eachListOf(msg.trades, trade);
  },
  account_all_positions_fe: (msg, snapshot) => positions(msg, snapshot),
  account_all_orders: (msg) => {
    eachListOf(msg.orders, (o) => fields(o, ORDER_NUMBERS, toNum));
  },
  account_all_assets: (msg) => {
    eachValue(msg.assets, normaliseAsset);
  },
  account_spot_avg_entry_prices: (msg) => {
    eachValue(msg.avg_entry_prices, (e) => fields(e, ['avg_entry_price', 'asset_size'], toNum));
  },
  rfq: (msg) => {
    eachOf(msg.rfqs, (r) => {
      // requests are stored under their market and id
      fields(r, ['id', 'market_index'], toInt);
      fields(r, ['base_amount', 'quote_amount'], toNum);
    });
  },
  pool_info: (msg) => {
    if (msg.pool_info !== undefined && msg.pool_info !== null) fields(record(msg.pool_info), ['operator_fee', 'min_operator_share_rate'], toNum);
  },
  notification: (msg) => {
    eachOf(msg.notifs, (n) => {
      if (n.kind === 'announcement') return;
      if (n.content !== undefined && n.content !== null) fields(record(n.content), ['size', 'usdc_amount'], toNum);
    });
  },
  live_points: (msg) => toNum(msg, 'total_live_points'),
  agent: (msg, snapshot) => {
    if (!snapshot) return;
    eachOf(msg.history, (h) => toNum(h, 'timestamp'));
    if (msg.pending !== undefined && msg.pending !== null) toNum(record(msg.pending), 'timestamp');
  },
  height: (msg) => toNumRequired(msg, 'height'),
  account_tx: (msg) => eachOf(msg.txs, () => {}),
};

/** Converts the numeric fields of a "subscribed/" or "update/" message in place. */
export function normaliseMessage(msg: StreamMessage): void {
  checkTree(msg);
  const type = msg.type;
  if (typeof type !== 'string') return;
  const slash = type.indexOf('/');
  if (slash === -1) return;
  const head = type.slice(0, slash);
  if (head !== 'subscribed' && head !== 'update') return;
  const rule = RULES[type.slice(slash + 1)];
  if (rule) rule(msg, head === 'subscribed');
}
