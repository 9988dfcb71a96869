// Rows of the trade-history table, seen from one account A: side texts, fees in integer
// micro-units, closed PnL (flips, deleverages, spot sells) and the aggregation of fills by order.
import Decimal from 'decimal.js';
import type { IdMap, MarketMeta, StoredTrade, TableFilters } from '../../../core/state';
import { isSpotMarket, marketSymbols, toMilliseconds } from '../../../core/state';
import { TradeType } from '../../../core/rest/enumerations';
import { passesMarketType } from './filters';
import { mergeById } from './order_history';

/** Trades before this time (1 May 2025 18:10 UTC) have plain side texts and no closed PnL. */
export const SIDE_TEXT_CUTOFF_MS = 1_746_123_000_000;
/** Spot sells without a PnL field from this time on (24 Feb 2026 13:24 UTC) get one from the average entry. */
export const SPOT_PNL_CUTOFF_MS = 1_771_939_440_000;
export const TRADE_PAGE_SIZE = 100;
const MICRO = new Decimal(1_000_000);

export const isAskAccount = (t: Pick<StoredTrade, 'ask_account_id'>, account: number) => t.ask_account_id === account;
/** A is the maker when (A is the ask account) equals `is_maker_ask`. */
export const isMaker = (t: Pick<StoredTrade, 'ask_account_id' | 'is_maker_ask'>, account: number) => (t.ask_account_id === account) === t.is_maker_ask;

const isDeleverage = (t: Pick<StoredTrade, 'type'>) => t.type === TradeType.Deleverage;

/** The quote of a trade: the USD amount of a deleverage, else price x size. */
export const tradeQuote = (t: Pick<StoredTrade, 'type' | 'usd_amount' | 'price' | 'size'>) => (isDeleverage(t) ? t.usd_amount : t.price * t.size);
/** The price of a trade: USD amount / size for a deleverage, else the price. */
export const tradePrice = (t: Pick<StoredTrade, 'type' | 'usd_amount' | 'price' | 'size'>) => (isDeleverage(t) && t.size ? t.usd_amount / t.size : t.price);

interface Before {
  sizeBefore: number;
  entryQuoteBefore: number;
  imfBefore: number;
}

/** A's side of the trade's "before" fields, or null without them. */
export function beforeFields(t: StoredTrade, account: number): Before | null {
  const maker = isMaker(t, account);
  const size = maker ? t.maker_position_size_before : t.taker_position_size_before;
  const quote = maker ? t.maker_entry_quote_before : t.taker_entry_quote_before;
  const imf = maker ? t.maker_initial_margin_fraction_before : t.taker_initial_margin_fraction_before;
  if (size === null || size === undefined || quote === null || quote === undefined) return null;
  return { sizeBefore: size, entryQuoteBefore: quote, imfBefore: Number(imf ?? 0) };
}

interface Closing {
  closes: boolean;
  flips: boolean;
  wasLong: boolean;
  closedSize: number;
}

function closing(before: Before, isAsk: boolean, size: number): Closing {
  const wasLong = before.sizeBefore > 0;
  const wasShort = before.sizeBefore < 0;
  const closes = (wasLong && isAsk) || (wasShort && !isAsk);
  const held = Math.abs(before.sizeBefore);
  const flips = closes && size > held;
  return { closes, flips, wasLong, closedSize: flips ? held : size };
}

/** Side text key of a trade for A. */
export function tradeSideText(t: StoredTrade, market: MarketMeta | null | undefined, account: number): string {
  const isAsk = isAskAccount(t, account);
  const spot = isSpotMarket(market);
  if (spot) return isAsk ? 'sell' : 'buy';
  if (toMilliseconds(t.timestamp) < SIDE_TEXT_CUTOFF_MS) return isAsk ? 'short' : 'long';
  const before = beforeFields(t, account);
  const c = before ? closing(before, isAsk, t.size) : null;
  if (c?.flips) return isAsk ? 'change_short' : 'change_long';
  if (c?.closes) return c.wasLong ? 'close_long' : 'close_short';
  return isAsk ? 'open_short' : 'open_long';
}

// ---- fees ----------------------------------------------------------------------------------

const micro = (x: Decimal.Value) => new Decimal(x).toDecimalPlaces(6).times(MICRO);

/** integer(amount at 6 decimals) x integer(rate at 6 decimals) / 10^12. */
export function feeOf(amount: number, rateTicks: number): number {
  return micro(amount).times(new Decimal(rateTicks).toDecimalPlaces(0)).div(MICRO).div(MICRO).toNumber();
}

export interface TradeFee {
  protocol: number;
  integrator: number;
  total: number;
  /** the fee is in the base asset (spot buys) */
  inBase: boolean;
}

export function tradeFee(t: StoredTrade, market: MarketMeta | null | undefined, account: number): TradeFee {
  const maker = isMaker(t, account);
  const spotBuy = isSpotMarket(market) && !isAskAccount(t, account);
  const amount = spotBuy ? t.size : tradeQuote(t);
  const protocol = feeOf(amount, maker ? t.maker_fee : t.taker_fee);
  const integrator = feeOf(amount, maker ? t.integrator_maker_fee : t.integrator_taker_fee);
  return { protocol, integrator, total: new Decimal(protocol).plus(integrator).toNumber(), inBase: spotBuy };
}

/** "-" for 0, "< 0.01" below a cent, else 2 decimals, with the base or quote symbol. */
export function feeText(fee: Pick<TradeFee, 'total' | 'inBase'>, market: Pick<MarketMeta, 'market_type' | 'symbol'>): string {
  if (fee.total === 0) return '-';
  const symbols = marketSymbols(market);
  const symbol = fee.inBase ? symbols.base : symbols.quote;
  if (fee.total < 0.01) return `< 0.01 ${symbol}`;
  return `${new Decimal(fee.total).toFixed(2, Decimal.ROUND_DOWN)} ${symbol}`;
}

// ---- closed PnL ----------------------------------------------------------------------------

export interface ClosedPnl {
  pnl: number;
  /** null when the PnL is 0 on spot */
  ratio: number | null;
}

export type ClosedPnlResult = ClosedPnl | 'spot_cutoff' | null;

const round6 = (x: number) => new Decimal(x).toDecimalPlaces(6).toNumber();

function spotRatio(pnl: number, price: number, size: number): number | null {
  const cost = round6(price * size) - round6(pnl);
  if (cost > 0) return pnl / cost;
  if (pnl === 0) return null;
  return pnl > 0 ? Number.POSITIVE_INFINITY : Number.NEGATIVE_INFINITY;
}

const accountPnlField = (t: StoredTrade, account: number) => (isAskAccount(t, account) ? t.ask_account_pnl : t.bid_account_pnl);

/**
 * A's closed PnL of one trade: none before the side-text cutoff; spot from A's PnL field (or the
 * average entry for later sells); perps from the "before" fields, only the old size for a flip.
 */
export function closedPnl(t: StoredTrade, market: MarketMeta | null | undefined, account: number, spotAvgEntry: number | null): ClosedPnlResult {
  const ms = toMilliseconds(t.timestamp);
  if (ms < SIDE_TEXT_CUTOFF_MS) return null;
  const isAsk = isAskAccount(t, account);
  const field = accountPnlField(t, account);
  if (isSpotMarket(market)) {
    let pnl = field;
    if (pnl === null && isAsk) {
      if (ms < SPOT_PNL_CUTOFF_MS) return 'spot_cutoff';
      if (spotAvgEntry === null) return null;
      pnl = (t.price - spotAvgEntry) * t.size;
    }
    if (pnl === null) return null;
    return { pnl, ratio: spotRatio(pnl, t.price, t.size) };
  }
  const before = beforeFields(t, account);
  if (!before) return null;
  const c = closing(before, isAsk, t.size);
  if (!c.closes) return null;
  return perpsPnl(before, c.wasLong, c.closedSize, tradePrice(t), field);
}

/** What a closing trade closed: the side held, entry and close prices, the closed size and the margin fraction (perps). */
export interface ClosedPosition {
  wasLong: boolean;
  entryPrice: number;
  closePrice: number;
  size: number;
  /** the initial margin fraction before the trade (perps), null on spot */
  imf: number | null;
}

function perpsClosed(before: Before, wasLong: boolean, closedSize: number, closePrice: number): ClosedPosition | null {
  const held = Math.abs(before.sizeBefore);
  if (!held || !closedSize) return null;
  return { wasLong, entryPrice: before.entryQuoteBefore / held, closePrice, size: closedSize, imf: before.imfBefore || null };
}

/** A spot sale: the entry is its cost (proceeds less PnL, as the ratio counts it) per unit. */
function spotClosed(pnl: number, price: number, size: number): ClosedPosition | null {
  if (!size) return null;
  const cost = round6(price * size) - round6(pnl);
  return { wasLong: true, entryPrice: cost / size, closePrice: price, size, imf: null };
}

function closedPositionOf(t: StoredTrade, market: MarketMeta | null | undefined, account: number, pnl: ClosedPnlResult): ClosedPosition | null {
  if (pnl === null || pnl === 'spot_cutoff') return null;
  if (isSpotMarket(market)) return spotClosed(pnl.pnl, tradePrice(t), t.size);
  const before = beforeFields(t, account);
  if (!before) return null;
  const c = closing(before, isAskAccount(t, account), t.size);
  return c.closes ? perpsClosed(before, c.wasLong, c.closedSize, tradePrice(t)) : null;
}

function perpsPnl(before: Before, wasLong: boolean, closedSize: number, closePrice: number, field: number | null): ClosedPnl | null {
  const held = Math.abs(before.sizeBefore);
  if (!held) return null;
  const entry = before.entryQuoteBefore / held;
  const pnl = field ?? (closePrice - entry) * closedSize * (wasLong ? 1 : -1);
  const margin = (closedSize * entry * before.imfBefore) / 10_000;
  return { pnl, ratio: margin ? pnl / margin : null };
}

// ---- rows ----------------------------------------------------------------------------------

export interface TradeRow {
  id: string;
  trade: StoredTrade;
  market: MarketMeta;
  isAsk: boolean;
  isMaker: boolean;
  sideText: string;
  baseAmount: number;
  quoteAmount: number;
  price: number;
  fee: TradeFee;
  closedPnl: ClosedPnlResult;
  /** what the row closed, when it has a closed PnL */
  closedPosition: ClosedPosition | null;
  role: 'maker' | 'taker';
  typeText: string;
  typeExplanation: string | null;
}

/** The type cell: deleverage reads "adl_title" (maker) or "full_liquidation_title" (taker); a liquidation A made reads "trade". */
export function tradeTypeText(t: Pick<StoredTrade, 'type'>, maker: boolean): { text: string; explanation: string | null } {
  if (isDeleverage(t)) return { text: maker ? 'adl_title' : 'full_liquidation_title', explanation: maker ? 'maker_liquidation_trade_explanation' : null };
  if (t.type === TradeType.Liquidation && maker) return { text: 'trade', explanation: null };
  return { text: t.type.replace(/-/g, '_'), explanation: null };
}

export function passesTradeFilters(t: StoredTrade, market: MarketMeta | null | undefined, account: number, filters: TableFilters): boolean {
  if (filters.marketId !== undefined && t.market_id !== filters.marketId) return false;
  const isAsk = isAskAccount(t, account);
  if (filters.side === 'asks' && !isAsk) return false;
  if (filters.side === 'bids' && isAsk) return false;
  const maker = isMaker(t, account);
  if (filters.role === 'maker' && !maker) return false;
  if (filters.role === 'taker' && maker) return false;
  if (filters.tradeType !== 'all' && t.type !== filters.tradeType) return false;
  return passesMarketType(market, filters.marketType);
}

export interface TradeRowInputs {
  account: number;
  live: IdMap<readonly StoredTrade[]>;
  fetched: readonly StoredTrade[];
  markets: IdMap<MarketMeta>;
  /** base asset id -> average entry price */
  spotAvgEntries: IdMap<number>;
  filters: TableFilters;
  aggregate: boolean;
}

function tradeRow(t: StoredTrade, market: MarketMeta, input: TradeRowInputs): TradeRow {
  const maker = isMaker(t, input.account);
  const type = tradeTypeText(t, maker);
  const pnl = closedPnl(t, market, input.account, avgEntryOf(market, input.spotAvgEntries));
  return {
    id: String(t.trade_id),
    trade: t,
    market,
    isAsk: isAskAccount(t, input.account),
    isMaker: maker,
    sideText: tradeSideText(t, market, input.account),
    baseAmount: t.size,
    quoteAmount: tradeQuote(t),
    price: tradePrice(t),
    fee: tradeFee(t, market, input.account),
    closedPnl: pnl,
    closedPosition: closedPositionOf(t, market, input.account, pnl),
    role: maker ? 'maker' : 'taker',
    typeText: type.text,
    typeExplanation: type.explanation,
  };
}

function avgEntryOf(market: MarketMeta, entries: IdMap<number>): number | null {
  if (!isSpotMarket(market)) return null;
  return entries[(market as { base_asset_id: number }).base_asset_id] ?? null;
}

/** Live trades passing the filters, then fetched ones not among them; newest first. */
export function mergedTrades(input: TradeRowInputs): StoredTrade[] {
  const live: StoredTrade[] = [];
  for (const list of Object.values(input.live)) {
    for (const t of list) if (passesTradeFilters(t, input.markets[t.market_id], input.account, input.filters)) live.push(t);
  }
  return mergeById(live, input.fetched, (t) => String(t.trade_id)).sort((a, b) => b.timestamp - a.timestamp);
}

export function tradeRows(input: TradeRowInputs): TradeRow[] {
  const trades = mergedTrades(input);
  if (input.aggregate) return aggregateTrades(trades, input);
  const rows: TradeRow[] = [];
  for (const t of trades) {
    const market = input.markets[t.market_id];
    if (market) rows.push(tradeRow(t, market, input));
  }
  return rows;
}

/** The group of a trade: "deleverage:" + trade id, else "order:" + A's order id. */
export function groupKey(t: StoredTrade, account: number): string {
  if (isDeleverage(t)) return `deleverage:${t.trade_id}`;
  const orderId = isAskAccount(t, account) ? (t.ask_id_str ?? String(t.ask_id)) : (t.bid_id_str ?? String(t.bid_id));
  return `order:${orderId}`;
}

/**
 * One row per order (per trade for deleverages), in order of each group's newest trade: summed
 * size, quote and fees at the volume-weighted price; perps closed quantity and value up to and
 * including a flip; spot PnL summed over A's sells.
 */
export function aggregateTrades(newestFirst: readonly StoredTrade[], input: TradeRowInputs): TradeRow[] {
  const groups = new Map<string, StoredTrade[]>();
  for (const t of newestFirst) {
    const key = groupKey(t, input.account);
    const list = groups.get(key);
    if (list) list.push(t);
    else groups.set(key, [t]);
  }
  const rows: TradeRow[] = [];
  for (const [key, list] of groups) {
    const oldestFirst = [...list].reverse();
    const oldest = oldestFirst[0];
    const newest = list[0];
    const market = input.markets[oldest.market_id];
    if (!market) continue;
    const base = tradeRow(oldest, market, input);
    if (list.length === 1) {
      rows.push(base);
      continue;
    }
    const spot = isSpotMarket(market);
    let size = new Decimal(0);
    let quote = new Decimal(0);
    let protocol = new Decimal(0);
    let integrator = new Decimal(0);
    let closedQty = 0;
    let closedValue = 0;
    let counting = true;
    let flipped = false;
    let spotPnl: number | null = null;
    let pnlFieldSum = 0;
    let allPnlFields = true;
    const avgEntry = avgEntryOf(market, input.spotAvgEntries);
    for (const t of oldestFirst) {
      size = size.plus(t.size);
      quote = quote.plus(tradeQuote(t));
      const fee = tradeFee(t, market, input.account);
      protocol = protocol.plus(fee.protocol);
      integrator = integrator.plus(fee.integrator);
      const isAsk = isAskAccount(t, input.account);
      const field = accountPnlField(t, input.account);
      if (spot) {
        if (field !== null) spotPnl = (spotPnl ?? 0) + field;
        else if (isAsk && avgEntry !== null) spotPnl = (spotPnl ?? 0) + (t.price - avgEntry) * t.size;
        continue;
      }
      const before = beforeFields(t, input.account);
      if (!before || !counting) continue;
      const c = closing(before, isAsk, t.size);
      if (!c.closes) continue;
      if (field === null) allPnlFields = false;
      else pnlFieldSum += field;
      closedQty += c.closedSize;
      closedValue += c.closedSize * tradePrice(t);
      if (c.flips) {
        flipped = true;
        counting = false;
      }
    }
    const sizeN = size.toNumber();
    const quoteN = quote.toNumber();
    let pnl: ClosedPnlResult;
    let closed: ClosedPosition | null = null;
    if (spot) {
      const avgPrice = sizeN ? quoteN / sizeN : 0;
      pnl = base.isAsk && spotPnl !== null ? { pnl: spotPnl, ratio: spotRatio(spotPnl, avgPrice, sizeN) } : base.closedPnl;
      closed = pnl === base.closedPnl ? base.closedPosition : spotClosed(spotPnl!, avgPrice, sizeN);
    } else {
      const before = beforeFields(oldest, input.account);
      const oldestClosing = before ? closing(before, base.isAsk, oldest.size) : null;
      const counted = before && oldestClosing?.closes && closedQty > 0 && toMilliseconds(oldest.timestamp) >= SIDE_TEXT_CUTOFF_MS;
      pnl = counted ? perpsPnl(before, oldestClosing.wasLong, closedQty, closedValue / closedQty, allPnlFields ? pnlFieldSum : null) : null;
      if (counted && pnl) closed = perpsClosed(before, oldestClosing.wasLong, closedQty, closedValue / closedQty);
    }
    const isAsk = base.isAsk;
    rows.push({
      ...base,
      id: key,
      trade: { ...oldest, timestamp: newest.timestamp },
      sideText: flipped ? (isAsk ? 'change_short' : 'change_long') : base.sideText,
      baseAmount: sizeN,
      quoteAmount: quoteN,
      price: sizeN ? quoteN / sizeN : base.price,
      fee: { protocol: protocol.toNumber(), integrator: integrator.toNumber(), total: protocol.plus(integrator).toNumber(), inBase: base.fee.inBase },
      closedPnl: pnl,
      closedPosition: closed,
    });
  }
  return rows;
}

export interface TradePageParams {
  cursor?: string;
  skip_ask_order_id?: string;
  skip_bid_order_id?: string;
}

/**
 * The next page's parameters: the answer's cursor and, with aggregation and a full page, the
 * order of the last row on A's side(s) to skip; none without a cursor.
 */
export function nextTradePage(page: { next_cursor?: string; trades: readonly Pick<StoredTrade, 'ask_account_id' | 'bid_account_id' | 'ask_id_str' | 'bid_id_str' | 'ask_id' | 'bid_id'>[] }, account: number, aggregate: boolean): TradePageParams | undefined {
  if (!page.next_cursor) return undefined;
  const params: TradePageParams = { cursor: page.next_cursor };
  const last = page.trades[page.trades.length - 1];
  if (aggregate && last && page.trades.length >= TRADE_PAGE_SIZE) {
    if (last.ask_account_id === account) params.skip_ask_order_id = last.ask_id_str ?? String(last.ask_id);
    if (last.bid_account_id === account) params.skip_bid_order_id = last.bid_id_str ?? String(last.bid_id);
  }
  return params;
}
