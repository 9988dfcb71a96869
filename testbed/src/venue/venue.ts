import type { Clock } from '../clock.ts';
import { fmt } from '../decimal.ts';
import { ExchangeError } from '../errors.ts';
import { SYNTHETIC_ASKER, SYNTHETIC_BIDDER, isLive, isSynthetic, newOrderState, txNumber, type AccountState, type OrderState, type Publish } from './state.ts';
import { MARKETS, marketById, type MarketDef, type MarketSim } from '../markets.ts';
import { marketOverride } from '../market_stats.ts';
import { tradeRecord, userTierOf } from '../records.ts';
import { hashUnit } from '../rng.ts';
import type { TxInfo } from '../txhash.ts';
import type { BinaryOptions } from './binary_options.ts';
import type { Pools } from './pools.ts';
import type { SavedAtomicOrders } from './atomic_orders.ts';
import type { RfqDesk } from './rfq.ts';
import { Book, resting, type Level, type Resting } from './book.ts';
import { Margin } from './margin.ts';
import { OrderIndex, type IndexEntry } from './order_index.ts';
import { Publisher } from './publisher.ts';
import { Balances } from './balances.ts';
import { addTo, appendTo } from './changes.ts';
import { USDC, abs, lotsToUnits, position, quoteOf, spot, usd, type Position } from './ledger.ts';

/**
 * The matching venue, the one interface the exchange calls. This module keeps the order books and
 * matching: one price-time book per market holding the users' orders and the generator's levels
 * (orders of the synthetic makers), order life cycles (time in force, triggers on the mark price,
 * groups, TWAP slices), fills with both sides' trade records, the balances they settle, and funding.
 * Margin and positions are margin.ts's, the account transactions besides orders (transfers, leverage,
 * isolated margin, account modes) balances.ts's, publishing to the stream publisher.ts's, the
 * live-order indexes order_index.ts's; the venue hands their calls and reads on.
 */

export { SYNTHETIC_ASKER, SYNTHETIC_BIDDER, isSynthetic };

/** order indexes of the synthetic makers' levels live apart from the users' */
const SYNTHETIC_ORDER_BASE = 1n << 52n;

const NO_CHILDREN: readonly OrderState[] = Object.freeze([]);

export const TWAP_SLICE_MS = 30_000;
export const FUNDING_INTERVAL_MS = 3_600_000;

const TYPE = { limit: 0, market: 1, stopLoss: 2, stopLossLimit: 3, takeProfit: 4, takeProfitLimit: 5, twap: 6, twapSub: 7, liquidation: 8 } as const;
const TIF = { ioc: 0, gtt: 1, postOnly: 2 } as const;
const isTrigger = (t: number) => t >= 2 && t <= 5;
const isStopLoss = (t: number) => t === 2 || t === 3;
/** The market an order's transaction names (0 when it names none readable, as for its other fields). */
const marketOf = (info: TxInfo): number => (typeof info.MarketIndex === 'bigint' ? Number(info.MarketIndex) : typeof info.MarketIndex === 'number' ? info.MarketIndex : 0);

export interface VenueOptions {
  clock: Clock;
  publish: Publish;
  accounts: Map<number, AccountState>;
  sims: () => Map<number, MarketSim>;
  height: () => number;
  nextTradeId: () => bigint;
  nextOrderIndex: () => bigint;
}

interface Taker {
  account: number;
  isAsk: boolean;
  qty: number;
  /** worst price; undefined = any */
  limit?: number;
  order?: OrderState;
  /** the id a synthetic taker reports in its trades */
  syntheticId?: bigint;
  type: string;
  txHash?: string;
}

interface MatchResult {
  filled: number;
  /** why matching stopped short: 'price' (next level beyond the limit), 'empty' (no level), 'self' */
  stop?: 'price' | 'empty' | 'self';
  firstMaker?: { i: bigint; a: number };
}

/** what few orders have: the orders of a group and a TWAP's progress */
interface Relations {
  parent: OrderState | undefined;
  /** replaced, never changed in place */
  children: readonly OrderState[];
  sibling: OrderState | undefined;
  twap: { slices: number; sent: number; next: number } | undefined;
  grouping: number;
}

/**
 * The state of a user order the venue keeps on the order while it is live (and what the order
 * indexes counted for it); once the order is done only its filled quote stays. One is kept for every
 * resting order, so it holds only what most orders use: the members of groups and TWAPs live in
 * `rel`, made for the few orders that have any, and read through the accessors below. While the order
 * rests the link is its entry in the book too (no object of its own for that): the side, owner and
 * index are the order's, the price and size the book's own, as the book counts them.
 */
class OrderLink implements IndexEntry, Resting {
  ixSeq = 0;
  ixIm = 0n;
  ixFlags = 0;
  heapAt = -1;
  price = 0;
  remaining = 0;
  seq = 0;
  level: Level | undefined = undefined;
  prev: Resting | undefined = undefined;
  next: Resting | undefined = undefined;
  /** micro-USDC (spot buy) or base units (spot sell) locked for the open remainder */
  locked = 0n;
  /** per-lot lock, so partial fills unlock exactly */
  lockPerLot = 0n;
  /** a position-tied take-profit or stop-loss (size 0) */
  tied = false;
  filledQuote = 0n;
  private rel: Relations | undefined = undefined;

  constructor(readonly order: OrderState) {}

  get id(): bigint {
    return this.order.order_index;
  }
  get account(): number {
    return this.order.owner_account_index;
  }
  get isAsk(): boolean {
    return this.order.is_ask;
  }
  /** the book entry while the order rests (the link itself), undefined otherwise */
  get resting(): Resting | undefined {
    return this.level === undefined ? undefined : this;
  }

  private relations(): Relations {
    return (this.rel ??= { parent: undefined, children: NO_CHILDREN, sibling: undefined, twap: undefined, grouping: 0 });
  }

  get parent(): OrderState | undefined {
    return this.rel?.parent;
  }
  set parent(v: OrderState | undefined) {
    this.relations().parent = v;
  }
  /** orders without children share one empty list */
  get children(): readonly OrderState[] {
    return this.rel?.children ?? NO_CHILDREN;
  }
  set children(v: readonly OrderState[]) {
    this.relations().children = v;
  }
  get sibling(): OrderState | undefined {
    return this.rel?.sibling;
  }
  set sibling(v: OrderState | undefined) {
    this.relations().sibling = v;
  }
  get twap(): Relations['twap'] {
    return this.rel?.twap;
  }
  set twap(v: Relations['twap']) {
    this.relations().twap = v;
  }
  get grouping(): number {
    return this.rel?.grouping ?? 0;
  }
  set grouping(v: number) {
    this.relations().grouping = v;
  }
}

/** the venue's working state of an order, when it holds one */
const linkOf = (o: OrderState): OrderLink | undefined => o.venueLink as OrderLink | undefined;

export class Venue {
  readonly books = new Map<number, Book>();
  /** the binary-options books, when the testbed lists up/down events */
  bo?: BinaryOptions;
  /** public pools, the liquidity pool and the staking pool */
  pools?: Pools;
  /** requests for quote and their scripted makers */
  rfq?: RfqDesk;
  /** saved atomic baskets */
  atomicOrders?: SavedAtomicOrders;
  /** how many orders hold a link (their `venueLink`) */
  private linkCount = 0;
  /** the users' live orders by account, market and client index, their margin and expiries */
  private idx = new OrderIndex((o) => linkOf(o)!);
  /** orders done since the last flush, whose links go then */
  private done: OrderState[] = [];
  private synthetic = new Map<string, Resting>();
  private nextSynthetic = SYNTHETIC_ORDER_BASE;
  private nextFundingId = 1;
  private nextLiquidationId = 1;
  /** fees taken, per asset */
  readonly fees = new Map<number, bigint>();
  /** funding rounding left over (paid minus received), micro-USDC */
  fundingPool = 0n;
  lastFundingHour: number;
  /** margin and positions */
  readonly margin: Margin;
  /** the changes of the current operation, published at its end */
  private pub: Publisher;
  /** transfers, leverage, isolated margin and the account modes */
  private balances: Balances;

  constructor(private o: VenueOptions) {
    this.margin = new Margin({
      accounts: o.accounts,
      sims: o.sims,
      orders: this.idx,
      liveOrders: (account) => this.liveOrders(account),
      orderShare: (x) => this.idx.marginOfOrder(x, linkOf(x)),
      bo: () => this.bo,
    });
    this.pub = new Publisher({
      clock: o.clock,
      publish: o.publish,
      accounts: o.accounts,
      sims: o.sims,
      books: this.books,
      margin: this.margin,
      orders: this.idx,
      filledQuote: (x) => this.filledQuote(x),
      afterFlush: () => this.dropDone(),
    });
    this.balances = new Balances({
      acc: (index) => this.acc(index),
      def: (market) => this.def(market),
      now: () => this.now(),
      margin: this.margin,
      pub: this.pub,
      reindexMarket: (account, market) => this.reindexMarket(account, market),
      addFee: (asset, fee) => this.addFee(asset, fee),
    });
    for (const m of MARKETS) this.books.set(m.market_id, new Book());
    this.lastFundingHour = Math.floor(o.clock.nowMs() / FUNDING_INTERVAL_MS);
  }

  reset(): void {
    for (const m of MARKETS) this.books.set(m.market_id, new Book());
    // only live orders, and done ones until the next flush, hold a link
    for (const o of this.idx.all()) o.venueLink = undefined;
    for (const o of this.done) o.venueLink = undefined;
    this.linkCount = 0;
    this.idx.clear();
    this.done = [];
    this.synthetic.clear();
    this.nextSynthetic = SYNTHETIC_ORDER_BASE;
    this.nextFundingId = 1;
    this.balances.reset();
    this.nextLiquidationId = 1;
    this.fees.clear();
    this.fundingPool = 0n;
    this.lastFundingHour = Math.floor(this.o.clock.nowMs() / FUNDING_INTERVAL_MS);
    this.pub.clear();
  }

  // ---- helpers -----------------------------------------------------------------------------------

  private def(market: number): MarketDef {
    const d = marketById(market);
    if (!d) throw new ExchangeError(21602, 'invalid market index');
    return d;
  }

  /** A market the user may place or change orders on: known, and not marked anything but active. */
  private tradable(market: number): MarketDef {
    const d = this.def(market);
    if ((marketOverride(market).status ?? 'active') !== 'active') throw new ExchangeError(20008);
    return d;
  }

  private sim(market: number): MarketSim | undefined {
    return this.o.sims().get(market);
  }

  book(market: number): Book {
    return this.books.get(market)!;
  }

  acc(index: number): AccountState {
    const a = this.o.accounts.get(index);
    if (!a) throw new ExchangeError(21100);
    return a;
  }

  private now(): number {
    return this.o.clock.nowMs();
  }

  private link(o: OrderState): OrderLink {
    let l = linkOf(o);
    if (!l) {
      // every member present from the start (none added later), and no list of its own until it has children
      l = new OrderLink(o);
      o.venueLink = l;
      this.linkCount++;
    }
    return l;
  }

  /** the account's live orders, oldest first */
  liveOrders(account: number): OrderState[] {
    const out: OrderState[] = [];
    for (const o of this.idx.accountOrders(account)) if (isLive(o.status)) out.push(o);
    return out;
  }

  /** brings the order indexes up to date with an order that changed */
  private reindex(o: OrderState): void {
    if (!isLive(o.status)) {
      const l = linkOf(o);
      if (!l) return;
      this.idx.refresh(o, l, 0n, false);
      this.done.push(o);
      return;
    }
    const l = this.link(o);
    this.idx.refresh(o, l, this.margin.imShare(o), l.tied);
  }

  /** drops the links of orders that are done, keeping only what their records still show */
  private dropDone(): void {
    for (const o of this.done) {
      const l = linkOf(o);
      if (!l || isLive(o.status)) continue;
      if (l.filledQuote !== 0n) o.doneFilledQuote = l.filledQuote;
      o.venueLink = undefined;
      this.linkCount--;
    }
    this.done = [];
  }

  /** after a change of a position's initial margin fraction: its market's orders count at the new one */
  private reindexMarket(account: number, market: number): void {
    const m = this.idx.market(account, market);
    if (m) for (const o of [...m.orders]) this.reindex(o);
  }

  /** how many live orders the indexes hold (each finished order leaves them) */
  get indexedOrders(): number {
    return this.idx.size;
  }

  /** how many orders the venue keeps state for besides their records (live ones, and done ones until the next flush) */
  get linkedOrders(): number {
    return this.linkCount;
  }

  /**
   * A user order of this venue's books by its index. Orders are found through their account's own
   * map (an order costs no entry in a venue-wide one); binary-options orders share those maps, so
   * only an order of one of the venue's markets answers.
   */
  orderByIndex(index: bigint): OrderState | undefined {
    for (const acc of this.o.accounts.values()) {
      const o = this.ownOrder(acc, index);
      if (o) return o;
    }
    return undefined;
  }

  /** the account's order of one of the venue's markets with this index */
  private ownOrder(acc: AccountState | undefined, index: bigint): OrderState | undefined {
    const o = acc?.orders.get(index);
    return o && this.books.has(o.market_index) ? o : undefined;
  }

  filledQuote(o: OrderState): bigint {
    return linkOf(o)?.filledQuote ?? o.doneFilledQuote ?? 0n;
  }

  private touchOrder(o: OrderState): void {
    o.updated_at = Math.floor(this.now() / 1000);
    addTo(this.pub.dirtyOrders, o.owner_account_index, o);
    this.reindex(o);
  }

  private touchPosition(account: number, market: number): void {
    addTo(this.pub.dirtyPositions, account, market);
  }

  private touchSpotEntry(account: number, asset: number): void {
    addTo(this.pub.dirtySpotEntry, account, asset);
  }

  // ---- the generator's levels --------------------------------------------------------------------

  /**
   * Sets the synthetic maker's size at one level (0 removes it). A level that reaches the other
   * side's orders trades with them first, as a synthetic taker; only the rest rests.
   */
  setSynthetic(market: number, isAsk: boolean, price: number, size: number): void {
    const book = this.book(market);
    const key = `${market}:${isAsk ? 'a' : 'b'}:${price}`;
    const sim = this.sim(market);
    let r = this.synthetic.get(key);
    if (size <= 0) {
      if (r) {
        book.remove(r);
        this.synthetic.delete(key);
      }
      (isAsk ? sim?.asks : sim?.bids)?.delete(price);
      return;
    }
    if (r) {
      book.resize(r, size);
      return;
    }
    const account = isAsk ? SYNTHETIC_ASKER : SYNTHETIC_BIDDER;
    const id = this.nextSynthetic++;
    const opposite = book.bestPrice(!isAsk);
    let left = size;
    if (opposite !== undefined && (isAsk ? opposite >= price : opposite <= price)) {
      const res = this.match(market, { account, isAsk, qty: size, limit: price, syntheticId: id, type: 'trade' });
      left -= res.filled;
    }
    if (left > 0) {
      r = resting(id, account, price, isAsk, left);
      book.add(r);
      this.synthetic.set(key, r);
      (isAsk ? sim?.asks : sim?.bids)?.set(price, left);
    } else {
      (isAsk ? sim?.asks : sim?.bids)?.delete(price);
    }
  }

  /** A synthetic take of `size` lots at the touch: it fills users' orders like any other taker. */
  syntheticTake(market: number, takerBuys: boolean, size: number, limit?: number): number {
    const account = takerBuys ? SYNTHETIC_BIDDER : SYNTHETIC_ASKER;
    return this.match(market, { account, isAsk: !takerBuys, qty: size, ...(limit !== undefined ? { limit } : {}), syntheticId: this.nextSynthetic++, type: 'trade' }).filled;
  }

  // ---- matching ----------------------------------------------------------------------------------

  /** Matches a taker against the book, best price first and oldest first within a price. */
  private match(market: number, t: Taker): MatchResult {
    const book = this.book(market);
    let left = t.qty;
    const res: MatchResult = { filled: 0 };
    while (left > 0) {
      const lv = book.best(!t.isAsk);
      if (!lv) {
        res.stop = 'empty';
        break;
      }
      if (t.limit !== undefined && (t.isAsk ? lv.price < t.limit : lv.price > t.limit)) {
        res.stop = 'price';
        break;
      }
      const maker = lv.head!;
      if (maker.account === t.account) {
        res.stop = 'self';
        break;
      }
      const qty = Math.min(left, maker.remaining);
      res.firstMaker ??= { i: maker.id, a: maker.account };
      this.fill(market, maker, t, qty, lv.price);
      left -= qty;
      res.filled += qty;
    }
    return res;
  }

  /** One fill between a resting maker and a taker at the maker's price. */
  private fill(market: number, maker: Resting, t: Taker, qty: number, price: number): void {
    const def = this.def(market);
    const book = this.book(market);
    // a user order rests as its link; a synthetic level as a plain entry
    const makerOrder = maker instanceof OrderLink ? maker.order : undefined;
    const newRemaining = maker.remaining - qty;
    book.resize(maker, newRemaining);
    if (makerOrder === undefined) {
      // a synthetic level
      const key = `${market}:${maker.isAsk ? 'a' : 'b'}:${maker.price}`;
      const sim = this.sim(market);
      if (newRemaining <= 0) {
        this.synthetic.delete(key);
        (maker.isAsk ? sim?.asks : sim?.bids)?.delete(maker.price);
      } else (maker.isAsk ? sim?.asks : sim?.bids)?.set(maker.price, newRemaining);
    }
    const askAccount = maker.isAsk ? maker.account : t.account;
    const bidAccount = maker.isAsk ? t.account : maker.account;
    const quote = quoteOf(def, price, qty);
    const makerSide = this.settle(def, maker.account, !maker.isAsk, qty, price, quote, true, t.type);
    const takerSide = this.settle(def, t.account, !t.isAsk, qty, price, quote, false, t.type);
    const takerId = t.order?.order_index ?? t.syntheticId ?? 0n;
    const makerClient = BigInt(makerOrder?.client_order_index ?? 0);
    const takerClient = BigInt(t.order?.client_order_index ?? 0);
    const tradeId = this.o.nextTradeId();
    const ts = this.now();
    const sim = this.sim(market);
    const rec = tradeRecord(
      sim!,
      { trade_id: 0, price, size: qty, is_maker_ask: maker.isAsk, timestamp: ts },
      tradeId,
      {
        ask_id: maker.isAsk ? maker.id : takerId,
        bid_id: maker.isAsk ? takerId : maker.id,
        ask_account_id: askAccount,
        bid_account_id: bidAccount,
        ask_client_id: maker.isAsk ? makerClient : takerClient,
        bid_client_id: maker.isAsk ? takerClient : makerClient,
      },
      this.o.height(),
    );
    Object.assign(rec, {
      tx_hash: t.txHash ?? tradeId.toString(16).padStart(80, '0'),
      type: t.type,
      taker_fee: String(takerSide.feeTicks),
      taker_position_size_before: takerSide.sizeBefore,
      taker_entry_quote_before: takerSide.entryBefore,
      taker_initial_margin_fraction_before: takerSide.imfBefore,
      taker_position_sign_changed: takerSide.signChanged,
      maker_fee: String(makerSide.feeTicks),
      maker_position_size_before: makerSide.sizeBefore,
      maker_entry_quote_before: makerSide.entryBefore,
      maker_initial_margin_fraction_before: makerSide.imfBefore,
      maker_position_sign_changed: makerSide.signChanged,
      ask_account_pnl: usd(maker.isAsk ? makerSide.pnl : takerSide.pnl),
      bid_account_pnl: usd(maker.isAsk ? takerSide.pnl : makerSide.pnl),
      taker_allocated_margin_usdc_before: usd(takerSide.allocatedBefore),
      taker_allocated_margin_usdc_after: usd(takerSide.allocatedAfter),
      maker_allocated_margin_usdc_before: usd(makerSide.allocatedBefore),
      maker_allocated_margin_usdc_after: usd(makerSide.allocatedAfter),
    });
    for (const a of new Set([askAccount, bidAccount])) {
      const acc = this.o.accounts.get(a);
      if (!acc) continue;
      acc.ledger.trades.push(rec);
      acc.ledger.volume += quote;
      appendTo(this.pub.newTrades, a, rec);
    }
    appendTo(this.pub.marketTrades, market, rec);
    sim?.recordTrade({ trade_id: Number(tradeId - (sim.tradeIdBase ?? 0n)), price, size: qty, is_maker_ask: maker.isAsk, timestamp: ts, record: rec });
    // order records
    if (makerOrder) this.orderFilled(makerOrder, qty, quote, true);
    if (t.order) this.orderFilled(t.order, qty, quote, false);
  }

  private orderFilled(o: OrderState, qty: number, quote: bigint, resting: boolean): void {
    const l = this.link(o);
    o.filled_base_amount += qty;
    o.remaining_base_amount = Math.max(0, o.initial_base_amount - o.filled_base_amount);
    l.filledQuote += quote;
    if (l.lockPerLot > 0n) this.unlock(o, BigInt(qty) * l.lockPerLot);
    if (l.parent && linkOf(l.parent)?.twap) {
      const parent = l.parent;
      parent.filled_base_amount += qty;
      parent.remaining_base_amount = Math.max(0, parent.initial_base_amount - parent.filled_base_amount);
      this.link(parent).filledQuote += quote;
      this.touchOrder(parent);
    }
    if (o.remaining_base_amount === 0 && resting) {
      // the fill's resize took it off the book
      o.status = 'filled';
      this.afterFinished(o);
    }
    this.touchOrder(o);
  }

  /**
   * One side of a fill: position or spot balances, fee, realised PnL. Answers the "before" fields of
   * the trade record.
   */
  private settle(def: MarketDef, account: number, isBuy: boolean, qty: number, price: number, quote: bigint, isMaker: boolean, type: string) {
    const acc = this.o.accounts.get(account);
    const tier = userTierOf(acc?.ledger.tier ?? 0, acc && this.pools ? this.pools.effectiveQrv(account) : 0n);
    const feeTicks = type === 'trade' && !isSynthetic(account) ? (isMaker ? tier.maker_fee_ticks : tier.taker_fee_ticks) : 0;
    const out = { feeTicks, sizeBefore: '0', entryBefore: '0.000000', imfBefore: 0, signChanged: false, pnl: 0n, allocatedBefore: 0n, allocatedAfter: 0n };
    if (!acc) return out;
    const L = acc.ledger;
    if (def.market_type === 'spot') {
      const base = spot(L, def.base_asset_id);
      const usdc = spot(L, USDC);
      const units = lotsToUnits(def, BigInt(qty));
      if (isBuy) {
        const fee = (units * BigInt(feeTicks)) / 1_000_000n;
        usdc.balance -= quote;
        base.balance += units - fee;
        this.addFee(def.base_asset_id, fee);
        const e = L.spotEntry.get(def.base_asset_id) ?? { quote: 0n, size: 0n };
        e.quote += quote;
        e.size += units - fee;
        L.spotEntry.set(def.base_asset_id, e);
      } else {
        const fee = (quote * BigInt(feeTicks)) / 1_000_000n;
        base.balance -= units;
        usdc.balance += quote - fee;
        this.addFee(USDC, fee);
        const e = L.spotEntry.get(def.base_asset_id);
        if (e && e.size > 0n) {
          const sold = units > e.size ? e.size : units;
          const removed = sold === e.size ? e.quote : (e.quote * sold) / e.size;
          out.pnl = (quote * sold) / units - removed;
          e.quote -= removed;
          e.size -= sold;
        }
      }
      this.pub.dirtyAssets.add(account);
      this.touchSpotEntry(account, def.base_asset_id);
      return out;
    }
    const p = position(L, def);
    out.sizeBefore = fmt(p.size, def.size_decimals);
    out.entryBefore = usd(p.entryQuote);
    out.imfBefore = p.imf;
    out.allocatedBefore = p.allocated;
    const signed = isBuy ? BigInt(qty) : -BigInt(qty);
    const before = p.size;
    const opposite = before !== 0n && (before > 0n) !== isBuy;
    if (!opposite) {
      p.entryQuote += quote;
    } else {
      const closing = abs(before) < BigInt(qty) ? abs(before) : BigInt(qty);
      const removed = closing === abs(before) ? p.entryQuote : (p.entryQuote * closing) / abs(before);
      const closeQuote = quoteOf(def, price, closing);
      const pnl = before > 0n ? closeQuote - removed : removed - closeQuote;
      out.pnl = pnl;
      p.realized += pnl;
      acc.collateral += pnl;
      p.entryQuote -= removed;
      if (BigInt(qty) > closing) {
        p.entryQuote = quoteOf(def, price, BigInt(qty) - closing);
        out.signChanged = true;
      }
    }
    p.size = before + signed;
    const fee = (quote * BigInt(feeTicks)) / 1_000_000n;
    acc.collateral -= fee;
    this.addFee(USDC, fee);
    if (p.size === 0n) {
      p.entryQuote = 0n;
      if (p.marginMode === 1) {
        acc.collateral += p.allocated;
        p.allocated = 0n;
      }
    }
    out.allocatedAfter = p.allocated;
    this.touchPosition(account, def.market_id);
    this.pub.dirtyAssets.add(account);
    if (p.size === 0n || (before !== 0n && (p.size > 0n) !== (before > 0n))) this.closeTied(account, def.market_id);
    return out;
  }

  private addFee(asset: number, fee: bigint): void {
    if (fee > 0n) this.fees.set(asset, (this.fees.get(asset) ?? 0n) + fee);
  }

  // ---- margin and balance ------------------------------------------------------------------------

  private lock(o: OrderState, acc: AccountState, def: MarketDef): boolean {
    if (isSynthetic(acc.index)) return true;
    const l = this.link(o);
    const asset = o.is_ask ? def.base_asset_id : USDC;
    const perLot = o.is_ask ? lotsToUnits(def, 1n) : quoteOf(def, o.price, 1);
    const need = perLot * BigInt(o.remaining_base_amount);
    const b = spot(acc.ledger, asset);
    if (b.balance - b.locked < need) return false;
    b.locked += need;
    l.locked = need;
    l.lockPerLot = perLot;
    this.pub.dirtyAssets.add(acc.index);
    return true;
  }

  private unlock(o: OrderState, amount: bigint): void {
    const l = this.link(o);
    const def = marketById(o.market_index)!;
    const acc = this.o.accounts.get(o.owner_account_index);
    if (!acc || l.locked === 0n) return;
    const take = amount > l.locked ? l.locked : amount;
    const b = spot(acc.ledger, o.is_ask ? def.base_asset_id : USDC);
    b.locked -= take;
    l.locked -= take;
    this.pub.dirtyAssets.add(acc.index);
  }

  // ---- order life cycle --------------------------------------------------------------------------

  /** Registers a new user order (status already set) and answers it. */
  newOrder(acc: AccountState, info: TxInfo, nonce: number, height: number): OrderState {
    const market = marketOf(info);
    this.def(market);
    const coi = txNumber(info.ClientOrderIndex);
    if (coi !== 0) {
      const x = this.idx.byClient(acc.index, coi);
      if (x && isLive(x.status)) throw new ExchangeError(21728);
    }
    const o = newOrderState(info, { orderIndex: this.o.nextOrderIndex(), market, owner: acc.index, nonce, nowMs: this.now(), height, trigger: true });
    acc.orders.set(o.order_index, o);
    this.link(o);
    this.reindex(o);
    return o;
  }

  /** Places one order (create-order transaction); answers the event_info text. */
  place(acc: AccountState, info: TxInfo, nonce: number, txHash: string): string {
    this.tradable(marketOf(info));
    const o = this.newOrder(acc, info, nonce, this.o.height());
    const first = this.start(o, txHash);
    this.pub.flush();
    return eventInfo(o.market_index, String(o.order_index), acc.index, first);
  }

  /** Places a group (grouped-orders transaction). */
  placeGroup(acc: AccountState, grouping: number, infos: TxInfo[], nonce: number, txHash: string): string {
    for (const i of infos) this.tradable(marketOf(i));
    const orders = infos.map((i) => this.newOrder(acc, i, nonce, this.o.height()));
    for (const o of orders) this.link(o).grouping = grouping;
    let first: MatchResult['firstMaker'];
    if (grouping === 2) {
      // OCO: two trigger orders, each cancelling the other
      const [a, b] = orders;
      this.link(a).sibling = b;
      this.link(b).sibling = a;
      a.to_cancel = b.order_index;
      b.to_cancel = a.order_index;
      for (const o of orders) this.start(o, txHash);
    } else {
      // OTO / OTOCO: the children wait for the parent's fill
      const [parent, ...children] = orders;
      const pl = this.link(parent);
      for (const c of children) {
        const cl = this.link(c);
        cl.parent = parent;
        pl.children = [...pl.children, c];
        c.parent_order_index = parent.order_index;
        c.status = 'pending';
        c.trigger_status = 'parent-order';
        parent.to_trigger = [...parent.to_trigger, c.order_index];
        this.touchOrder(c);
      }
      if (children.length === 2) {
        this.link(children[0]).sibling = children[1];
        this.link(children[1]).sibling = children[0];
        children[0].to_cancel = children[1].order_index;
        children[1].to_cancel = children[0].order_index;
      }
      first = this.start(parent, txHash);
    }
    this.pub.flush();
    return eventInfo(orders[0].market_index, orders.map((o) => String(o.order_index)).join(','), acc.index, first);
  }

  /** Starts a new order: triggers wait, TWAPs schedule slices, the rest goes to the book. */
  private start(o: OrderState, txHash?: string): MatchResult['firstMaker'] {
    const acc = this.acc(o.owner_account_index);
    const def = this.def(o.market_index);
    const l = this.link(o);
    if (isTrigger(o.type)) {
      if (o.initial_base_amount === 0) {
        if (!o.reduce_only) return this.finish(o, 'canceled'), undefined;
        l.tied = true;
      }
      o.status = 'pending';
      o.trigger_status = 'mark-price';
      this.touchOrder(o);
      this.checkTrigger(o);
      return undefined;
    }
    if (o.type === TYPE.twap) {
      const slots = Math.floor((o.order_expiry / 1000 - o.created_at) / 30 + 1);
      const slices = Math.max(1, Math.min(slots, Math.max(o.initial_base_amount, 1)));
      l.twap = { slices, sent: 0, next: o.timestamp };
      o.status = 'open';
      o.trigger_status = 'twap';
      this.touchOrder(o);
      this.runTwap(o);
      return undefined;
    }
    return this.execute(o, acc, def, txHash);
  }

  /** Runs a limit or market order (new, triggered or a TWAP slice) against the book. */
  private execute(o: OrderState, acc: AccountState, def: MarketDef, txHash?: string): MatchResult['firstMaker'] {
    const l = this.link(o);
    const immediate = o.type === TYPE.market || o.type === TYPE.twapSub || o.time_in_force === TIF.ioc;
    // reduce-only: capped to the position, refused when it would grow it; a reduce-only order
    // without a size closes the whole position
    if (o.reduce_only && def.market_type === 'perp') {
      const size = acc.ledger.positions.get(def.market_id)?.size ?? 0n;
      const reduces = size !== 0n && (size > 0n) === o.is_ask;
      if (!reduces) return this.finish(o, 'canceled-reduce-only'), undefined;
      const cap = Number(abs(size));
      if (o.remaining_base_amount > cap || (o.initial_base_amount === 0 && o.filled_base_amount === 0)) {
        o.remaining_base_amount = cap;
        o.initial_base_amount = o.filled_base_amount + cap;
      }
    }
    if (o.remaining_base_amount <= 0) return this.finish(o, o.filled_base_amount > 0 ? 'filled' : 'canceled'), undefined;
    const book = this.book(def.market_id);
    const opposite = book.bestPrice(!o.is_ask);
    const crosses = opposite !== undefined && (o.is_ask ? opposite >= o.price : opposite <= o.price);
    if (o.time_in_force === TIF.postOnly && o.type === TYPE.limit && crosses) return this.finish(o, 'canceled-post-only'), undefined;
    if (def.market_type === 'perp') {
      if (!this.margin.marginAllows(acc, def, o.is_ask, o.remaining_base_amount, o.price, o)) return this.finish(o, 'canceled-margin-not-allowed'), undefined;
    } else if (!this.lock(o, acc, def)) {
      return this.finish(o, 'canceled-invalid-balance'), undefined;
    }
    const res = this.match(def.market_id, { account: acc.index, isAsk: o.is_ask, qty: o.remaining_base_amount, limit: o.price, order: o, type: 'trade', ...(txHash ? { txHash } : {}) });
    if (o.remaining_base_amount === 0) {
      this.finish(o, 'filled');
    } else if (res.stop === 'self') {
      this.finish(o, 'canceled-self-trade');
    } else if (immediate) {
      const why = res.stop === 'empty' ? 'canceled-not-enough-liquidity' : o.type === TYPE.market ? 'canceled-too-much-slippage' : 'canceled-not-enough-liquidity';
      this.finish(o, why);
    } else {
      l.price = o.price;
      l.remaining = o.remaining_base_amount;
      book.add(l);
      o.status = 'open';
      this.touchOrder(o);
    }
    return res.firstMaker;
  }

  /** Ends an order with a status; unlocks what it held and settles its group. */
  private finish(o: OrderState, status: string): void {
    const l = this.link(o);
    if (l.resting) this.book(o.market_index).remove(l);
    if (l.locked > 0n) this.unlock(o, l.locked);
    o.status = status;
    if (status !== 'filled') o.remaining_base_amount = 0;
    o.block_height = this.o.height();
    this.touchOrder(o);
    this.afterFinished(o);
  }

  /** Group rules once an order is done: children attach or are cancelled, an OCO sibling goes. */
  private afterFinished(o: OrderState): void {
    const l = this.link(o);
    for (const c of l.children) {
      if (c.status !== 'pending' || c.trigger_status !== 'parent-order') continue;
      if (o.filled_base_amount === 0) {
        this.finish(c, 'canceled-child');
      } else {
        c.initial_base_amount = o.filled_base_amount;
        c.remaining_base_amount = o.filled_base_amount;
        c.trigger_status = 'mark-price';
        this.touchOrder(c);
      }
    }
    for (const c of l.children) if (c.trigger_status === 'mark-price' && c.status === 'pending') this.checkTrigger(c);
    if (l.sibling && isLive(l.sibling.status) && (o.status === 'filled' || o.filled_base_amount > 0 || o.trigger_time > 0)) {
      this.finish(l.sibling, 'canceled-oco');
    }
    if (o.type === TYPE.twapSub && l.parent) this.touchOrder(l.parent);
  }

  /** cancels the position-tied orders of a market once the position is closed */
  private closeTied(account: number, market: number): void {
    const acc = this.o.accounts.get(account);
    if (!acc) return;
    const size = acc.ledger.positions.get(market)?.size ?? 0n;
    const m = this.idx.market(account, market);
    if (!m || m.tied === 0) return;
    for (const o of [...m.orders]) {
      if (!isLive(o.status) || !linkOf(o)?.tied) continue;
      if (o.trigger_time > 0) continue;
      // a tied order on the side that would now grow the position goes with the position
      if (size === 0n || (size > 0n) !== o.is_ask) this.finish(o, 'canceled');
    }
  }

  /** Fires a waiting stop-loss or take-profit whose trigger the mark price has reached. */
  private checkTrigger(o: OrderState): void {
    if (o.status !== 'pending' || o.trigger_status !== 'mark-price') return;
    const mark = this.margin.mark(o.market_index);
    const buy = !o.is_ask;
    // stop-loss: a buy fires at or above its trigger, a sell at or below; take-profit the reverse
    const up = mark >= o.trigger_price;
    const down = mark <= o.trigger_price;
    const fire = isStopLoss(o.type) ? (buy ? up : down) : buy ? down : up;
    if (!fire) return;
    const acc = this.acc(o.owner_account_index);
    const def = this.def(o.market_index);
    const l = this.link(o);
    o.trigger_time = this.now();
    o.trigger_status = 'ready';
    if (l.tied || o.initial_base_amount === 0) {
      const size = acc.ledger.positions.get(o.market_index)?.size ?? 0n;
      o.initial_base_amount = Number(abs(size));
      o.remaining_base_amount = o.initial_base_amount;
    }
    if (l.sibling && isLive(l.sibling.status)) this.finish(l.sibling, 'canceled-oco');
    this.execute(o, acc, def);
  }

  private runTwap(o: OrderState): void {
    const l = this.link(o);
    const t = l.twap;
    if (!t || !isLive(o.status)) return;
    const acc = this.acc(o.owner_account_index);
    const def = this.def(o.market_index);
    while (t.sent < t.slices && t.next <= this.now() && isLive(o.status)) {
      const k = t.sent;
      const total = o.initial_base_amount;
      const size = Math.floor((total * (k + 1)) / t.slices) - Math.floor((total * k) / t.slices);
      t.sent++;
      t.next += TWAP_SLICE_MS;
      if (size <= 0) continue;
      const sub = this.newOrder(acc, {
        MarketIndex: BigInt(o.market_index), ClientOrderIndex: 0n, BaseAmount: BigInt(size), Price: BigInt(o.price), IsAsk: o.is_ask ? 1n : 0n,
        Type: BigInt(TYPE.twapSub), TimeInForce: BigInt(TIF.ioc), ReduceOnly: o.reduce_only ? 1n : 0n, TriggerPrice: 0n, OrderExpiry: 0n,
      } as TxInfo, o.nonce, this.o.height());
      const sl = this.link(sub);
      sl.parent = o;
      sub.parent_order_index = o.order_index;
      o.updated_at = Math.floor(this.now() / 1000);
      this.execute(sub, acc, def);
    }
    if (t.sent >= t.slices && isLive(o.status)) {
      o.status = o.filled_base_amount >= o.initial_base_amount ? 'filled' : 'canceled';
      o.remaining_base_amount = 0;
      this.touchOrder(o);
    }
  }

  cancel(acc: AccountState, market: number, index: bigint): void {
    const o = this.find(acc, market, index);
    if (!o || !isLive(o.status)) throw new ExchangeError(21700);
    this.finish(o, 'canceled');
    this.pub.flush();
  }

  /** cancels the account's live orders, of one market when `market` is given */
  cancelAll(acc: AccountState, market?: number): void {
    for (const o of this.liveOrders(acc.index)) {
      if (!isLive(o.status) || (market !== undefined && o.market_index !== market)) continue;
      this.finish(o, 'canceled');
    }
    this.pub.flush();
  }

  modify(acc: AccountState, market: number, index: bigint, base: number, price: number, trigger: number, nonce: number): void {
    const o = this.find(acc, market, index);
    if (!o || !isLive(o.status)) throw new ExchangeError(21700);
    const l = this.link(o);
    const def = this.tradable(market);
    o.nonce = nonce;
    o.trigger_price = trigger;
    // a size at or below what already filled leaves nothing to fill: the order is done
    const newBase = Math.max(base > 0 ? base : o.initial_base_amount, o.filled_base_amount);
    const grows = newBase > o.initial_base_amount;
    const repriced = price !== o.price;
    o.initial_base_amount = newBase;
    o.remaining_base_amount = Math.max(0, newBase - o.filled_base_amount);
    o.price = price;
    if (l.resting) {
      if (o.remaining_base_amount === 0) {
        this.finish(o, o.filled_base_amount > 0 ? 'filled' : 'canceled');
      } else if (repriced || grows) {
        // a new price or a larger size goes to the back of the queue, and may trade now
        this.book(market).remove(l);
        if (l.locked > 0n) this.unlock(o, l.locked);
        this.execute(o, acc, def);
      } else {
        this.book(market).resize(l, o.remaining_base_amount);
        if (l.lockPerLot > 0n) {
          const need = l.lockPerLot * BigInt(o.remaining_base_amount);
          if (l.locked > need) this.unlock(o, l.locked - need);
        }
        this.touchOrder(o);
      }
    } else {
      this.touchOrder(o);
      this.checkTrigger(o);
    }
    this.pub.flush();
  }

  private find(acc: AccountState, market: number, index: bigint): OrderState | undefined {
    const byIndex = this.ownOrder(acc, index);
    if (byIndex && byIndex.market_index === market) return byIndex;
    // else a live order of the market by its client order index
    if (index < BigInt(Number.MIN_SAFE_INTEGER) || index > BigInt(Number.MAX_SAFE_INTEGER)) return undefined;
    const o = this.idx.byClient(acc.index, Number(index));
    return o && isLive(o.status) && o.market_index === market ? o : undefined;
  }

  /**
   * Time-driven work on the testbed clock: expiries, triggers at the current mark, TWAP slices and
   * the hourly funding. Published at once.
   */
  sweep(): void {
    const now = this.now();
    // accounts in the order of their first order, each account's orders oldest first
    if ((this.idx.nextExpiry() ?? Infinity) <= now) {
      for (const o of this.idx.takeExpired(now)) if (isLive(o.status)) this.finish(o, 'canceled-expired');
    }
    for (const account of this.idx.timedAccounts()) {
      for (const o of this.idx.timed(account)) {
        if (o.status === 'pending' && o.trigger_status === 'mark-price') this.checkTrigger(o);
        else if (o.type === TYPE.twap && isLive(o.status)) this.runTwap(o);
      }
    }
    const hour = Math.floor(now / FUNDING_INTERVAL_MS);
    if (hour > this.lastFundingHour) this.funding();
    this.pub.flush();
  }

  // ---- funding -----------------------------------------------------------------------------------

  /** the funding rate of a market this hour, as a percentage with 4 decimals */
  fundingRate(market: number, hour = Math.floor(this.now() / FUNDING_INTERVAL_MS)): string {
    return ((hashUnit(market, hour) - 0.5) * 0.002).toFixed(4);
  }

  /**
   * One funding round: each position pays size x mark x rate (a percentage), longs paying when the
   * rate is positive. `rates` overrides a market's rate.
   */
  funding(rates: Map<number, string> = new Map()): void {
    const now = this.now();
    this.lastFundingHour = Math.floor(now / FUNDING_INTERVAL_MS);
    for (const def of MARKETS) {
      if (def.market_type !== 'perp') continue;
      const rateText = rates.get(def.market_id) ?? this.fundingRate(def.market_id);
      const rate = toUnits(rateText, 6); // percentage in 10^-6
      if (rate === 0n) continue;
      const mark = this.margin.mark(def.market_id);
      for (const acc of this.o.accounts.values()) {
        const p = acc.ledger.positions.get(def.market_id);
        if (!p || p.size === 0n) continue;
        const value = quoteOf(def, mark, abs(p.size));
        // amount = value x rate / 100; payers round up and receivers down, the difference is kept
        const denom = 100_000_000n;
        const raw = value * (rate < 0n ? -rate : rate);
        const pays = (p.size > 0n) === rate > 0n;
        const amount = pays ? (raw + denom - 1n) / denom : raw / denom;
        const change = pays ? -amount : amount;
        acc.collateral += change;
        this.fundingPool -= change;
        p.funding -= change;
        acc.ledger.fundings.push({ id: this.nextFundingId++, timestamp: now, market_id: def.market_id, change, rate: rateText, size: abs(p.size), side: p.size > 0n ? 'long' : 'short' });
        let round = this.pub.fundingRound.get(acc.index);
        if (!round) this.pub.fundingRound.set(acc.index, (round = {}));
        round[String(def.market_id)] = usd(-change);
        this.touchPosition(acc.index, def.market_id);
        this.pub.dirtyAssets.add(acc.index);
      }
    }
  }

  // ---- account transactions (balances.ts) ------------------------------------------------------

  take(acc: AccountState, route: number, asset: number, v: bigint): void {
    this.balances.take(acc, route, asset, v);
  }

  give(acc: AccountState, route: number, asset: number, v: bigint): void {
    this.balances.give(acc, route, asset, v);
  }

  transfer(from: AccountState, info: TxInfo, txHash: string): void {
    this.balances.transfer(from, info, txHash);
  }

  moveAssetMargin(acc: AccountState, asset: number, toMargin: boolean, amount: bigint): void {
    this.balances.moveAssetMargin(acc, asset, toMargin, amount);
  }

  /** An id for a transfer record written outside the venue (payouts of the exchange's programs). */
  allocateTransferId(): number {
    return this.balances.allocateTransferId();
  }

  updateLeverage(acc: AccountState, market: number, imf: number, marginMode: number): void {
    this.balances.updateLeverage(acc, market, imf, marginMode);
  }

  /** moves USDC between the collateral and an isolated position (direction 1 adds) */
  updateMargin(acc: AccountState, market: number, amount: bigint, direction: number): void {
    this.balances.updateMargin(acc, market, amount, direction);
  }

  updateAccountConfig(acc: AccountState, mode: number): void {
    this.balances.updateAccountConfig(acc, mode);
  }

  updateAssetConfig(acc: AccountState, asset: number, mode: number): void {
    this.balances.updateAssetConfig(acc, asset, mode);
  }

  // ---- control API -------------------------------------------------------------------------------

  /** a synthetic taker of `size` lots, up to `price` when given; answers the filled lots */
  controlFill(market: number, side: 'buy' | 'sell', size: number, price?: number): number {
    this.def(market);
    const filled = this.syntheticTake(market, side === 'buy', size, price);
    this.pub.flush();
    return filled;
  }

  setMark(market: number, price: number): void {
    const sim = this.sim(market);
    if (!sim) throw new ExchangeError(21602, 'invalid market index');
    sim.markOverride = price;
    for (const acc of this.o.accounts.values()) {
      for (const o of this.idx.timed(acc.index)) if (o.market_index === market && o.status === 'pending' && o.trigger_status === 'mark-price') this.checkTrigger(o);
      if (acc.ledger.positions.get(market)?.size) this.touchPosition(acc.index, market);
    }
    this.pub.flush();
  }

  /**
   * A liquidation, deleverage or settlement trade for an account against the synthetic maker of the
   * other side, at `price` (default: the mark).
   */
  controlTrade(account: number, market: number, type: string, side: 'buy' | 'sell', size: number, price?: number): Record<string, unknown> {
    const acc = this.acc(account);
    const def = this.def(market);
    const px = price ?? this.margin.mark(market);
    const isAsk = side === 'sell';
    const counter = isAsk ? SYNTHETIC_BIDDER : SYNTHETIC_ASKER;
    const maker = resting(this.nextSynthetic++, counter, px, !isAsk, size);
    const before = acc.ledger.trades.length;
    const riskBefore = this.margin.riskInfo(acc);
    this.fill(market, maker, { account: acc.index, isAsk, qty: size, type, syntheticId: this.nextSynthetic++ }, size, px);
    const trade = acc.ledger.trades[before];
    if (type === 'liquidation' || type === 'deleverage') {
      const id = this.nextLiquidationId++;
      acc.ledger.liquidations.push({
        id,
        record: {
          id,
          market_id: def.market_id,
          type: type === 'deleverage' ? 'deleverage' : 'partial',
          trade: { price: trade.price, size: trade.size, taker_fee: trade.taker_fee, maker_fee: trade.maker_fee, transaction_time: trade.transaction_time, ask_account_id: trade.ask_account_id, bid_account_id: trade.bid_account_id },
          info: {
            positions: this.pub.positionRecords(acc),
            risk_info_before: riskBefore,
            risk_info_after: this.margin.riskInfo(acc),
            mark_prices: { [String(market)]: fmt(this.margin.mark(market), def.price_decimals) },
            assets: this.pub.assetRecords(acc),
            asset_index_prices: { [String(USDC)]: '1.000000' },
          },
          executed_at: this.now(),
        },
      });
    }
    this.pub.flush();
    return trade;
  }

  /** Sets an account's collateral, spot balances, positions and fee tier (control API). */
  setState(acc: AccountState, s: { collateral?: bigint; assets?: Map<number, bigint>; positions?: { market: number; size: bigint; entryQuote: bigint; marginMode?: 0 | 1; imf?: number; allocated?: bigint }[]; tier?: number }): void {
    if (s.collateral !== undefined) acc.collateral = s.collateral;
    if (s.assets) for (const [id, v] of s.assets) spot(acc.ledger, id).balance = v;
    if (s.positions) {
      for (const x of s.positions) {
        const def = this.def(x.market);
        const p = position(acc.ledger, def);
        p.size = x.size;
        p.entryQuote = x.entryQuote;
        if (x.marginMode !== undefined) p.marginMode = x.marginMode;
        if (x.imf !== undefined) p.imf = x.imf;
        if (x.allocated !== undefined) p.allocated = x.allocated;
        this.touchPosition(acc.index, x.market);
        this.reindexMarket(acc.index, x.market);
      }
    }
    if (s.tier !== undefined) acc.ledger.tier = s.tier;
    this.pub.dirtyAssets.add(acc.index);
    this.pub.flush();
  }

  // ---- margin, positions and records (the venue's interface to them) ---------------------------

  /** the mark price of a perpetual market in ticks: a price set by the control API, else the index */
  mark(market: number): number {
    return this.margin.mark(market);
  }
  accountValue(acc: AccountState): bigint {
    return this.margin.accountValue(acc);
  }
  totalSupplied(assetId: number): bigint {
    return this.margin.totalSupplied(assetId);
  }
  unrealized(p: Position): bigint {
    return this.margin.unrealized(p);
  }
  initialRequirement(acc: AccountState, except?: OrderState): bigint {
    return this.margin.initialRequirement(acc, except);
  }
  walkedInitialRequirement(acc: AccountState, except?: OrderState): bigint {
    return this.margin.walkedInitialRequirement(acc, except);
  }
  maintenanceRequirement(acc: AccountState): bigint {
    return this.margin.maintenanceRequirement(acc);
  }
  positionRecord(acc: AccountState, p: Position): Record<string, unknown> {
    return this.pub.positionRecord(acc, p);
  }
  positionRecords(acc: AccountState): Record<string, unknown>[] {
    return this.pub.positionRecords(acc);
  }
  assetRecord(acc: AccountState, assetId: number): Record<string, unknown> {
    return this.pub.assetRecord(acc, assetId);
  }
  assetRecords(acc: AccountState): Record<string, unknown>[] {
    return this.pub.assetRecords(acc);
  }
  spotEntryRecord(acc: AccountState, assetId: number): Record<string, unknown> {
    return this.pub.spotEntryRecord(acc, assetId);
  }
  orderRecord(o: OrderState): Record<string, unknown> {
    return this.pub.orderRecord(o);
  }
  /** Publishes every change since the last flush: book deltas, trades and the account channels. */
  flush(): void {
    this.pub.flush();
  }
}

/** a decimal text as an integer of 10^-decimals (exact, no floats) */
export function toUnits(text: string, decimals: number): bigint {
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(text.trim());
  if (!m) throw new ExchangeError(20001, `invalid decimal: ${text}`);
  const frac = (m[3] ?? '').padEnd(decimals, '0');
  if (frac.length > decimals && /[1-9]/.test(frac.slice(decimals))) throw new ExchangeError(20001, `too many decimals: ${text}`);
  const v = BigInt(m[2] + frac.slice(0, decimals));
  return m[1] === '-' ? -v : v;
}

/** event_info of a placement: {m, to: {i, a}, mo?} with the order index in exact digits */
function eventInfo(market: number, ids: string, account: number, maker?: { i: bigint; a: number }): string {
  const i = ids.includes(',') ? JSON.stringify(ids) : ids;
  const mo = maker ? `,"mo":{"i":${maker.i.toString()},"a":${maker.a}}` : '';
  return `{"m":${market},"to":{"i":${i},"a":${account}}${mo}}`;
}
