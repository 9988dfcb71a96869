// The spot swap: another face of the market order on spot markets. Which size field each side
// pins, the "Max" text, the exchange rate and the minimum received. Pure functions in decimals.
import Decimal from 'decimal.js';

const D = (x: Decimal.Value) => new Decimal(x);

export type SwapUnit = 'base' | 'quote';

/** A buy pays quote and receives base; a sell pays base and receives quote. */
export function swapUnits(isBuy: boolean): { from: SwapUnit; to: SwapUnit } {
  return isBuy ? { from: 'quote', to: 'base' } : { from: 'base', to: 'quote' };
}

/** Base and quote symbols: the parts of the market symbol before and after "/". */
export function swapSymbols(marketSymbol: string): { base: string; quote: string } {
  const [base, quote] = marketSymbol.split('/');
  return { base: base ?? marketSymbol, quote: quote ?? '' };
}

/** The swap view shows for spot market orders outside the atomic, chase-limit and iceberg tabs. */
export function isSwapViewShown(i: { isSpot: boolean; isSwapTabSelected: boolean; orderType: string; otherTabSelected: boolean }): boolean {
  return i.isSpot && i.isSwapTabSelected && i.orderType === 'market' && !i.otherTabSelected;
}

/** "Max": the available amount floored at the field's precision without trailing zeros; null when unknown or 0. */
export function swapMaxText(available: number | null | undefined, decimals: number): string | null {
  if (available === null || available === undefined || !Number.isFinite(available) || !(available > 0)) return null;
  const floored = D(available).toDecimalPlaces(Math.max(0, decimals), Decimal.ROUND_FLOOR);
  if (floored.isZero()) return null;
  return floored.toFixed(Math.max(0, decimals)).replace(/(\.\d*?)0+$/, '$1').replace(/\.$/, '');
}

/** The exchange rate's price: spot mid, else last trade, else mark. */
export function swapRate(mid: number | null | undefined, lastTrade: number | null | undefined, mark: number | null | undefined): number | null {
  return mid || lastTrade || mark || null;
}

/** Minimum received: a sell's quote, or a buy's base, less the maximum slippage; null while the base amount is 0. */
export function swapMinReceived(isBuy: boolean, baseAmount: number, quoteAmount: number, maxSlippagePercent: number): number | null {
  if (!(baseAmount > 0)) return null;
  const factor = D(1).minus(D(maxSlippagePercent).dividedBy(100));
  return D(isBuy ? baseAmount : quoteAmount).times(factor).toNumber();
}
