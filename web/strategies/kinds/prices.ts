// The price rules the strategy kinds share: moving a price away by a percentage, the passive bound
// of one price by another, the band around the index price, rounding by side, and integer units.
import Decimal from 'decimal.js';
import { toUnits } from '../worker/order_client';

export type Side = number | boolean;

const isSell = (isAsk: Side): boolean => Boolean(isAsk);
const fraction = (percent: number) => new Decimal(percent).div(100);

/** p moved by d percent: downwards p x (1 - d/100), upwards p x (1 + d/100). */
export function moveAway(price: number, percent: number, upwards: boolean): number {
  const f = fraction(percent);
  return new Decimal(price).times(upwards ? f.plus(1) : new Decimal(1).minus(f)).toNumber();
}

/** The price bounded by another: a sell never below the bound, a buy never above it. */
export function passiveBound(price: number, bound: number, isAsk: Side): number {
  return isSell(isAsk) ? Math.max(price, bound) : Math.min(price, bound);
}

/** The edge of the band of d percent around the index price on the order's side. */
export function indexBand(indexPrice: number, percent: number, isAsk: Side): number {
  return moveAway(indexPrice, percent, !isSell(isAsk));
}

/** Rounded to the price decimals away from the book: up for a sell, down for a buy. */
export function roundPriceBySide(price: number, priceDecimals: number, isAsk: Side): number {
  return new Decimal(price).toDecimalPlaces(priceDecimals, isSell(isAsk) ? Decimal.ROUND_UP : Decimal.ROUND_DOWN).toNumber();
}

/** A price in integer units, at least 1. */
export function priceUnits(price: number, priceDecimals: number): number {
  return Math.max(1, toUnits(price, priceDecimals));
}

/** The price of integer units. */
export function fromPriceUnits(units: number, priceDecimals: number): number {
  return new Decimal(units).div(new Decimal(10).pow(priceDecimals)).toNumber();
}

/** A base amount rounded half away from zero to the size decimals. */
export function roundBase(value: number, sizeDecimals: number): number {
  return new Decimal(value).toDecimalPlaces(sizeDecimals, Decimal.ROUND_HALF_UP).toNumber();
}

/** a - b - c ... in decimal arithmetic. */
export function minus(a: number, ...rest: number[]): number {
  return rest.reduce((acc, x) => acc.minus(x), new Decimal(a)).toNumber();
}

/** a + b + c ... in decimal arithmetic. */
export function plus(a: number, ...rest: number[]): number {
  return rest.reduce((acc, x) => acc.plus(x), new Decimal(a)).toNumber();
}
