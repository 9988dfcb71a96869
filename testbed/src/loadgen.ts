import type { MarketFeed } from './feed.ts';
import type { Publish } from './exchange.ts';

/**
 * Publishes book deltas on one market's book channel at a fixed rate: each delta is one update frame
 * changing one level. The rate is kept from the elapsed time, so a late timer catches up.
 */
export class LoadGenerator {
  private timer: NodeJS.Timeout | undefined;
  private started = 0;
  private stopAt = 0;
  sent = 0;
  rate = 0;
  market = 0;

  constructor(
    private feed: MarketFeed,
    private publish: Publish,
  ) {}

  /** synthetic statistics: `markets` ids published on "market_stats/all" `hz` times a second */
  stats = { markets: 0, hz: 4 };
  private statsTimer: NodeJS.Timeout | undefined;
  statsSent = 0;

  start(rate: number, market: number, durationMs: number, stats: { markets: number; hz: number } = { markets: 0, hz: 4 }): void {
    this.stop();
    this.stats = stats;
    this.statsSent = 0;
    if (stats.markets > 0) this.startStats(stats.markets, stats.hz);
    const sim = this.feed.sims.get(market);
    if (!sim) throw new Error(`unknown market ${market}`);
    this.rate = rate;
    this.market = market;
    this.sent = 0;
    this.started = performance.now();
    this.stopAt = this.started + durationMs;
    this.timer = setInterval(() => {
      const now = Math.min(performance.now(), this.stopAt);
      const due = Math.floor(((now - this.started) / 1000) * this.rate);
      // never more than half a second of backlog in one go
      let n = Math.min(due - this.sent, Math.ceil(this.rate / 2));
      while (n-- > 0) {
        const d = sim.bookDelta();
        this.publish(`order_book/${market}`, 'order_book', { timestamp: Date.now(), order_book: { code: 0, asks: d.asks, bids: d.bids, offset: sim.offset } });
        this.sent++;
      }
      if (now >= this.stopAt) this.stop();
    }, 5);
  }

  /**
   * Statistics of `markets` synthetic markets (ids from 10,000 on), each round changing every
   * market's prices a little, as the exchange's partial statistics updates do.
   */
  private startStats(markets: number, hz: number): void {
    let round = 0;
    this.statsTimer = setInterval(() => {
      if (performance.now() >= this.stopAt) return this.stop();
      round++;
      const out: Record<string, unknown> = {};
      for (let i = 0; i < markets; i++) {
        const price = 100 + i + ((round * 7 + i * 13) % 100) / 100;
        out[String(10_000 + i)] = {
          market_id: 10_000 + i,
          mark_price: price.toFixed(2),
          index_price: price.toFixed(2),
          last_trade_price: price.toFixed(2),
          mid_price: price.toFixed(2),
          best_bid_price: (price - 0.01).toFixed(2),
          best_ask_price: (price + 0.01).toFixed(2),
          daily_quote_token_volume: (1_000_000 + round * 10 + i).toFixed(2),
          daily_price_change: (((round + i) % 200) / 100 - 1).toFixed(4),
          open_interest: (5_000 + i).toFixed(4),
        };
      }
      this.publish('market_stats/all', 'market_stats', { timestamp: Date.now(), market_stats: out });
      this.statsSent++;
    }, Math.max(1, Math.round(1000 / hz)));
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    if (this.statsTimer) clearInterval(this.statsTimer);
    this.timer = undefined;
    this.statsTimer = undefined;
  }

  get running(): boolean {
    return this.timer !== undefined;
  }

  status(): { running: boolean; rate: number; market_id: number; sent: number; stats_markets: number; stats_hz: number; stats_sent: number } {
    return { running: this.running, rate: this.rate, market_id: this.market, sent: this.sent, stats_markets: this.stats.markets, stats_hz: this.stats.hz, stats_sent: this.statsSent };
  }
}
