/**
 * One market's order book: price levels kept best first in a skip list, each a FIFO queue of resting
 * orders linked through the orders themselves, so that matching is price-time and adding, removing
 * or resizing an order costs the same however many rest. Prices are ticks, sizes lots. The book also
 * remembers which levels changed since the last `drain`, for the book channel's deltas.
 */

export interface Resting {
  id: bigint;
  account: number;
  price: number;
  isAsk: boolean;
  remaining: number;
  /** arrival order, for the time priority inside a level */
  seq: number;
  /** the level queueing the order, and its neighbours there (set by the book) */
  level?: Level;
  prev?: Resting;
  next?: Resting;
}

/**
 * A new order for the book, with every member the book sets later already there, so that the engine
 * keeps all of them inside the object instead of in a second store added on queueing.
 */
export function resting(id: bigint, account: number, price: number, isAsk: boolean, remaining: number): Resting {
  return { id, account, price, isAsk, remaining, seq: 0, level: undefined, prev: undefined, next: undefined };
}

/** the most links a level keeps; enough for millions of levels at one in four rising a height */
const MAX_HEIGHT = 16;

export class Level {
  total = 0;
  count = 0;
  /** oldest first */
  head: Resting | undefined;
  tail: Resting | undefined;
  /** the next level at each height of the skip list */
  readonly forward: (Level | undefined)[];

  constructor(
    readonly price: number,
    height: number,
  ) {
    this.forward = new Array(height).fill(undefined);
  }

  /** the queue, oldest first */
  get orders(): Resting[] {
    const out: Resting[] = [];
    for (let r = this.head; r; r = r.next) out.push(r);
    return out;
  }
}

export class Side {
  readonly byPrice = new Map<number, Level>();
  private readonly head = new Level(NaN, MAX_HEIGHT);
  private height = 1;
  private random = 0x9e3779b9;

  constructor(readonly isAsk: boolean) {}

  /** whether price `a` comes before `b`: asks ascending, bids descending */
  private before(a: number, b: number): boolean {
    return this.isAsk ? a < b : a > b;
  }

  /** the best level */
  first(): Level | undefined {
    return this.head.forward[0];
  }

  /** the levels, best first */
  get levels(): Level[] {
    const out: Level[] = [];
    for (let lv = this.head.forward[0]; lv; lv = lv.forward[0]) out.push(lv);
    return out;
  }

  /** the level preceding `price` at every height */
  private path(price: number): Level[] {
    const update = new Array<Level>(MAX_HEIGHT);
    let x = this.head;
    for (let i = this.height - 1; i >= 0; i--) {
      for (let n = x.forward[i]; n && this.before(n.price, price); n = x.forward[i]) x = n;
      update[i] = x;
    }
    return update;
  }

  /** a height with probability 4^-(h-1), from a fixed xorshift sequence (the shape never shows) */
  private nextHeight(): number {
    let r = this.random;
    r ^= r << 13;
    r ^= r >>> 17;
    r ^= r << 5;
    this.random = r >>> 0;
    let h = 1;
    while (h < MAX_HEIGHT && (r & 3) === 0) {
      h++;
      r >>>= 2;
    }
    return h;
  }

  /** the level of a price, made when there is none */
  level(price: number): Level {
    let lv = this.byPrice.get(price);
    if (lv) return lv;
    const update = this.path(price);
    const h = this.nextHeight();
    for (let i = this.height; i < h; i++) update[i] = this.head;
    if (h > this.height) this.height = h;
    lv = new Level(price, h);
    for (let i = 0; i < h; i++) {
      lv.forward[i] = update[i].forward[i];
      update[i].forward[i] = lv;
    }
    this.byPrice.set(price, lv);
    return lv;
  }

  drop(lv: Level): void {
    if (this.byPrice.get(lv.price) !== lv) return;
    const update = this.path(lv.price);
    for (let i = 0; i < lv.forward.length; i++) if (update[i].forward[i] === lv) update[i].forward[i] = lv.forward[i];
    while (this.height > 1 && this.head.forward[this.height - 1] === undefined) this.height--;
    this.byPrice.delete(lv.price);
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
    r.level = lv;
    r.prev = lv.tail;
    r.next = undefined;
    if (lv.tail) lv.tail.next = r;
    else lv.head = r;
    lv.tail = r;
    lv.count++;
    lv.total += r.remaining;
    this.touch(r.isAsk, r.price);
  }

  remove(r: Resting): void {
    const lv = r.level;
    if (!lv) return;
    if (r.prev) r.prev.next = r.next;
    else lv.head = r.next;
    if (r.next) r.next.prev = r.prev;
    else lv.tail = r.prev;
    r.level = r.prev = r.next = undefined;
    lv.count--;
    lv.total -= r.remaining;
    if (lv.count === 0) this.side(r.isAsk).drop(lv);
    this.touch(r.isAsk, r.price);
  }

  /** changes a resting order's size in place (its place in the queue stays); 0 removes it */
  resize(r: Resting, remaining: number): void {
    if (remaining <= 0) {
      this.remove(r);
      r.remaining = 0;
      return;
    }
    const lv = r.level;
    if (!lv) return;
    lv.total += remaining - r.remaining;
    r.remaining = remaining;
    this.touch(r.isAsk, r.price);
  }

  best(isAsk: boolean): Level | undefined {
    return this.side(isAsk).first();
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

  /** [price, total] of the best `depth` levels, best first */
  levels(isAsk: boolean, depth = Infinity): [number, number][] {
    const out: [number, number][] = [];
    for (let lv = this.side(isAsk).first(); lv && out.length < depth; lv = lv.forward[0]) out.push([lv.price, lv.total]);
    return out;
  }

  /** levels changed since the last call, each with its current total (0 = gone), best first */
  drain(): { asks: [number, number][]; bids: [number, number][] } {
    // most operations change no level of most books: nothing to read then
    if (this.changedAsks.size === 0 && this.changedBids.size === 0) return { asks: [], bids: [] };
    const out = { asks: changedLevels(this.asks, this.changedAsks), bids: changedLevels(this.bids, this.changedBids) };
    this.changedAsks.clear();
    this.changedBids.clear();
    return out;
  }
}

const ascending = (a: number, b: number) => a - b;
const descending = (a: number, b: number) => b - a;

function changedLevels(side: Side, prices: Set<number>): [number, number][] {
  const out: [number, number][] = [];
  for (const p of [...prices].sort(side.isAsk ? ascending : descending)) out.push([p, side.byPrice.get(p)?.total ?? 0]);
  return out;
}
