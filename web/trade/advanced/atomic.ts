// Atomic baskets: the basket operations and auto-balance, the names of a basket, the slider's
// maximum, the leg orders an amount gives (match info), what blocks the place button, the batch's
// create requests, reading the placed order ids back, saved baskets and the status of placed legs.
// Pure functions of plain inputs; money math in decimals.
import Decimal from 'decimal.js';
import type { UserTier } from '../../core/state/types';
import type { AtomicItem } from '../../core/state/preferences';
import { ExchangeOrderType, ExchangeTimeInForce, TWAP_EXPIRY_GRACE_MS, sizeWireInteger, slippedPrice, wireInteger } from '../order/model';
import { twapOrderPrice } from '../order/sizing';
import { sizeLimitError } from '../../services/orders/checks_core';

const D = (x: Decimal.Value) => new Decimal(x);
const ZERO = D(0);

export type { AtomicItem };

export const ATOMIC_LEGS_STANDARD = 10;
export const ATOMIC_LEGS_PAID = 40;
export const ATOMIC_CASH_FACTOR = 0.97;
export const ATOMIC_CLOSE_COUNTDOWN_S = 5;
export const SAVED_BASKETS_KEPT = 80;
export const ATOMIC_MAX_SLIPPAGE = 10;
export const TWAP_MIN_RUNTIME_S = 5 * 60;
export const TWAP_MAX_RUNTIME_S = 30 * 86_400;
export const USDC_ASSET = 3;

/** Legs a basket may hold: 10 on the standard tier and while the tier is unknown, 40 above. */
export function atomicLegLimit(tier: UserTier | null | undefined): number {
  return tier === 'plus' || tier === 'premium' ? ATOMIC_LEGS_PAID : ATOMIC_LEGS_STANDARD;
}

// ---- basket operations ------------------------------------------------------------------------------

export interface Basket {
  items: AtomicItem[];
  autoBalance: boolean;
}

/** 5000 hundredths per side when both sides have legs, else 10000; floor(P / k) each, +1 for the first P mod k. */
export function autoBalance(items: readonly AtomicItem[]): AtomicItem[] {
  const longs = items.filter((i) => i.isAsk === 0).length;
  const shorts = items.length - longs;
  const pool = longs > 0 && shorts > 0 ? 5000 : 10000;
  const seen = [0, 0];
  return items.map((item) => {
    const k = item.isAsk === 0 ? longs : shorts;
    const n = seen[item.isAsk === 0 ? 0 : 1]++;
    const hundredths = Math.floor(pool / k) + (n < pool % k ? 1 : 0);
    return { ...item, percentage: (hundredths / 100).toFixed(2) };
  });
}

export function addOrUpdateLeg(basket: Basket, leg: AtomicItem): Basket {
  const index = basket.items.findIndex((i) => i.marketId === leg.marketId);
  if (index >= 0) {
    const old = basket.items[index];
    const items = basket.items.map((i, k) => (k === index ? { ...i, ...leg } : i));
    return { items, autoBalance: old.percentage !== leg.percentage ? false : basket.autoBalance };
  }
  const items = [...basket.items, leg];
  if (basket.items.length === 0) return { items: autoBalance(items), autoBalance: true };
  return { items: basket.autoBalance ? autoBalance(items) : items, autoBalance: basket.autoBalance };
}

export function removeLeg(basket: Basket, marketId: number): Basket {
  const items = basket.items.filter((i) => i.marketId !== marketId);
  return { items: basket.autoBalance ? autoBalance(items) : items, autoBalance: basket.autoBalance };
}

/** Shorts / sells first, then longs / buys; within a side the largest percentage first. */
export function sortLegs(items: readonly AtomicItem[]): AtomicItem[] {
  return [...items].sort((a, b) => b.isAsk - a.isAsk || Number(b.percentage) - Number(a.percentage));
}

export function reverseLegs(items: readonly AtomicItem[]): AtomicItem[] {
  return items.map((i) => ({ ...i, isAsk: i.isAsk === 0 ? 1 : 0 }));
}

export function setAutoBalance(basket: Basket, on: boolean): Basket {
  return on ? { items: autoBalance(basket.items), autoBalance: true } : { ...basket, autoBalance: false };
}

/** Long, short and total percentage sums, each rounded to 2 decimals. */
export function percentSums(items: readonly AtomicItem[]): { long: number; short: number; total: number } {
  const sum = (side: number) => items.filter((i) => i.isAsk === side).reduce((s, i) => s.plus(D(Number(i.percentage) || 0)), ZERO).toDecimalPlaces(2);
  const long = sum(0);
  const short = sum(1);
  return { long: long.toNumber(), short: short.toNumber(), total: long.plus(short).toDecimalPlaces(2).toNumber() };
}

/** The long share of the long / short bar in whole percent. */
export function longShare(longQuote: number, shortQuote: number): number {
  const total = D(longQuote).plus(shortQuote);
  return total.isZero() ? 0 : D(longQuote).times(100).dividedBy(total).toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toNumber();
}

// ---- names --------------------------------------------------------------------------------------------

export interface BasketNames {
  id: string;
  longsName: string;
  shortsName: string;
}

function sideName(ids: readonly number[], symbolOf: (marketId: number) => string | undefined): string {
  if (ids.length === 0) return '-';
  const symbols = ids.map((id) => symbolOf(id) ?? String(id));
  if (symbols.length > 3) return `${symbols.slice(0, 2).join(',')} +${symbols.length - 2}`;
  return symbols.join(',');
}

export function basketNames(items: readonly { marketId: number; isAsk: number }[], symbolOf: (marketId: number) => string | undefined): BasketNames {
  const longs = items.filter((i) => i.isAsk === 0).map((i) => i.marketId).sort((a, b) => a - b);
  const shorts = items.filter((i) => i.isAsk === 1).map((i) => i.marketId).sort((a, b) => a - b);
  return { id: `${longs.join(',')}-${shorts.join(',')}`, longsName: sideName(longs, symbolOf), shortsName: sideName(shorts, symbolOf) };
}

// ---- markets, positions and holdings of the legs -------------------------------------------------------

export interface AtomicMarket {
  marketId: number;
  symbol: string;
  isSpot: boolean;
  sizeDecimals: number;
  priceDecimals: number;
  /** default_initial_margin_fraction (1/10000) */
  defaultImf?: number | null;
  orderQuoteLimit?: string | number | null;
  /** mid price from the perpetual statistics, else the spot statistics */
  midPrice?: number | null;
  markPrice?: number | null;
  indexPrice?: number | null;
  /** spot: the base asset has margin enabled, with its loan-to-value */
  baseMarginEnabled?: boolean;
  loanToValue?: number;
}

export interface AtomicPosition {
  /** absolute size */
  size: number;
  isShort: boolean;
  imf?: number | null;
  isolated: boolean;
}

export interface LegContext {
  market(marketId: number): AtomicMarket | undefined;
  position(marketId: number): AtomicPosition | undefined;
  /** spot base asset: available_balance + available_margin_balance */
  holding(marketId: number): number;
}

function legImf(market: AtomicMarket | undefined, position: AtomicPosition | undefined, unified: boolean): number {
  if (market?.isSpot) {
    if (!unified) return 0;
    if (market.baseMarginEnabled) return D(10000).times(D(1).minus(market.loanToValue ?? 0)).toNumber();
  }
  return position?.imf || market?.defaultImf || 10000;
}

// ---- slider maximum -------------------------------------------------------------------------------------

export interface SliderMaxInputs {
  mode: 'simple' | 'unified' | null;
  /** cross total account value V and cross initial margin requirement R; null while unknown */
  accountValue: number | null;
  marginRequirement: number | null;
  usdc: { available_balance: number; available_margin_balance: number };
  items: readonly AtomicItem[] | null;
  positionsKnown: boolean;
  reduceOnly: boolean;
  ctx: LegContext;
}

export interface AtomicSliderMax {
  atomicSliderMax: number;
  availableToTrade: number;
  oppositeSidePerpsMarkets: number[];
  oppositeSideSpotMarkets: number[];
  isolatedMarkets: number[];
  averageIMF: number;
}

const EMPTY_SLIDER_MAX: AtomicSliderMax = Object.freeze({
  atomicSliderMax: 0,
  availableToTrade: 0,
  oppositeSidePerpsMarkets: [],
  oppositeSideSpotMarkets: [],
  isolatedMarkets: [],
  averageIMF: 10000,
}) as AtomicSliderMax;

export function atomicSliderMax(i: SliderMaxInputs): AtomicSliderMax {
  if (!i.mode || i.accountValue === null || i.marginRequirement === null || !i.items || !i.positionsKnown) return EMPTY_SLIDER_MAX;
  const unified = i.mode === 'unified';
  let spotShare = ZERO;
  let perpShare = ZERO;
  let averageIMF = ZERO;
  let reduceMax = ZERO;
  let reduceAvailable = ZERO;
  const opposite: number[] = [];
  const oppositeSpot: number[] = [];
  const isolated: number[] = [];
  for (const leg of i.items) {
    const market = i.ctx.market(leg.marketId);
    const position = market?.isSpot ? undefined : i.ctx.position(leg.marketId);
    const p = position?.size ?? 0;
    const h = market?.isSpot ? i.ctx.holding(leg.marketId) : 0;
    const f = legImf(market, position, unified);
    const pct = D(Number(leg.percentage) || 0);
    if (market) {
      if (market.isSpot) spotShare = spotShare.plus(pct);
      else perpShare = perpShare.plus(pct);
    }
    averageIMF = averageIMF.plus(D(f).times(pct).dividedBy(100));
    if (i.reduceOnly) {
      let w = D(p).times(market?.markPrice ?? 0);
      if (w.isZero()) w = D(h).times(market?.midPrice ?? 0);
      reduceMax = reduceMax.plus(w);
      reduceAvailable = reduceAvailable.plus(w.times(f).dividedBy(10000));
      continue;
    }
    if (position && p > 0 && position.isShort !== (leg.isAsk === 1)) opposite.push(leg.marketId);
    if (market?.isSpot && leg.isAsk === 1) oppositeSpot.push(leg.marketId);
    if (position?.isolated) isolated.push(leg.marketId);
  }
  const avg = averageIMF.toNumber();
  if (i.reduceOnly)
    return { atomicSliderMax: reduceMax.toNumber(), availableToTrade: reduceAvailable.toNumber(), oppositeSidePerpsMarkets: [], oppositeSideSpotMarkets: [], isolatedMarkets: [], averageIMF: avg };
  const free = D(i.accountValue).minus(i.marginRequirement);
  let cash = D(ATOMIC_CASH_FACTOR).times(unified ? i.usdc.available_margin_balance : i.usdc.available_balance);
  const power = averageIMF.isZero() ? ZERO : D(ATOMIC_CASH_FACTOR).times(Decimal.max(0, free.times(10000).dividedBy(averageIMF)));
  const both = spotShare.plus(perpShare);
  const s = both.isZero() ? D(1) : spotShare.dividedBy(both);
  let max: Decimal;
  if (unified) {
    max = power;
    if (s.greaterThan(0) && cash.dividedBy(s).lessThan(max)) max = cash.dividedBy(s);
  } else {
    let perp = power.times(D(1).minus(s));
    if (s.greaterThan(0) && s.lessThan(1)) {
      const cashCap = perp.times(s).dividedBy(D(1).minus(s));
      if (cash.greaterThan(cashCap)) cash = cashCap;
      const perpCap = cash.times(D(1).minus(s)).dividedBy(s);
      if (perp.greaterThan(perpCap)) perp = perpCap;
    }
    if (s.isZero()) cash = ZERO;
    if (s.equals(1)) perp = ZERO;
    max = cash.plus(perp);
  }
  return {
    atomicSliderMax: max.toNumber(),
    availableToTrade: free.toNumber(),
    oppositeSidePerpsMarkets: opposite,
    oppositeSideSpotMarkets: oppositeSpot,
    isolatedMarkets: isolated,
    averageIMF: avg,
  };
}

// ---- match info ---------------------------------------------------------------------------------------------

export interface AtomicLegOrder {
  marketId: number;
  isAsk: 0 | 1;
  /** wire size integer */
  baseAmount: number;
  /** size x mid price (USDC) */
  quoteAmount: number;
  midPrice: number;
  /** wire price integer */
  worstExecutionPriceBase: number;
}

export interface AtomicMatchInfo {
  ordersToPlace: AtomicLegOrder[] | null;
  totalOrderSize: number | null;
  marginRequired: number | null;
  longQuoteAmount: number;
  shortQuoteAmount: number;
  unpricedMarkets: number[];
  oversizedMarkets: number[];
  priceProtectionMarkets: number[];
  fairPriceMissingMarkets: number[];
}

export interface MatchInputs {
  items: readonly AtomicItem[] | null;
  sliderMax: number;
  input: { orderSize: string; sizeType: 'size' | 'percentage' };
  reduceOnly: boolean;
  isTwap: boolean;
  maxSlippage: number;
  positionsKnown: boolean;
  unified: boolean;
  ctx: LegContext;
}

const PROTECTION_BAND = 0.05;

/** The price check of a leg: fair = mark else index; a sell below 0.95 x max(mid, fair) or a buy above 1.05 x min(mid, fair). */
export function legPriceRisk(price: number, mid: number, isBuy: boolean, market: AtomicMarket): 'priceProtection' | 'fairPriceMissing' | null {
  const fair = market.markPrice || market.indexPrice || 0;
  if (!fair) return 'fairPriceMissing';
  if (isBuy) return D(price).greaterThan(D(Math.min(mid, fair)).times(1 + PROTECTION_BAND)) ? 'priceProtection' : null;
  return D(price).lessThan(D(Math.max(mid, fair)).times(1 - PROTECTION_BAND)) ? 'priceProtection' : null;
}

export function atomicMatchInfo(i: MatchInputs): AtomicMatchInfo {
  const out: AtomicMatchInfo = {
    ordersToPlace: null,
    totalOrderSize: null,
    marginRequired: null,
    longQuoteAmount: 0,
    shortQuoteAmount: 0,
    unpricedMarkets: [],
    oversizedMarkets: [],
    priceProtectionMarkets: [],
    fairPriceMissingMarkets: [],
  };
  if (!i.items || !(i.sliderMax > 0) || !i.positionsKnown) return out;
  const typed = D(Number(i.input.orderSize) || 0);
  let amount: Decimal;
  let q: Decimal;
  if (i.input.sizeType === 'size') {
    amount = typed;
    q = typed.dividedBy(i.sliderMax).times(100);
  } else {
    q = typed;
    amount = typed.dividedBy(100).times(i.sliderMax);
  }
  amount = Decimal.max(0, amount);
  const orders: AtomicLegOrder[] = [];
  let total = ZERO;
  let margin = ZERO;
  let longQuote = ZERO;
  let shortQuote = ZERO;
  for (const leg of i.items) {
    const market = i.ctx.market(leg.marketId);
    const position = market && !market.isSpot ? i.ctx.position(leg.marketId) : undefined;
    const p = position?.size ?? 0;
    const h = market?.isSpot ? i.ctx.holding(leg.marketId) : 0;
    if (i.reduceOnly && !(p > 0) && D(h).lessThan(D(10).pow(-(market?.sizeDecimals ?? 0)))) continue;
    const m = market?.midPrice ?? 0;
    if (!market || !(m > 0)) {
      out.unpricedMarkets.push(leg.marketId);
      continue;
    }
    const isAsk: 0 | 1 = i.reduceOnly ? (market.isSpot || !position?.isShort ? 1 : 0) : leg.isAsk === 1 ? 1 : 0;
    const isBuy = isAsk === 0;
    const x = i.isTwap ? twapOrderPrice(market.isSpot, isBuy, market.markPrice, market.indexPrice) : slippedPrice(m, i.maxSlippage, isBuy);
    if (!(x > 0)) {
      out.unpricedMarkets.push(leg.marketId);
      continue;
    }
    let z: Decimal;
    if (i.reduceOnly) {
      const held = D(market.isSpot ? h : p);
      z = q.greaterThanOrEqualTo(100) ? held : q.dividedBy(100).times(held);
    } else z = amount.times(Number(leg.percentage) || 0).dividedBy(100).dividedBy(m);
    z = z.toDecimalPlaces(market.sizeDecimals, Decimal.ROUND_FLOOR);
    const limit = sizeLimitError({
      size: z.toNumber(),
      price: x,
      exchangeType: i.isTwap ? 'twap' : 'market',
      immediateOrCancel: !i.isTwap,
      market: { order_quote_limit: market.orderQuoteLimit },
    });
    if (limit === 'maximum') out.oversizedMarkets.push(leg.marketId);
    if (!i.isTwap) {
      const risk = legPriceRisk(x, m, isBuy, market);
      if (risk === 'fairPriceMissing') out.fairPriceMissingMarkets.push(leg.marketId);
      if (risk === 'priceProtection') out.priceProtectionMarkets.push(leg.marketId);
    }
    const value = z.times(m);
    if (isAsk === 1) shortQuote = shortQuote.plus(value);
    else longQuote = longQuote.plus(value);
    total = total.plus(value);
    orders.push({
      marketId: leg.marketId,
      isAsk,
      baseAmount: sizeWireInteger(z.toString(), market.sizeDecimals),
      quoteAmount: value.toNumber(),
      midPrice: m,
      worstExecutionPriceBase: wireInteger(x, market.priceDecimals),
    });
    const f = market.isSpot && market.baseMarginEnabled ? D(10000).times(D(1).minus(market.loanToValue ?? 0)) : D(position?.imf || market.defaultImf || 10000);
    margin = margin.plus(value.times(f).dividedBy(10000));
  }
  return {
    ...out,
    ordersToPlace: orders,
    totalOrderSize: total.toNumber(),
    marginRequired: margin.toNumber(),
    longQuoteAmount: longQuote.toNumber(),
    shortQuoteAmount: shortQuote.toNumber(),
  };
}

// ---- amount field and slider --------------------------------------------------------------------------------

/** The Amount field: the typed text in `size` mode, else maximum x percentage / 100 with 2 decimals. */
export function atomicAmountText(input: MatchInputs['input'], sliderMax: number): string {
  if (input.sizeType === 'size') return input.orderSize;
  return D(sliderMax).times(Number(input.orderSize) || 0).dividedBy(100).toFixed(2, Decimal.ROUND_FLOOR);
}

/** The slider: the typed percentage (floored, at most 100), else min(100, floor(amount / maximum x 100)). */
export function atomicSliderValue(input: MatchInputs['input'], sliderMax: number): number {
  const typed = Number(input.orderSize) || 0;
  if (input.sizeType === 'percentage') return Math.min(100, Math.floor(typed));
  if (!(sliderMax > 0)) return 0;
  return Math.min(100, D(typed).dividedBy(sliderMax).times(100).floor().toNumber());
}

// ---- blocking and banners -------------------------------------------------------------------------------------

export interface AtomicBanner {
  key: string;
  values?: Record<string, string | number>;
  markets?: number[];
  style: 'danger' | 'warning';
}

export interface BlockInputs {
  match: AtomicMatchInfo;
  slider: AtomicSliderMax;
  items: readonly AtomicItem[];
  amountText: string;
  reduceOnly: boolean;
  isTwap: boolean;
  runtimeSeconds: number;
  placing: boolean;
  streamHealthy: boolean;
  /** the maximum-size text of an oversized market */
  maximumText?: (marketId: number) => { key: string; values?: Record<string, string | number> };
}

export interface AtomicButton {
  disabled: boolean;
  labelKey: 'enter_amount' | 'not_enough_margin' | 'place_atomic_order';
  danger: boolean;
  banners: AtomicBanner[];
}

export function atomicButton(i: BlockInputs): AtomicButton {
  if (!(Number(i.amountText) > 0)) return { disabled: true, labelKey: 'enter_amount', danger: false, banners: [] };
  const orders = i.match.ordersToPlace ?? [];
  const total = percentSums(i.items).total;
  const spotSells = i.reduceOnly ? [] : i.slider.oppositeSideSpotMarkets;
  const notEnough = !i.reduceOnly && (i.match.totalOrderSize ?? 0) > i.slider.atomicSliderMax;
  const runtimeBad = i.isTwap && (i.runtimeSeconds < TWAP_MIN_RUNTIME_S || i.runtimeSeconds > TWAP_MAX_RUNTIME_S);
  const zeroLeg = orders.some((o) => o.baseAmount === 0);
  const banners: AtomicBanner[] = [];
  if (zeroLeg) banners.push({ key: 'atomic_order_minimum_size_description', style: 'danger' });
  if (i.match.unpricedMarkets.length) banners.push({ key: 'not_enough_liquidity', markets: i.match.unpricedMarkets, style: 'danger' });
  for (const m of i.match.oversizedMarkets) banners.push({ ...(i.maximumText?.(m) ?? { key: 'maximum_order_size_warning' }), markets: [m], style: 'danger' });
  if (total !== 100) banners.push({ key: 'atomic_order_percentages_dont_sum_description', values: { percentage: total }, style: total > 100 ? 'danger' : 'warning' });
  if (spotSells.length) banners.push({ key: 'atomic_order_opposite_spot_sell_description', markets: spotSells, style: 'danger' });
  if (i.slider.oppositeSidePerpsMarkets.length) banners.push({ key: 'atomic_order_opposite_side_position_description', markets: i.slider.oppositeSidePerpsMarkets, style: 'danger' });
  if (i.slider.isolatedMarkets.length) banners.push({ key: 'atomic_order_isolated_market_description', markets: i.slider.isolatedMarkets, style: 'danger' });
  if (runtimeBad) banners.push({ key: 'invalid_running_time', style: 'danger' });
  const disabled =
    orders.length === 0 ||
    zeroLeg ||
    total > 100 ||
    i.match.unpricedMarkets.length > 0 ||
    i.match.oversizedMarkets.length > 0 ||
    i.slider.oppositeSidePerpsMarkets.length > 0 ||
    spotSells.length > 0 ||
    i.slider.isolatedMarkets.length > 0 ||
    notEnough ||
    i.placing ||
    runtimeBad ||
    !i.streamHealthy;
  return { disabled, labelKey: notEnough ? 'not_enough_margin' : 'place_atomic_order', danger: notEnough, banners };
}

/** The confirmation opens unless skipped, and always when a leg fails the price check. */
export function atomicNeedsConfirmation(skipConfirmOrder: boolean, match: Pick<AtomicMatchInfo, 'priceProtectionMarkets' | 'fairPriceMissingMarkets'>): boolean {
  return !skipConfirmOrder || match.priceProtectionMarkets.length > 0 || match.fairPriceMissingMarkets.length > 0;
}

// ---- placement -------------------------------------------------------------------------------------------------

export interface AtomicCreateRequest {
  accountIndex: number;
  orderBookIndex: number;
  baseAmount: number;
  price: number;
  isAsk: 0 | 1;
  reduceOnly: 0 | 1;
  orderType: number;
  timeInForce: number;
  orderExpiry: number;
  triggerPrice: 0;
}

/** One create per leg, in order; reduce-only only on perpetual legs; TWAP legs live the running time + 10 s. */
export function atomicCreateRequests(
  orders: readonly AtomicLegOrder[],
  o: { accountIndex: number; reduceOnly: boolean; isTwap: boolean; runtimeSeconds: number; now: number; isSpot(marketId: number): boolean },
): AtomicCreateRequest[] {
  return orders.map((leg) => ({
    accountIndex: o.accountIndex,
    orderBookIndex: leg.marketId,
    baseAmount: leg.baseAmount,
    price: Math.max(1, leg.worstExecutionPriceBase),
    isAsk: leg.isAsk,
    reduceOnly: o.reduceOnly && !o.isSpot(leg.marketId) ? 1 : 0,
    orderType: o.isTwap ? ExchangeOrderType.Twap : ExchangeOrderType.Market,
    timeInForce: o.isTwap ? ExchangeTimeInForce.GoodTillTime : ExchangeTimeInForce.ImmediateOrCancel,
    orderExpiry: o.isTwap ? o.now + TWAP_EXPIRY_GRACE_MS + o.runtimeSeconds * 1000 : 0,
    triggerPrice: 0,
  }));
}

export interface PlacedLeg {
  marketId: number;
  /** decimal text; "unknown" when the leg's transaction failed */
  orderId: string;
  /** wire size integer */
  baseAmount: number;
}

/** Reads `event_info` keeping large integers as text. */
function parseEventInfo(text: string): Record<string, unknown> | null {
  try {
    const safe = text.replace(/([:[,]\s*)(-?\d{16,})(?=\s*[,}\]])/g, '$1"$2"');
    const parsed: unknown = JSON.parse(safe);
    return parsed && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The order id of a placed leg: `mo.i` when `mo.a` is the account, else `to.i`; the market from `m`. */
export function placedLegOf(eventInfo: string | null | undefined, accountIndex: number, fallback: AtomicLegOrder): PlacedLeg {
  const info = eventInfo ? parseEventInfo(eventInfo) : null;
  if (!info) return { marketId: fallback.marketId, orderId: 'unknown', baseAmount: fallback.baseAmount };
  const mo = info.mo as { a?: unknown; i?: unknown } | undefined;
  const to = info.to as { i?: unknown } | undefined;
  const id = mo && String(mo.a) === String(accountIndex) ? mo.i : to?.i;
  const marketId = info.m !== undefined ? Number(info.m) : fallback.marketId;
  return { marketId, orderId: id === undefined || id === null ? 'unknown' : String(id), baseAmount: fallback.baseAmount };
}

/** The analytics figures of a placement. */
export function atomicPlacedEvent(
  orders: readonly AtomicLegOrder[],
  o: { isTwap: boolean; reduceOnly: boolean; slippage: number; isRetry: boolean },
): Record<string, unknown> {
  const total = orders.reduce((s, l) => s.plus(l.quoteAmount), ZERO);
  return {
    orderType: o.isTwap ? 'atomic_twap' : 'atomic',
    marketId: -1,
    marketName: 'atomic',
    direction: o.reduceOnly ? 'short' : 'long',
    totalSize: total.toNumber(),
    totalOrderValue: total.toNumber(),
    totalAtomicOrders: orders.length,
    reduceOnly: o.reduceOnly,
    slippage: o.slippage,
    atomicOrders: orders.map((l) => ({
      marketId: l.marketId,
      isAsk: l.isAsk,
      percentage: total.isZero() ? 0 : D(l.quoteAmount).times(100).dividedBy(total).toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toNumber(),
    })),
    isRetry: o.isRetry,
    entryPoint: 'ORDER_PANEL',
  };
}

// ---- saved baskets ---------------------------------------------------------------------------------------------

export interface ServerBasket {
  id: number;
  account_index: number;
  name: string;
  legs: { market_id: number; is_ask: number | boolean; base_amount: number | string; percentage: number }[];
}

export interface SavedBasket extends BasketNames {
  /** server id */
  serverId: number;
  name: string;
  items: (AtomicItem & { baseAmount: number })[];
}

export function savedBaskets(list: readonly ServerBasket[], symbolOf: (marketId: number) => string | undefined): SavedBasket[] {
  return list
    .map((entry) => {
      const items = entry.legs.map((l) => ({ marketId: l.market_id, isAsk: Number(l.is_ask) ? 1 : 0, baseAmount: Number(l.base_amount), percentage: Number(l.percentage).toFixed(2) }));
      return { ...basketNames(items, symbolOf), serverId: entry.id, name: entry.name, items };
    })
    .sort((a, b) => Number(b.name) - Number(a.name));
}

/** The saved basket whose legs equal the current basket (same markets, sides and numeric percentages). */
export function findSavedBasket(saved: readonly SavedBasket[], items: readonly AtomicItem[]): SavedBasket | undefined {
  return saved.find(
    (s) => s.items.length === items.length && s.items.every((l) => items.some((c) => c.marketId === l.marketId && c.isAsk === l.isAsk && Number(c.percentage) === Number(l.percentage))),
  );
}

export function restLegs(items: readonly (AtomicItem & { baseAmount?: number })[]): ServerBasket['legs'] {
  return items.map((i) => ({ market_id: i.marketId, is_ask: i.isAsk, base_amount: i.baseAmount || 1, percentage: Number(i.percentage) }));
}

/** The entry deleted before a save: the oldest when more than 80 are kept, unless it is the one being updated. */
export function basketToPrune(list: readonly ServerBasket[], updatingId: number | undefined): ServerBasket | undefined {
  if (list.length <= SAVED_BASKETS_KEPT) return undefined;
  const oldest = [...list].sort((a, b) => Number(a.name) - Number(b.name))[0];
  return oldest && oldest.id !== updatingId ? oldest : undefined;
}

// ---- status of placed legs ---------------------------------------------------------------------------------------

export interface FoundOrder {
  status: string;
  filled_base_amount: number | string;
  initial_base_amount: number | string;
}

export interface LegStatus {
  marketId: number;
  orderId: string;
  filledAmount: number;
  initialAmount: number;
  status: string;
  retryOrderPreview?: AtomicLegOrder;
  retryPriceRisk?: 'priceProtection' | 'fairPriceMissing';
}

const WAITING = new Set(['in-progress', 'pending', 'open']);

export function legStatus(
  leg: PlacedLeg,
  order: FoundOrder | undefined,
  o: { market: AtomicMarket | undefined; isTwap: boolean; maxSlippage: number; isAsk: 0 | 1 },
): LegStatus {
  const filled = order ? Number(order.filled_base_amount) || 0 : 0;
  const initial = order ? Number(order.initial_base_amount) || 0 : 0;
  const sd = o.market?.sizeDecimals ?? 0;
  const initialAmount = order ? initial : D(leg.baseAmount).dividedBy(D(10).pow(sd)).toNumber();
  const status = order?.status ?? 'in-progress';
  const out: LegStatus = { marketId: leg.marketId, orderId: leg.orderId, filledAmount: filled, initialAmount, status };
  const m = o.market?.midPrice ?? 0;
  const unfinished = o.isTwap ? filled === 0 : D(filled).lessThan(initialAmount);
  if (!order || !o.market || !(m > 0) || WAITING.has(status) || !unfinished) return out;
  const rest = D(initialAmount).minus(filled).toDecimalPlaces(o.market.sizeDecimals, Decimal.ROUND_FLOOR);
  const isBuy = o.isAsk === 0;
  const x = slippedPrice(m, o.maxSlippage, isBuy);
  out.retryOrderPreview = {
    marketId: leg.marketId,
    isAsk: o.isAsk,
    baseAmount: sizeWireInteger(rest.toString(), o.market.sizeDecimals),
    quoteAmount: rest.times(m).toNumber(),
    midPrice: m,
    worstExecutionPriceBase: wireInteger(x, o.market.priceDecimals),
  };
  if (!o.isTwap) {
    const risk = legPriceRisk(x, m, isBuy, o.market);
    if (risk) out.retryPriceRisk = risk;
  }
  return out;
}

/** Every leg fully filled: the panel counts down and closes. */
export function allLegsFilled(statuses: readonly LegStatus[]): boolean {
  return statuses.length > 0 && statuses.every((s) => s.initialAmount > 0 && D(s.filledAmount).equals(s.initialAmount));
}
