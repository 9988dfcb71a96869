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

  start(rate: number, market: number, durationMs: number): void {
    this.stop();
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

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = undefined;
  }

  get running(): boolean {
    return this.timer !== undefined;
  }

  status(): { running: boolean; rate: number; market_id: number; sent: number } {
    return { running: this.running, rate: this.rate, market_id: this.market, sent: this.sent };
  }
}
