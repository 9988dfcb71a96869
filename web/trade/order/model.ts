// The order model: how a form order (five form types, display units, typed texts) becomes the
// exchange's integer orders (seven exchange types, three times in force, grouping of take-profit
// and stop-loss children), when an order is reduce-only, and how exchange order states read.
// Pure functions only: no store, no network. The order form, the chart and the strategy engine
// call these rules and hand the result to the transaction pipeline.
import Decimal from 'decimal.js';
import type { GroupedOrdersRequest, OrderRequest } from '../../core/signing/pipeline';
import type { IntegratorFees } from '../../core/signing/signer_facade';
import { MINIMUM_BASE_AMOUNT_VALIDATION_ERROR, NO_MARKET_ORDER_LIQUIDITY_ERROR } from '../../core/errors/api_error_key';
import { OrderType as RestOrderType, OrderTimeInForce as RestTimeInForce } from '../../core/rest/enumerations';
import { fromDisplayPrice, type DisplayDecimals } from '../../core/state/calc/amounts';
import { sizeWireInteger } from '../../services/orders/wire_integers';

type ValueOf<T> = T[keyof T];

// ---- enumerations ----------------------------------------------------------------------------

/** The order types of the form (the preference `orderType`). */
export const FormOrderType = {
  Market: 'market',
  Limit: 'limit',
  Conditional: 'conditional',
  Twap: 'twap',
  Scale: 'scale',
} as const;
export type FormOrderType = ValueOf<typeof FormOrderType>;

/** The exchange's order types, as signed. */
export const ExchangeOrderType = {
  Limit: 0,
  Market: 1,
  StopLoss: 2,
  StopLossLimit: 3,
  TakeProfit: 4,
  TakeProfitLimit: 5,
  Twap: 6,
} as const;
export type ExchangeOrderType = ValueOf<typeof ExchangeOrderType>;

/** The exchange's times in force, as signed. */
export const ExchangeTimeInForce = { ImmediateOrCancel: 0, GoodTillTime: 1, PostOnly: 2 } as const;
export type ExchangeTimeInForce = ValueOf<typeof ExchangeTimeInForce>;

/** Grouping of orders sent together. */
export const GroupingType = { None: 0, Oto: 1, Oco: 2, Otoco: 3 } as const;
export type GroupingType = ValueOf<typeof GroupingType>;

/** The exchange order type's `type` text in the exchange's order records. */
export const REST_ORDER_TYPE: Readonly<Record<ExchangeOrderType, RestOrderType>> = {
  [ExchangeOrderType.Limit]: RestOrderType.Limit,
  [ExchangeOrderType.Market]: RestOrderType.Market,
  [ExchangeOrderType.StopLoss]: RestOrderType.StopLoss,
  [ExchangeOrderType.StopLossLimit]: RestOrderType.StopLossLimit,
  [ExchangeOrderType.TakeProfit]: RestOrderType.TakeProfit,
  [ExchangeOrderType.TakeProfitLimit]: RestOrderType.TakeProfitLimit,
  [ExchangeOrderType.Twap]: RestOrderType.Twap,
};

// ---- time in force of the form ----------------------------------------------------------------

export type TimeInForceKind = 'gtd' | 'ioc';
export type TimeInForceUnit = 's' | 'm' | 'h' | 'd';

/** The longest lifetime of a good-till-date order, 28 days, in each unit. */
export const TIME_IN_FORCE_CAPS: Readonly<Record<TimeInForceUnit, number>> = { d: 28, h: 672, m: 40320, s: 2419200 };
export const TIME_IN_FORCE_UNIT_MS: Readonly<Record<TimeInForceUnit, number>> = { s: 1_000, m: 60_000, h: 3_600_000, d: 86_400_000 };
export const DEFAULT_TIME_IN_FORCE_VALUE = '28';
export const DEFAULT_TIME_IN_FORCE_UNIT: TimeInForceUnit = 'd';
export const TWENTY_EIGHT_DAYS_MS = 28 * 86_400_000;
/** A TWAP order lives its runtime and these 10 seconds. */
export const TWAP_EXPIRY_GRACE_MS = 10_000;

export function isTimeInForceUnit(unit: string): unit is TimeInForceUnit {
  return unit === 's' || unit === 'm' || unit === 'h' || unit === 'd';
}

/**
 * The typed lifetime clamped to 28 days in its unit: empty or non-numeric text gives empty text,
 * anything else min(floor(n), cap).
 */
export function clampTimeInForceValue(text: string, unit: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  const n = Number(trimmed);
  if (!Number.isFinite(n)) return '';
  const cap = TIME_IN_FORCE_CAPS[isTimeInForceUnit(unit) ? unit : 'd'];
  return String(Math.max(0, Math.min(Math.floor(n), cap)));
}

// ---- the mapping rules --------------------------------------------------------------------------

const positive = (x: number | null | undefined): x is number => typeof x === 'number' && Number.isFinite(x) && x > 0;
const nonZero = (x: number | null | undefined): boolean => typeof x === 'number' && Number.isFinite(x) && x !== 0;

/**
 * The exchange type of a form order. A conditional order is a stop-loss when its trigger lies on the
 * adverse side of the mark for its own side (strictly above for a buy, strictly below for a sell),
 * else a take-profit; the limit variant when it carries a limit price. A missing mark counts as 0.
 */
export function exchangeOrderType(
  formType: string,
  triggerPrice: number | null | undefined,
  limitPrice: number | null | undefined,
  markPrice: number | null | undefined,
  isShort: boolean,
): ExchangeOrderType {
  switch (formType) {
    case FormOrderType.Market:
      return ExchangeOrderType.Market;
    case FormOrderType.Twap:
      return ExchangeOrderType.Twap;
    case FormOrderType.Conditional: {
      const trigger = triggerPrice ?? 0;
      const mark = markPrice ?? 0;
      const stopLoss = isShort ? trigger < mark : trigger > mark;
      const withLimit = nonZero(limitPrice);
      if (stopLoss) return withLimit ? ExchangeOrderType.StopLossLimit : ExchangeOrderType.StopLoss;
      return withLimit ? ExchangeOrderType.TakeProfitLimit : ExchangeOrderType.TakeProfit;
    }
    default: // limit and scale
      return ExchangeOrderType.Limit;
  }
}

/** The exchange time in force of a form order. */
export function exchangeTimeInForce(
  formType: string,
  timeInForce: string,
  postOnly: boolean,
  limitPrice: number | null | undefined,
): ExchangeTimeInForce {
  switch (formType) {
    case FormOrderType.Market:
      return ExchangeTimeInForce.ImmediateOrCancel;
    case FormOrderType.Conditional:
      return nonZero(limitPrice) ? ExchangeTimeInForce.GoodTillTime : ExchangeTimeInForce.ImmediateOrCancel;
    case FormOrderType.Twap:
      return ExchangeTimeInForce.GoodTillTime;
    default:
      if (timeInForce === 'ioc') return ExchangeTimeInForce.ImmediateOrCancel;
      return postOnly ? ExchangeTimeInForce.PostOnly : ExchangeTimeInForce.GoodTillTime;
  }
}

export interface LifetimeFields {
  timeInForce: string;
  timeInForceValue: string;
  timeInForceUnit: string;
}

export interface RuntimeFields {
  runtimeHours: string;
  runtimeMinutes: string;
}

/** Empty and non-numeric texts count as 0. */
function numberOf(text: string | null | undefined): number {
  const n = Number(text ?? '');
  return Number.isFinite(n) ? n : 0;
}

function lifetimeMs(fields: LifetimeFields): number {
  const unit = isTimeInForceUnit(fields.timeInForceUnit) ? fields.timeInForceUnit : DEFAULT_TIME_IN_FORCE_UNIT;
  return numberOf(fields.timeInForceValue) * TIME_IN_FORCE_UNIT_MS[unit];
}

/** Expiry (Unix ms) of the main order; `now` is read once per submission. 0 means none. */
export function mainOrderExpiry(formType: string, fields: LifetimeFields & RuntimeFields, now: number): number {
  switch (formType) {
    case FormOrderType.Market:
      return 0;
    case FormOrderType.Conditional:
      return now + TWENTY_EIGHT_DAYS_MS;
    case FormOrderType.Twap:
      return now + TWAP_EXPIRY_GRACE_MS + numberOf(fields.runtimeMinutes) * 60_000 + numberOf(fields.runtimeHours) * 3_600_000;
    default:
      return fields.timeInForce === 'ioc' ? 0 : now + lifetimeMs(fields);
  }
}

/** Expiry of a take-profit or stop-loss child: 28 days after a market or ioc parent, else the parent's lifetime. */
export function childOrderExpiry(formType: string, fields: LifetimeFields, now: number): number {
  if (formType === FormOrderType.Market || fields.timeInForce === 'ioc') return now + TWENTY_EIGHT_DAYS_MS;
  return now + lifetimeMs(fields);
}

/** A price moved by s percent against the order: up for a buy, down for a sell (decimal arithmetic). */
export function slippedPrice(price: number, slippagePercent: number, isBuy: boolean): number {
  const factor = new Decimal(1)[isBuy ? 'plus' : 'minus'](new Decimal(slippagePercent).dividedBy(100));
  return new Decimal(price).times(factor).toNumber();
}

/** The price (exchange units) a main order is sent with, chosen by form type; scale levels carry their own. */
export function mainOrderPrice(
  formType: string,
  limitPrice: number | null | undefined,
  marketOrderPrice: number | null | undefined,
  twapOrderPrice: number | null | undefined,
  slippedTriggerPrice: number | null | undefined,
): number {
  switch (formType) {
    case FormOrderType.Market:
      return marketOrderPrice ?? 0;
    case FormOrderType.Limit:
      return limitPrice ?? 0;
    case FormOrderType.Conditional:
      return nonZero(limitPrice) ? (limitPrice as number) : (slippedTriggerPrice ?? 0);
    case FormOrderType.Twap:
      return twapOrderPrice ?? 0;
    default:
      return 0;
  }
}

// ---- wire integers ------------------------------------------------------------------------------

/** A price's wire integer must stay below this (32-bit field). */
export const PRICE_WIRE_LIMIT = 2 ** 32;
/** A size's wire integer must stay below this (48-bit field). */
export const SIZE_WIRE_LIMIT = 2 ** 48;

export const PRICE_OUT_OF_RANGE_ERROR = 'Price does not fit the price field';
export const SIZE_OUT_OF_RANGE_ERROR = 'Size does not fit the amount field';

const tenth = (d: number) => new Decimal(10).pow(-d - 1);

/** floor((x + 0.1 x 10^-d) x 10^d) in decimal arithmetic; 0 for a value that is not a number. */
export function wireInteger(value: number | string | null | undefined, decimals: number): number {
  if (value === null || value === undefined || value === '') return 0;
  let x: Decimal;
  try {
    x = new Decimal(value);
  } catch {
    return 0;
  }
  if (!x.isFinite()) return 0;
  return x.plus(tenth(decimals)).times(new Decimal(10).pow(decimals)).floor().toNumber();
}

export { sizeWireInteger };

export function isPriceWireInRange(n: number): boolean {
  return Number.isInteger(n) && n >= 0 && n < PRICE_WIRE_LIMIT;
}

export function isSizeWireInRange(n: number): boolean {
  return Number.isInteger(n) && n >= 0 && n < SIZE_WIRE_LIMIT;
}

/**
 * A typed display price in exchange units. `roundUp` is for the prices that sell (a short order's
 * limit, trigger and scale prices, a long order's take-profit and stop-loss prices): when the
 * floored price does not read back as the typed one it becomes one tick higher.
 */
export function typedPrice(text: string | number | null | undefined, market: DisplayDecimals | null | undefined, roundUp: boolean): number {
  if (text === null || text === undefined || text === '') return 0;
  const n = Number(text);
  if (!Number.isFinite(n) || n === 0) return 0;
  return fromDisplayPrice(n, market, roundUp);
}

// ---- reduce-only --------------------------------------------------------------------------------

/** From this raw value up the open-interest limit means "no limit". */
export const NO_OPEN_INTEREST_LIMIT_RAW = 72057594037927940;

export interface ReduceOnlyInputs {
  isSpot: boolean;
  formType: string;
  /** The form's reduce-only switch. */
  reduceOnlySwitch: boolean;
  isClosePositionForm: boolean;
  forceReduceOnly: boolean;
  openInterest: number | null | undefined;
  /** `open_interest_limit` as the exchange sends it (millionths). */
  openInterestLimitRaw: number | null | undefined;
  /** `market_config.market_margin_mode` (IsolatedForNonPools is 1). */
  marketMarginMode: number | null | undefined;
  marketFlags: number | null | undefined;
  /** `margin_mode` of the account's open position in the market, null without one. */
  positionMarginMode: number | null | undefined;
}

export function isOpenInterestLimitReached(openInterest: number | null | undefined, limitRaw: number | null | undefined): boolean {
  if (typeof openInterest !== 'number' || typeof limitRaw !== 'number' || !Number.isFinite(limitRaw)) return false;
  if (limitRaw >= NO_OPEN_INTEREST_LIMIT_RAW) return false;
  return openInterest * 2 >= limitRaw / 1e6;
}

/** Whether the order goes out reduce-only (never on spot). */
export function isReduceOnlyOrder(i: ReduceOnlyInputs): boolean {
  if (i.isSpot) return false;
  if (i.reduceOnlySwitch || i.isClosePositionForm || i.forceReduceOnly) return true;
  if (i.formType !== FormOrderType.Limit && isOpenInterestLimitReached(i.openInterest, i.openInterestLimitRaw)) return true;
  const flags = i.marketFlags ?? 0;
  const isolatedOnly = i.marketMarginMode === 1 || (flags !== 0 && flags !== 2);
  return isolatedOnly && i.positionMarginMode === 0;
}

// ---- the order set of a form submission -----------------------------------------------------------

/** A take-profit or stop-loss child as the form computed it (prices in exchange units, 0 = none). */
export interface ChildOrderPrices {
  triggerPrice: number;
  limitPrice: number;
}

export interface OrderSetInput {
  accountIndex: number;
  market: { market_id: number; size_decimals: number; price_decimals: number };
  orderType: string;
  isShort: boolean;
  /** Size in exchange units (base). */
  baseAmount: number;
  /** Already decided by `isReduceOnlyOrder`. */
  reduceOnly: boolean;
  takeProfitInfo?: ChildOrderPrices | null;
  stopLossInfo?: ChildOrderPrices | null;
  limitPrice: number;
  triggerPrice: number;
  timeInForce: string;
  timeInForceValue: string;
  timeInForceUnit: string;
  postOnly: boolean;
  runtimeHours: string;
  runtimeMinutes: string;
  marketOrderPrice: number;
  twapOrderPrice: number;
  /** 0 when unknown. */
  markPrice: number;
  /** The preference `maxSLTPSlippage`, percent. */
  maxSLTPSlippage: number;
  integratorFees?: IntegratorFees | null;
  /** Read once per submission; defaults to the clock. */
  now?: number;
}

export type OrderSet =
  | { kind: 'single'; request: OrderRequest; orders: readonly OrderRequest[] }
  | { kind: 'grouped'; request: GroupedOrdersRequest; orders: readonly OrderRequest[] };

/** The two refusals thrown before anything is signed (the error model maps both texts). */
export const NO_LIQUIDITY_REFUSAL = NO_MARKET_ORDER_LIQUIDITY_ERROR;
export const MINIMUM_SIZE_REFUSAL = MINIMUM_BASE_AMOUNT_VALIDATION_ERROR;

function priceWire(value: number, decimals: number): number {
  const n = wireInteger(value, decimals);
  if (!isPriceWireInRange(n)) throw new Error(PRICE_OUT_OF_RANGE_ERROR);
  return n;
}

function child(
  kind: 'tp' | 'sl',
  info: ChildOrderPrices,
  input: OrderSetInput,
  expiry: number,
): OrderRequest {
  const pd = input.market.price_decimals;
  const childIsBuy = input.isShort;
  const withLimit = nonZero(info.limitPrice);
  const price = withLimit ? info.limitPrice : slippedPrice(info.triggerPrice, input.maxSLTPSlippage, childIsBuy);
  const limitType = kind === 'tp' ? ExchangeOrderType.TakeProfitLimit : ExchangeOrderType.StopLossLimit;
  const marketType = kind === 'tp' ? ExchangeOrderType.TakeProfit : ExchangeOrderType.StopLoss;
  return {
    accountIndex: input.accountIndex,
    orderBookIndex: input.market.market_id,
    baseAmount: 0,
    price: priceWire(price, pd),
    isAsk: input.isShort ? 0 : 1,
    reduceOnly: 1,
    orderType: withLimit ? limitType : marketType,
    timeInForce: withLimit ? ExchangeTimeInForce.GoodTillTime : ExchangeTimeInForce.ImmediateOrCancel,
    orderExpiry: expiry,
    triggerPrice: priceWire(info.triggerPrice, pd),
  };
}

/**
 * The orders of one form submission: the main order, then a take-profit and a stop-loss child when
 * their triggers are set. One order goes alone; two are grouped one-triggers-other, three
 * one-triggers-one-cancels-other. Throws the two pre-signing refusals (no price for a market or
 * TWAP order; a size below one unit) and refuses prices and sizes that do not fit their fields.
 */
export function buildOrderSet(input: OrderSetInput): OrderSet {
  const { orderType: formType, market } = input;
  if (formType === FormOrderType.Market && !positive(input.marketOrderPrice)) throw new Error(NO_LIQUIDITY_REFUSAL);
  if (formType === FormOrderType.Twap && !positive(input.twapOrderPrice)) throw new Error(NO_LIQUIDITY_REFUSAL);
  const now = input.now ?? Date.now();
  const size = sizeWireInteger(input.baseAmount, market.size_decimals);
  if (!(size >= 1)) throw new Error(MINIMUM_SIZE_REFUSAL);
  if (!isSizeWireInRange(size)) throw new Error(SIZE_OUT_OF_RANGE_ERROR);

  const slippedTrigger = slippedPrice(input.triggerPrice || 0, input.maxSLTPSlippage, !input.isShort);
  const price = mainOrderPrice(formType, input.limitPrice, input.marketOrderPrice, input.twapOrderPrice, slippedTrigger);
  const main: OrderRequest = {
    accountIndex: input.accountIndex,
    orderBookIndex: market.market_id,
    baseAmount: size,
    price: Math.max(1, priceWire(price, market.price_decimals)),
    isAsk: input.isShort ? 1 : 0,
    reduceOnly: input.reduceOnly ? 1 : 0,
    orderType: exchangeOrderType(formType, input.triggerPrice, input.limitPrice, input.markPrice, input.isShort),
    timeInForce: exchangeTimeInForce(formType, input.timeInForce, input.postOnly, input.limitPrice),
    orderExpiry: mainOrderExpiry(formType, input, now),
    triggerPrice: priceWire(input.triggerPrice || 0, market.price_decimals),
  };

  const orders: OrderRequest[] = [main];
  const childExpiry = childOrderExpiry(formType, input, now);
  if (input.takeProfitInfo && nonZero(input.takeProfitInfo.triggerPrice)) orders.push(child('tp', input.takeProfitInfo, input, childExpiry));
  if (input.stopLossInfo && nonZero(input.stopLossInfo.triggerPrice)) orders.push(child('sl', input.stopLossInfo, input, childExpiry));

  const fees = input.integratorFees ?? undefined;
  if (orders.length === 1) {
    const request: OrderRequest = fees ? { ...main, integratorFees: fees } : main;
    return { kind: 'single', request, orders: [request] };
  }
  const groupingType = orders.length === 2 ? GroupingType.Oto : GroupingType.Otoco;
  const request: GroupedOrdersRequest = {
    accountIndex: input.accountIndex,
    groupingType,
    orders: orders.map(({ accountIndex: _a, integratorFees: _f, clientOrderIndex: _c, strategyOrderKind: _k, ...fields }) => fields),
    ...(fees ? { integratorFees: fees } : {}),
  };
  return { kind: 'grouped', request, orders };
}

// ---- price clicks -------------------------------------------------------------------------------

/** The form type a price click (book or chart) turns each form type into. */
export const PRICE_CLICK_ORDER_TYPE: Readonly<Record<FormOrderType, FormOrderType>> = {
  market: 'limit',
  limit: 'limit',
  conditional: 'conditional',
  twap: 'limit',
  scale: 'limit',
};

export function orderTypeAfterPriceClick(formType: string): FormOrderType {
  return PRICE_CLICK_ORDER_TYPE[formType as FormOrderType] ?? FormOrderType.Limit;
}

// ---- order status presentation --------------------------------------------------------------------

export type OrderOutcome = 'success' | 'fail' | 'pending';

export interface OrderStatusPresentation {
  /** Translation key of the label; empty for an order still in progress. */
  labelKey: string;
  descriptionKey: string | null;
  outcome: OrderOutcome;
}

/** What the presentation reads of an exchange order. */
export interface OrderStatusFields {
  status: string;
  type: string;
  time_in_force?: string;
  is_ask: boolean;
  filled_base_amount: number | string;
}

/** Types whose pending state already means "open" (the order waits for its trigger or slices). */
const WAITING_TYPES: ReadonlySet<string> = new Set([
  RestOrderType.Twap,
  RestOrderType.StopLoss,
  RestOrderType.StopLossLimit,
  RestOrderType.TakeProfit,
  RestOrderType.TakeProfitLimit,
]);

const STATUS_DESCRIPTIONS: Readonly<Record<string, string>> = {
  'canceled-post-only': 'post_only',
  'canceled-reduce-only': 'reduce_only',
  'canceled-self-trade': 'order_status_canceled_self_trade_description',
  'canceled-position-not-allowed': 'order_status_canceled_position_not_allowed_description',
  'canceled-margin-not-allowed': 'order_status_canceled_margin_not_allowed_description',
  'canceled-invalid-balance': 'order_status_canceled_invalid_balance_description',
  'canceled-too-much-slippage': 'order_status_canceled_too_much_slippage_description',
};

function filledSomething(order: OrderStatusFields): boolean {
  const n = Number(order.filled_base_amount);
  return Number.isFinite(n) && n > 0;
}

export function orderStatusPresentation(order: OrderStatusFields): OrderStatusPresentation {
  const { status } = order;
  const filled = filledSomething(order);
  const canceled = status.startsWith('canceled');
  let labelKey = '';
  if (status === 'canceled-expired') labelKey = 'expired';
  else if (canceled) labelKey = filled ? 'partially_filled' : 'canceled';
  else if (status === 'filled') labelKey = 'filled';
  else if (status === 'open') labelKey = 'open';
  else if (status === 'pending') labelKey = WAITING_TYPES.has(order.type) ? 'open' : 'pending';

  let descriptionKey: string | null = STATUS_DESCRIPTIONS[status] ?? null;
  if (status === 'canceled-not-enough-liquidity') {
    const iocLimit = order.type === RestOrderType.Limit && order.time_in_force === RestTimeInForce.ImmediateOrCancel;
    if (!iocLimit) descriptionKey = 'order_status_canceled_not_enough_liquidity_description';
    else descriptionKey = order.is_ask ? 'order_status_canceled_not_enough_liquidity_ioc_ask_description' : 'order_status_canceled_not_enough_liquidity_ioc_bid_description';
  }

  let outcome: OrderOutcome = 'pending';
  if (status === 'filled' || status === 'open') outcome = 'success';
  else if (status === 'pending') outcome = WAITING_TYPES.has(order.type) ? 'success' : 'pending';
  else if (canceled) outcome = filled ? 'success' : 'fail';
  return { labelKey, descriptionKey, outcome };
}

/** The label key of an exchange order type ("" for the types without one). */
export function orderTypeLabelKey(type: string): string {
  switch (type) {
    case RestOrderType.Market:
      return 'market';
    case RestOrderType.Limit:
      return 'limit';
    case RestOrderType.StopLoss:
      return 'sl_market';
    case RestOrderType.StopLossLimit:
      return 'sl_limit';
    case RestOrderType.TakeProfit:
      return 'tp_market';
    case RestOrderType.TakeProfitLimit:
      return 'tp_limit';
    case RestOrderType.Twap:
      return 'twap';
    default:
      return '';
  }
}
