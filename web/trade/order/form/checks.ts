// The judgements of the order form: size limits, reduce-only consistency, margin, liquidity,
// slippage, immediate fills, take-profit / stop-loss prices, positions that would flip and prices
// far from the fair price. Each is a memoised selector taking the same override record as the
// form's selectors; `selectOrderFormBanners` lists the banners in the order they stand.
import Decimal from 'decimal.js';
import { OrderDirection, createAppSelector, override, type AppState } from '../../../core/state';
import {
  TRADING_MODE_UNIFIED,
  selectActiveOrders,
  selectCurrentMarketPosition,
  selectLiqPrice,
  selectRawAssetBalances,
  selectUpdatedLiqPrice,
} from '../../../core/state/account_selectors';
import { floorTo } from '../../../core/state/calc/amounts';
import { USDC_ASSET_ID } from '../../../core/state/calc/equity';
import { formatQuoteValue, marketSymbols } from '../../../core/state/calc/format';
import { availableLiquidity, spreadPercentage } from '../../../core/state/calc/order_book';
import {
  isSpotMarket,
  selectBestPrice,
  selectBestPrices,
  selectCurrentMarket,
  selectCurrentMarketMarkPrice,
  selectIsMarketPreIpo,
  selectMarketBestPrice,
  selectMarketFairPrice,
  selectOrderBookOrders,
  selectPerpsOrderBookMetas,
} from '../../../core/state/market_selectors';
import { FormOrderType, PRICE_WIRE_LIMIT, REST_ORDER_TYPE, exchangeOrderType, mainOrderPrice, slippedPrice, wireInteger } from '../model';
import type { ChildInfo } from '../sizing';
import { sizeLimitError } from '../../../services/orders/checks_core';
import {
  argDisplayedForm,
  argIsAdvancedTwap,
  argPinnedText,
  argTimeInForce,
  selectBaseAmount,
  selectDerivedSliderValue,
  selectEstPrice,
  selectLimitPrice,
  selectMarketOrderPrice,
  selectOrderType,
  selectPositionAwareIsShort,
  selectReduceOnly,
  selectScaleLimitOrders,
  selectSlippage,
  selectSliderMax,
  selectStopLossInfo,
  selectTWAPOrderPrice,
  selectTakeProfitInfo,
  selectTriggerPrice,
} from './selectors';

export interface TextRecord {
  key: string;
  values?: Record<string, string | number>;
}

const D = (x: Decimal.Value) => new Decimal(x);
const maxSlippage = (s: AppState) => s.preferences.maxSlippage;
const maxSLTPSlippage = (s: AppState) => s.preferences.maxSLTPSlippage;
const currentMark = (s: AppState) => selectCurrentMarketMarkPrice(s);

// ---- size ---------------------------------------------------------------------------------------------

export const selectPlaceOrderSizeErrorText = createAppSelector(
  'selectPlaceOrderSizeErrorText',
  [
    selectCurrentMarket,
    argPinnedText,
    argIsAdvancedTwap,
    selectOrderType,
    argTimeInForce,
    selectBaseAmount,
    selectLimitPrice,
    selectTriggerPrice,
    currentMark,
    selectPositionAwareIsShort,
    selectMarketOrderPrice,
    selectTWAPOrderPrice,
    maxSLTPSlippage,
    selectScaleLimitOrders,
  ],
  (market, text, advancedTwap, type, tif, base, limit, trigger, mark, isShort, marketPrice, twapPrice, sltpSlippage, levels): TextRecord | null => {
    if (!market || advancedTwap || !(Number(text) > 0)) return null;
    const values = {
      minValue: formatQuoteValue(Number(market.min_quote_amount) || 0, market),
      minSize: `${market.min_base_amount ?? 0} ${marketSymbols(market).base}`,
      amount: formatQuoteValue(Number(market.order_quote_limit) || 0, market),
      maxValue: formatQuoteValue(Number(market.order_quote_limit) || 0, market),
    };
    if (type === FormOrderType.Scale) {
      for (const level of levels) {
        const error = sizeLimitError({ size: level.size, price: level.price, exchangeType: 'limit', immediateOrCancel: tif === 'ioc', market });
        if (error === 'maximum') return { key: 'maximum_order_size_warning_scale', values };
        if (error === 'minimum') return { key: 'minimum_order_size_warning_scale', values };
      }
    } else {
      const exchangeType = REST_ORDER_TYPE[exchangeOrderType(type, trigger, limit, mark, isShort)];
      const immediateOrCancel = exchangeType === 'limit' && tif === 'ioc';
      const price = mainOrderPrice(type, limit, marketPrice, twapPrice, slippedPrice(trigger, sltpSlippage, !isShort));
      const error = sizeLimitError({ size: base, price, exchangeType, immediateOrCancel, market });
      if (error === 'maximum') return { key: 'maximum_order_size_warning', values };
      if (error === 'minimum') return { key: 'min_order_size_warning', values };
    }
    return base === 0 ? { key: 'order_size_zero_warning' } : null;
  },
);

export const selectIsPlaceOrderSizeInvalid = createAppSelector(
  'selectIsPlaceOrderSizeInvalid',
  [argPinnedText, selectPlaceOrderSizeErrorText],
  (text, error) => !(Number(text) > 0) || error !== null,
);

// ---- reduce-only ----------------------------------------------------------------------------------------

/** The reduce-only banner's key, or null when the order is not reduce-only or fits the position. */
export const selectReduceOnlyInvalidText = createAppSelector(
  'selectReduceOnlyInvalidText',
  [selectReduceOnly, selectCurrentMarketPosition, selectPositionAwareIsShort, selectBaseAmount],
  (reduceOnly, position, isShort, base): string | null => {
    if (!reduceOnly) return null;
    if (!position || position.position === 0) return 'reduce_only_requires_position';
    const positionIsShort = position.sign === -1;
    if (positionIsShort === isShort) return 'reduce_only_same_direction';
    if (D(position.position).lessThan(base || 0)) return 'reduce_only_too_large';
    return null;
  },
);
export const selectIsReduceOnlyInvalid = createAppSelector('selectIsReduceOnlyInvalid', [selectReduceOnlyInvalidText], (key) => key !== null);

// ---- margin ---------------------------------------------------------------------------------------------

export const selectNotEnoughMargin = createAppSelector(
  'selectNotEnoughMargin',
  [selectBaseAmount, selectSliderMax, selectCurrentMarket],
  (base, max, market) => floorTo(D(base).minus(max).toNumber(), market?.size_decimals ?? 0) > 0,
);

export const selectNotEnoughMarginFromRestingOrders = createAppSelector(
  'selectNotEnoughMarginFromRestingOrders',
  [
    selectNotEnoughMargin,
    selectOrderType,
    selectCurrentMarket,
    selectPositionAwareIsShort,
    selectRawAssetBalances,
    selectActiveOrders,
    selectPerpsOrderBookMetas,
    (s: AppState) => s.accountTradingMode,
  ],
  (notEnough, type, market, isShort, balances, orders, perps, mode) => {
    if (!notEnough || type === FormOrderType.Market || !market) return false;
    if (isSpotMarket(market)) {
      const assetId = isShort ? market.base_asset_id : market.quote_asset_id;
      return (balances?.[assetId]?.locked_balance ?? 0) > 0;
    }
    for (const [id, list] of Object.entries(orders)) {
      const other = perps[Number(id)];
      if (!other || isSpotMarket(other)) continue;
      for (const order of list) {
        if (order.trigger_status !== 'na') continue;
        if (Number(id) !== market.market_id || order.is_ask !== isShort) return true;
      }
    }
    return mode === TRADING_MODE_UNIFIED && (balances?.[USDC_ASSET_ID]?.locked_balance ?? 0) > 0;
  },
);

// ---- book ----------------------------------------------------------------------------------------------

const bookLive = (s: AppState) => s.orderBook !== null && !s.orderBookStale;

export const selectNotEnoughLiquidity = createAppSelector(
  'selectNotEnoughLiquidity',
  [selectOrderType, bookLive, selectOrderBookOrders, selectCurrentMarket, selectBaseAmount],
  (type, live, levels, market, base) =>
    type === FormOrderType.Market && live && D(availableLiquidity(levels, market?.size_decimals ?? 0)).lessThan(base || 0),
);
export const selectTooMuchSlippage = createAppSelector(
  'selectTooMuchSlippage',
  [selectOrderType, selectSlippage, maxSlippage],
  (type, slippage, max) => type === FormOrderType.Market && slippage > max,
);
export const VERY_HIGH_SLIPPAGE_PERCENT = 5;
export const selectVeryHighSlippage = createAppSelector(
  'selectVeryHighSlippage',
  [selectOrderType, selectSlippage],
  (type, slippage) => type === FormOrderType.Market && slippage > VERY_HIGH_SLIPPAGE_PERCENT,
);
export const selectVeryHighSpread = createAppSelector(
  'selectVeryHighSpread',
  [selectOrderType, selectBestPrices, maxSlippage],
  (type, prices, max) => type === FormOrderType.Market && spreadPercentage(prices) > max,
);

function fillsAtOnce(price: number, isShort: boolean, bestAsk: number, bestBid: number): boolean {
  if (!bestAsk || !bestBid || !price) return false;
  return isShort ? price <= bestBid : price >= bestAsk;
}

export const selectShouldShowLimitPriceWarning = createAppSelector(
  'selectShouldShowLimitPriceWarning',
  [selectOrderType, argTimeInForce, selectBaseAmount, selectBestPrices, selectLimitPrice, selectPositionAwareIsShort],
  (type, tif, base, prices, limit, isShort) =>
    type === FormOrderType.Limit && tif !== 'ioc' && base > 0 && fillsAtOnce(limit, isShort, prices.bestAskPrice, prices.bestBidPrice),
);
export const selectShouldShowScaleLimitPriceWarning = createAppSelector(
  'selectShouldShowScaleLimitPriceWarning',
  [selectOrderType, argTimeInForce, selectBaseAmount, selectBestPrices, selectScaleLimitOrders, selectPositionAwareIsShort],
  (type, tif, base, prices, levels, isShort) =>
    type === FormOrderType.Scale && tif !== 'ioc' && base > 0 && levels.length > 0 && fillsAtOnce(levels[0].price, isShort, prices.bestAskPrice, prices.bestBidPrice),
);

// ---- take-profit and stop-loss ------------------------------------------------------------------------------

const positionAfterOrderLiq = (s: AppState) => selectUpdatedLiqPrice(s, { amount: selectBaseAmount(s), price: selectEstPrice(s) });

/** The first failed check of a child's trigger against zero, the price field, its reference, mark and liquidation. */
export function childTriggerProblem(
  kind: 'tp' | 'sl',
  info: ChildInfo,
  parent: { isBuy: boolean; isLimit: boolean; limitPrice: number; estPrice: number; markPrice: number | null; liqAfter: number | null; priceDecimals: number },
): string | null {
  if (!parent.estPrice || info.triggerPriceInputValue === '' || !parent.markPrice) return null;
  const prefix = kind;
  const t = D(info.triggerPrice);
  if (t.lessThanOrEqualTo(0)) return kind === 'sl' ? 'sl_price_above_zero' : 'tp_price_above_zero';
  if (wireInteger(info.triggerPrice, parent.priceDecimals) >= PRICE_WIRE_LIMIT) return `${prefix}_price_too_high`;
  const reference = parent.isLimit ? parent.limitPrice : parent.estPrice;
  const against = parent.isLimit ? 'limit' : 'estimated';
  // a stop-loss lies below the reference for a buy parent, a take-profit above it
  const mustBeBelow = (kind === 'sl') === parent.isBuy;
  const wrong = (ref: number) => (mustBeBelow ? t.greaterThan(ref) : t.lessThan(ref));
  const side = mustBeBelow ? 'below' : 'above';
  if (reference && wrong(reference)) return kind === 'sl' ? `stop_price_${side}_${against}_price` : `tp_price_${side}_${against}_price`;
  if (!parent.isLimit && wrong(parent.markPrice)) return `${prefix}_trigger_price_${side}_mark_price`;
  if (kind === 'sl' && parent.liqAfter !== null && (parent.isBuy || !parent.isLimit)) {
    if (parent.isBuy && t.lessThan(parent.liqAfter)) return 'sl_trigger_price_below_liq_price';
    if (!parent.isBuy && t.greaterThan(parent.liqAfter)) return 'sl_trigger_price_above_liq_price';
  }
  return null;
}

function childCheckSelector(name: string, kind: 'tp' | 'sl') {
  return createAppSelector(
    name,
    [
      kind === 'tp' ? selectTakeProfitInfo : selectStopLossInfo,
      selectOrderType,
      selectPositionAwareIsShort,
      selectLimitPrice,
      selectEstPrice,
      currentMark,
      positionAfterOrderLiq,
      selectCurrentMarket,
    ],
    (info, type, isShort, limit, est, mark, liq, market) =>
      childTriggerProblem(kind, info, {
        isBuy: !isShort,
        isLimit: type === FormOrderType.Limit,
        limitPrice: limit,
        estPrice: est,
        markPrice: mark,
        liqAfter: liq,
        priceDecimals: market?.price_decimals ?? 0,
      }),
  );
}

export const selectInvalidStopLossPriceText = childCheckSelector('selectInvalidStopLossPriceText', 'sl');
export const selectInvalidTakeProfitPriceText = childCheckSelector('selectInvalidTakeProfitPriceText', 'tp');

export const selectIsSLTriggerPriceBeyondLiquidation = createAppSelector(
  'selectIsSLTriggerPriceBeyondLiquidation',
  [selectReduceOnly, selectOrderType, selectTriggerPrice, currentMark, (s: AppState) => selectLiqPrice(s), selectCurrentMarketPosition, selectPositionAwareIsShort],
  (reduceOnly, type, trigger, mark, liq, position, isShort): string | null => {
    if (!reduceOnly || type !== FormOrderType.Conditional || !trigger || !mark || liq === null) return null;
    if (!position || position.position === 0 || (position.sign === -1) === isShort) return null;
    if (isShort && trigger < mark && trigger < liq) return 'sl_trigger_price_below_liq_price';
    if (!isShort && trigger > mark && trigger > liq) return 'sl_trigger_price_above_liq_price';
    return null;
  },
);

export const selectShowPreIpoSLTPWarning = createAppSelector(
  'selectShowPreIpoSLTPWarning',
  [(s: AppState) => s.preferences.preIpoSLTPWarningAcknowledged, (s: AppState) => selectIsMarketPreIpo(s), selectOrderType, selectTakeProfitInfo, selectStopLossInfo, selectTriggerPrice, (s: AppState) => s.limitPriceInputValue],
  (acknowledged, preIpo, type, tp, sl, trigger, limitText) => {
    if (acknowledged || !preIpo) return false;
    if (type === FormOrderType.Market || type === FormOrderType.Limit) return [tp, sl].some((c) => c.triggerPrice > 0 && !c.limitPrice);
    if (type === FormOrderType.Conditional) return trigger > 0 && !(Number(limitText) > 0);
    return false;
  },
);

/** The flip warning's key: the order turns an opposite position around. */
export const selectShowOppositeSidePositionWarning = createAppSelector(
  'selectShowOppositeSidePositionWarning',
  [selectOrderType, selectReduceOnly, selectCurrentMarketPosition, selectPositionAwareIsShort, selectDerivedSliderValue, selectBaseAmount],
  (type, reduceOnly, position, isShort, slider, base): string | null => {
    if ((type !== FormOrderType.Market && type !== FormOrderType.Twap) || reduceOnly) return null;
    if (!position || position.position === 0 || (position.sign === -1) === isShort) return null;
    if (!(Number(slider) > 50) || !D(base || 0).greaterThan(position.position)) return null;
    return isShort ? 'opposite_side_position_warning_short' : 'opposite_side_position_warning_long';
  },
);

// ---- price protection --------------------------------------------------------------------------------------

export const FAR_ABOVE = '1.05';
export const FAR_BELOW = '0.95';

/** Whether a price is far from fair: a buy above 1.05 x min(fair, best), a sell below 0.95 x max(fair, best). */
export function isPriceFarFromFair(price: number, isBuy: boolean, fair: number, best: number | null | undefined): boolean {
  if (!price || !fair) return false;
  if (isBuy) {
    const reference = best ? Math.min(fair, best) : fair;
    return D(price).greaterThan(D(reference).times(FAR_ABOVE));
  }
  const reference = best ? Math.max(fair, best) : fair;
  return D(price).lessThan(D(reference).times(FAR_BELOW));
}

/** A limit more than 5 % through its trigger on the losing side of the order's own side. */
export function isLimitFarThroughTrigger(limit: number, trigger: number, isBuy: boolean): boolean {
  if (!limit || !trigger) return false;
  if (isBuy) return D(limit).greaterThan(D(trigger).times(FAR_ABOVE).times('1.000000001'));
  return D(limit).lessThan(D(trigger).times(FAR_BELOW).times('0.999999999'));
}

/** Mark price, else index price, of the current market. */
const fairPrice = (s: AppState): number | null => {
  const perps = s.perpsMarketsStats[s.currentMarketId];
  return perps?.mark_price ?? perps?.index_price ?? s.spotMarketsStats[s.currentMarketId]?.index_price ?? null;
};

export const selectShowLimitPriceProtectionWarning = createAppSelector(
  'selectShowLimitPriceProtectionWarning',
  [selectOrderType, fairPrice, selectLimitPrice, selectPositionAwareIsShort, selectBestPrice],
  (type, fair, limit, isShort, best) => type === FormOrderType.Limit && !!fair && isPriceFarFromFair(limit, !isShort, fair, best),
);
export const selectShowScalePriceProtectionWarning = createAppSelector(
  'selectShowScalePriceProtectionWarning',
  [selectOrderType, fairPrice, selectScaleLimitOrders, selectPositionAwareIsShort, selectBestPrice],
  (type, fair, levels, isShort, best) => type === FormOrderType.Scale && !!fair && levels.some((l) => isPriceFarFromFair(l.price, !isShort, fair, best)),
);
export const selectShowMarketPriceProtectionWarning = createAppSelector(
  'selectShowMarketPriceProtectionWarning',
  [selectOrderType, fairPrice, selectEstPrice, selectPositionAwareIsShort, selectBestPrice],
  (type, fair, est, isShort, best) => type === FormOrderType.Market && !!fair && !!best && isPriceFarFromFair(est, !isShort, fair, best),
);
export const selectIsMarketOrderFairPriceMissing = createAppSelector(
  'selectIsMarketOrderFairPriceMissing',
  [selectOrderType, fairPrice, selectBestPrice],
  (type, fair, best) => type === FormOrderType.Market && best > 0 && !fair,
);
export const selectShowTriggerLimitPriceProtectionWarning = createAppSelector(
  'selectShowTriggerLimitPriceProtectionWarning',
  [selectOrderType, selectTriggerPrice, selectLimitPrice, selectPositionAwareIsShort, selectTakeProfitInfo, selectStopLossInfo, argDisplayedForm],
  (type, trigger, limit, isShort, tp, sl, form) => {
    if (type === FormOrderType.Conditional) return isLimitFarThroughTrigger(limit, trigger, !isShort);
    if ((type === FormOrderType.Market || type === FormOrderType.Limit) && form.type !== 'closePosition') {
      // the children trade on the other side
      return [tp, sl].some((c) => isLimitFarThroughTrigger(c.limitPrice, c.triggerPrice, isShort));
    }
    return false;
  },
);
export const selectShowEntryPriceProtectionWarning = createAppSelector(
  'selectShowEntryPriceProtectionWarning',
  [selectShowLimitPriceProtectionWarning, selectShowScalePriceProtectionWarning, selectShowMarketPriceProtectionWarning],
  (a, b, c) => a || b || c,
);
export const selectShowPriceProtectionWarning = createAppSelector(
  'selectShowPriceProtectionWarning',
  [selectShowEntryPriceProtectionWarning, selectShowTriggerLimitPriceProtectionWarning, selectIsMarketOrderFairPriceMissing],
  (a, b, c) => a || b || c,
);

/** The far test for any market, price and side (`marketId`, `price`, `isShort` overrides). */
export const selectIsPriceFarFromFairPrice = createAppSelector(
  'selectIsPriceFarFromFairPrice',
  [(s: AppState, a) => selectMarketFairPrice(s, a), (s: AppState, a) => selectMarketBestPrice(s, a), override('price', () => 0), override('isShort', () => false)],
  (fair, best, price, isShort) => !!fair && isPriceFarFromFair(Number(price), !isShort, fair, best || null),
);

// ---- banners -----------------------------------------------------------------------------------------------

export interface Banner extends TextRecord {
  variant: 'danger' | 'warning' | 'neutral';
  /** Rich-text tags the view turns into actions. */
  action?: 'updateSlippage';
}

/** The banners under the form, in their order, each present only while its condition holds. */
export const selectOrderFormBanners = createAppSelector(
  'selectOrderFormBanners',
  [
    argIsAdvancedTwap,
    selectPlaceOrderSizeErrorText,
    selectInvalidStopLossPriceText,
    selectInvalidTakeProfitPriceText,
    selectReduceOnlyInvalidText,
    selectNotEnoughMargin,
    selectCurrentMarket,
    selectNotEnoughMarginFromRestingOrders,
    selectShouldShowLimitPriceWarning,
    selectIsSLTriggerPriceBeyondLiquidation,
    selectTooMuchSlippage,
    selectNotEnoughLiquidity,
  ],
  (advancedTwap, size, sl, tp, reduceOnly, notEnough, market, resting, immediate, beyondLiq, slippage, liquidity): Banner[] => {
    const banners: Banner[] = [];
    if (size && !advancedTwap) banners.push({ ...size, variant: 'danger' });
    if (sl) banners.push({ key: sl, variant: 'danger' });
    if (tp) banners.push({ key: tp, variant: 'danger' });
    if (reduceOnly) banners.push({ key: reduceOnly, variant: 'danger' });
    if (notEnough && !reduceOnly) banners.push({ key: isSpotMarket(market) ? 'insufficient_balance' : 'not_enough_margin', variant: 'danger' });
    if (resting) banners.push({ key: 'margin_used_by_active_orders', variant: 'warning' });
    if (immediate) banners.push({ key: 'limit_price_warning', variant: 'warning' });
    if (beyondLiq) banners.push({ key: beyondLiq, variant: 'warning' });
    if (slippage) banners.push({ key: 'too_much_slippage_banner', variant: 'warning', action: 'updateSlippage' });
    if (liquidity) banners.push({ key: 'not_enough_liquidity', variant: 'danger' });
    return banners;
  },
);

export { OrderDirection };
