/**
 * One market's order book: price levels kept best first, each a FIFO queue of resting orders, so
 * that matching is price-time. Prices are ticks, sizes lots. The book also remembers which levels
 * changed since the last `drain`, for the book channel's deltas.
 */

export interface Resting {
  id: bigint;
  account: number;
  price: number;
  isAsk: boolean;
  remaining: number;
  /** arrival order, for the time priority inside a level */
  seq: number;
}

export interface Level {
  price: number;
  orders: Resting[];
  total: number;
}

class Side {
  /** best first: asks ascending, bids descending */
  readonly levels: Level[] = [];
  readonly byPrice = new Map<number, Level>();
  constructor(readonly isAsk: boolean) {}

  /** index where a level of this price is or would be inserted */
  private position(price: number): number {
    let lo = 0;
    let hi = this.levels.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const p = this.levels[mid].price;
      if (this.isAsk ? p < price : p > price) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  level(price: number): Level {
    let lv = this.byPrice.get(price);
    if (!lv) {
      lv = { price, orders: [], total: 0 };
      this.levels.splice(this.position(price), 0, lv);
      this.byPrice.set(price, lv);
    }
    return lv;
  }

  drop(lv: Level): void {
    this.byPrice.delete(lv.price);
    this.levels.splice(this.position(lv.price), 1);
  }
}

export class Book {
  readonly asks = new Side(true);
  readonly bids = new Side(false);
  private seq = 0;
  private changedAsks = new Set<number>();
  private changedBids = new Set<number>();

  side(isAsk: boolean): Side {
    return isAsk ? this.asks : this.bids;
  }

  private touch(isAsk: boolean, price: number): void {
    (isAsk ? this.changedAsks : this.changedBids).add(price);
  }

  /** queues an order at the back of its level */
  add(r: Resting): void {
    r.seq = ++this.seq;
    const lv = this.side(r.isAsk).level(r.price);
    lv.orders.push(r);
    lv.total += r.remaining;
    this.touch(r.isAsk, r.price);
  }

  remove(r: Resting): void {
    const side = this.side(r.isAsk);
    const lv = side.byPrice.get(r.price);
    if (!lv) return;
    const i = lv.orders.indexOf(r);
    if (i < 0) return;
    lv.orders.splice(i, 1);
    lv.total -= r.remaining;
    if (lv.orders.length === 0) side.drop(lv);
    this.touch(r.isAsk, r.price);
  }

  /** changes a resting order's size in place (its place in the queue stays); 0 removes it */
  resize(r: Resting, remaining: number): void {
    if (remaining <= 0) {
      this.remove(r);
      r.remaining = 0;
      return;
    }
    const lv = this.side(r.isAsk).byPrice.get(r.price);
    if (!lv) return;
    lv.total += remaining - r.remaining;
    r.remaining = remaining;
    this.touch(r.isAsk, r.price);
  }

  best(isAsk: boolean): Level | undefined {
    return this.side(isAsk).levels[0];
  }

  bestPrice(isAsk: boolean): number | undefined {
    return this.best(isAsk)?.price;
  }

  /** whether the best bid reaches the best ask (never true after matching) */
  crossed(): boolean {
    const a = this.bestPrice(true);
    const b = this.bestPrice(false);
    return a !== undefined && b !== undefined && b >= a;
  }

  levels(isAsk: boolean, depth = Infinity): [number, number][] {
    return this.side(isAsk).levels.slice(0, depth).map((l) => [l.price, l.total]);
  }

  /** levels changed since the last call, each with its current total (0 = gone) */
  drain(): { asks: [number, number][]; bids: [number, number][] } {
    const read = (isAsk: boolean, set: Set<number>) =>
      [...set].sort((a, b) => (isAsk ? a - b : b - a)).map((p): [number, number] => [p, this.side(isAsk).byPrice.get(p)?.total ?? 0]);
    const out = { asks: read(true, this.changedAsks), bids: read(false, this.changedBids) };
    this.changedAsks.clear();
    this.changedBids.clear();
    return out;
  }
}
