import type { Clock, ClockTimer } from './clock.ts';
import { MARKETS, MarketSim, ASSETS, candleAt, type CandleBar, type MarketDef } from './markets.ts';
import { tradeRecord } from './records.ts';
import { fmt } from './decimal.ts';
import type { Publish } from './exchange.ts';
import type { Venue } from './venue/venue.ts';

/**
 * Deterministic market data: every market's simulator runs from the same seed, so a run with the
 * same seed and the same number of steps produces the same books, trades and statistics.
 */
export class MarketFeed {
  sims = new Map<number, MarketSim>();
  height = 1;
  private tradeSeq = 0n;
  private timer: ClockTimer | undefined;
  /** called after every step, for channels derived from the step (candles) */
  onStep: () => void = () => {};
  /** the chain's newest block, published on the `height` channel (the step count without one) */
  chainHeight: (() => number) | undefined;
  /** the matching venue: the generator's levels and takes go through its books */
  venue: Venue | undefined;
  constructor(
    private clock: Clock,
    private publish: Publish,
    public seed: number,
    /** trade ids start here; above 2^53 they exercise the text twins of the records */
    public tradeIdBase: bigint,
  ) {
    this.reset(seed, tradeIdBase);
  }

  /** a market's candle: its own trades' tape when it has a live market, else the historic curve */
  candle(market: MarketDef, interval: number, start: number): CandleBar {
    return this.sims.get(market.market_id)?.tape?.candle(interval, start) ?? candleAt(market, this.seed, interval, start);
  }

  reset(seed = this.seed, tradeIdBase = this.tradeIdBase): void {
    this.seed = seed;
    this.tradeIdBase = tradeIdBase;
    this.sims = new Map(MARKETS.map((m) => [m.market_id, new MarketSim(m, seed)]));
    // the candle history ends where the walk starts, and from there follows the trades
    const now = this.clock.nowMs();
    for (const sim of this.sims.values()) sim.startTape(now, seed);
    this.height = 1;
    this.tradeSeq = 0n;
    if (this.venue) this.attach(this.venue);
  }

  /** Hands the generator's levels to the venue's books, as orders of the synthetic makers. */
  attach(venue: Venue): void {
    this.venue = venue;
    venue.reset();
    for (const sim of this.sims.values()) {
      sim.tradeIdBase = this.tradeIdBase;
      const id = sim.def.market_id;
      const levels = [...[...sim.asks].map(([p, q]) => [true, p, q] as const), ...[...sim.bids].map(([p, q]) => [false, p, q] as const)];
      for (const [isAsk, p, q] of levels) venue.setSynthetic(id, isAsk, p, q);
      const book = venue.book(id);
      sim.sink = {
        setLevel: (isAsk, price, size) => venue.setSynthetic(id, isAsk, price, size),
        take: (takerBuys, size) => void venue.syntheticTake(id, takerBuys, size),
        bestPrice: (isAsk) => book.bestPrice(isAsk),
        levels: (isAsk, depth) => book.levels(isAsk, depth),
        total: (isAsk, price) => book.side(isAsk).byPrice.get(price)?.total ?? 0,
      };
      book.drain();
    }
  }

  /** the next trade id (shared by the generator's and the users' trades) */
  nextTradeId(): bigint {
    return this.tradeIdBase + ++this.tradeSeq;
  }

  /** runs `step` every `intervalMs` (0 stops) */
  run(intervalMs: number): void {
    this.clock.clearTimeout(this.timer);
    this.timer = undefined;
    // exchange time: a faster clock steps the markets that much more often
    if (intervalMs > 0) this.timer = this.clock.every(intervalMs, () => this.step());
  }

  stop(): void {
    this.run(0);
  }

  get running(): boolean {
    return this.timer !== undefined;
  }

  tradeRecord(sim: MarketSim, t: ReturnType<MarketSim['tick']>['trades'][number]): Record<string, unknown> {
    if (t.record) return t.record;
    const id = this.tradeIdBase + BigInt(t.trade_id);
    const order = 281474976710656n + BigInt(t.trade_id) * 2n;
    return tradeRecord(sim, t, id, {
      ask_id: order,
      bid_id: order + 1n,
      ask_account_id: 101,
      bid_account_id: 102,
      ask_client_id: BigInt(t.trade_id) * 2n,
      bid_client_id: BigInt(t.trade_id) * 2n + 1n,
    }, this.height);
  }

  /** One generator step of every market, published on the market channels. */
  step(): void {
    const now = this.clock.nowMs();
    this.height++;
    const perps: Record<string, unknown> = {};
    const spot: Record<string, unknown> = {};
    for (const sim of this.sims.values()) {
      const { delta, trades } = sim.tick(now, () => Number(++this.tradeSeq));
      const id = sim.def.market_id;
      if (!this.venue) {
        this.publish(`order_book/${id}`, 'order_book', { timestamp: now, order_book: { code: 0, asks: delta.asks, bids: delta.bids, offset: sim.offset } });
        if (trades.length > 0) {
          this.publish(`trade_fe/${id}`, 'trade_fe', { trades: trades.map((t) => this.tradeRecord(sim, t)), liquidation_trades: [] });
        }
      }
    }
    // the venue publishes the books' changes and the trades, then runs what the clock and the new
    // marks set off (expiries, triggers, TWAP slices, funding)
    if (this.venue) {
      this.venue.sweep();
      this.venue.flush();
    }
    for (const sim of this.sims.values()) {
      const id = sim.def.market_id;
      (sim.def.market_type === 'perp' ? perps : spot)[String(id)] = sim.stats(now);
    }
    this.publish('market_stats/all', 'market_stats', { timestamp: now, market_stats: perps });
    this.publish('spot_market_stats/all', 'spot_market_stats', { timestamp: now, spot_market_stats: spot });
    this.publish('asset_stats/all', 'asset_stats', { timestamp: now, asset_stats: this.assetStats() });
    this.publish('height', 'height', { height: this.chainHeight?.() ?? this.height });
    this.onStep();
  }

  /** Snapshot payload of a market channel, or undefined when the channel names nothing known. */
  snapshot(kind: string, arg: string | undefined): Record<string, unknown> | undefined {
    const now = this.clock.nowMs();
    switch (kind) {
      case 'order_book': {
        const sim = this.sims.get(Number(arg));
        if (!sim || !/^\d+$/.test(arg ?? '')) return undefined;
        const book = sim.snapshot();
        return { timestamp: now, order_book: { code: 0, asks: book.asks, bids: book.bids, offset: sim.offset } };
      }
      case 'trade_fe': {
        const sim = this.sims.get(Number(arg));
        if (!sim || !/^\d+$/.test(arg ?? '')) return undefined;
        return { trades: sim.recentTrades.slice(0, 50).map((t) => this.tradeRecord(sim, t)), liquidation_trades: [] };
      }
      case 'market_stats':
      case 'spot_market_stats': {
        if (arg !== 'all') return undefined;
        const out: Record<string, unknown> = {};
        for (const sim of this.sims.values()) {
          if ((sim.def.market_type === 'perp') === (kind === 'market_stats')) out[String(sim.def.market_id)] = sim.stats(now);
        }
        return { timestamp: now, [kind]: out };
      }
      case 'asset_stats': {
        if (arg !== 'all') return undefined;
        return { timestamp: now, asset_stats: this.assetStats() };
      }
      case 'height':
        return arg === undefined ? { height: this.chainHeight?.() ?? this.height } : undefined;
      default:
        return undefined;
    }
  }

  assetStats(): Record<string, unknown> {
    const out: Record<string, unknown> = {};
    for (const a of ASSETS) {
      const sim = [...this.sims.values()].find((s) => s.def.base_asset_id === a.asset_id && s.def.market_type === 'perp');
      const price = sim ? Number(sim.priceText(sim.mid)) : a.index_price;
      const supplied = a.asset_id === 3 ? 0n : (this.venue?.totalSupplied(a.asset_id) ?? 0n);
      out[String(a.asset_id)] = { asset_id: a.asset_id, symbol: a.symbol, index_price: price.toFixed(a.price_decimals), total_supplied: fmt(supplied, a.decimals) };
    }
    return out;
  }
}
