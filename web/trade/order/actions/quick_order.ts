// The chart's quick-order pill: which side a limit pill offers, how each side is judged through the
// order form's selectors, and when pressing a side asks for confirmation first.
import { OrderDirection } from '../../../core/state/preferences';

export type QuickOrderType = 'market' | 'limit';
export type QuickSide = 'buy' | 'sell';

/** A limit pill buys below the mid price and sells at or above it. */
export function limitPillSide(limitPrice: number, midPrice: number | null): QuickSide {
  return midPrice !== null && limitPrice < midPrice ? 'buy' : 'sell';
}

/** A side's label key: spot markets buy and sell, perpetual markets go long and short. */
export function quickSideLabelKey(orderType: QuickOrderType, side: QuickSide, isSpot: boolean): string {
  if (orderType === 'market') {
    if (side === 'buy') return isSpot ? 'market_buy' : 'market_long';
    return isSpot ? 'market_sell' : 'market_short';
  }
  if (side === 'buy') return isSpot ? 'buy' : 'buy_long';
  return isSpot ? 'sell' : 'sell_short';
}

/** The judgements of one side, read through the order-form selectors with the pill's override. */
export interface QuickSideJudgement {
  /** size in base, exchange units */
  size: number;
  sizeError: { key: string; values?: Record<string, unknown> } | null;
  notEnoughMargin: boolean;
  notEnoughLiquidity: boolean;
  veryHighSlippage: boolean;
  veryHighSpread: boolean;
  marketPriceProtection: boolean;
  limitPriceProtection: boolean;
  fairPriceMissing: boolean;
}

export interface QuickSideState {
  disabled: boolean;
  /** the tooltip's text key and values, or null */
  tooltip: { key: string; values?: Record<string, unknown> } | null;
  /** the warnings a press shows in a confirmation first (empty: send at once) */
  warnings: string[];
}

export function quickSideState(j: QuickSideJudgement, bookUnavailable: boolean, isSpot: boolean): QuickSideState {
  const disabled = bookUnavailable || !(j.size > 0) || j.sizeError !== null || j.notEnoughMargin;
  let tooltip: QuickSideState['tooltip'] = null;
  if (j.notEnoughMargin) tooltip = { key: isSpot ? 'insufficient_balance' : 'not_enough_margin' };
  else if (j.sizeError) tooltip = j.sizeError;
  else if (j.notEnoughLiquidity) tooltip = { key: 'not_enough_liquidity' };
  const warnings: string[] = [];
  if (j.veryHighSlippage) warnings.push('high_slippage_warning');
  if (j.veryHighSpread) warnings.push('high_spread_warning');
  if (j.marketPriceProtection || j.limitPriceProtection) warnings.push('order_far_from_mark_price_warning');
  if (j.fairPriceMissing) warnings.push('market_order_fair_price_unavailable_warning');
  return { disabled, tooltip, warnings };
}

/** The order-form override a side is judged (and sent) with. */
export interface QuickOrderOverride {
  orderType: QuickOrderType;
  pinnedInput: 'base' | 'quote';
  pinnedValueInputValue: string;
  limitPriceInputValue: string;
  timeInForce: 'ioc' | 'gtd';
  direction: OrderDirection;
}

export function quickOrderOverride(orderType: QuickOrderType, side: QuickSide, quantity: string, unit: 'base' | 'quote', limitPriceText: string): QuickOrderOverride {
  return {
    orderType,
    pinnedInput: unit,
    pinnedValueInputValue: quantity,
    limitPriceInputValue: orderType === 'limit' ? limitPriceText : '',
    timeInForce: orderType === 'market' ? 'ioc' : 'gtd',
    direction: side === 'buy' ? OrderDirection.Long : OrderDirection.Short,
  };
}
