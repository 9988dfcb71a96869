// Valuation of binary-options positions, settlement results, trade-history legs and fees.
import Decimal from 'decimal.js';
import { EventOrderBookOutcome, EventOrderBookStatus, TradeType } from '../../core/rest/enumerations';
import { roundTo } from '../../core/state/calc/amounts';
import { boShareValue } from '../../core/state/calc/equity';
import type { MarketStats } from '../../core/state/types';
import { BODirection, BO_REFUND_VALUE, sidePrice } from './prices';

export type BOResult = 'won' | 'lost' | 'refunded';

type StatusStats = { readonly [field: string]: unknown } | null | undefined;

/** The side that won, or null while undecided or refunded. */
export function winningSide(stats: StatusStats): BODirection | null {
  if (stats?.outcome === EventOrderBookOutcome.Yes) return BODirection.Long;
  if (stats?.outcome === EventOrderBookOutcome.No) return BODirection.Short;
  return null;
}

/** Whether the occurrence ended in a tie: in or past settlement with no outcome. */
export function isRefunded(stats: StatusStats): boolean {
  const s = stats?.status;
  return (s === EventOrderBookStatus.InSettlement || s === EventOrderBookStatus.Settled) && (stats?.outcome ?? EventOrderBookOutcome.None) === EventOrderBookOutcome.None;
}

/** A market still Active after its occurrence ended is waiting for settlement. */
export function effectiveStats<S extends object>(stats: S | null | undefined, endAt: number | null | undefined, now: number): S | null | undefined {
  if (stats && (stats as { status?: unknown }).status === EventOrderBookStatus.Active && endAt !== null && endAt !== undefined && endAt <= now) {
    return { ...stats, status: EventOrderBookStatus.WaitingForSettlement };
  }
  return stats;
}

export interface BOPositionLike {
  market_id: number;
  sign: number;
  size: number;
  avg_entry_price: number;
  entry_quote?: number;
}

export interface BOPositionView {
  direction: BODirection;
  size: number;
  avgPrice: number;
  midPrice: number | null;
  value: number | null;
  pnl: number | null;
  pnlPercent: number | null;
  payout: number | null;
}

export const directionOfSign = (sign: number): BODirection => (sign < 0 ? BODirection.Short : BODirection.Long);

/** What a position shows: its value, PnL and payout at the market's stats (all empty while waiting for settlement). */
export function positionView(position: BOPositionLike, stats: MarketStats | null | undefined): BOPositionView {
  const direction = directionOfSign(position.sign);
  const base = { direction, size: position.size, avgPrice: position.avg_entry_price };
  if (stats?.status === EventOrderBookStatus.WaitingForSettlement) {
    return { ...base, midPrice: null, value: null, pnl: null, pnlPercent: null, payout: null };
  }
  const per = boShareValue(position, stats ?? undefined);
  const mid = typeof stats?.mid_price === 'number' && stats.mid_price > 0 ? sidePrice(stats.mid_price, direction) : null;
  const avg = position.avg_entry_price;
  const winner = winningSide(stats);
  let payout: number;
  if (isRefunded(stats)) payout = roundTo(position.size * BO_REFUND_VALUE, 6);
  else if (winner !== null && winner !== direction) payout = 0;
  else payout = position.size;
  return {
    ...base,
    midPrice: mid,
    value: roundTo(per * position.size, 6),
    pnl: roundTo((per - avg) * position.size, 6),
    pnlPercent: avg > 0 ? roundTo(((per - avg) / avg) * 100, 6) : null,
    payout,
  };
}

/** The result of a settlement price in side terms. */
export function settlementResult(price: number): BOResult {
  if (price === 1) return 'won';
  if (price === 0) return 'lost';
  return 'refunded';
}

type Num = number | string | null | undefined;
const n = (v: Num): number => (v === null || v === undefined || v === '' ? NaN : Number(v));

export interface BOTradeLike {
  type?: string;
  market_id: number;
  size: Num;
  price: Num;
  usd_amount: Num;
  ask_account_id: number;
  bid_account_id: number;
  is_maker_ask: boolean;
  taker_entry_quote_before?: Num;
  maker_entry_quote_before?: Num;
  taker_position_size_before?: Num;
  maker_position_size_before?: Num;
  taker_fee?: Num;
  maker_fee?: Num;
  timestamp?: number;
  ask_id_str?: string;
  bid_id_str?: string;
  ask_id?: number | string;
  bid_id?: number | string;
}

export interface SettlementSummary {
  direction: BODirection;
  shares: number;
  cost: number;
  payout: number;
  avgPrice: number;
  exitPrice: number;
  result: BOResult;
  pnl: number;
  pnlPercent: number | null;
}

/** The settled position a "market-settlement" trade records for an account; null when it is not the account's. */
export function settlementSummary(trade: BOTradeLike, account: number): SettlementSummary | null {
  if (trade.type !== TradeType.MarketSettlement) return null;
  const direction = account === trade.ask_account_id ? BODirection.Long : account === trade.bid_account_id ? BODirection.Short : null;
  if (direction === null) return null;
  const cost = n(trade.taker_entry_quote_before);
  if (!Number.isFinite(cost)) return null;
  const shares = n(trade.size);
  const payout = n(trade.usd_amount);
  const exitPrice = sidePrice(n(trade.price), direction);
  const pnl = roundTo(payout - cost, 6);
  return {
    direction,
    shares,
    cost,
    payout,
    avgPrice: shares > 0 ? cost / shares : 0,
    exitPrice,
    result: settlementResult(exitPrice),
    pnl,
    pnlPercent: cost > 0 ? roundTo((pnl / cost) * 100, 6) : null,
  };
}

/** A sum skipping nulls: 0 for an empty list, null when every value is null. */
export function sumOrNull(values: readonly (number | null | undefined)[]): number | null {
  if (values.length === 0) return 0;
  let total: number | null = null;
  for (const v of values) if (v !== null && v !== undefined) total = (total ?? 0) + v;
  return total;
}

export interface BOFeeMarket {
  taker_fee?: Num;
  maker_fee?: Num;
  is_taker_fee_enabled?: boolean;
  is_maker_fee_enabled?: boolean;
}

export interface BOAccountFeeRates {
  taker: number;
  maker: number;
}

/** The fee rate of an order: the market's fee (percent) when enabled, times the account's multiplier; post-only orders pay the maker rate (never below 0). */
export function boFeeRate(market: BOFeeMarket | null | undefined, rates: BOAccountFeeRates, postOnly: boolean): number {
  if (!market) return 0;
  if (postOnly) {
    const fee = market.is_maker_fee_enabled ? n(market.maker_fee) / 100 : 0;
    return Math.max((Number.isFinite(fee) ? fee : 0) * rates.maker, 0);
  }
  const fee = market.is_taker_fee_enabled ? n(market.taker_fee) / 100 : 0;
  return (Number.isFinite(fee) ? fee : 0) * rates.taker;
}

/** The account's fee multipliers from its limits record (1 while unknown). */
export function boAccountFeeRates(limits: { bo_fee_rate?: Num; bo_maker_fee_rate?: Num } | null | undefined): BOAccountFeeRates {
  const t = n(limits?.bo_fee_rate);
  const m = n(limits?.bo_maker_fee_rate);
  return { taker: Number.isFinite(t) ? t : 1, maker: Number.isFinite(m) ? m : 1 };
}

/** Fee of s shares at side price p: rate x s x p x (1 - p). */
export function boFee(rate: number, size: number, price: number): number {
  return new Decimal(rate).times(size).times(price).times(new Decimal(1).minus(price)).toNumber();
}

export type BOTradeAction = 'buy' | 'sell' | BOResult | null;

export interface BOTradeLeg {
  action: BOTradeAction;
  direction: BODirection;
  price: number;
  size: number;
  value: number;
  avgEntry: number | null;
  pnl: number | null;
  pnlPercent: number | null;
  /** the account's fee of the trade, on the first leg only */
  fee: number | null;
}

/** The rows a binary-options trade of an account shows in its history. */
export function tradeLegs(trade: BOTradeLike, account: number): BOTradeLeg[] {
  const isAsk = account === trade.ask_account_id;
  const settlement = trade.type === TradeType.MarketSettlement;
  const buyer = settlement ? isAsk : !isAsk;
  const direction = buyer ? BODirection.Long : BODirection.Short;
  const size = n(trade.size);
  const upPrice = n(trade.price);
  if (settlement) {
    const s = settlementSummary(trade, account);
    const price = sidePrice(upPrice, direction);
    const payout = n(trade.usd_amount);
    const cost = s?.cost ?? NaN;
    const known = Number.isFinite(cost);
    return [
      {
        action: settlementResult(price),
        direction,
        price,
        size,
        value: payout,
        avgEntry: known && size > 0 ? cost / size : null,
        pnl: known ? roundTo(payout - cost, 6) : null,
        pnlPercent: known && cost > 0 ? roundTo(((payout - cost) / cost) * 100, 6) : null,
        fee: null,
      },
    ];
  }
  const isMaker = trade.is_maker_ask === isAsk;
  const before = n(isMaker ? trade.maker_position_size_before : trade.taker_position_size_before);
  const entryBefore = n(isMaker ? trade.maker_entry_quote_before : trade.taker_entry_quote_before);
  const feeText = isMaker ? trade.maker_fee : trade.taker_fee;
  const fee = Number.isFinite(n(feeText)) ? n(feeText) : null;
  const row = (action: BOTradeAction, d: BODirection, shares: number, avgEntry: number | null): BOTradeLeg => {
    const price = sidePrice(upPrice, d);
    const pnl = avgEntry === null ? null : roundTo((price - avgEntry) * shares, 6);
    const cost = avgEntry === null ? 0 : avgEntry * shares;
    return { action, direction: d, price, size: shares, value: roundTo(price * shares, 6), avgEntry, pnl, pnlPercent: pnl !== null && cost > 0 ? roundTo((pnl / cost) * 100, 6) : null, fee: null };
  };
  let rows: BOTradeLeg[];
  if (!Number.isFinite(before)) rows = [row(null, direction, size, null)];
  else {
    const held = isAsk ? Math.max(before, 0) : Math.max(-before, 0);
    if (held === 0) rows = [row('buy', direction, size, null)];
    else {
      const heldDirection = isAsk ? BODirection.Long : BODirection.Short;
      const sold = Math.min(held, size);
      const avg = Number.isFinite(entryBefore) ? entryBefore / held : null;
      rows = [row('sell', heldDirection, sold, avg)];
      const rest = new Decimal(size).minus(sold).toNumber();
      if (rest > 0) rows.push(row('buy', direction, rest, null));
    }
  }
  rows[0].fee = fee;
  return rows;
}

/** Whether a filled order sold shares: its fills (by order id) add up to its filled amount and the first fill's first leg is a sale. */
export function filledOrderWasSale(
  order: { order_id?: string; order_index?: number | string; filled_base_amount: Num },
  fills: readonly BOTradeLike[],
  account: number,
): boolean | null {
  const id = order.order_id ?? String(order.order_index);
  const mine = fills.filter((t) => {
    const own = account === t.ask_account_id ? (t.ask_id_str ?? String(t.ask_id)) : account === t.bid_account_id ? (t.bid_id_str ?? String(t.bid_id)) : undefined;
    return own === id;
  });
  if (mine.length === 0) return null;
  const total = mine.reduce((s, t) => s.plus(n(t.size) || 0), new Decimal(0)).toDecimalPlaces(4);
  if (total.lt(n(order.filled_base_amount))) return null;
  const first = [...mine].sort((a, b) => (a.timestamp ?? 0) - (b.timestamp ?? 0))[0];
  return tradeLegs(first, account)[0]?.action === 'sell';
}

export interface PriceDistance {
  move: number;
  bps: number | null;
  leading: BODirection;
}

/** How far the price has moved from the price to beat, and which side leads. */
export function distanceFromPriceToBeat(current: number, priceToBeat: number): PriceDistance {
  const move = current - priceToBeat;
  return { move, bps: priceToBeat > 0 ? (move / priceToBeat) * 10_000 : null, leading: current >= priceToBeat ? BODirection.Long : BODirection.Short };
}
