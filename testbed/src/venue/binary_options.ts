import type { Clock } from '../clock.ts';
import { fmt } from '../decimal.ts';
import { ExchangeError } from '../errors.ts';
import { SYNTHETIC_ASKER, SYNTHETIC_BIDDER, isLive, isSynthetic, newOrderState, orderRecord, txNumber, type AccountState, type OrderState, type Publish } from './state.ts';
import { registerMarket, unregisterMarkets, type MarketDef } from '../markets.ts';
import type { TxInfo } from '../txhash.ts';
import { upDownCandleAt, upDownMarket } from '../up_down.ts';
import { tradeRecord, type TradeIds } from '../records.ts';
import { Book, resting, type Resting } from './book.ts';
import { addTo, appendTo, publishAccountTrades, publishMarketTrades, publishOrders } from './changes.ts';

/**
 * "Up or Down" events: recurrent ETH and BTC series of 5 minutes to 4 hours on the testbed clock,
 * each occurrence with one binary-options book quoted in Up terms (price = probability of Up, 2
 * decimals; sizes in shares, 4 decimals). Buying Up at p costs p a share, selling Up (buying Down)
 * costs 1 - p a share unless it sells held Up shares; each matched Up/Down pair is backed by 1 USDC
 * that the winning side receives at settlement (0.5 each on a tie). Synthetic makers quote around
 * the probability implied by the underlying's series.
 */

export const BO_SYMBOLS = ['BTC', 'ETH'] as const;
export const BO_DURATIONS = [300, 900, 3_600, 14_400] as const;
/** occurrences listed ahead of the running one */
export const BO_LISTED_AHEAD = 2;
/** occurrences kept behind the running one (for series and history pages) */
export const BO_KEPT_BEHIND = 24;
/** the start price is published this long after the start */
export const BO_START_PRICE_DELAY_MS = 5_000;
/** waiting for settlement this long after the end, then in settlement, then settled */
export const BO_WAIT_MS = 10_000;
export const BO_IN_SETTLEMENT_MS = 5_000;
export const BO_PRICE_DECIMALS = 2;
export const BO_SIZE_DECIMALS = 4;
/** taker fee of the markets in percent; the account multiplier (`bo_fee_rate`) makes it 2 % */
export const BO_TAKER_FEE_PERCENT = '100.0000';
export const BO_ACCOUNT_FEE_RATE = '0.0200';
/** An account's binary-options fee tier and multipliers, as its limits report them. */
export interface BoFeeSettings {
  tier: string;
  /** taker multiplier of the market fee, a decimal text ("0.0200") */
  taker: string;
  maker: string;
}
export const BO_DEFAULT_FEES: Readonly<BoFeeSettings> = { tier: 'bo_1', taker: BO_ACCOUNT_FEE_RATE, maker: '0.0000' };
/** A decimal multiplier in millionths. */
const ppm = (rate: string): bigint => {
  const [whole, frac = ''] = rate.split('.');
  return BigInt(whole) * 1_000_000n + BigInt((frac + '000000').slice(0, 6));
};
const TICKS = 100; // price ticks per USDC
const LOT = 10_000; // lots per share
/** micro-USDC per (tick x lot): 1e6 / (100 x 10,000) */
const MICRO_PER_TICK_LOT = 1n;
/** micro-USDC one share pays */
const SHARE_PAYS = 1_000_000n;
const BO_ID_BASE = 1_000_000;

const TYPE_MARKET = 1;
const TIF_IOC = 0;
const TIF_POST_ONLY = 2;

export type BoStatus = 'inactive' | 'active' | 'waiting-for-settlement' | 'in-settlement' | 'settled';
export const OUTCOME = { None: 0, No: 1, Yes: 2 } as const;

const labelOf = (seconds: number) => (seconds % 3600 === 0 ? `${seconds / 3600}h` : `${seconds / 60}m`);
const symbolLabel = (seconds: number) => labelOf(seconds).toUpperCase();

export interface BoPosition {
  /** signed shares in lots: Up (Yes) positive */
  lots: bigint;
  /** cost of the held shares, micro-USDC */
  entryQuote: bigint;
}

export interface BoMarket {
  def: MarketDef;
  id: number;
  underlying: string;
  duration: number;
  /** seconds */
  start: number;
  end: number;
  tag: string;
  book: Book;
  status: BoStatus;
  outcome: number;
  /** settlement forced by the control: outcome and price */
  forced?: { outcome?: number; settlementPrice?: string };
  /** held in waiting-for-settlement until the control settles it */
  hold: boolean;
  settled: boolean;
  settlementPrice?: string;
  lastTrade: number;
  volumeLots: bigint;
  volumeQuote: bigint;
  /** the users' resting orders */
  orders: Set<OrderState>;
  /** synthetic levels currently in the book */
  synthetic: Resting[];
}

export interface BinaryOptionsOptions {
  clock: Clock;
  publish: Publish;
  accounts: Map<number, AccountState>;
  seed: number;
  /** the scale of a market's candle history, which the underlying's price series follows (default 1) */
  priceScale?: (marketId: number) => number;
  height: () => number;
  nextTradeId: () => bigint;
  nextOrderIndex: () => bigint;
  /** synthetic makers quote (default true) */
  generator?: boolean;
  /** the asset records of an account (published when its USDC changes) */
  assets?: (acc: AccountState) => Record<string, unknown>[];
}

export class BinaryOptions {
  readonly markets = new Map<number, BoMarket>();
  /** positions per account, per market */
  readonly positions = new Map<number, Map<number, BoPosition>>();
  /** USDC the synthetic makers paid (negative) or received */
  syntheticUsdc = 0n;
  /** USDC backing the open Up/Down pairs, per market */
  readonly escrow = new Map<number, bigint>();
  fees = 0n;
  /** symbols whose start price stays out of the events until released */
  readonly withheld = new Set<string>();
  /** markets whose synthetic quotes stand still (a check that must not race the makers) */
  readonly heldQuotes = new Set<number>();
  /** markets whose synthetic makers quote further from the fair price than 2 ticks, in ticks */
  readonly quoteSpread = new Map<number, number>();
  private nextSynthetic = (1n << 51n) + 1n;
  private dirtyStats = new Set<number>();
  private dirtyOrders = new Map<number, Set<OrderState>>();
  private dirtyPositions = new Map<number, Set<number>>();
  private dirtyAssets = new Set<number>();
  private newTrades = new Map<number, Record<string, unknown>[]>();
  private marketTrades = new Map<number, Record<string, unknown>[]>();
  private byIndex = new Map<bigint, OrderState>();
  /** accounts whose fee settings control changed */
  readonly feeSettings = new Map<number, BoFeeSettings>();

  constructor(private o: BinaryOptionsOptions) {}

  reset(): void {
    unregisterMarkets([...this.markets.keys()]);
    this.markets.clear();
    this.positions.clear();
    this.escrow.clear();
    this.withheld.clear();
    this.heldQuotes.clear();
    this.quoteSpread.clear();
    this.byIndex.clear();
    this.feeSettings.clear();
    this.syntheticUsdc = 0n;
    this.fees = 0n;
    this.clearDirty();
  }

  /** An account's fee settings (the defaults unless control set others). */
  feesOf(account: number): BoFeeSettings {
    return this.feeSettings.get(account) ?? BO_DEFAULT_FEES;
  }

  private clearDirty(): void {
    this.dirtyStats.clear();
    this.dirtyOrders.clear();
    this.dirtyPositions.clear();
    this.dirtyAssets.clear();
    this.newTrades.clear();
    this.marketTrades.clear();
  }

  private nowMs(): number {
    return this.o.clock.nowMs();
  }

  // ---- the series ---------------------------------------------------------------------------------

  static idOf(underlying: string, duration: number, start: number): number {
    const series = BO_SYMBOLS.indexOf(underlying as never) * BO_DURATIONS.length + BO_DURATIONS.indexOf(duration as never);
    return BO_ID_BASE + series * 1_000_000_000 + start / 300;
  }

  isBoMarket(id: number): boolean {
    return id >= BO_ID_BASE && this.lookup(id) !== undefined;
  }

  /** the market of an id, created when the id names a listed occurrence */
  lookup(id: number): BoMarket | undefined {
    const known = this.markets.get(id);
    if (known) return known;
    if (!Number.isSafeInteger(id) || id < BO_ID_BASE) return undefined;
    const rest = id - BO_ID_BASE;
    const series = Math.floor(rest / 1_000_000_000);
    const start = (rest % 1_000_000_000) * 300;
    const underlying = BO_SYMBOLS[Math.floor(series / BO_DURATIONS.length)];
    const duration = BO_DURATIONS[series % BO_DURATIONS.length];
    if (!underlying || !duration || start % duration !== 0 || !this.listed(duration, start)) return undefined;
    return this.market(underlying, duration, start);
  }

  /** whether an occurrence start is in the listed window of its series */
  private listed(duration: number, start: number): boolean {
    const now = Math.floor(this.nowMs() / 1000);
    const current = Math.floor(now / duration) * duration;
    return start <= current + BO_LISTED_AHEAD * duration && start >= current - BO_KEPT_BEHIND * duration;
  }

  private market(underlying: string, duration: number, start: number): BoMarket {
    const id = BinaryOptions.idOf(underlying, duration, start);
    let m = this.markets.get(id);
    if (m) return m;
    const def: MarketDef = {
      market_id: id,
      symbol: `${underlying}-UPDOWN-${symbolLabel(duration)}-${start}`,
      market_type: 'bo',
      base_asset_id: 0,
      quote_asset_id: 3,
      size_decimals: BO_SIZE_DECIMALS,
      price_decimals: BO_PRICE_DECIMALS,
      base_price: 0.5,
      min_base_amount: '1.0000',
      min_quote_amount: '0.010000',
      default_initial_margin_fraction: 0,
      min_initial_margin_fraction: 0,
      maintenance_margin_fraction: 0,
      closeout_margin_fraction: 0,
    };
    m = {
      def,
      id,
      underlying,
      duration,
      start,
      end: start + duration,
      tag: `${underlying.toLowerCase()}-updown-${labelOf(duration)}`,
      book: new Book(),
      status: 'inactive',
      outcome: OUTCOME.None,
      hold: false,
      settled: false,
      lastTrade: 0,
      volumeLots: 0n,
      volumeQuote: 0n,
      orders: new Set(),
      synthetic: [],
    };
    this.markets.set(id, m);
    registerMarket(def);
    this.advanceMarket(m);
    return m;
  }

  /** every listed occurrence of every series, oldest first */
  listedMarkets(): BoMarket[] {
    const now = Math.floor(this.nowMs() / 1000);
    const out: BoMarket[] = [];
    for (const underlying of BO_SYMBOLS) {
      for (const duration of BO_DURATIONS) {
        const current = Math.floor(now / duration) * duration;
        for (let k = -BO_KEPT_BEHIND; k <= BO_LISTED_AHEAD; k++) out.push(this.market(underlying, duration, current + k * duration));
      }
    }
    return out.sort((a, b) => a.start - b.start || a.id - b.id);
  }

  // ---- prices of the underlying -----------------------------------------------------------------

  /** the price of the underlying at the start of a second (the 1-second candle's open) */
  priceAt(underlying: string, second: number): string {
    const def = upDownMarket(underlying)!;
    return upDownCandleAt(def, this.o.seed, '5m', '1s', second, this.o.priceScale?.(def.market_id)).open;
  }

  startPrice(m: BoMarket): string | undefined {
    if (this.withheld.has(m.underlying)) return undefined;
    if (this.nowMs() < m.start * 1000 + BO_START_PRICE_DELAY_MS) return undefined;
    return this.priceAt(m.underlying, m.start);
  }

  /** the probability of Up implied by the series: the move so far against the time left */
  impliedUp(m: BoMarket): number {
    const now = this.nowMs() / 1000;
    if (now < m.start) return 0.5;
    const second = Math.min(Math.floor(now), m.end);
    const beat = Number(this.priceAt(m.underlying, m.start));
    const price = Number(this.priceAt(m.underlying, second));
    const left = Math.max(1, m.end - now);
    // about 0.05 % per square-root minute
    const sigma = 0.0005 * Math.sqrt(left / 60);
    const z = Math.log(price / beat) / sigma;
    return 1 / (1 + Math.exp(-1.7 * z));
  }

  // ---- the clock ----------------------------------------------------------------------------------

  /** Brings every market's status up to the clock, settles what is due and requotes; publishes. */
  advance(): void {
    for (const m of this.markets.values()) this.advanceMarket(m);
    this.flush();
  }

  private advanceMarket(m: BoMarket): void {
    const now = this.nowMs();
    if (m.settled) return;
    let status: BoStatus;
    if (now < m.start * 1000) status = 'inactive';
    else if (now < m.end * 1000) status = 'active';
    else if (m.hold || now < m.end * 1000 + BO_WAIT_MS) status = 'waiting-for-settlement';
    else if (now < m.end * 1000 + BO_WAIT_MS + BO_IN_SETTLEMENT_MS) status = 'in-settlement';
    else status = 'settled';
    if (status !== 'active' && status !== 'inactive') this.closeTrading(m);
    if (status === 'in-settlement' && m.status !== 'in-settlement') this.decide(m);
    if (status === 'settled') {
      this.decide(m);
      this.payOut(m);
    }
    if (status !== m.status) {
      m.status = status;
      this.dirtyStats.add(m.id);
    }
    if (status === 'active' && this.o.generator !== false) this.requote(m);
  }

  /** the outcome from the prices: Yes above the price to beat, No below, None when equal */
  private decide(m: BoMarket): void {
    if (m.settlementPrice !== undefined) return;
    const beat = this.priceAt(m.underlying, m.start);
    const price = m.forced?.settlementPrice ?? this.priceAt(m.underlying, m.end);
    m.settlementPrice = price;
    const cmp = compareDecimal(price, beat);
    m.outcome = m.forced?.outcome ?? (cmp > 0 ? OUTCOME.Yes : cmp < 0 ? OUTCOME.No : OUTCOME.None);
    this.dirtyStats.add(m.id);
  }

  /** Ends trading: the users' orders are canceled and the synthetic levels leave. */
  private closeTrading(m: BoMarket): void {
    for (const r of m.synthetic) m.book.remove(r);
    m.synthetic = [];
    for (const o of [...m.orders]) this.finish(m, o, 'canceled-expired');
  }

  /** One settlement trade per position; the winners are paid from the market's escrow. */
  private payOut(m: BoMarket): void {
    if (m.settled) return;
    m.settled = true;
    m.status = 'settled';
    this.dirtyStats.add(m.id);
    const upPays = m.outcome === OUTCOME.Yes ? SHARE_PAYS : m.outcome === OUTCOME.No ? 0n : SHARE_PAYS / 2n;
    const settlePrice = m.outcome === OUTCOME.Yes ? TICKS : m.outcome === OUTCOME.No ? 0 : TICKS / 2;
    const priceText = m.outcome === OUTCOME.Yes ? '1' : m.outcome === OUTCOME.No ? '0' : '0.5';
    for (const [account, byMarket] of this.positions) {
      const p = byMarket.get(m.id);
      if (!p || p.lots === 0n) continue;
      const shares = p.lots < 0n ? -p.lots : p.lots;
      const perShare = p.lots > 0n ? upPays : SHARE_PAYS - upPays;
      const payout = (perShare * shares) / BigInt(LOT);
      this.credit(account, payout);
      this.escrow.set(m.id, (this.escrow.get(m.id) ?? 0n) - payout);
      const long = p.lots > 0n;
      // a settlement reads Long on the ask side and Short on the bid side
      const rec = this.trade(m, shares, settlePrice, !long, { ask_id: 0n, bid_id: 0n, ask_account_id: long ? account : -1, bid_account_id: long ? -1 : account, ask_client_id: 0n, bid_client_id: 0n });
      Object.assign(rec, {
        type: 'market-settlement',
        price: priceText,
        usd_amount: fmt(payout, 6),
        taker_position_size_before: fmt(p.lots, BO_SIZE_DECIMALS),
        taker_entry_quote_before: fmt(p.entryQuote, 6),
        taker_position_sign_changed: true,
      });
      byMarket.delete(m.id);
      this.record(account, rec);
      this.touchPosition(account, m.id);
    }
  }

  // ---- synthetic makers ---------------------------------------------------------------------------

  /** Sets how far (in ticks) a market's makers quote from the fair price, and quotes afresh at once. */
  setQuoteSpread(id: number, ticks: number): void {
    const m = this.lookup(id);
    if (!m) return;
    if (ticks === 2) this.quoteSpread.delete(id);
    else this.quoteSpread.set(id, ticks);
    const held = this.heldQuotes.delete(id);
    this.advance();
    if (held) this.heldQuotes.add(id);
  }

  private requote(m: BoMarket): void {
    if (this.heldQuotes.has(m.id) && m.synthetic.length > 0) return;
    for (const r of m.synthetic) m.book.remove(r);
    m.synthetic = [];
    const fair = Math.round(this.impliedUp(m) * TICKS);
    const bestUserBid = firstUser(m.book, false);
    const bestUserAsk = firstUser(m.book, true);
    const spread = this.quoteSpread.get(m.id) ?? 2;
    for (let k = 0; k < 3; k++) {
      let ask = Math.min(TICKS - 1, Math.max(2, fair + spread + k));
      let bid = Math.max(1, Math.min(TICKS - 2, fair - spread - k));
      if (bestUserBid !== undefined && ask <= bestUserBid) ask = bestUserBid + 1 + k;
      if (bestUserAsk !== undefined && bid >= bestUserAsk) bid = bestUserAsk - 1 - k;
      const size = 200 * LOT * (k + 1);
      if (ask <= TICKS - 1) this.addSynthetic(m, true, ask, size);
      if (bid >= 1) this.addSynthetic(m, false, bid, size);
    }
  }

  private addSynthetic(m: BoMarket, isAsk: boolean, price: number, size: number): void {
    const r = resting(this.nextSynthetic++, isAsk ? SYNTHETIC_ASKER : SYNTHETIC_BIDDER, price, isAsk, size);
    m.book.add(r);
    m.synthetic.push(r);
  }

  // ---- orders -------------------------------------------------------------------------------------

  /** Places a create-order transaction on a binary-options book; answers its event_info. */
  place(acc: AccountState, info: TxInfo, nonce: number, _txHash: string): string {
    const m = this.lookup(txNumber(info.MarketIndex));
    if (!m) throw new ExchangeError(21602, 'invalid market index');
    this.advanceMarket(m);
    const now = this.nowMs();
    const o = newOrderState(info, { orderIndex: this.o.nextOrderIndex(), market: m.id, owner: acc.index, nonce, nowMs: now, height: this.o.height(), trigger: false });
    acc.orders.set(o.order_index, o);
    this.byIndex.set(o.order_index, o);
    const first = this.execute(m, acc, o);
    this.flush();
    const mo = first ? `,"mo":{"i":${first.i.toString()},"a":${first.a}}` : '';
    return `{"m":${m.id},"to":{"i":${o.order_index.toString()},"a":${acc.index}}${mo}}`;
  }

  private execute(m: BoMarket, acc: AccountState, o: OrderState): { i: bigint; a: number } | undefined {
    if (m.status !== 'active') return this.finish(m, o, 'canceled-market-not-active'), undefined;
    if (o.price < 1 || o.price > TICKS - 1 || o.remaining_base_amount <= 0) return this.finish(m, o, 'canceled-invalid-balance'), undefined;
    const immediate = o.type === TYPE_MARKET || o.time_in_force === TIF_IOC;
    const opposite = m.book.bestPrice(!o.is_ask);
    const crosses = opposite !== undefined && (o.is_ask ? opposite >= o.price : opposite <= o.price);
    if (o.time_in_force === TIF_POST_ONLY && !immediate && crosses) return this.finish(m, o, 'canceled-post-only'), undefined;
    // what the whole order may cost at its own price must be free
    if (this.orderCost(acc.index, m, o.is_ask, o.price, o.remaining_base_amount) > this.available(acc)) return this.finish(m, o, 'canceled-invalid-balance'), undefined;
    let first: { i: bigint; a: number } | undefined;
    let self = false;
    const side = m.book.side(!o.is_ask);
    while (o.remaining_base_amount > 0) {
      const lv = side.first();
      if (!lv || (o.is_ask ? lv.price < o.price : lv.price > o.price)) break;
      const maker = lv.head!;
      if (maker.account === acc.index) {
        self = true;
        break;
      }
      const qty = Math.min(maker.remaining, o.remaining_base_amount);
      this.fill(m, maker, acc.index, o, qty, lv.price);
      first ??= { i: maker.id, a: maker.account };
    }
    if (o.remaining_base_amount === 0) this.finish(m, o, 'filled');
    else if (self) this.finish(m, o, 'canceled-self-trade');
    else if (immediate) this.finish(m, o, o.type === TYPE_MARKET ? 'canceled-too-much-slippage' : 'canceled-not-enough-liquidity');
    else {
      const r = resting(o.order_index, acc.index, o.price, o.is_ask, o.remaining_base_amount);
      m.book.add(r);
      restingOf.set(o, r);
      m.orders.add(o);
      o.status = 'open';
      this.touchOrder(o);
    }
    return first;
  }

  private finish(m: BoMarket, o: OrderState, status: string): void {
    const r = restingOf.get(o);
    if (r) {
      m.book.remove(r);
      restingOf.delete(o);
    }
    m.orders.delete(o);
    o.status = status;
    if (status !== 'filled') o.remaining_base_amount = 0;
    o.updated_at = Math.floor(this.nowMs() / 1000);
    o.block_height = this.o.height();
    this.touchOrder(o);
  }

  cancel(acc: AccountState, market: number, index: bigint): void {
    const m = this.lookup(market);
    const o = acc.orders.get(index);
    if (!m || !o || o.market_index !== m.id || !isLive(o.status)) throw new ExchangeError(21700, 'invalid order index');
    this.finish(m, o, 'canceled');
    this.flush();
  }

  cancelAll(acc: AccountState, market?: number): void {
    for (const o of acc.orders.values()) {
      if (!isLive(o.status) || (market !== undefined && o.market_index !== market)) continue;
      const m = this.markets.get(o.market_index);
      if (m) this.finish(m, o, 'canceled');
    }
    this.flush();
  }

  // ---- money --------------------------------------------------------------------------------------

  position(account: number, market: number): BoPosition {
    let byMarket = this.positions.get(account);
    if (!byMarket) this.positions.set(account, (byMarket = new Map()));
    let p = byMarket.get(market);
    if (!p) byMarket.set(market, (p = { lots: 0n, entryQuote: 0n }));
    return p;
  }

  /** USDC an order at price (ticks) of size (lots) ties up: buying Up p, selling (1 - p) for what is not sold from held Up shares */
  orderCost(account: number, m: BoMarket, isAsk: boolean, price: number, lots: number, held?: bigint): bigint {
    const p = held ?? this.positions.get(account)?.get(m.id)?.lots ?? 0n;
    const closes = isAsk ? (p > 0n ? p : 0n) : p < 0n ? -p : 0n;
    const opening = BigInt(lots) - (closes < BigInt(lots) ? closes : BigInt(lots));
    const perLot = BigInt(isAsk ? TICKS - price : price) * MICRO_PER_TICK_LOT;
    return opening * perLot;
  }

  /** USDC locked by an account's resting orders */
  locked(account: number): bigint {
    let total = 0n;
    for (const m of this.markets.values()) {
      let bids = 0n;
      let asks = 0n;
      for (const o of m.orders) {
        if (o.owner_account_index !== account) continue;
        if (o.is_ask) asks += BigInt(o.remaining_base_amount) * BigInt(TICKS - o.price);
        else bids += BigInt(o.remaining_base_amount) * BigInt(o.price);
      }
      if (bids === 0n && asks === 0n) continue;
      const held = this.positions.get(account)?.get(m.id)?.lots ?? 0n;
      // held shares cover orders that sell them
      const same = held < 0n ? asks : bids;
      const opposite = (held < 0n ? bids : asks) - (held < 0n ? -held : held) * BigInt(TICKS);
      total += [same, opposite, 0n].reduce((a, b) => (b > a ? b : a));
    }
    return total * MICRO_PER_TICK_LOT;
  }

  available(acc: AccountState): bigint {
    return acc.collateral - this.locked(acc.index);
  }

  /** entry cost of the open binary-options shares of an account (part of its asset value) */
  entryQuotes(account: number): bigint {
    let total = 0n;
    for (const p of this.positions.get(account)?.values() ?? []) total += p.entryQuote;
    return total;
  }

  private credit(account: number, amount: bigint): void {
    if (isSynthetic(account)) {
      this.syntheticUsdc += amount;
      return;
    }
    const acc = this.o.accounts.get(account);
    if (!acc) return;
    acc.collateral += amount;
    this.dirtyAssets.add(account);
  }

  /**
   * One side of a fill: closes held opposite shares first (receiving their side's price), then
   * opens the rest (paying its side's price). Answers the position before and the fee.
   */
  private settleSide(m: BoMarket, account: number, buysUp: boolean, lots: number, price: number, taker: boolean): { before: bigint; entryBefore: bigint; fee: bigint } {
    const p = this.position(account, m.id);
    const before = p.lots;
    const entryBefore = p.entryQuote;
    const q = BigInt(lots);
    const sidePrice = BigInt(buysUp ? price : TICKS - price);
    const heldOpposite = buysUp ? (p.lots < 0n ? -p.lots : 0n) : p.lots > 0n ? p.lots : 0n;
    const closing = heldOpposite < q ? heldOpposite : q;
    const opening = q - closing;
    if (closing > 0n) {
      // a held share of the other side is worth 1 - this side's price
      const receive = closing * BigInt(TICKS) * MICRO_PER_TICK_LOT - closing * sidePrice * MICRO_PER_TICK_LOT;
      const released = (p.entryQuote * closing) / heldOpposite;
      p.entryQuote -= released;
      p.lots += buysUp ? closing : -closing;
      this.credit(account, receive);
      this.escrow.set(m.id, (this.escrow.get(m.id) ?? 0n) - receive);
    }
    if (opening > 0n) {
      const pay = opening * sidePrice * MICRO_PER_TICK_LOT;
      p.entryQuote += pay;
      p.lots += buysUp ? opening : -opening;
      this.credit(account, -pay);
      this.escrow.set(m.id, (this.escrow.get(m.id) ?? 0n) + pay);
    }
    if (p.lots === 0n) p.entryQuote = 0n;
    let fee = 0n;
    if (taker) {
      // rate x shares x p x (1 - p), in micro-USDC, rounded down
      fee = (ppm(this.feesOf(account).taker) * q * BigInt(price) * BigInt(TICKS - price)) / (BigInt(LOT) * BigInt(TICKS) * BigInt(TICKS));
      this.credit(account, -fee);
      this.fees += fee;
    }
    if (!isSynthetic(account)) this.touchPosition(account, m.id);
    return { before, entryBefore, fee };
  }

  private fill(m: BoMarket, maker: Resting, takerAccount: number, taker: OrderState, qty: number, price: number): void {
    m.book.resize(maker, maker.remaining - qty);
    const makerOrder = this.byIndex.get(maker.id);
    if (maker.remaining <= 0) m.synthetic = m.synthetic.filter((r) => r !== maker);
    const mk = this.settleSide(m, maker.account, !maker.isAsk, qty, price, false);
    const tk = this.settleSide(m, takerAccount, !taker.is_ask, qty, price, true);
    for (const [o, acc] of [[makerOrder, maker.account], [taker, takerAccount]] as const) {
      if (!o) continue;
      o.filled_base_amount += qty;
      o.remaining_base_amount -= qty;
      o.updated_at = Math.floor(this.nowMs() / 1000);
      if (o !== taker && o.remaining_base_amount === 0) {
        restingOf.delete(o);
        m.orders.delete(o);
        o.status = 'filled';
      }
      this.touchOrder(o);
      void acc;
    }
    m.lastTrade = price;
    m.volumeLots += BigInt(qty);
    m.volumeQuote += BigInt(qty) * BigInt(price);
    this.dirtyStats.add(m.id);
    const askIsMaker = maker.isAsk;
    const takerId = taker.order_index;
    const makerClient = BigInt(makerOrder?.client_order_index ?? 0);
    const takerClient = BigInt(taker.client_order_index);
    const rec = this.trade(m, BigInt(qty), price, askIsMaker, {
      ask_id: askIsMaker ? maker.id : takerId,
      bid_id: askIsMaker ? takerId : maker.id,
      ask_account_id: askIsMaker ? maker.account : takerAccount,
      bid_account_id: askIsMaker ? takerAccount : maker.account,
      ask_client_id: askIsMaker ? makerClient : takerClient,
      bid_client_id: askIsMaker ? takerClient : makerClient,
    });
    Object.assign(rec, {
      taker_fee: fmt(tk.fee, 6),
      taker_position_size_before: fmt(tk.before, BO_SIZE_DECIMALS),
      taker_entry_quote_before: fmt(tk.entryBefore, 6),
      maker_fee: fmt(mk.fee, 6),
      maker_position_size_before: fmt(mk.before, BO_SIZE_DECIMALS),
      maker_entry_quote_before: fmt(mk.entryBefore, 6),
    });
    this.record(takerAccount, rec);
    if (!isSynthetic(maker.account)) this.record(maker.account, rec);
    appendTo(this.marketTrades, m.id, rec);
  }

  /** The trade record of `lots` shares at `price` ticks, its quote exact to the micro-USDC. */
  private trade(m: BoMarket, lots: bigint, price: number, isMakerAsk: boolean, ids: TradeIds): Record<string, unknown> {
    const rec = tradeRecord(m, { trade_id: 0, price, size: Number(lots), is_maker_ask: isMakerAsk, timestamp: this.nowMs() }, this.o.nextTradeId(), ids, this.o.height());
    rec.usd_amount = fmt(lots * BigInt(price) * MICRO_PER_TICK_LOT, 6);
    return rec;
  }

  private record(account: number, rec: Record<string, unknown>): void {
    const acc = this.o.accounts.get(account);
    if (!acc) return;
    acc.ledger.trades.push(rec);
    appendTo(this.newTrades, account, rec);
  }

  private touchOrder(o: OrderState): void {
    addTo(this.dirtyOrders, o.owner_account_index, o);
    this.dirtyAssets.add(o.owner_account_index);
  }

  private touchPosition(account: number, market: number): void {
    addTo(this.dirtyPositions, account, market);
  }

  // ---- records ------------------------------------------------------------------------------------

  positionRecord(account: number, market: number): Record<string, unknown> {
    const p = this.positions.get(account)?.get(market) ?? { lots: 0n, entryQuote: 0n };
    const shares = p.lots < 0n ? -p.lots : p.lots;
    // average entry in side terms, 2 decimals (micro-USDC per share / 10^6)
    const avg = shares === 0n ? 0n : (p.entryQuote * BigInt(LOT)) / shares;
    return { market_id: market, sign: p.lots < 0n ? -1 : 1, size: fmt(shares, BO_SIZE_DECIMALS), entry_quote: fmt(p.entryQuote, 6), avg_entry_price: fmt(avg, 6) };
  }

  positionRecords(account: number): Record<string, unknown>[] {
    return [...(this.positions.get(account)?.entries() ?? [])].filter(([, p]) => p.lots !== 0n).map(([id]) => this.positionRecord(account, id));
  }

  stats(m: BoMarket): Record<string, unknown> {
    const ask = m.book.bestPrice(true);
    const bid = m.book.bestPrice(false);
    const price = (t: number | undefined) => (t === undefined ? '0' : fmt(t, BO_PRICE_DECIMALS));
    const mid = ask !== undefined && bid !== undefined ? fmt(Math.round(((ask + bid) / 2) * 100), 4) : '0';
    const oi = this.openInterest(m);
    return {
      symbol: m.def.symbol,
      market_id: m.id,
      mid_price: mid,
      best_ask_price: price(ask),
      best_bid_price: price(bid),
      last_trade_price: price(m.lastTrade || undefined),
      daily_base_token_volume: fmt(m.volumeLots, BO_SIZE_DECIMALS),
      daily_quote_token_volume: fmt(m.volumeQuote * MICRO_PER_TICK_LOT, 6),
      daily_price_low: price(m.lastTrade || undefined),
      daily_price_high: price(m.lastTrade || undefined),
      daily_price_change: '0',
      lifetime_quote_token_volume: fmt(m.volumeQuote * MICRO_PER_TICK_LOT, 6),
      lifetime_base_token_volume: fmt(m.volumeLots, BO_SIZE_DECIMALS),
      open_interest: fmt(oi, BO_SIZE_DECIMALS),
      status: m.status,
      outcome: m.outcome,
    };
  }

  /** shares of Up held (= shares of Down held) */
  openInterest(m: BoMarket): bigint {
    let up = 0n;
    for (const byMarket of this.positions.values()) {
      const p = byMarket.get(m.id);
      if (p && p.lots > 0n) up += p.lots;
    }
    return up;
  }

  marketRecord(m: BoMarket): Record<string, unknown> {
    const stats = this.stats(m);
    return {
      symbol: m.def.symbol,
      market_id: m.id,
      marketSlotId: m.id,
      market_type: 'bo',
      base_asset_id: 0,
      quote_asset_id: 3,
      status: m.status,
      taker_fee: BO_TAKER_FEE_PERCENT,
      is_taker_fee_enabled: true,
      maker_fee: '0.0000',
      is_maker_fee_enabled: false,
      liquidation_fee: '0.0000',
      min_base_amount: m.def.min_base_amount,
      min_quote_amount: m.def.min_quote_amount,
      order_quote_limit: '100000.000000',
      supported_size_decimals: BO_SIZE_DECIMALS,
      supported_price_decimals: BO_PRICE_DECIMALS,
      supported_quote_decimals: 6,
      created_at: String(m.start - 2 * m.duration),
      multiplier: '1',
      start_timestamp: m.start * 1000,
      end_timestamp: m.end * 1000,
      open_interest: stats.open_interest,
      open_interest_limit: '1000000.0000',
      open_interest_usd: stats.open_interest,
      outcome: m.outcome,
      operator_account_index: 0,
      fee_collector_account_index: 0,
      settlement_cap: '1',
      settlement_type: 'binary',
      settlement_price: m.settlementPrice ?? '',
      default_price: '0.50',
      is_frozen: false,
      market_deployer: null,
      size_decimals: BO_SIZE_DECIMALS,
      price_decimals: BO_PRICE_DECIMALS,
      stats,
    };
  }

  eventRecord(m: BoMarket): Record<string, unknown> {
    const start = this.startPrice(m);
    const settlement = m.settled || m.status === 'in-settlement' ? m.settlementPrice : undefined;
    return {
      event_id: m.id,
      title: `${m.underlying} Up or Down - ${labelOf(m.duration)}`,
      description: `Resolves Up if the ${m.underlying} price at the end of the window is above the price at its start, Down if below; a tie refunds both sides.`,
      creator_account_index: 0,
      created_at: (m.start - 2 * m.duration) * 1000,
      tag: m.tag,
      event_kind: 'recurrent',
      recurrence_period_seconds: m.duration,
      start_at: m.start * 1000,
      end_at: m.end * 1000,
      metadata: { type: 'updown', symbol: m.underlying.toLowerCase(), start_price: start ?? '', settlement_price: settlement ?? '' },
      order_books: [this.marketRecord(m)],
      lifetime_quote_token_volume: fmt(m.volumeQuote * MICRO_PER_TICK_LOT, 6),
    };
  }

  /** The events matching a query; sorted, limited, with a cursor of the last id. */
  events(q: EventQuery): { events: Record<string, unknown>[]; next_cursor?: string } {
    this.advance();
    let list = this.listedMarkets();
    const now = this.nowMs();
    if (q.eventIds) list = list.filter((m) => q.eventIds!.includes(m.id));
    if (q.marketIds) list = list.filter((m) => q.marketIds!.includes(m.id));
    if (q.tag !== undefined) list = list.filter((m) => m.tag === q.tag);
    if (q.eventKind !== undefined && q.eventKind !== 'recurrent') list = [];
    if (q.startFrom !== undefined) list = list.filter((m) => m.start >= q.startFrom!);
    if (q.startBefore !== undefined) list = list.filter((m) => m.start < q.startBefore!);
    if (q.active) list = list.filter((m) => m.end * 1000 > now);
    const desc = q.order === 'desc';
    const key = (m: BoMarket) => (q.sort === 'id' ? m.id : m.start);
    list.sort((a, b) => (key(a) - key(b) || a.id - b.id) * (desc ? -1 : 1));
    if (q.cursor !== undefined) {
      const at = list.findIndex((m) => String(m.id) === q.cursor);
      if (at >= 0) list = list.slice(at + 1);
    }
    const page = list.slice(0, q.limit);
    return { events: page.map((m) => this.eventRecord(m)), ...(list.length > q.limit ? { next_cursor: String(page[page.length - 1].id) } : {}) };
  }

  /** the resting orders of a book, best first */
  bookOrders(id: number, limit: number): Record<string, unknown> {
    const m = this.lookup(id);
    if (!m) throw new ExchangeError(21602, 'invalid market index');
    const side = (isAsk: boolean) => {
      const out: Record<string, unknown>[] = [];
      for (const lv of m.book.side(isAsk).levels) {
        for (const r of lv.orders) {
          if (out.length >= limit) break;
          const o = this.byIndex.get(r.id);
          out.push({
            order_index: Number(r.id),
            order_id: r.id.toString(),
            owner_account_index: r.account,
            initial_base_amount: fmt(o?.initial_base_amount ?? r.remaining, BO_SIZE_DECIMALS),
            remaining_base_amount: fmt(r.remaining, BO_SIZE_DECIMALS),
            price: fmt(r.price, BO_PRICE_DECIMALS),
            order_expiry: o?.order_expiry ?? 0,
            transaction_time: (o?.timestamp ?? this.nowMs()) * 1000,
          });
        }
      }
      return out;
    };
    const asks = side(true);
    const bids = side(false);
    return { total_asks: asks.length, asks, total_bids: bids.length, bids };
  }

  bookSnapshot(id: number): Record<string, unknown> | undefined {
    const m = this.lookup(id);
    if (!m) return undefined;
    const lv = (isAsk: boolean) => m.book.levels(isAsk).map(([p, s]) => ({ price: fmt(p, BO_PRICE_DECIMALS), size: fmt(s, BO_SIZE_DECIMALS) }));
    return { timestamp: this.nowMs(), order_book: { code: 0, asks: lv(true), bids: lv(false), offset: 0 } };
  }

  allStats(): Record<string, unknown> {
    return Object.fromEntries([...this.markets.values()].map((m) => [String(m.id), this.stats(m)]));
  }

  // ---- control ------------------------------------------------------------------------------------

  /** Settles a market now (or holds it in waiting-for-settlement). */
  settleNow(id: number, o: { outcome?: number; settlementPrice?: string; hold?: boolean }): BoMarket {
    const m = this.lookup(id);
    if (!m) throw new ExchangeError(21602, 'invalid market index');
    if (m.settled) throw new ExchangeError(21602, 'market already settled');
    if (o.hold) {
      m.hold = true;
      this.advance();
      return m;
    }
    m.hold = false;
    m.forced = { outcome: o.outcome, settlementPrice: o.settlementPrice };
    m.settlementPrice = undefined;
    this.closeTrading(m);
    this.decide(m);
    this.payOut(m);
    this.flush();
    return m;
  }

  // ---- publishing ---------------------------------------------------------------------------------

  flush(): void {
    const P = this.o.publish;
    for (const m of this.markets.values()) {
      const d = m.book.drain();
      if (d.asks.length === 0 && d.bids.length === 0) continue;
      const lv = ([p, s]: [number, number]) => ({ price: fmt(p, BO_PRICE_DECIMALS), size: fmt(s, BO_SIZE_DECIMALS) });
      P(`order_book/${m.id}`, 'order_book', { timestamp: this.nowMs(), order_book: { code: 0, asks: d.asks.map(lv), bids: d.bids.map(lv), offset: 0 } });
      this.dirtyStats.add(m.id);
    }
    publishMarketTrades(P, this.marketTrades);
    if (this.dirtyStats.size > 0) {
      const stats: Record<string, unknown> = {};
      for (const id of this.dirtyStats) stats[String(id)] = this.stats(this.markets.get(id)!);
      P('bo_market_stats/all', 'bo_market_stats', { bo_market_stats: stats });
    }
    publishOrders(P, this.dirtyOrders, (o) => orderRecord(o));
    publishAccountTrades(P, this.newTrades, this.o.accounts);
    for (const [account, markets] of this.dirtyPositions) {
      P(`account_all_positions_fe/${account}`, 'account_all_positions_fe', {
        positions: {},
        bo_positions: Object.fromEntries([...markets].map((id) => [String(id), this.positionRecord(account, id)])),
        shares: [],
      });
    }
    for (const account of this.dirtyAssets) {
      const acc = this.o.accounts.get(account);
      if (acc && this.o.assets) P(`account_all_assets/${account}`, 'account_all_assets', { assets: Object.fromEntries(this.o.assets(acc).map((a) => [String(a.asset_id), a])) });
    }
    this.clearDirty();
  }
}

const restingOf = new WeakMap<OrderState, Resting>();

export interface EventQuery {
  eventIds?: number[];
  marketIds?: number[];
  tag?: string;
  eventKind?: string;
  startFrom?: number;
  startBefore?: number;
  active?: boolean;
  sort?: 'id' | 'start_at';
  order?: 'asc' | 'desc';
  cursor?: string;
  limit: number;
}

/** the best price of the users' (not synthetic) orders on one side */
function firstUser(book: Book, isAsk: boolean): number | undefined {
  for (const lv of book.side(isAsk).levels) if (lv.orders.some((r) => !isSynthetic(r.account))) return lv.price;
  return undefined;
}

/** compares two decimal texts */
export function compareDecimal(a: string, b: string): number {
  const [ai, af = ''] = a.split('.');
  const [bi, bf = ''] = b.split('.');
  const d = Math.max(af.length, bf.length);
  const x = BigInt(ai + af.padEnd(d, '0'));
  const y = BigInt(bi + bf.padEnd(d, '0'));
  return x === y ? 0 : x > y ? 1 : -1;
}
