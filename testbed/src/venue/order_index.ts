import { isLive, type OrderState } from './state.ts';

/**
 * Indexes of the users' live orders, so that the venue's per-order work costs the same however many
 * orders rest: each account's live orders, by market and by client order index; per account and
 * market the counts a position record shows; each account's initial-margin share of its orders,
 * kept as orders change instead of summed over them; the orders that time drives (triggers waiting
 * on the mark price, TWAPs); and the expiries in a heap. The venue calls `refresh` whenever an order
 * changed; an order that is no longer live leaves every index, and what it held is freed.
 */

const TWAP = 6;

/**
 * What the index counted for one live order, kept on an object of the caller's that stays with the
 * order (the venue's link), so that an order costs the index no map entry of its own.
 */
export interface IndexEntry {
  /** registration order over all orders; 0 while not in the index */
  ixSeq: number;
  /** its initial-margin share, micro-USDC */
  ixIm: bigint;
  /** what the counts hold it as: the bits OPEN, PENDING, TIED and TIMED (one small integer, not four members) */
  ixFlags: number;
  /** place in the expiry heap, -1 when not there */
  heapAt: number;
}

const OPEN = 1;
const PENDING = 2;
const TIED = 4;
const TIMED = 8;
const bit = (flags: number, b: number): number => (flags & b ? 1 : 0);

export function newIndexEntry(): IndexEntry {
  return { ixSeq: 0, ixIm: 0n, ixFlags: 0, heapAt: -1 };
}

/** Per account and market: live orders (oldest first) and the counts of a position record. */
export interface MarketOrders {
  orders: Set<OrderState>;
  open: number;
  pending: number;
  tied: number;
}

export class OrderIndex {
  private count = 0;
  private seq = 0;
  /** accounts in the order their first order came, which is the order time-driven work visits them */
  private ranks = new Map<number, number>();
  private byMarket = new Map<number, Map<number, MarketOrders>>();
  private byClientIndex = new Map<number, Map<number, OrderState>>();
  private margin = new Map<number, bigint>();
  private timedByAccount = new Map<number, Set<OrderState>>();
  /** live orders with an expiry, earliest first */
  private heap: OrderState[] = [];

  /** `entryOf` answers the entry kept for an order the index holds */
  constructor(private entryOf: (o: OrderState) => IndexEntry) {}

  clear(): void {
    this.count = 0;
    this.seq = 0;
    this.ranks.clear();
    this.byMarket.clear();
    this.byClientIndex.clear();
    this.margin.clear();
    this.timedByAccount.clear();
    this.heap = [];
  }

  /**
   * Brings an order's entries up to date: `im` is its initial-margin share now and `tied` whether it
   * is tied to its position. An order that is no longer live leaves.
   */
  refresh(o: OrderState, e: IndexEntry, im: bigint, tied: boolean): void {
    if (!isLive(o.status)) {
      if (e.ixSeq !== 0) this.remove(o, e);
      return;
    }
    const account = o.owner_account_index;
    if (e.ixSeq === 0) {
      e.ixSeq = ++this.seq;
      this.count++;
      if (!this.ranks.has(account)) this.ranks.set(account, this.ranks.size);
      this.marketOrders(account, o.market_index, true)!.orders.add(o);
      if (o.client_order_index !== 0) getOr(this.byClientIndex, account, () => new Map()).set(o.client_order_index, o);
      if (o.order_expiry > 0 && o.type !== TWAP) this.heapPush(o, e);
    }
    if (im !== e.ixIm) {
      this.margin.set(account, (this.margin.get(account) ?? 0n) + im - e.ixIm);
      e.ixIm = im;
    }
    const was = e.ixFlags;
    const pending = o.status === 'pending';
    const counted = (o.status === 'open' ? OPEN : 0) | (pending ? PENDING : 0) | (tied ? TIED : 0);
    if (counted !== (was & (OPEN | PENDING | TIED))) {
      const m = this.marketOrders(account, o.market_index)!;
      m.open += bit(counted, OPEN) - bit(was, OPEN);
      m.pending += bit(counted, PENDING) - bit(was, PENDING);
      m.tied += bit(counted, TIED) - bit(was, TIED);
    }
    const timed = (pending && o.trigger_status === 'mark-price') || o.type === TWAP;
    if (timed !== ((was & TIMED) !== 0)) {
      if (timed) getOr(this.timedByAccount, account, () => new Set()).add(o);
      else this.timedByAccount.get(account)?.delete(o);
    }
    e.ixFlags = counted | (timed ? TIMED : 0);
  }

  private remove(o: OrderState, e: IndexEntry): void {
    const account = o.owner_account_index;
    e.ixSeq = 0;
    this.count--;
    const m = this.marketOrders(account, o.market_index)!;
    m.orders.delete(o);
    m.open -= bit(e.ixFlags, OPEN);
    m.pending -= bit(e.ixFlags, PENDING);
    m.tied -= bit(e.ixFlags, TIED);
    if (m.orders.size === 0) {
      const markets = this.byMarket.get(account)!;
      markets.delete(o.market_index);
      if (markets.size === 0) this.byMarket.delete(account);
    }
    const cois = this.byClientIndex.get(account);
    if (cois && cois.get(o.client_order_index) === o) {
      cois.delete(o.client_order_index);
      if (cois.size === 0) this.byClientIndex.delete(account);
    }
    if (e.ixIm !== 0n) {
      const left = (this.margin.get(account) ?? 0n) - e.ixIm;
      if (left === 0n) this.margin.delete(account);
      else this.margin.set(account, left);
    }
    if (e.ixFlags & TIMED) {
      const timed = this.timedByAccount.get(account)!;
      timed.delete(o);
      if (timed.size === 0) this.timedByAccount.delete(account);
    }
    if (e.heapAt >= 0) this.heapRemove(e.heapAt);
    e.ixIm = 0n;
    e.ixFlags = 0;
    e.heapAt = -1;
  }

  private marketOrders(account: number, market: number, make = false): MarketOrders | undefined {
    let markets = this.byMarket.get(account);
    if (!markets) {
      if (!make) return undefined;
      this.byMarket.set(account, (markets = new Map()));
    }
    let m = markets.get(market);
    if (!m && make) markets.set(market, (m = { orders: new Set(), open: 0, pending: 0, tied: 0 }));
    return m;
  }

  // ---- reads -------------------------------------------------------------------------------------

  /**
   * the account's orders that were live when last refreshed, oldest first: its markets' lists merged
   * (each oldest first already), so that an order is in one list of the index, not two
   */
  accountOrders(account: number): Iterable<OrderState> {
    const markets = this.byMarket.get(account);
    if (!markets) return [];
    if (markets.size === 1) return markets.values().next().value!.orders;
    const lists = [...markets.values()].map((m) => [...m.orders]);
    const at = lists.map(() => 0);
    const out: OrderState[] = [];
    for (;;) {
      let pick = -1;
      let seq = Infinity;
      for (let k = 0; k < lists.length; k++) {
        const o = lists[k][at[k]];
        if (o !== undefined && this.entryOf(o).ixSeq < seq) {
          seq = this.entryOf(o).ixSeq;
          pick = k;
        }
      }
      if (pick < 0) return out;
      out.push(lists[pick][at[pick]++]);
    }
  }

  /** the account's live orders of one market and their counts */
  market(account: number, market: number): MarketOrders | undefined {
    return this.marketOrders(account, market);
  }

  /** the account's live order with this client order index */
  byClient(account: number, clientOrderIndex: number): OrderState | undefined {
    return this.byClientIndex.get(account)?.get(clientOrderIndex);
  }

  /** the initial-margin share of the account's live orders */
  marginOf(account: number): bigint {
    return this.margin.get(account) ?? 0n;
  }

  /** the share one live order adds to its account's */
  marginOfOrder(o: OrderState, e: IndexEntry | undefined): bigint {
    return e && e.ixSeq !== 0 ? e.ixIm : 0n;
  }

  /** the accounts with orders time drives, in the order time-driven work visits them */
  timedAccounts(): number[] {
    return [...this.timedByAccount.keys()].sort((a, b) => this.ranks.get(a)! - this.ranks.get(b)!);
  }

  /** an account's orders that time drives (waiting triggers, TWAPs), oldest first */
  timed(account: number): OrderState[] {
    const set = this.timedByAccount.get(account);
    return set ? this.oldestFirst([...set]) : [];
  }

  /** takes the orders whose expiry is at or before `now` out of the heap, in visiting order */
  takeExpired(now: number): OrderState[] {
    const out: OrderState[] = [];
    while (this.heap.length > 0 && this.heap[0].order_expiry <= now) {
      const o = this.heap[0];
      this.heapRemove(0);
      out.push(o);
    }
    if (out.length < 2) return out;
    return out.sort((a, b) => this.ranks.get(a.owner_account_index)! - this.ranks.get(b.owner_account_index)! || this.entryOf(a).ixSeq - this.entryOf(b).ixSeq);
  }

  /** the earliest expiry of a live order, if any */
  nextExpiry(): number | undefined {
    return this.heap[0]?.order_expiry;
  }

  private oldestFirst(orders: OrderState[]): OrderState[] {
    return orders.length < 2 ? orders : orders.sort((a, b) => this.entryOf(a).ixSeq - this.entryOf(b).ixSeq);
  }

  /** every order the index holds */
  *all(): Iterable<OrderState> {
    for (const markets of this.byMarket.values()) for (const m of markets.values()) yield* m.orders;
  }

  /** how many live orders the index holds (for checks that memory is given back) */
  get size(): number {
    return this.count;
  }

  // ---- the expiry heap ---------------------------------------------------------------------------

  private place(o: OrderState, at: number): void {
    this.heap[at] = o;
    this.entryOf(o).heapAt = at;
  }

  private heapPush(o: OrderState, e: IndexEntry): void {
    this.heap.push(o);
    e.heapAt = this.heap.length - 1;
    this.up(e.heapAt);
  }

  private heapRemove(at: number): void {
    const h = this.heap;
    this.entryOf(h[at]).heapAt = -1;
    const last = h.pop()!;
    if (at < h.length) {
      this.place(last, at);
      this.down(at);
      this.up(at);
    }
  }

  private up(at: number): void {
    const h = this.heap;
    while (at > 0) {
      const parent = (at - 1) >> 1;
      if (h[parent].order_expiry <= h[at].order_expiry) break;
      const p = h[parent];
      this.place(h[at], parent);
      this.place(p, at);
      at = parent;
    }
  }

  private down(at: number): void {
    const h = this.heap;
    for (;;) {
      const l = 2 * at + 1;
      const r = l + 1;
      let min = at;
      if (l < h.length && h[l].order_expiry < h[min].order_expiry) min = l;
      if (r < h.length && h[r].order_expiry < h[min].order_expiry) min = r;
      if (min === at) return;
      const m = h[min];
      this.place(h[at], min);
      this.place(m, at);
      at = min;
    }
  }
}

function getOr<K, V>(map: Map<K, V>, key: K, make: () => V): V {
  let v = map.get(key);
  if (v === undefined) map.set(key, (v = make()));
  return v;
}
