// Memoised selectors of the order form. Each accepts the override record (order type, direction,
// displayed form, time in force, reduce-only, pinned input and text, limit text, advanced TWAP) so
// that the chart's quick order can evaluate another order without writing to the store.
import {
  OrderDirection,
  argDirection,
  createAppSelector,
  override,
  type AppState,
} from '../../../core/state';
import {
  selectAvailableMarginForLimitOrders,
  selectAvailableMarginForMarketOrders,
  selectAvailableToTrade,
  selectCanPlaceLimitOrderFullAmount,
  selectCurrentMarketInitialMarginFraction,
  selectCurrentMarketPosition,
  selectRawAssetBalances,
  selectSpotAvailableToTradeLimit,
  selectSpotAvailableToTradeMarket,
} from '../../../core/state/account_selectors';
import { selectCurrentMarketTakerFee } from '../../../core/state/fee_selectors';
import {
  isSpotMarket,
  selectAssetMetas,
  selectBestPrice,
  selectCurrentMarket,
  selectCurrentMarketIndexPrice,
  selectCurrentMarketMarkPrice,
  selectCurrentPerpsMarketStats,
  selectIsSellOrder,
  selectMidPrice,
  selectOrderBookOrders,
} from '../../../core/state/market_selectors';
import type { PerpsMarketMeta } from '../../../core/state/types';
import { FormOrderType, isReduceOnlyOrder, typedPrice } from '../model';
import {
  EMPTY_MATCH_INFO,
  childInfo,
  conversionAtPrice,
  conversionByWalk,
  derivedSliderValue,
  marketOrderPrice,
  perpsSliderMax,
  scaleAveragePrice,
  scaleLevels,
  slippagePercent,
  spotSliderMax,
  twapOrderPrice,
  type ChildInfo,
  type MatchInfo,
  type SupplyCredit,
} from '../sizing';
import { sizeLimitError } from '../../../services/orders/checks_core';

// ---- overridable fields ----------------------------------------------------------------------------

/** The form's order type: the close form keeps its own choice (market or limit). */
export const argOrderTypeRaw = override('orderType', (s) =>
  s.displayedForm.type === 'closePosition' ? s.preferences.closePositionOrderType : s.preferences.orderType,
);
export const argDisplayedForm = override('displayedForm', (s) => s.displayedForm);
export const argTimeInForce = override('timeInForce', (s) => s.timeInForce);
export const argReduceOnlySwitch = override('reduceOnly', (s) => s.reduceOnly);
export const argPinnedInput = override('pinnedInput', (s) => s.preferences.pinnedInput);
export const argPinnedText = override('pinnedValueInputValue', (s) => s.pinnedValueInputValue);
export const argLimitText = override('limitPriceInputValue', (s) => s.limitPriceInputValue);
export const argIsAdvancedTwap = override('isAdvancedTWAP', () => false);

const triggerText = (s: AppState) => s.triggerPriceInputValue;
const maxSlippage = (s: AppState) => s.preferences.maxSlippage;

export const selectIsCurrentMarketSpotForm = createAppSelector('selectIsCurrentMarketSpotForm', [selectCurrentMarket], isSpotMarket);

/** The form type in effect: a conditional order on a spot market works as a market order. */
export const selectOrderType = createAppSelector('selectOrderType', [argOrderTypeRaw, selectIsCurrentMarketSpotForm], (type, spot) =>
  spot && type === FormOrderType.Conditional ? FormOrderType.Market : type,
);
export const selectIsMarket = createAppSelector('selectIsMarket', [selectOrderType], (t) => t === FormOrderType.Market);
export const selectIsLimit = createAppSelector('selectIsLimit', [selectOrderType], (t) => t === FormOrderType.Limit);
export const selectIsConditional = createAppSelector('selectIsConditional', [selectOrderType], (t) => t === FormOrderType.Conditional);
export const selectIsTwap = createAppSelector('selectIsTwap', [selectOrderType], (t) => t === FormOrderType.Twap);
export const selectIsScale = createAppSelector('selectIsScale', [selectOrderType], (t) => t === FormOrderType.Scale);

export const selectIsShort = createAppSelector('selectIsShort', [argDirection], (d) => d === OrderDirection.Short);
/** The side used for prices and the book: on the close form the side that closes the position. */
export const selectPositionAwareIsShort = selectIsSellOrder;

// ---- reduce-only ---------------------------------------------------------------------------------------

export const selectReduceOnly = createAppSelector(
  'selectReduceOnly',
  [selectCurrentMarket, selectOrderType, argReduceOnlySwitch, argDisplayedForm, selectCurrentPerpsMarketStats, selectCurrentMarketPosition],
  (market, type, reduceOnly, form, stats, position) => {
    if (!market) return false;
    const perps = market as PerpsMarketMeta;
    return isReduceOnlyOrder({
      isSpot: isSpotMarket(market),
      formType: type,
      reduceOnlySwitch: reduceOnly,
      isClosePositionForm: form.type === 'closePosition',
      forceReduceOnly: !!perps.market_config?.force_reduce_only,
      openInterest: stats?.open_interest ?? null,
      openInterestLimitRaw: stats?.open_interest_limit ?? null,
      marketMarginMode: perps.market_config?.market_margin_mode ?? null,
      marketFlags: perps.market_flags ?? null,
      positionMarginMode: position && position.position !== 0 ? position.margin_mode : null,
    });
  },
);

// ---- prices --------------------------------------------------------------------------------------------

/** The typed limit price in exchange units (rounded up for a seller). */
export const selectLimitPrice = createAppSelector('selectLimitPrice', [argLimitText, selectCurrentMarket, selectPositionAwareIsShort], (text, market, isShort) =>
  typedPrice(text, market, isShort),
);
export const selectTriggerPrice = createAppSelector('selectTriggerPrice', [triggerText, selectCurrentMarket, selectPositionAwareIsShort], (text, market, isShort) =>
  typedPrice(text, market, isShort),
);
export const selectMarketOrderPrice = createAppSelector(
  'selectMarketOrderPrice',
  [selectOrderBookOrders, maxSlippage, selectPositionAwareIsShort],
  (levels, s, isShort) => marketOrderPrice(levels, s, !isShort),
);
export const selectTWAPOrderPrice = createAppSelector(
  'selectTWAPOrderPrice',
  [selectCurrentMarket, selectPositionAwareIsShort, selectCurrentMarketMarkPrice, selectCurrentMarketIndexPrice],
  (market, isShort, mark, index) => twapOrderPrice(isSpotMarket(market), !isShort, mark, index),
);

const scaleForm = (s: AppState) => s.scale;

/** The scale form parsed: start and end in exchange units (rounded up for a seller), count and skew. */
export const selectScale = createAppSelector('selectScale', [scaleForm, selectCurrentMarket, selectPositionAwareIsShort], (scale, market, isShort) => ({
  startPrice: typedPrice(scale.startPriceInputValue, market, isShort),
  endPrice: typedPrice(scale.endPriceInputValue, market, isShort),
  count: Math.trunc(Number(scale.orderCountInputValue) || 0),
  skew: Number(scale.skewInputValue) || 0,
}));

/** The ladder's weight-weighted average price (exchange units), 0 without a ladder. */
export const selectScaleAveragePrice = createAppSelector('selectScaleAveragePrice', [selectScale, selectCurrentMarket], (scale, market) =>
  market ? scaleAveragePrice({ ...scale, market }) : 0,
);

/** The price a size converts at for the resting types; null when unknown. */
export const selectConversionPrice = createAppSelector(
  'selectConversionPrice',
  [selectOrderType, selectLimitPrice, selectMidPrice, selectScaleAveragePrice],
  (type, limit, mid, scaleAverage): number | null => {
    let price = 0;
    if (type === FormOrderType.Limit) price = limit;
    else if (type === FormOrderType.Conditional) price = limit || mid;
    else if (type === FormOrderType.Twap) price = mid;
    else if (type === FormOrderType.Scale) price = scaleAverage;
    return price || null;
  },
);

// ---- slider maximum ------------------------------------------------------------------------------------

/** Credit the base asset's supply gives a spot buy: index x loan-to-value per unit, up to the caps' room. */
export const selectBaseSupplyCredit = createAppSelector(
  'selectBaseSupplyCredit',
  [selectCurrentMarket, selectAssetMetas, (s: AppState) => s.assetsStats, selectRawAssetBalances],
  (market, assets, stats, balances): SupplyCredit | null => {
    if (!market || !isSpotMarket(market)) return null;
    const asset = assets[market.base_asset_id];
    if (!asset || asset.margin_mode !== 'enabled') return null;
    const assetStats = stats[market.base_asset_id];
    const supplied = balances?.[market.base_asset_id]?.margin_balance ?? 0;
    const userRoom = Number(asset.user_supply_cap) - supplied;
    const globalRoom = Number(asset.global_supply_cap) - Number(assetStats?.total_supplied ?? 0);
    const maxUnits = Math.max(0, Math.min(userRoom, globalRoom));
    return { perUnit: (assetStats?.index_price ?? 0) * Number(asset.loan_to_value), maxUnits: Number.isFinite(maxUnits) ? maxUnits : 0 };
  },
);

export const selectSliderMax = createAppSelector(
  'selectSliderMax',
  [
    selectCurrentMarket,
    selectOrderType,
    argTimeInForce,
    selectPositionAwareIsShort,
    selectReduceOnly,
    selectAvailableMarginForMarketOrders,
    selectAvailableMarginForLimitOrders,
    selectConversionPrice,
    selectLimitPrice,
    selectCurrentMarketMarkPrice,
    selectCurrentMarketInitialMarginFraction,
    selectCurrentMarketTakerFee,
    selectCurrentMarketPosition,
    selectOrderBookOrders,
    selectSpotAvailableToTradeMarket,
    selectSpotAvailableToTradeLimit,
    selectRawAssetBalances,
    selectBaseSupplyCredit,
    selectCanPlaceLimitOrderFullAmount,
  ],
  (market, type, tif, isShort, reduceOnly, marketMargin, limitMargin, conversion, limit, mark, imf, fee, position, levels, spotMarket, spotLimit, balances, credit, full) => {
    if (!market) return 0;
    if (isSpotMarket(market)) {
      const quote = balances?.[market.quote_asset_id] ?? null;
      return spotSliderMax({
        formType: type,
        isBuy: !isShort,
        availableMarket: spotMarket,
        availableLimit: spotLimit,
        quoteBalance: quote,
        conversionPrice: conversion,
        credit,
        asks: levels,
        canPlaceLimitFullAmount: full,
        sizeDecimals: market.size_decimals,
      });
    }
    return perpsSliderMax({
      formType: type,
      timeInForce: tif,
      isBuy: !isShort,
      reduceOnly,
      marketMargin,
      limitMargin,
      conversionPrice: conversion,
      limitPrice: limit || null,
      mark,
      initialMarginFraction: imf,
      takerFee: fee,
      position: position && position.position !== 0 ? { size: position.position, isLong: position.sign === 1 } : null,
      levels,
      market,
    });
  },
);

// ---- the size record -----------------------------------------------------------------------------------

export const selectMatchInfo = createAppSelector(
  'selectMatchInfo',
  [
    selectCurrentMarket,
    selectOrderType,
    argPinnedInput,
    argPinnedText,
    selectOrderBookOrders,
    selectSliderMax,
    selectConversionPrice,
    selectCurrentMarketMarkPrice,
    selectCurrentMarketIndexPrice,
  ],
  (market, type, pinned, text, levels, max, conversion, mark, index): MatchInfo => {
    if (!market) return EMPTY_MATCH_INFO;
    if (type === FormOrderType.Market) {
      if (levels.length === 0) return conversionAtPrice(pinned, text, mark || index || 0, max, market);
      return conversionByWalk(pinned, text, levels, max, market);
    }
    return conversionAtPrice(pinned, text, conversion ?? 0, max, market);
  },
);
export const selectEstPrice = createAppSelector('selectEstPrice', [selectMatchInfo], (m) => m.estPrice);
export const selectBaseAmount = createAppSelector('selectBaseAmount', [selectMatchInfo], (m) => m.baseAmount);
export const selectQuoteAmount = createAppSelector('selectQuoteAmount', [selectMatchInfo], (m) => m.quoteAmount);
export const selectBaseAmountInputValue = createAppSelector('selectBaseAmountInputValue', [selectMatchInfo], (m) => m.baseAmountInputValue);
export const selectQuoteAmountInputValue = createAppSelector('selectQuoteAmountInputValue', [selectMatchInfo], (m) => m.quoteAmountInputValue);
export const selectDerivedSliderValue = createAppSelector(
  'selectDerivedSliderValue',
  [argPinnedInput, argPinnedText, selectBaseAmount, selectSliderMax],
  derivedSliderValue,
);
export const selectIsSourceAmountZero = createAppSelector('selectIsSourceAmountZero', [argPinnedText], (text) => !(Number(text) > 0));
export const selectSlippage = createAppSelector('selectSlippage', [selectEstPrice, selectBestPrice], slippagePercent);
export { selectAvailableToTrade };

// ---- take-profit and stop-loss -----------------------------------------------------------------------------

const leverage = (s: AppState) => 10000 / (selectCurrentMarketInitialMarginFraction(s) || 10000);

function childSelector(name: string, kind: 'tp' | 'sl') {
  const field = kind === 'tp' ? 'takeProfit' : 'stopLoss';
  return createAppSelector(
    name,
    [(s: AppState) => s[field], selectCurrentMarket, selectPositionAwareIsShort, selectEstPrice, selectBaseAmount, leverage],
    (child, market, isShort, est, size, L): ChildInfo => {
      if (!market) return childInfo({ kind, pinned: 'triggerPrice', text: '', limitText: '', parentIsBuy: true, refPrice: null, size: 0, leverage: 1, market: { size_decimals: 0, price_decimals: 0 } });
      return childInfo({
        kind,
        pinned: child.pinnedInput,
        text: child.pinnedValueInputValue,
        limitText: child.limitPriceInputValue,
        parentIsBuy: !isShort,
        refPrice: est || null,
        size,
        leverage: L,
        market,
        failsMinimum: (limitPrice) =>
          sizeLimitError({
            size,
            price: limitPrice,
            exchangeType: kind === 'tp' ? 'take-profit-limit' : 'stop-loss-limit',
            immediateOrCancel: false,
            market,
          }) === 'minimum',
      });
    },
  );
}

export const selectTakeProfitInfo = childSelector('selectTakeProfitInfo', 'tp');
export const selectStopLossInfo = childSelector('selectStopLossInfo', 'sl');


/** The scale ladder's levels (exchange units), nearest to the market first. */
export const selectScaleLimitOrders = createAppSelector(
  'selectScaleLimitOrders',
  [selectScale, selectCurrentMarket, selectBaseAmount, selectPositionAwareIsShort],
  (scale, market, base, isShort) => (market ? scaleLevels({ ...scale, market, baseAmount: base, isBuy: !isShort }) : []),
);
