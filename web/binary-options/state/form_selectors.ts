// Selectors of the binary-options order form: the store's form fields, the selected market, its
// stats and book, the account's position, orders and balances, through the pure calculators.
import { AccountTradingMode } from '../../core/rest/enumerations';
import { selectAvailableBalancesToTransfer, selectCrossInitialMarginReq, selectCrossTotalAccountValue, selectRawAssetBalances } from '../../core/state/account_selectors';
import { USDC_ASSET_ID } from '../../core/state/calc/equity';
import { argAccountIndex, createAppSelector, EMPTY_LIST } from '../../core/state/selectors';
import type { AppState } from '../../core/state/slices';
import type { MarketStats, StoredOrder, StoredTrade } from '../../core/state/types';
import { BO_BOOK_DEPTH, bookView } from './book';
import type { BOMarket } from './events';
import {
  boAvailableToTradeLimit,
  boAvailableToTradeMarket,
  boLimitPriceWarning,
  boMarketLocked,
  boMatchInfo,
  boNotEnoughBalance,
  boNotEnoughLiquidity,
  boOrderSizeError,
  boPositionOrderOffset,
  boSliderMax,
  boTooMuchSlippage,
  type PinnedInput,
} from './order_form';
import { BODirection, bestBuyPrice, centsToPrice, clampBOPrice, complementPrice, midCheck, opposite, sideMidPrice, sideOrderBook, worstBuyPrice, type PriceLevel } from './prices';
import { selectBOAccountFeeRates, selectBOPositions } from './selectors';
import { boFeeRate } from './valuation';

const NO_LEVELS: readonly PriceLevel[] = EMPTY_LIST;
const NO_ORDERS: readonly StoredOrder[] = EMPTY_LIST;
const NO_TRADES: readonly StoredTrade[] = EMPTY_LIST;

export const selectCurrentBOMarket = (s: AppState) => (s.currentBOMarket ?? null) as BOMarket | null;
const marketId = (s: AppState) => selectCurrentBOMarket(s)?.market_id ?? -1;

export const selectBOCurrentMarketStats = createAppSelector('selectBOCurrentMarketStats', [marketId, (s) => s.boMarketsStats], (id, stats): MarketStats | null => stats[id] ?? null);
export const selectBOCurrentMidPrice = createAppSelector('selectBOCurrentMidPrice', [selectBOCurrentMarketStats], (s) => (s?.mid_price && s.mid_price > 0 ? s.mid_price : null));

const direction = (s: AppState): BODirection => (s.boDirection === BODirection.Short ? BODirection.Short : BODirection.Long);
const side = (s: AppState): 'buy' | 'sell' => (s.boSide === 'sell' ? 'sell' : 'buy');
const orderType = (s: AppState): 'market' | 'limit' => (s.boOrderType === 'limit' ? 'limit' : 'market');

/** Buying a direction, or selling the other one (selling Up shares is an ask in the Up book). */
export const selectBOOrderDirection = createAppSelector('selectBOOrderDirection', [direction, side], (d, sd) => (sd === 'buy' ? d : opposite(d)));
export const selectBOIsShort = createAppSelector('selectBOIsShort', [selectBOOrderDirection], (d) => d === BODirection.Short);

/** The limit input as a price in the order direction's terms (a sell's price is its complement). */
export const selectBOLimitPrice = createAppSelector('selectBOLimitPrice', [(s) => s.boLimitPriceInputValue, side], (text, sd) => {
  const p = centsToPrice(text);
  if (p === null) return null;
  return sd === 'sell' ? complementPrice(p) : p;
});

export const selectBOSidedMidPrice = createAppSelector('selectBOSidedMidPrice', [selectBOCurrentMarketStats, selectBOOrderDirection], (stats, d) => sideMidPrice(stats, d) ?? 0);

/** The levels the order buys from: the asks for Long, the bids at their complement for Short. */
export const selectBOOrderBookOrders = createAppSelector('selectBOOrderBookOrders', [(s) => s.orderBook, selectBOOrderDirection, marketId, (s) => s.currentBOMarket], (book, d) => {
  if (!book) return NO_LEVELS;
  return sideOrderBook(book, d).asks.filter((l) => l.size > 0);
});

export const selectBOAvailableLiquidity = createAppSelector('selectBOAvailableLiquidity', [selectBOOrderBookOrders], (levels) =>
  Math.floor(levels.reduce((s, l) => s + l.size, 0) * 10_000) / 10_000,
);

export const selectBOCurrentPosition = createAppSelector('selectBOCurrentPosition', [selectBOPositions, marketId], (positions, id) => positions[id] ?? null);

export const selectBOActiveOrders = createAppSelector('selectBOActiveOrders', [(s, a) => s.accounts[argAccountIndex(s, a)]?.boActiveOrders], (orders) => orders ?? {});
export const selectBOActiveOrderCount = createAppSelector('selectBOActiveOrderCount', [selectBOActiveOrders], (orders) => Object.values(orders).reduce((n, list) => n + (list?.length ?? 0), 0));
export const selectBOCurrentMarketActiveOrders = createAppSelector('selectBOCurrentMarketActiveOrders', [selectBOActiveOrders, marketId], (orders, id) => orders[id] ?? NO_ORDERS);

/** The held shares of the chosen direction, floored to 4 decimals. */
export const selectBOSellableShares = createAppSelector('selectBOSellableShares', [selectBOCurrentPosition, direction], (p, d) => {
  if (!p || p.size === 0) return 0;
  const held = p.sign < 0 ? BODirection.Short : BODirection.Long;
  return held === d ? Math.floor(p.size * 10_000 + 1e-7) / 10_000 : 0;
});

export const selectBOLockedBalance = createAppSelector('selectBOLockedBalance', [selectBOActiveOrders, selectBOPositions], (orders, positions) => {
  let total = 0;
  for (const [id, list] of Object.entries(orders)) total += boMarketLocked(list ?? [], positions[Number(id)]);
  return total;
});

export const selectBOPositionOrderOffset = createAppSelector(
  'selectBOPositionOrderOffset',
  [selectBOCurrentMarketActiveOrders, selectBOCurrentPosition, selectBOOrderDirection],
  (orders, p, d) => boPositionOrderOffset(orders, p, d),
);

export const selectBOAvailableToTradeMarket = createAppSelector(
  'selectBOAvailableToTradeMarket',
  [selectRawAssetBalances, selectCrossTotalAccountValue, selectCrossInitialMarginReq, selectBOPositionOrderOffset],
  (balances, value, requirement, offset) => {
    if (!balances) return null;
    return boAvailableToTradeMarket({ usdc: balances[USDC_ASSET_ID] ?? null, crossTotalValue: value, crossInitialMargin: requirement, offset });
  },
);

export const selectBOAvailableToTradeLimit = createAppSelector(
  'selectBOAvailableToTradeLimit',
  [selectAvailableBalancesToTransfer, selectRawAssetBalances, selectBOPositionOrderOffset, selectBOLockedBalance],
  (transferable, balances, offset, locked) => {
    const usdc = balances?.[USDC_ASSET_ID];
    return boAvailableToTradeLimit({
      availableToTransfer: transferable?.[USDC_ASSET_ID] ?? (balances && !usdc ? 0 : null),
      offset,
      usdcInMargin: usdc?.margin_mode === 'enabled',
      availableMarginBalance: usdc?.available_margin_balance ?? null,
      locked,
    });
  },
);

export const selectBOAvailableToTrade = createAppSelector('selectBOAvailableToTrade', [orderType, selectBOAvailableToTradeMarket, selectBOAvailableToTradeLimit], (t, m, l) => (t === 'market' ? m : l));

export const selectBOFeeRate = createAppSelector('selectBOFeeRate', [selectCurrentBOMarket, selectBOAccountFeeRates, (s) => s.boTimeInForce], (market, rates, tif) =>
  boFeeRate(market, rates, tif === 'post_only'),
);

export const selectBOSliderMax = createAppSelector(
  'selectBOSliderMax',
  [side, orderType, selectBOSellableShares, selectBOAvailableToTrade, selectBOFeeRate, selectBOOrderBookOrders, selectBOLimitPrice, (s) => s.accountTradingMode, selectCrossInitialMarginReq],
  (sd, t, sellable, available, feeRate, levels, limit, mode, requirement) =>
    boSliderMax({ side: sd, orderType: t, sellable, available, feeRate, levels, limitPrice: limit, fullAmountAllowed: mode === AccountTradingMode.Simple || !requirement }),
);

/** The order price: the limit (or the sided mid) clamped for limit orders; the estimate or the mid for market orders. */
export const selectBOOrderPriceBase = createAppSelector('selectBOOrderPriceBase', [orderType, selectBOLimitPrice, selectBOSidedMidPrice], (t, limit, mid) =>
  t === 'limit' ? clampBOPrice(limit ?? mid) : mid,
);

export const selectBOMatchInfo = createAppSelector(
  'selectBOMatchInfo',
  [(s) => s.boPinnedInput, (s) => s.boPinnedValueInputValue, orderType, selectBOOrderPriceBase, selectBOOrderBookOrders, selectBOSliderMax, side],
  (pinned, text, t, price, levels, max, sd) =>
    boMatchInfo({ pinned: (sd === 'sell' && pinned === 'quote' ? 'base' : pinned) as PinnedInput, value: Number(text) || 0, orderType: t, price: price > 0 ? price : null, levels, sliderMax: max }),
);

export const selectBOOrderPrice = createAppSelector('selectBOOrderPrice', [orderType, selectBOOrderPriceBase, selectBOMatchInfo], (t, base, match) =>
  t === 'limit' ? base : (match.price ?? base),
);
export const selectBODisplayOrderPrice = createAppSelector('selectBODisplayOrderPrice', [selectBOOrderPrice, side], (p, sd) => (sd === 'sell' && p ? complementPrice(p) : p));
export const selectBOBaseAmount = createAppSelector('selectBOBaseAmount', [selectBOMatchInfo], (m) => m.size);

export const selectBOBestPrice = createAppSelector('selectBOBestPrice', [selectBOOrderBookOrders, selectBOCurrentMarketStats, selectBOOrderDirection], (levels, stats, d) =>
  levels[0]?.price ?? bestBuyPrice(stats, d),
);
export const selectBOWorstExecutionPrice = createAppSelector('selectBOWorstExecutionPrice', [selectBOBestPrice, (s) => s.preferences.boPriceTolerance], (best, tol) =>
  worstBuyPrice(best ?? null, tol ?? 0),
);

export const selectBOMidCheck = createAppSelector('selectBOMidCheck', [selectBOCurrentMarketStats, selectBOBestPrice, selectBOOrderDirection], (stats, best, d) => midCheck(stats, best ?? null, d));

const upTerms = (p: number | null, d: BODirection) => (p === null ? null : d === BODirection.Short ? complementPrice(p) : p);

export const selectBOOrderSizeError = createAppSelector(
  'selectBOOrderSizeError',
  [selectBOBaseAmount, orderType, selectBOWorstExecutionPrice, selectBOOrderPrice, selectBOOrderDirection, selectCurrentBOMarket, (s) => s.boTimeInForce],
  (size, t, worst, price, d, market, tif) => boOrderSizeError(size, upTerms(t === 'market' ? (worst ?? price) : price, d), market, t === 'limit' && tif !== 'ioc'),
);

export const selectBONotEnoughLiquidity = createAppSelector('selectBONotEnoughLiquidity', [orderType, (s) => s.orderBook, (s) => s.orderBookStale, selectBOAvailableLiquidity, selectBOBaseAmount], (t, book, stale, liquidity, size) =>
  boNotEnoughLiquidity(t, !!book && !stale, liquidity, size),
);

export const selectBOTooMuchSlippage = createAppSelector('selectBOTooMuchSlippage', [orderType, selectBOMatchInfo, selectBOWorstExecutionPrice], (t, match, worst) => boTooMuchSlippage(t, match.price, worst));

export const selectBOShouldShowLimitPriceWarning = createAppSelector(
  'selectBOShouldShowLimitPriceWarning',
  [orderType, (s) => s.boTimeInForce, selectBOBaseAmount, selectBOOrderPrice, selectBOOrderDirection, selectBOCurrentMarketStats],
  (t, tif, size, price, d, stats) =>
    boLimitPriceWarning({ orderType: t, timeInForce: tif, size, upPrice: upTerms(price || null, d), orderDirection: d, bestBid: stats?.best_bid_price ?? null, bestAsk: stats?.best_ask_price ?? null }),
);

export const selectBONotEnoughBalance = createAppSelector('selectBONotEnoughBalance', [side, orderType, selectBOAvailableLiquidity, selectBOBaseAmount, selectBOSliderMax], (sd, t, liquidity, size, max) =>
  boNotEnoughBalance({ side: sd, orderType: t, liquidity, size, sliderMax: max }),
);

/** A given price of the order direction (the `price` argument) against the mid: {bestPrice, midPrice, farFromMid}. */
export const selectBOMidCheckAtPrice = createAppSelector('selectBOMidCheckAtPrice', [selectBOCurrentMarketStats, (_s, a) => a?.price, selectBOOrderDirection], (stats, price, d) => {
  const p = price === undefined || price === '' ? null : Number(price);
  return midCheck(stats, p !== null && Number.isFinite(p) ? p : null, d);
});

/** The current market's book as the chosen direction sees it: the first `count` levels a side, with totals, depth and own-order dots. */
export const selectBODisplayOrderBook = createAppSelector(
  'selectBODisplayOrderBook',
  [(s) => s.orderBook, direction, selectBOCurrentMarketActiveOrders, (_s, a) => a?.count ?? BO_BOOK_DEPTH],
  (book, d, own, count) => bookView(book, d, own, count),
);

/** The current market's public trades, newest first. */
export const selectBOMarketTrades = createAppSelector('selectBOMarketTrades', [(s) => s.trades, marketId], (trades, id) => {
  if (!trades || id < 0) return NO_TRADES;
  const mine = trades.filter((t) => t.market_id === id);
  return mine.length === trades.length ? trades : mine;
});
