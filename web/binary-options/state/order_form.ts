// The money behind the binary-options order form: collateral and availability, sizing against the
// book, the payoff box and the warnings. Sizes are shares floored to 4 decimals, quotes USD
// floored to 2; every floor, ceil and limit comparison is done on decimals.
import Decimal from 'decimal.js';
import { BODirection, clampBOPrice, complementPrice, type PriceLevel } from './prices';

export const BO_SIZE_DECIMALS = 4;
export const BO_QUOTE_DECIMALS = 2;
/** part of the balance a market or margin-bound limit buy may spend */
export const BO_SPEND_MARGIN = '0.995';
export const BO_MAX_TOLERANCE_CENTS = 10;
export const BO_TOLERANCE_PRESETS = [1, 2, 5] as const;
export const BO_ONE_TAP_MIN_USD = 5;
export const BO_SLIDER_DEBOUNCE_MS = 250;

const D = (x: Decimal.Value) => new Decimal(x);
const floor = (x: Decimal.Value, d: number) => D(x).toDecimalPlaces(d, Decimal.ROUND_FLOOR).toNumber();

export interface BOOrderLike {
  is_ask: boolean;
  price: number;
  remaining_base_amount: number;
}

export interface BOHeldPosition {
  sign: number;
  size: number;
}

/** Values of a market's resting orders: on the position's side, and on the other side less the held shares they sell. */
export function boOrderValues(orders: readonly BOOrderLike[], position: BOHeldPosition | null | undefined): { same: number; opposite: number } {
  let bids = D(0);
  let asks = D(0);
  for (const o of orders) {
    if (o.is_ask) asks = asks.plus(D(o.remaining_base_amount).times(complementPrice(o.price)));
    else bids = bids.plus(D(o.remaining_base_amount).times(o.price));
  }
  const held = position && position.size !== 0 ? position : null;
  const short = !!held && held.sign < 0;
  const same = short ? asks : bids;
  const opposite = (short ? bids : asks).minus(held?.size ?? 0);
  return { same: same.toNumber(), opposite: opposite.toNumber() };
}

/** USDC a market's orders tie up: the larger of the two sides, never below 0. */
export function boMarketLocked(orders: readonly BOOrderLike[], position: BOHeldPosition | null | undefined): number {
  const { same, opposite } = boOrderValues(orders, position);
  return Math.max(same, opposite, 0);
}

/** What a new order of a direction frees or uses of the market's locked amount. */
export function boPositionOrderOffset(orders: readonly BOOrderLike[], position: BOHeldPosition | null | undefined, direction: BODirection): number {
  const held = position && position.size !== 0 ? position : null;
  if (!held && orders.length === 0) return 0;
  const { same, opposite } = boOrderValues(orders, held);
  const positionSide = held ? (held.sign < 0 ? BODirection.Short : BODirection.Long) : BODirection.Long;
  return D(Math.max(same, opposite, 0)).minus(direction === positionSide ? same : opposite).toNumber();
}

export interface MarketAvailabilityInputs {
  /** the USDC asset record; null when the account holds none */
  usdc: { balance: number; margin_balance: number; margin_mode: string } | null | undefined;
  crossTotalValue: number | null;
  crossInitialMargin: number | null;
  offset: number;
}

/** USDC a market order may use; null while inputs are missing. */
export function boAvailableToTradeMarket(i: MarketAvailabilityInputs): number | null {
  if (i.usdc === undefined) return null;
  if (i.usdc === null) return i.offset;
  if (i.usdc.margin_mode !== 'enabled') return D(Math.max(0, i.usdc.balance)).plus(i.offset).toNumber();
  if (i.crossTotalValue === null || i.crossInitialMargin === null) return null;
  return D(Math.max(0, Math.min(i.usdc.margin_balance, D(i.crossTotalValue).minus(i.crossInitialMargin).toNumber()))).plus(i.offset).toNumber();
}

export interface LimitAvailabilityInputs {
  availableToTransfer: number | null;
  offset: number;
  usdcInMargin: boolean;
  availableMarginBalance: number | null;
  locked: number;
}

/** USDC a limit order may use; null while inputs are missing. */
export function boAvailableToTradeLimit(i: LimitAvailabilityInputs): number | null {
  if (i.availableToTransfer === null) return null;
  const free = D(i.availableToTransfer).plus(i.offset).toNumber();
  if (!i.usdcInMargin || i.availableMarginBalance === null) return free;
  return Math.min(free, Math.max(0, D(i.availableMarginBalance).minus(i.locked).toNumber()));
}

export interface Fill {
  size: number;
  quote: number;
  /** volume-weighted price; null when nothing fills */
  price: number | null;
}

/** Buys `size` shares through the levels (best first), the last level taking what is left. */
export function walkBookBySize(levels: readonly PriceLevel[], size: number): Fill {
  let left = D(size);
  let cost = D(0);
  let got = D(0);
  for (let k = 0; k < levels.length && left.gt(0); k++) {
    const last = k === levels.length - 1;
    const take = last ? left : Decimal.min(left, levels[k].size);
    cost = cost.plus(take.times(levels[k].price));
    got = got.plus(take);
    left = left.minus(take);
  }
  return { size: floor(size, BO_SIZE_DECIMALS), quote: floor(cost, BO_QUOTE_DECIMALS), price: got.gt(0) ? cost.div(got).toNumber() : null };
}

/** Spends `quote` USD through the levels: each takes floor(left / price, 4) up to its size, the last all of it. */
export function walkBookByQuote(levels: readonly PriceLevel[], quote: number): Fill {
  let left = D(quote);
  let cost = D(0);
  let got = D(0);
  for (let k = 0; k < levels.length && left.gt(0); k++) {
    const last = k === levels.length - 1;
    const affordable = left.div(levels[k].price).toDecimalPlaces(BO_SIZE_DECIMALS, Decimal.ROUND_FLOOR);
    const take = last ? affordable : Decimal.min(affordable, levels[k].size);
    if (take.lte(0)) break;
    cost = cost.plus(take.times(levels[k].price));
    got = got.plus(take);
    left = left.minus(take.times(levels[k].price));
  }
  return { size: floor(got, BO_SIZE_DECIMALS), quote: floor(cost, BO_QUOTE_DECIMALS), price: got.gt(0) ? cost.div(got).toNumber() : null };
}

export interface SliderMaxInputs {
  side: 'buy' | 'sell';
  orderType: 'market' | 'limit';
  sellable: number;
  available: number | null;
  feeRate: number;
  /** the levels the order buys from, best first */
  levels: readonly PriceLevel[];
  limitPrice: number | null;
  /** Simple trading mode or no cross initial margin requirement */
  fullAmountAllowed: boolean;
}

/** The largest order size (shares, 4 decimals). */
export function boSliderMax(i: SliderMaxInputs): number {
  if (i.side === 'sell') return floor(i.sellable, BO_SIZE_DECIMALS);
  if (i.available === null || !(i.available > 0)) return 0;
  const spend = D(i.available).div(D(1).plus(i.feeRate));
  if (i.orderType === 'market') {
    const size = walkBookByQuote(i.levels, spend.toNumber()).size;
    return floor(D(size).times(BO_SPEND_MARGIN), BO_SIZE_DECIMALS);
  }
  if (!i.limitPrice || !(i.limitPrice > 0)) return 0;
  const size = spend.div(i.limitPrice);
  return floor(i.fullAmountAllowed ? size : size.times(BO_SPEND_MARGIN), BO_SIZE_DECIMALS);
}

export type PinnedInput = 'base' | 'quote' | 'percentage';

export interface MatchInputs {
  pinned: PinnedInput;
  value: number;
  orderType: 'market' | 'limit';
  /** the limit price (limit) or the sided mid (market on an empty book) */
  price: number | null;
  levels: readonly PriceLevel[];
  sliderMax: number;
}

/** Size, quote and estimated price of the entered amount. */
export function boMatchInfo(i: MatchInputs): Fill {
  const onBook = i.orderType === 'market' && i.levels.length > 0;
  if (!onBook) {
    const p = i.price;
    if (!p || !(p > 0) || !(i.value > 0)) return { size: 0, quote: 0, price: p ?? null };
    if (i.pinned === 'quote') {
      const size = floor(D(i.value).div(p), BO_SIZE_DECIMALS);
      return { size, quote: floor(D(size).times(p), BO_QUOTE_DECIMALS), price: p };
    }
    const size = i.pinned === 'base' ? floor(i.value, BO_SIZE_DECIMALS) : floor(D(i.sliderMax).times(i.value).div(100), BO_SIZE_DECIMALS);
    return { size, quote: floor(D(size).times(p), BO_QUOTE_DECIMALS), price: p };
  }
  if (!(i.value > 0)) return { size: 0, quote: 0, price: null };
  if (i.pinned === 'quote') return walkBookByQuote(i.levels, i.value);
  const size = i.pinned === 'base' ? floor(i.value, BO_SIZE_DECIMALS) : floor(D(i.sliderMax).times(i.value).div(100), BO_SIZE_DECIMALS);
  return walkBookBySize(i.levels, size);
}

export interface Payoff {
  /** buy: "You pay"; sell: "You sell" (shares) */
  pay: number;
  /** buy: "To win"; sell: "To receive" */
  win: number;
  profit: number | null;
  roi: number | null;
  sharesRemaining: number | null;
  fee: number;
  /** decimals the fee line shows */
  feeDecimals: 2 | 4;
}

/** The payoff box of a buy or a sell. */
export function boPayoff(side: 'buy' | 'sell', size: number, quote: number, price: number, fee: number, sellable: number): Payoff {
  const feeDecimals = fee !== 0 && Math.abs(fee) < 0.01 ? 4 : 2;
  if (side === 'buy') {
    const pay = D(quote).plus(fee);
    const profit = D(size).minus(pay);
    return { pay: pay.toNumber(), win: size, profit: profit.toNumber(), roi: pay.isZero() ? 0 : profit.div(pay).times(100).toNumber(), sharesRemaining: null, fee, feeDecimals };
  }
  return { pay: size, win: Math.max(0, D(size).times(price).minus(fee).toNumber()), profit: null, roi: null, sharesRemaining: Math.max(0, D(sellable).minus(size).toNumber()), fee, feeDecimals };
}

/** The size limits: above the quote limit (at the worse side of the price) -> "maximum"; a resting limit below the minimum -> "minimum". */
export function boOrderSizeError(
  size: number,
  upPrice: number | null,
  market: { order_quote_limit?: number | string; min_base_amount?: number | string } | null | undefined,
  restingLimit: boolean,
): 'maximum' | 'minimum' | null {
  if (!market || !(size > 0)) return null;
  const limit = Number(market.order_quote_limit);
  if (upPrice !== null && Number.isFinite(limit) && limit > 0 && D(size).times(Math.max(upPrice, complementPrice(upPrice))).gt(limit)) return 'maximum';
  const min = Number(market.min_base_amount);
  if (restingLimit && Number.isFinite(min) && D(size).lt(min)) return 'minimum';
  return null;
}

/** A market order whose estimated price is beyond the worst accepted price. */
export function boTooMuchSlippage(orderType: string, estimated: number | null, worst: number | null): boolean {
  return orderType === 'market' && worst !== null && estimated !== null && D(estimated).gt(worst);
}

/** A market order on a loaded, fresh book holding less than its size. */
export function boNotEnoughLiquidity(orderType: string, bookFresh: boolean, liquidity: number, size: number): boolean {
  return orderType === 'market' && bookFresh && D(liquidity).lt(size);
}

/** A resting limit order that would fill at once: Short (Up terms) at or below the best bid, Long at or above the best ask. */
export function boLimitPriceWarning(
  i: { orderType: string; timeInForce: string; size: number; upPrice: number | null; orderDirection: BODirection; bestBid: number | null; bestAsk: number | null },
): boolean {
  if (i.orderType !== 'limit' || i.timeInForce === 'ioc' || !(i.size > 0) || i.upPrice === null || !i.bestBid || !i.bestAsk) return false;
  return i.orderDirection === BODirection.Short ? i.upPrice <= i.bestBid : i.upPrice >= i.bestAsk;
}

/** More than the slider maximum (a market buy on an empty book is never "not enough balance"). */
export function boNotEnoughBalance(i: { side: string; orderType: string; liquidity: number; size: number; sliderMax: number }): boolean {
  if (i.side === 'buy' && i.orderType === 'market' && !(i.liquidity > 0)) return false;
  return floor(D(i.size).minus(i.sliderMax), BO_SIZE_DECIMALS) > 0;
}

/** The limit input after a change of direction: a non-zero value becomes its complement in cents. */
export function limitInputAfterDirectionChange(text: string): string {
  const cents = Number(text);
  if (text.trim() === '' || !Number.isFinite(cents) || cents === 0) return text;
  return String(100 - cents);
}

/** The tolerance input: an integer of cents, at most 10. */
export function toleranceFromInput(text: string): number | null {
  if (text.trim() === '') return null;
  if (!/^\d+$/.test(text.trim())) return null;
  return Math.min(BO_MAX_TOLERANCE_CENTS, Number(text));
}

export interface OneTapPlan {
  bestPrice: number;
  worstPrice: number;
  size: number;
}

/** The one-tap order of a notional: the size the worst price allows; null without a price or size. */
export function oneTapPlan(notional: number, bestBuy: number | null, toleranceCents: number, sizeDecimals = BO_SIZE_DECIMALS, priceDecimals = 2): OneTapPlan | null {
  if (bestBuy === null || !(bestBuy > 0)) return null;
  const worstPrice = clampBOPrice(D(bestBuy).plus(D(toleranceCents).div(100)).toNumber(), priceDecimals);
  const size = floor(D(notional).div(worstPrice), sizeDecimals);
  return size > 0 ? { bestPrice: bestBuy, worstPrice, size } : null;
}

export type OneTapDecision =
  | { kind: 'open_event' }
  | { kind: 'open_settings' }
  | { kind: 'confirm'; plan: OneTapPlan }
  | { kind: 'place'; plan: OneTapPlan };

export interface OneTapInputs {
  oneTapOn: boolean;
  canTrade: boolean;
  eventActive: boolean;
  /** the layout preference, USD text */
  notional: string;
  hasMarketAndStats: boolean;
  /** market data is live */
  live: boolean;
  bestBuy: number | null;
  toleranceCents: number;
  farFromMid: boolean;
  sizeDecimals?: number;
  priceDecimals?: number;
}

/** What a one-tap on a direction does: open the event page or the settings, confirm, or place at once. */
export function oneTapDecision(i: OneTapInputs): OneTapDecision {
  if (!i.oneTapOn || !i.canTrade || !i.eventActive) return { kind: 'open_event' };
  const notional = Number(i.notional);
  if (!Number.isFinite(notional) || new Decimal(notional).lt(BO_ONE_TAP_MIN_USD)) return { kind: 'open_settings' };
  if (!i.hasMarketAndStats || !i.live) return { kind: 'open_event' };
  const plan = oneTapPlan(notional, i.bestBuy, i.toleranceCents, i.sizeDecimals, i.priceDecimals);
  if (!plan) return { kind: 'open_event' };
  return i.farFromMid ? { kind: 'confirm', plan } : { kind: 'place', plan };
}

export type OneTapBookWarning = 'not_enough_liquidity' | 'bo_too_much_slippage';

/**
 * What a freshly read book says of a one-tap plan: the buy-from levels (best first) hold fewer
 * shares than the plan's size, or fewer at or under its worst price (an immediate order at that
 * price would leave the rest unfilled).
 */
export function oneTapBookWarning(levels: readonly PriceLevel[], size: number, worstPrice: number): OneTapBookWarning | null {
  let all = D(0);
  let within = D(0);
  for (const l of levels) {
    all = all.plus(l.size);
    if (D(l.price).lte(worstPrice)) within = within.plus(l.size);
  }
  if (all.lt(size)) return 'not_enough_liquidity';
  if (within.lt(size)) return 'bo_too_much_slippage';
  return null;
}
