import { Rng, hashUnit } from './rng.ts';
import { fixed, fmt } from './decimal.ts';

/**
 * A perpetual market's open-interest limit as the exchange sends it: an integer in millionths of a
 * dollar (100,000,000 dollars here), far above what any test trades.
 */
export const OPEN_INTEREST_LIMIT = '100000000000000';

export interface MarketDef {
  market_id: number;
  symbol: string;
  market_type: 'perp' | 'spot' | 'bo';
  base_asset_id: number;
  quote_asset_id: number;
  size_decimals: number;
  price_decimals: number;
  /** starting mid price in whole quote units */
  base_price: number;
  min_base_amount: string;
  min_quote_amount: string;
  default_initial_margin_fraction: number;
  min_initial_margin_fraction: number;
  maintenance_margin_fraction: number;
  closeout_margin_fraction: number;
  /** a perpetual market's trading hours as its configuration carries them; empty or absent = always open */
  trading_hours?: string;
}

export interface AssetDef {
  asset_id: number;
  symbol: string;
  l1_decimals: number;
  decimals: number;
  price_decimals: number;
  index_price: number;
  margin_mode: 'enabled' | 'disabled';
}

export const ASSETS: AssetDef[] = [
  { asset_id: 1, symbol: 'ETH', l1_decimals: 18, decimals: 4, price_decimals: 2, index_price: 3200, margin_mode: 'enabled' },
  { asset_id: 2, symbol: 'QRV', l1_decimals: 18, decimals: 2, price_decimals: 4, index_price: 1.25, margin_mode: 'disabled' },
  { asset_id: 3, symbol: 'USDC', l1_decimals: 6, decimals: 6, price_decimals: 6, index_price: 1, margin_mode: 'enabled' },
  // a tokenised stock and a tokenised exchange-traded fund
  { asset_id: 4, symbol: 'ACME', l1_decimals: 18, decimals: 4, price_decimals: 2, index_price: 180, margin_mode: 'disabled' },
  { asset_id: 5, symbol: 'QETF', l1_decimals: 18, decimals: 4, price_decimals: 2, index_price: 520, margin_mode: 'disabled' },
];

/** US equity hours in New York: 04:00 to 20:00 on weekdays, closed on New Year's Day and Christmas. */
export const STOCK_TRADING_HOURS = 'America/New_York;0400-2000,0400-2000,0400-2000,0400-2000,0400-2000,C,C;0101/C,1225/C';

export const MARKETS: MarketDef[] = [
  {
    market_id: 0, symbol: 'ETH', market_type: 'perp', base_asset_id: 1, quote_asset_id: 3, size_decimals: 4,
    price_decimals: 2, base_price: 3200, min_base_amount: '0.0050', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 500, min_initial_margin_fraction: 200, maintenance_margin_fraction: 120,
    closeout_margin_fraction: 80,
  },
  {
    market_id: 1, symbol: 'BTC', market_type: 'perp', base_asset_id: 0, quote_asset_id: 3, size_decimals: 5,
    price_decimals: 1, base_price: 96000, min_base_amount: '0.00020', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 500, min_initial_margin_fraction: 200, maintenance_margin_fraction: 120,
    closeout_margin_fraction: 80,
  },
  {
    market_id: 2, symbol: 'SOL', market_type: 'perp', base_asset_id: 0, quote_asset_id: 3, size_decimals: 3,
    price_decimals: 3, base_price: 180, min_base_amount: '0.050', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 1000, min_initial_margin_fraction: 500, maintenance_margin_fraction: 300,
    closeout_margin_fraction: 200,
  },
  {
    market_id: 2048, symbol: 'ETH/USDC', market_type: 'spot', base_asset_id: 1, quote_asset_id: 3, size_decimals: 4,
    price_decimals: 2, base_price: 3200, min_base_amount: '0.0050', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 0, min_initial_margin_fraction: 0, maintenance_margin_fraction: 0,
    closeout_margin_fraction: 0,
  },
  // the tokenised stock's perpetual and spot markets and the fund's spot market, listed last so
  // that the markets above keep their ids
  {
    market_id: 3, symbol: 'ACME', market_type: 'perp', base_asset_id: 4, quote_asset_id: 3, size_decimals: 3,
    price_decimals: 2, base_price: 180, min_base_amount: '0.100', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 1000, min_initial_margin_fraction: 500, maintenance_margin_fraction: 300,
    closeout_margin_fraction: 200, trading_hours: STOCK_TRADING_HOURS,
  },
  {
    market_id: 2049, symbol: 'ACME/USDC', market_type: 'spot', base_asset_id: 4, quote_asset_id: 3, size_decimals: 3,
    price_decimals: 2, base_price: 180, min_base_amount: '0.100', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 0, min_initial_margin_fraction: 0, maintenance_margin_fraction: 0,
    closeout_margin_fraction: 0,
  },
  {
    market_id: 2050, symbol: 'QETF/USDC', market_type: 'spot', base_asset_id: 5, quote_asset_id: 3, size_decimals: 3,
    price_decimals: 2, base_price: 520, min_base_amount: '0.050', min_quote_amount: '10.000000',
    default_initial_margin_fraction: 0, min_initial_margin_fraction: 0, maintenance_margin_fraction: 0,
    closeout_margin_fraction: 0,
  },
];

/** markets listed while the testbed runs (the binary-options occurrences) */
const registered = new Map<number, MarketDef>();

export function registerMarket(def: MarketDef): void {
  registered.set(def.market_id, def);
}

export function unregisterMarkets(ids: Iterable<number>): void {
  for (const id of ids) registered.delete(id);
}

export function marketById(id: number): MarketDef | undefined {
  return MARKETS.find((m) => m.market_id === id) ?? registered.get(id);
}

export interface Level {
  price: string;
  size: string;
}

export interface BookDelta {
  asks: Level[];
  bids: Level[];
}

export interface SimTrade {
  trade_id: number;
  price: number; // ticks
  size: number; // lots
  is_maker_ask: boolean;
  timestamp: number;
  /** the venue's full trade record */
  record?: Record<string, unknown>;
}

/** Where a generator step sends its level changes and takes: the matching venue. */
export interface LevelSink {
  setLevel(isAsk: boolean, price: number, size: number): void;
  take(takerBuys: boolean, size: number): void;
  bestPrice(isAsk: boolean): number | undefined;
  levels(isAsk: boolean, depth: number): [number, number][];
  total(isAsk: boolean, price: number): number;
}

const BOOK_DEPTH = 40;

/**
 * One market's live book, trades and daily figures, driven by a seeded generator. Prices are kept in
 * ticks (10^-price_decimals) and sizes in lots (10^-size_decimals).
 */
export class MarketSim {
  readonly def: MarketDef;
  private rng: Rng;
  mid: number; // ticks
  readonly asks = new Map<number, number>();
  readonly bids = new Map<number, number>();
  offset = 0;
  lastTradePrice: number;
  dailyBase = 0; // lots
  dailyQuote = 0; // quote units (float)
  dailyTrades = 0;
  dailyHigh: number;
  dailyLow: number;
  readonly openPrice: number;
  openInterest = 0; // lots
  recentTrades: SimTrade[] = [];
  /** a mark price set by the control API (ticks); else the mark follows the index */
  markOverride: number | undefined;
  /** the venue's book, once attached: the levels, best prices and takes go through it */
  sink: LevelSink | undefined;
  tradeIdBase = 0n;
  /** the trades' minute bars since the walk began (candle history); none until started */
  tape: PriceTape | undefined;

  constructor(def: MarketDef, seed: number) {
    this.def = def;
    this.rng = new Rng(seed * 7919 + def.market_id + 1);
    this.mid = Math.round(def.base_price * 10 ** def.price_decimals);
    this.lastTradePrice = this.mid;
    this.dailyHigh = this.mid;
    this.dailyLow = this.mid;
    this.openPrice = this.mid;
    for (let d = 1; d <= BOOK_DEPTH; d++) {
      this.asks.set(this.mid + d * this.step(), this.randomSize());
      this.bids.set(this.mid - d * this.step(), this.randomSize());
    }
  }

  /** price step between generated levels: about 1/10,000 of the price, at least one tick */
  step(): number {
    return Math.max(1, Math.round(this.mid / 10000));
  }

  private randomSize(): number {
    const lots = 10 ** this.def.size_decimals;
    const quoteTarget = 500 + this.rng.next() * 20000;
    return Math.max(1, Math.round((quoteTarget / (this.mid / 10 ** this.def.price_decimals)) * lots));
  }

  level(price: number, size: number): Level {
    return { price: fmt(price, this.def.price_decimals), size: fmt(size, this.def.size_decimals) };
  }

  bestAsk(): number | undefined {
    if (this.sink) return this.sink.bestPrice(true);
    let best: number | undefined;
    for (const p of this.asks.keys()) if (best === undefined || p < best) best = p;
    return best;
  }

  bestBid(): number | undefined {
    if (this.sink) return this.sink.bestPrice(false);
    let best: number | undefined;
    for (const p of this.bids.keys()) if (best === undefined || p > best) best = p;
    return best;
  }

  snapshot(depth = BOOK_DEPTH): BookDelta {
    if (this.sink) {
      const sink = this.sink;
      return { asks: sink.levels(true, depth).map(([p, q]) => this.level(p, q)), bids: sink.levels(false, depth).map(([p, q]) => this.level(p, q)) };
    }
    const asks = [...this.asks.entries()].sort((a, b) => a[0] - b[0]).slice(0, depth);
    const bids = [...this.bids.entries()].sort((a, b) => b[0] - a[0]).slice(0, depth);
    return { asks: asks.map(([p, s]) => this.level(p, s)), bids: bids.map(([p, s]) => this.level(p, s)) };
  }

  /** One change of one level near the mid: the unit of the load generator. */
  bookDelta(): BookDelta {
    const isAsk = this.rng.chance(0.5);
    const side = isAsk ? this.asks : this.bids;
    const d = this.rng.int(1, BOOK_DEPTH);
    const price = isAsk ? this.mid + d * this.step() : this.mid - d * this.step();
    let size: number;
    if (side.has(price) && this.rng.chance(0.25)) {
      size = 0;
      side.delete(price);
    } else {
      size = this.randomSize();
      side.set(price, size);
    }
    if (this.sink) {
      // the level goes through the book; the delta carries the book's total at that price
      this.sink.setLevel(isAsk, price, size);
      size = this.sink.total(isAsk, price);
    }
    this.offset++;
    const lv = this.level(price, size);
    return isAsk ? { asks: [lv], bids: [] } : { asks: [], bids: [lv] };
  }

  /**
   * One generator step: the mid moves, the levels that crossed it are removed, a few levels change and
   * sometimes a trade happens at the touch. Returns the book changes (zero sizes delete) and the trades.
   */
  tick(nowMs: number, nextTradeId: () => number): { delta: BookDelta; trades: SimTrade[] } {
    const delta: BookDelta = { asks: [], bids: [] };
    const set = (isAsk: boolean, price: number, size: number) => {
      if (this.sink) this.sink.setLevel(isAsk, price, size);
      else if (size === 0) (isAsk ? this.asks : this.bids).delete(price);
      else (isAsk ? this.asks : this.bids).set(price, size);
      (isAsk ? delta.asks : delta.bids).push(this.level(price, size));
    };
    const move = Math.round((this.rng.next() - 0.5) * 4) * this.step();
    this.mid = Math.max(this.step() * (BOOK_DEPTH + 2), this.mid + move);
    // only the generator's own levels that crossed the mid are withdrawn; users' orders stay
    for (const p of [...this.asks.keys()]) if (p <= this.mid) set(true, p, 0);
    for (const p of [...this.bids.keys()]) if (p >= this.mid) set(false, p, 0);
    for (let i = 0; i < 4; i++) {
      const isAsk = this.rng.chance(0.5);
      const side = isAsk ? this.asks : this.bids;
      const d = this.rng.int(1, BOOK_DEPTH);
      const price = isAsk ? this.mid + d * this.step() : this.mid - d * this.step();
      if (side.has(price) && this.rng.chance(0.25)) set(isAsk, price, 0);
      else set(isAsk, price, this.randomSize());
    }
    if (this.asks.size === 0) set(true, this.mid + this.step(), this.randomSize());
    if (this.bids.size === 0) set(false, this.mid - this.step(), this.randomSize());
    this.offset++;
    const trades: SimTrade[] = [];
    if (this.rng.chance(0.6)) {
      const takerBuys = this.rng.chance(0.5);
      const size = Math.max(1, Math.round(this.randomSize() * 0.05));
      if (this.sink) {
        // a synthetic take: it trades through whatever rests at the touch, users' orders included
        this.sink.take(takerBuys, size);
      } else {
        const price = (takerBuys ? this.bestAsk() : this.bestBid()) as number;
        const t = { trade_id: nextTradeId(), price, size, is_maker_ask: takerBuys, timestamp: nowMs };
        this.recordTrade(t);
        trades.push(t);
      }
      this.openInterest += this.rng.chance(0.5) ? size : -Math.min(size, this.openInterest);
    }
    return { delta, trades };
  }

  /**
   * Starts the price tape at `nowMs`: from this minute on candles are built from the trades, and the
   * historic curve before it is scaled so that it ends at the walk's starting price, so the chart's
   * history runs into the live market without a jump.
   */
  startTape(nowMs: number, seed: number): void {
    this.tape = new PriceTape(this.def, seed, nowMs, this.lastTradePrice);
  }

  /** counts a trade into the daily figures, the recent trades and the price tape */
  recordTrade(t: SimTrade): void {
    this.tape?.record(t.timestamp, t.price, t.size);
    this.lastTradePrice = t.price;
    this.dailyBase += t.size;
    this.dailyQuote += (t.price / 10 ** this.def.price_decimals) * (t.size / 10 ** this.def.size_decimals);
    this.dailyTrades++;
    this.dailyHigh = Math.max(this.dailyHigh, t.price);
    this.dailyLow = Math.min(this.dailyLow, t.price);
    this.recentTrades.unshift(t);
    if (this.recentTrades.length > 200) this.recentTrades.length = 200;
  }

  priceText(ticks: number): string {
    return fmt(ticks, this.def.price_decimals);
  }

  /** statistics record of the stream's statistics channels */
  stats(nowMs: number): Record<string, unknown> {
    const pd = this.def.price_decimals;
    const ask = this.bestAsk() ?? this.mid;
    const bid = this.bestBid() ?? this.mid;
    const change = ((this.lastTradePrice - this.openPrice) / this.openPrice) * 100;
    const common: Record<string, unknown> = {
      symbol: this.def.symbol,
      market_id: this.def.market_id,
      index_price: fmt(this.mid, pd),
      mid_price: fmt(Math.round((ask + bid) / 2), pd),
      best_bid_price: fmt(bid, pd),
      best_ask_price: fmt(ask, pd),
      last_trade_price: fmt(this.lastTradePrice, pd),
      daily_base_token_volume: Number(fmt(this.dailyBase, this.def.size_decimals)),
      daily_quote_token_volume: Number(this.dailyQuote.toFixed(2)),
      daily_price_low: Number(fmt(this.dailyLow, pd)),
      daily_price_high: Number(fmt(this.dailyHigh, pd)),
      daily_price_change: Number(change.toFixed(4)),
    };
    if (this.def.market_type === 'perp') {
      const hour = Math.floor(nowMs / 3600000);
      Object.assign(common, {
        mark_price: fmt(this.markOverride ?? this.mid, pd),
        open_interest: fmt(this.openInterest, this.def.size_decimals),
        open_interest_limit: OPEN_INTEREST_LIMIT,
        current_funding_rate: fixed((hashUnit(this.def.market_id, hour) - 0.5) * 0.002, 4),
        funding_rate: fixed((hashUnit(this.def.market_id, hour - 1) - 0.5) * 0.002, 4),
        funding_timestamp: (hour + 1) * 3600000,
        funding_clamp_small: '0.0500',
        funding_clamp_big: '4.0000',
      });
    }
    return common;
  }
}

export const RESOLUTIONS: Record<string, number> = {
  '1m': 60_000,
  '5m': 300_000,
  '15m': 900_000,
  '30m': 1_800_000,
  '1h': 3_600_000,
  '4h': 14_400_000,
  '12h': 43_200_000,
  '1d': 86_400_000,
};

/**
 * Historic price of a market at a minute, a stateless function of the seed so that candle history
 * is the same on every run and for every request.
 */
export function historicPrice(def: MarketDef, seed: number, minute: number): number {
  const slow = Math.sin(minute / 1440 + def.market_id) * 0.06;
  const mid = Math.sin(minute / 97 + seed) * 0.012;
  const noise = (hashUnit(seed, def.market_id, minute) - 0.5) * 0.004;
  return def.base_price * (1 + slow + mid + noise);
}

export interface CandleBar {
  t: number;
  o: number;
  h: number;
  l: number;
  c: number;
  v: number;
  V: number;
  i: number;
}

export function candleAt(def: MarketDef, seed: number, resolutionMs: number, start: number, scale = 1): CandleBar {
  const minutes = Math.max(1, Math.round(resolutionMs / 60000));
  const first = Math.floor(start / 60000);
  const stride = Math.max(1, Math.floor(minutes / 60));
  const round = (p: number) => Number(p.toFixed(def.price_decimals));
  const at = (minute: number) => historicPrice(def, seed, minute) * scale;
  const o = at(first);
  let h = o;
  let l = o;
  let c = o;
  for (let k = stride; k <= minutes; k += stride) {
    c = at(first + k);
    h = Math.max(h, c);
    l = Math.min(l, c);
  }
  const v = Number((hashUnit(seed, def.market_id, first, 7) * 50 * minutes / (def.base_price / 1000)).toFixed(def.size_decimals));
  return {
    t: start,
    o: round(o),
    h: round(h),
    l: round(l),
    c: round(c),
    v,
    V: Number((v * c).toFixed(2)),
    i: Math.floor(start / 1000) * 16 + def.market_id,
  };
}

/** one minute of trades: prices in ticks, volume in lots */
interface MinuteBar {
  o: number;
  h: number;
  l: number;
  c: number;
  v: number;
}

/**
 * A market's candles: before the walk began, the historic curve scaled to end at the walk's starting
 * price; from then on, minute bars of the market's own trades (a minute without trades stays at the
 * last price). A bar opens at the close before it, so consecutive candles join.
 */
export class PriceTape {
  readonly startMinute: number;
  /** factor of the historic curve: it meets the starting price at the start minute */
  readonly scale: number;
  private readonly bars = new Map<number, MinuteBar>();
  /** minutes with bars, ascending */
  private readonly minutes: number[] = [];

  constructor(
    readonly def: MarketDef,
    readonly seed: number,
    startMs: number,
    /** ticks */
    readonly startPrice: number,
  ) {
    this.startMinute = Math.floor(startMs / 60000);
    this.scale = startPrice / 10 ** def.price_decimals / historicPrice(def, seed, this.startMinute);
  }

  record(ms: number, price: number, size: number): void {
    const minute = Math.floor(ms / 60000);
    if (minute < this.startMinute) return;
    const bar = this.bars.get(minute);
    if (bar) {
      bar.h = Math.max(bar.h, price);
      bar.l = Math.min(bar.l, price);
      bar.c = price;
      bar.v += size;
      return;
    }
    const open = this.closeBefore(minute);
    this.bars.set(minute, { o: open, h: Math.max(open, price), l: Math.min(open, price), c: price, v: size });
    // the exchange clock may have been set back: keep the minutes in order
    let i = this.minutes.length;
    while (i > 0 && this.minutes[i - 1] > minute) i--;
    this.minutes.splice(i, 0, minute);
  }

  /** the last traded price before `minute` (ticks), the starting price without one */
  closeBefore(minute: number): number {
    let lo = 0;
    let hi = this.minutes.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.minutes[mid] < minute) lo = mid + 1;
      else hi = mid;
    }
    return lo === 0 ? this.startPrice : this.bars.get(this.minutes[lo - 1])!.c;
  }

  /** the candle of `resolutionMs` that starts at `start`, with the trades up to `nowMs` */
  candle(resolutionMs: number, start: number): CandleBar {
    const def = this.def;
    const minutes = Math.max(1, Math.round(resolutionMs / 60000));
    const first = Math.floor(start / 60000);
    const end = first + minutes;
    if (end <= this.startMinute) return candleAt(def, this.seed, resolutionMs, start, this.scale);
    const unit = 10 ** def.price_decimals;
    let o: number;
    let h: number;
    let l: number;
    let volume = 0;
    if (first < this.startMinute) {
      // the historic part up to the start, which ends at the starting price
      const before = candleAt(def, this.seed, (this.startMinute - first) * 60000, start, this.scale);
      o = Math.round(before.o * unit);
      h = Math.max(Math.round(before.h * unit), this.startPrice);
      l = Math.min(Math.round(before.l * unit), this.startPrice);
      volume = Math.round(before.v * 10 ** def.size_decimals);
    } else {
      o = this.closeBefore(first);
      h = o;
      l = o;
    }
    let c = this.closeBefore(Math.max(first, this.startMinute));
    for (let m = Math.max(first, this.startMinute); m < end; m++) {
      const bar = this.bars.get(m);
      if (!bar) continue;
      h = Math.max(h, bar.h);
      l = Math.min(l, bar.l);
      c = bar.c;
      volume += bar.v;
    }
    const v = Number(fmt(volume, def.size_decimals));
    const close = Number(fmt(c, def.price_decimals));
    return {
      t: start,
      o: Number(fmt(o, def.price_decimals)),
      h: Number(fmt(h, def.price_decimals)),
      l: Number(fmt(l, def.price_decimals)),
      c: close,
      v,
      V: Number((v * close).toFixed(2)),
      i: Math.floor(start / 1000) * 16 + def.market_id,
    };
  }
}
