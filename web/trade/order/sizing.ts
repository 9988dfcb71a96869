// Sizing of the order form: what a typed number may be, the prices a market or TWAP order is sent
// at, the walks of the book that turn a base size into its cost (and back), percentage sizes, the
// slider's 100 % on perpetual and spot markets, and the take-profit / stop-loss figures. Pure
// functions of plain inputs; everything that floors or compares with a limit is done in decimals.
import Decimal from 'decimal.js';
import {
  displayMultiplierOf,
  fromDisplayPrice,
  fromDisplaySize,
  percentOf,
  sanitizeNumericInput,
  toDisplayPrice,
  type DisplayDecimals,
} from '../../core/state/calc/amounts';
import { PRICE_WIRE_LIMIT, SIZE_WIRE_LIMIT, typedPrice, wireInteger, sizeWireInteger } from './model';

export interface Level {
  price: number;
  size: number;
}

const D = (x: Decimal.Value) => new Decimal(x);
const ZERO = new Decimal(0);

function floorD(x: Decimal, decimals: number): number {
  return x.toDecimalPlaces(Math.max(0, decimals), Decimal.ROUND_FLOOR).toNumber();
}

/** a x b floored to d decimals, in decimals. */
export function productFloor(a: number, b: number, decimals: number): number {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return 0;
  return floorD(D(a).times(b), decimals);
}

// ---- typed numbers ------------------------------------------------------------------------------

export type NumericField = 'price' | 'size' | 'quote' | 'gainLoss' | 'percentage' | 'count';

/** Decimals each field accepts on a market (display decimals for prices, quotes and base sizes). */
export function fieldDecimals(field: NumericField, market: DisplayDecimals | null | undefined): number {
  switch (field) {
    case 'price':
    case 'quote':
      return market?.display_price_decimals ?? 0;
    case 'size':
      return market?.display_size_decimals ?? 0;
    case 'count':
      return 0;
    default:
      return 2;
  }
}

/**
 * The text a keystroke leaves in a field, or null when the keystroke is refused (the field keeps
 * its old text). Negatives only in the gain and loss fields; prices must stay below the 32-bit
 * price field and base sizes below the 48-bit amount.
 */
export function acceptTypedNumber(text: string, field: NumericField, market: DisplayDecimals | null | undefined): string | null {
  const clean = sanitizeNumericInput(text, fieldDecimals(field, market), field === 'gainLoss');
  if (clean === null) return null;
  const n = Number(clean);
  if (clean === '' || clean === '-' || !Number.isFinite(n) || n === 0) return clean;
  if (field === 'price' && wireInteger(fromDisplayPrice(n, market), market?.price_decimals ?? 0) >= PRICE_WIRE_LIMIT) return null;
  if (field === 'size' && sizeWireInteger(fromDisplaySize(n, market), market?.size_decimals ?? 0) >= SIZE_WIRE_LIMIT) return null;
  return clean;
}

// ---- prices ---------------------------------------------------------------------------------------

/**
 * The price a market order is sent at: the size-weighted average v of the levels within 2s % of the
 * best price b, capped at b moved by s % (min for a buy, max for a sell); 0 with an empty side.
 */
export function marketOrderPrice(levels: readonly Level[], maxSlippage: number, isBuy: boolean): number {
  const best = levels[0]?.price;
  if (!best) return 0;
  const s = D(maxSlippage).dividedBy(100);
  // the bound is exact in decimals; a level price compares with its nearest double exactly enough
  // (two prices on the tick grid never share a double)
  const bound = (isBuy ? D(best).times(s.times(2).plus(1)) : D(best).times(D(1).minus(s.times(2)))).toNumber();
  let size = ZERO;
  let value = ZERO;
  for (const level of levels) {
    if (isBuy ? level.price > bound : level.price < bound) break;
    size = size.plus(level.size);
    value = value.plus(D(level.size).times(level.price));
  }
  const capped = isBuy ? D(best).times(s.plus(1)) : D(best).times(D(1).minus(s));
  if (size.isZero()) return capped.toNumber();
  const average = value.dividedBy(size);
  return (isBuy ? Decimal.min(capped, average) : Decimal.max(capped, average)).toNumber();
}

/** The TWAP order's price bound: perpetuals mark x 2 / x 0.5, spot index x 1.1 / x 0.9; 0 unknown. */
export function twapOrderPrice(isSpot: boolean, isBuy: boolean, markPrice: number | null | undefined, indexPrice: number | null | undefined): number {
  const reference = isSpot ? indexPrice : markPrice;
  if (!reference) return 0;
  const factor = isSpot ? (isBuy ? '1.1' : '0.9') : isBuy ? '2' : '0.5';
  return D(reference).times(factor).toNumber();
}

/** |estimated - best| / best x 100; 0 when either is 0. */
export function slippagePercent(estPrice: number | null | undefined, bestPrice: number | null | undefined): number {
  if (!estPrice || !bestPrice) return 0;
  return D(estPrice).minus(bestPrice).abs().dividedBy(bestPrice).times(100).toNumber();
}

// ---- book walks -----------------------------------------------------------------------------------

const WALK_END = new Decimal('1e-12');

export interface BaseWalk {
  /** Average price over what the book can fill; 0 for an empty side. */
  estPrice: number;
  /** Cost of the whole size (the remainder at the last price), floored at price decimals. */
  quote: number;
}

/** Base -> quote over the filling side; the last level takes whatever remains. */
export function walkBaseToQuote(levels: readonly Level[], base: number, priceDecimals: number): BaseWalk {
  let remaining = D(base);
  let filledSize = ZERO;
  let filledValue = ZERO;
  let total = ZERO;
  for (let i = 0; i < levels.length; i++) {
    if (remaining.lessThan(WALK_END)) break;
    const { price, size } = levels[i];
    const fill = Decimal.min(remaining, size);
    const take = i === levels.length - 1 ? remaining : fill;
    filledSize = filledSize.plus(fill);
    filledValue = filledValue.plus(fill.times(price));
    total = total.plus(take.times(price));
    remaining = remaining.minus(take);
  }
  return {
    estPrice: filledSize.isZero() ? 0 : filledValue.dividedBy(filledSize).toNumber(),
    quote: floorD(total, priceDecimals),
  };
}

export interface QuoteWalk {
  base: number;
  estPrice: number;
}

/** Quote -> base: whole size units per level, the last level taking the rest; stops at a level not used up. */
export function walkQuoteToBase(levels: readonly Level[], quote: number, sizeDecimals: number): QuoteWalk {
  let remaining = D(quote);
  let base = ZERO;
  let value = ZERO;
  for (let i = 0; i < levels.length; i++) {
    const { price, size } = levels[i];
    if (!price) break;
    let units = remaining.dividedBy(price).toDecimalPlaces(sizeDecimals, Decimal.ROUND_FLOOR);
    const last = i === levels.length - 1;
    if (!last) units = Decimal.min(units, size);
    base = base.plus(units);
    value = value.plus(units.times(price));
    remaining = remaining.minus(units.times(price));
    if (last || units.lessThan(size)) break;
  }
  const rounded = floorD(base, sizeDecimals);
  return { base: rounded, estPrice: base.isZero() ? 0 : value.dividedBy(base).toNumber() };
}

/** floor(maximum x percentage / 100) at size decimals, in decimals (33 % of 0.3 is 0.099, not 0.0989). */
export function percentageSize(maximum: number, percentage: number | string, sizeDecimals: number): number {
  return percentOf(maximum, percentage, sizeDecimals);
}

// ---- the size record ---------------------------------------------------------------------------------

export type PinnedInput = 'base' | 'quote' | 'percentage';

export interface MatchInfo {
  estPrice: number;
  baseAmountInputValue: string;
  quoteAmountInputValue: string;
  baseAmount: number;
  quoteAmount: number;
}

export const EMPTY_MATCH_INFO: MatchInfo = Object.freeze({ estPrice: 0, baseAmountInputValue: '', quoteAmountInputValue: '', baseAmount: 0, quoteAmount: 0 });

type SizeMarket = DisplayDecimals & { size_decimals: number; price_decimals: number };

/** A base size (exchange units) as the size field shows it: display units at the display decimals. */
export function displaySizeText(base: number, market: SizeMarket): string {
  if (!base) return '';
  const d = market.display_size_decimals ?? market.size_decimals;
  return D(base).times(displayMultiplierOf(market)).toDecimalPlaces(d, Decimal.ROUND_FLOOR).toFixed(d);
}

function quoteText(quote: number, market: SizeMarket): string {
  return quote ? D(quote).toFixed(market.price_decimals) : '';
}

/** Base from a quote at price p: the display text floored at display decimals, then its exchange size. */
function baseOfQuote(quote: number, price: number, market: SizeMarket): { text: string; base: number } {
  if (!quote || !price) return { text: '', base: 0 };
  const d = market.display_size_decimals ?? market.size_decimals;
  const display = D(quote).dividedBy(price).times(displayMultiplierOf(market)).toDecimalPlaces(d, Decimal.ROUND_FLOOR);
  if (display.isZero()) return { text: '', base: 0 };
  return { text: display.toFixed(d), base: fromDisplaySize(display.toNumber(), market) };
}

/** The size record at a fixed price p (limit, conditional, TWAP, scale; a market order with an empty side). */
export function conversionAtPrice(pinned: string, text: string, price: number, sliderMax: number, market: SizeMarket): MatchInfo {
  const n = Number(text);
  const typed = text !== '' && Number.isFinite(n) ? n : 0;
  if (pinned === 'quote') {
    const { text: baseText, base } = baseOfQuote(typed, price, market);
    return { estPrice: price, baseAmountInputValue: baseText, quoteAmountInputValue: text, baseAmount: base, quoteAmount: typed };
  }
  if (pinned === 'percentage') {
    if (!sliderMax || !typed || !price) return { ...EMPTY_MATCH_INFO, estPrice: price };
    const base = percentageSize(sliderMax, typed, market.size_decimals);
    const quote = productFloor(base, price, market.price_decimals);
    return { estPrice: price, baseAmountInputValue: displaySizeText(base, market), quoteAmountInputValue: quoteText(quote, market), baseAmount: base, quoteAmount: quote };
  }
  const base = typed ? fromDisplaySize(typed, market) : 0;
  const quote = base && price ? productFloor(base, price, market.price_decimals) : 0;
  return { estPrice: price, baseAmountInputValue: text, quoteAmountInputValue: quoteText(quote, market), baseAmount: base, quoteAmount: quote };
}

/** The size record of a market order walking the filling side of the book. */
export function conversionByWalk(pinned: string, text: string, levels: readonly Level[], sliderMax: number, market: SizeMarket): MatchInfo {
  const n = Number(text);
  const typed = text !== '' && Number.isFinite(n) ? n : 0;
  if (pinned === 'quote') {
    if (!typed) return { ...EMPTY_MATCH_INFO, quoteAmountInputValue: text };
    const walk = walkQuoteToBase(levels, typed, market.size_decimals);
    return { estPrice: walk.estPrice, baseAmountInputValue: displaySizeText(walk.base, market), quoteAmountInputValue: text, baseAmount: walk.base, quoteAmount: typed };
  }
  let base: number;
  let baseText: string;
  if (pinned === 'percentage') {
    if (!sliderMax || !typed) return EMPTY_MATCH_INFO;
    base = percentageSize(sliderMax, typed, market.size_decimals);
    baseText = displaySizeText(base, market);
  } else {
    base = typed ? fromDisplaySize(typed, market) : 0;
    baseText = text;
  }
  if (!base) return { ...EMPTY_MATCH_INFO, baseAmountInputValue: baseText };
  const walk = walkBaseToQuote(levels, base, market.price_decimals);
  return { estPrice: walk.estPrice, baseAmountInputValue: baseText, quoteAmountInputValue: quoteText(walk.quote, market), baseAmount: base, quoteAmount: walk.quote };
}

/** The slider position: the typed percentage when pinned, else base / maximum in whole percent (at most 100). */
export function derivedSliderValue(pinned: string, text: string, base: number, maximum: number): string {
  if (pinned === 'percentage') return text;
  if (!maximum) return '0';
  const pct = Decimal.min(D(base).dividedBy(maximum).times(100), 100);
  return pct.toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toFixed(0);
}

// ---- slider maximum: perpetual markets ----------------------------------------------------------------

export interface AffordableWalkInputs {
  margin: number;
  mark: number;
  leverage: number;
  /** Taker fee as a fraction. */
  fee: number;
  isBuy: boolean;
  levels: readonly Level[];
  /** The last level takes the rest (market orders). */
  unboundedLast: boolean;
  /** Levels beyond this price end the walk as "not found" (limit-priced orders). */
  limitPrice?: number | null;
  sizeDecimals: number;
}

/** The size the margin affords walking the book with fees; null when the walk runs out ("not found"). */
export function affordableSize(i: AffordableWalkInputs): number | null {
  const f = i.isBuy ? 1 : -1;
  const L = D(i.leverage);
  const mark = D(i.mark);
  const fee = D(i.fee);
  let levels = i.levels;
  if (levels.length === 0 && i.unboundedLast) levels = [{ price: i.mark, size: Number.POSITIVE_INFINITY }];
  let R = D(i.margin);
  let total = ZERO;
  for (let k = 0; k < levels.length; k++) {
    const q = D(levels[k].price);
    if (i.limitPrice && (i.isBuy ? q.greaterThan(i.limitPrice) : q.lessThan(i.limitPrice))) return null;
    const perUnit = Decimal.max(mark.dividedBy(L).minus(mark.minus(q).times(f)).plus(fee.times(q)), q.dividedBy(L).times('0.1'));
    if (perUnit.lessThanOrEqualTo(0)) return null;
    const units = Decimal.max(R, 0).dividedBy(perUnit);
    const last = k === levels.length - 1;
    const take = last && i.unboundedLast ? units : Decimal.min(units, Number.isFinite(levels[k].size) ? levels[k].size : units);
    R = R.minus(take.times(mark).dividedBy(L)).plus(take.times(f).times(mark.minus(q))).minus(take.times(fee).times(q));
    total = total.plus(take);
    if (take.equals(units)) return floorD(total, i.sizeDecimals);
  }
  return null;
}

export interface PerpsSliderInputs {
  formType: string;
  timeInForce: string;
  isBuy: boolean;
  reduceOnly: boolean;
  marketMargin: number | null;
  limitMargin: number | null;
  /** Limit price, scale average, or mid price by form type; 0 or null when unknown. */
  conversionPrice: number | null;
  limitPrice: number | null;
  mark: number | null;
  initialMarginFraction: number;
  takerFee: number;
  /** The open position: its size and whether it is long; null without one. */
  position: { size: number; isLong: boolean } | null;
  levels: readonly Level[];
  market: SizeMarket;
}

const SAFETY = '0.99';

function times99(x: number, sd: number): number {
  return floorD(D(x).times(SAFETY), sd);
}

/** The slider's 100 % on a perpetual market, in base units. */
export function perpsSliderMax(i: PerpsSliderInputs): number {
  const sd = i.market.size_decimals;
  if (!i.mark || i.marketMargin === null || i.limitMargin === null) return 0;
  const leverage = 10000 / (i.initialMarginFraction || 10000);
  const closing = i.position && i.position.size !== 0 && i.position.isLong === !i.isBuy ? Math.abs(i.position.size) : 0;
  const limitMax = i.conversionPrice ? baseOfQuote(D(i.limitMargin).times(leverage).toNumber(), i.conversionPrice, i.market).base : null;
  const restingLimit = (i.formType === 'limit' || i.formType === 'scale') && i.timeInForce !== 'ioc';
  if (i.reduceOnly) return restingLimit && limitMax !== null ? Math.min(closing, times99(limitMax, sd)) : closing;
  if (i.formType === 'conditional' || i.formType === 'twap') return limitMax === null ? 0 : times99(limitMax, sd);
  const isMarket = i.formType === 'market';
  const A = affordableSize({
    margin: i.marketMargin,
    mark: i.mark,
    leverage,
    fee: i.takerFee,
    isBuy: i.isBuy,
    levels: i.levels,
    unboundedLast: isMarket,
    limitPrice: isMarket ? null : i.limitPrice,
    sizeDecimals: sd,
  });
  if (isMarket) return A === null ? 0 : times99(A, sd);
  if (limitMax === null) return 0;
  if (A === null || i.isBuy) return times99(limitMax, sd);
  return times99(Math.min(A, limitMax), sd);
}

// ---- slider maximum: spot markets ---------------------------------------------------------------------

export interface SupplyCredit {
  /** index price x loan_to_value */
  perUnit: number;
  maxUnits: number;
}

/** Units a budget B buys at price p when credit covers part of each unit. */
export function creditedUnits(budget: number, price: number, credit: SupplyCredit | null, sizeDecimals: number): number {
  if (!price || budget <= 0) return 0;
  const perUnit = credit?.perUnit ?? 0;
  const maxUnits = credit?.maxUnits ?? 0;
  const net = D(price).minus(perUnit);
  const credited = net.greaterThan(0) ? floorD(Decimal.min(maxUnits, D(budget).dividedBy(net)), sizeDecimals) : floorD(D(maxUnits), sizeDecimals);
  const rest = D(budget).minus(D(credited).times(Decimal.max(net, 0)));
  const uncredited = rest.greaterThan(0) ? floorD(rest.dividedBy(price), sizeDecimals) : 0;
  return D(credited).plus(uncredited).toNumber();
}

/** The credited walk of the asks: level by level, consuming sizes and credit, until a level holds the rest. */
export function creditedWalk(levels: readonly Level[], budget: number, credit: SupplyCredit | null, sizeDecimals: number): number {
  let B = D(budget);
  let maxUnits = D(credit?.maxUnits ?? 0);
  const perUnit = credit?.perUnit ?? 0;
  let total = ZERO;
  for (let k = 0; k < levels.length; k++) {
    const { price, size } = levels[k];
    const units = creditedUnits(B.toNumber(), price, credit ? { perUnit, maxUnits: maxUnits.toNumber() } : null, sizeDecimals);
    if (k === levels.length - 1 || units <= size) return floorD(total.plus(units), sizeDecimals);
    const net = Decimal.max(D(price).minus(perUnit), 0);
    const creditedHere = Decimal.min(maxUnits, size);
    B = B.minus(creditedHere.times(net)).minus(D(size).minus(creditedHere).times(price));
    maxUnits = maxUnits.minus(creditedHere);
    total = total.plus(size);
  }
  return 0;
}

export interface SpotBalance {
  balance: number;
  margin_balance: number;
  available_balance: number;
  available_margin_balance: number;
}

export interface SpotSliderInputs {
  formType: string;
  isBuy: boolean;
  availableMarket: number | null;
  availableLimit: number | null;
  quoteBalance: SpotBalance | null;
  conversionPrice: number | null;
  credit: SupplyCredit | null;
  asks: readonly Level[];
  canPlaceLimitFullAmount: boolean;
  sizeDecimals: number;
}

const SPOT_SAFETY = '0.995';

/** The slider's 100 % on a spot market, in base units. */
export function spotSliderMax(i: SpotSliderInputs): number {
  const sd = i.sizeDecimals;
  if (i.availableMarket === null || i.availableLimit === null) return 0;
  const limitLike = i.formType === 'limit' || i.formType === 'scale' || i.formType === 'twap';
  if (!i.isBuy) {
    if (i.formType === 'market') return i.availableMarket;
    return limitLike ? i.availableLimit : 0;
  }
  if (!i.quoteBalance) return 0;
  const q = i.quoteBalance;
  if (i.formType === 'market') {
    const credited = creditedWalk(i.asks, i.availableMarket, i.credit, sd);
    const own = walkQuoteToBase(i.asks, q.balance + q.margin_balance, sd).base;
    return floorD(D(Math.min(credited, own)).times(SPOT_SAFETY), sd);
  }
  if (!limitLike || !i.conversionPrice) return 0;
  const credited = creditedUnits(i.availableLimit, i.conversionPrice, i.credit, sd);
  const own = floorD(D(q.available_balance + q.available_margin_balance).dividedBy(i.conversionPrice), sd);
  const units = Math.min(credited, own);
  return i.canPlaceLimitFullAmount ? units : floorD(D(units).times(SPOT_SAFETY), sd);
}

// ---- take-profit and stop-loss figures ------------------------------------------------------------------

export interface ChildInfo {
  triggerPriceInputValue: string;
  amountInputValue: string;
  percentageInputValue: string;
  limitPriceInputValue: string;
  /** Exchange units; 0 when unset. */
  triggerPrice: number;
  amount: number;
  percentage: number;
  limitPrice: number;
}

export interface ChildInfoInputs {
  kind: 'tp' | 'sl';
  pinned: string;
  text: string;
  limitText: string;
  parentIsBuy: boolean;
  /** The parent's estimated price (exchange units). */
  refPrice: number | null;
  /** The parent's size (base, exchange units). */
  size: number;
  leverage: number;
  market: SizeMarket;
  /** Whether a limit child at this price would fail the market's minimum for the whole size. */
  failsMinimum?: (limitPrice: number) => boolean;
}

const fixed2 = (x: Decimal) => x.toDecimalPlaces(2, Decimal.ROUND_HALF_UP).toFixed(2);

function priceText(price: Decimal, market: SizeMarket): string {
  if (!price.isFinite() || price.lessThanOrEqualTo(0)) return '';
  const d = market.display_price_decimals ?? market.price_decimals;
  return D(toDisplayPrice(price.toNumber(), market)).toFixed(d);
}

export interface TriggerPnlInputs {
  /** the side of the position (or parent order) the trigger closes */
  isLong: boolean;
  /** entry price: the position's average entry or the parent's estimated price */
  entry: number;
  /** the price the trigger fills at */
  exit: number;
  /** base size closed, any sign */
  size: number;
  leverage: number;
}

export interface TriggerPnl {
  pnl: number;
  /** percent of the initial margin entry x size / leverage */
  roi: number;
}

function triggerPnlD(i: TriggerPnlInputs): { pnl: Decimal; roi: Decimal } {
  const side = i.isLong ? 1 : -1;
  if (!(i.entry > 0) || !(i.exit > 0) || !i.size) return { pnl: ZERO, roi: ZERO };
  const move = D(i.exit).minus(i.entry).times(side);
  return { pnl: move.times(Math.abs(i.size)), roi: move.dividedBy(i.entry).times(100).times(i.leverage > 0 ? i.leverage : 1) };
}

/**
 * Estimated PnL of a take-profit or stop-loss that closes `size` at `exit`: a long gains above its
 * entry and loses below it, a short the reverse, whichever kind of trigger it is. Zero when the entry,
 * the exit or the size is missing.
 */
export function triggerPnl(i: TriggerPnlInputs): TriggerPnl {
  const r = triggerPnlD(i);
  return { pnl: r.pnl.toNumber(), roi: r.roi.toNumber() };
}

/**
 * The signed estimate behind a child's gain or loss fields: the gain field of a take-profit is its
 * PnL, the loss field of a stop-loss is its PnL negated. Null while the child has no trigger.
 */
export function childEstimatedPnl(kind: 'tp' | 'sl', info: Pick<ChildInfo, 'triggerPrice' | 'amount' | 'percentage'>): TriggerPnl | null {
  if (!(info.triggerPrice > 0)) return null;
  const sign = kind === 'sl' ? -1 : 1;
  return { pnl: sign * info.amount + 0, roi: sign * info.percentage + 0 };
}

/** The take-profit or stop-loss figures from whichever of trigger, gain/loss or percentage was typed. */
export function childInfo(i: ChildInfoInputs): ChildInfo {
  const u = (i.parentIsBuy ? 1 : -1) * (i.kind === 'sl' ? 1 : -1);
  // the child sells when the parent buys: its prices round up then
  const roundUp = i.parentIsBuy;
  let limit = typedPrice(i.limitText, i.market, roundUp);
  if (limit && i.failsMinimum?.(limit)) limit = 0;
  const blank: ChildInfo = {
    triggerPriceInputValue: '',
    amountInputValue: '',
    percentageInputValue: '',
    limitPriceInputValue: i.limitText,
    triggerPrice: 0,
    amount: 0,
    percentage: 0,
    limitPrice: limit,
  };
  const r = i.refPrice ?? 0;
  const empty = i.text === '' || i.text === '-' || !r || !i.size;
  if (i.pinned === 'usd' || i.pinned === 'percent') {
    const field = i.pinned === 'usd' ? 'amountInputValue' : 'percentageInputValue';
    if (empty || !Number.isFinite(Number(i.text))) return { ...blank, [field]: i.text };
    const R = D(r);
    let t: Decimal;
    let amount: Decimal;
    let pct: Decimal;
    if (i.pinned === 'usd') {
      amount = D(i.text);
      t = R.minus(amount.dividedBy(D(u).times(i.size)));
      pct = R.minus(t).times(u).dividedBy(R).times(100).times(i.leverage);
    } else {
      pct = D(i.text);
      t = R.times(D(1).minus(pct.times(u).dividedBy(i.leverage).dividedBy(100)));
      amount = R.minus(t).times(u).times(i.size);
    }
    const triggerText = priceText(t, i.market);
    return {
      ...blank,
      triggerPriceInputValue: triggerText,
      amountInputValue: i.pinned === 'usd' ? i.text : fixed2(amount),
      percentageInputValue: i.pinned === 'percent' ? i.text : fixed2(pct),
      triggerPrice: typedPrice(triggerText, i.market, roundUp),
      amount: amount.toNumber(),
      percentage: pct.toNumber(),
    };
  }
  const t = typedPrice(i.text, i.market, roundUp);
  if (!t || !r || !i.size) return { ...blank, triggerPriceInputValue: i.text, triggerPrice: t };
  const e = limit ? (i.parentIsBuy ? Math.max(t, limit) : Math.min(t, limit)) : t;
  // the gain field is the PnL, the loss field the PnL negated
  const est = triggerPnlD({ isLong: i.parentIsBuy, entry: r, exit: e, size: i.size, leverage: i.leverage });
  const amount = i.kind === 'sl' ? est.pnl.negated() : est.pnl;
  const pct = i.kind === 'sl' ? est.roi.negated() : est.roi;
  return {
    ...blank,
    triggerPriceInputValue: i.text,
    amountInputValue: fixed2(amount),
    percentageInputValue: fixed2(pct),
    triggerPrice: t,
    amount: amount.toNumber(),
    percentage: pct.toNumber(),
  };
}

// ---- repeating a TWAP order --------------------------------------------------------------------------

export const TWAP_SLICE_SECONDS = 30;

/** Slices of a TWAP order to repeat: its runtime in 30 s steps, at most one per size unit. */
export function repeatTwapSlices(orderExpiryMs: number, createdAtSeconds: number, initialBaseAmount: number, sizeDecimals: number): number {
  const byTime = Math.floor((orderExpiryMs / 1000 - createdAtSeconds) / TWAP_SLICE_SECONDS + 1);
  const bySize = Math.max(D(initialBaseAmount).times(D(10).pow(sizeDecimals)).ceil().toNumber(), 1);
  return Math.min(byTime, bySize);
}

/** The runtime fields for n slices: (n - 1) x 30 s as whole hours (at most 24) and the remaining minutes (empty at 24 h). */
export function twapRuntimeOfSlices(slices: number): { runtimeHours: string; runtimeMinutes: string } {
  const seconds = Math.max(0, slices - 1) * TWAP_SLICE_SECONDS;
  const hours = Math.min(Math.floor(seconds / 3600), 24);
  if (hours === 24) return { runtimeHours: '24', runtimeMinutes: '' };
  return { runtimeHours: String(hours), runtimeMinutes: String(Math.floor((seconds - hours * 3600) / 60)) };
}

/** Number of TWAP suborders: max(min(floor(runtime / 30) + 1, size in wire units), 1). */
export function twapOrderCount(runtimeSeconds: number, baseAmount: number, sizeDecimals: number): number {
  return Math.max(Math.min(Math.floor(runtimeSeconds / TWAP_SLICE_SECONDS) + 1, sizeWireInteger(baseAmount, sizeDecimals)), 1);
}

// ---- scale ladders --------------------------------------------------------------------------------------

/** Level prices in wire integers: the nearest tick to an even spacing from start to end, halves up. */
export function scaleLevelPrices(startWire: number, endWire: number, count: number): number[] {
  if (!startWire || !endWire || !(count >= 2)) return [];
  const spread = endWire - startWire;
  const out: number[] = [];
  for (let t = 0; t < count; t++) out.push(startWire + Math.floor((2 * spread * t + (count - 1)) / (2 * (count - 1))));
  return out;
}

/** Size weights: the last level weighs `skew` times the first, linearly between; null outside 0.01-100. */
export function scaleWeights(skew: number, count: number): number[] | null {
  if (!(skew >= 0.01 && skew <= 100) || !(count >= 2)) return null;
  const k = Math.round(skew * 100);
  return Array.from({ length: count }, (_, t) => 100 * (count - 1) + (k - 100) * t);
}

export interface ScaleInputs {
  /** Start and end prices in exchange units. */
  startPrice: number;
  endPrice: number;
  count: number;
  skew: number;
  market: { size_decimals: number; price_decimals: number };
}

/** The weight-weighted mean of the level prices (exchange units); 0 without a ladder. */
export function scaleAveragePrice(i: ScaleInputs): number {
  const prices = scaleLevelPrices(wireInteger(i.startPrice, i.market.price_decimals), wireInteger(i.endPrice, i.market.price_decimals), i.count);
  const weights = scaleWeights(i.skew, i.count);
  if (prices.length === 0 || !weights) return 0;
  let sum = ZERO;
  let total = ZERO;
  prices.forEach((p, t) => {
    sum = sum.plus(D(p).times(weights[t]));
    total = total.plus(weights[t]);
  });
  return sum.dividedBy(total).dividedBy(D(10).pow(i.market.price_decimals)).toNumber();
}

/**
 * The ladder's levels in exchange units, nearest to the market first (ascending prices for a sell,
 * descending for a buy); the units lost to flooring go one each to the levels after the first.
 */
export function scaleLevels(i: ScaleInputs & { baseAmount: number; isBuy: boolean }): Level[] {
  const { size_decimals: sd, price_decimals: pd } = i.market;
  const prices = scaleLevelPrices(wireInteger(i.startPrice, pd), wireInteger(i.endPrice, pd), i.count);
  const weights = scaleWeights(i.skew, i.count);
  const total = sizeWireInteger(i.baseAmount, sd);
  if (prices.length === 0 || !weights || total <= 0) return [];
  const weightSum = weights.reduce((a, b) => a + b, 0);
  const levels = prices.map((price, t) => ({ price, size: D(total).times(weights[t]).dividedBy(weightSum).floor().toNumber() }));
  levels.sort((a, b) => (i.isBuy ? b.price - a.price : a.price - b.price));
  let rest = total - levels.reduce((a, l) => a + l.size, 0);
  for (let k = 1; rest > 0 && k < levels.length; k++, rest--) levels[k].size += 1;
  const scale = D(10);
  return levels.map((l) => ({ price: D(l.price).dividedBy(scale.pow(pd)).toNumber(), size: D(l.size).dividedBy(scale.pow(sd)).toNumber() }));
}
