// Rounding, the exchange's integer units, display multipliers and the input sanitiser. Everything
// that floors, ceils or is compared with a limit is done on decimals, never on binary doubles
// (Math.floor(4.35 * 100) / 100 gives 4.34).
import Decimal from 'decimal.js';

type Numeric = number | string;

const ROUND_FLOOR = Decimal.ROUND_FLOOR;
const ROUND_CEIL = Decimal.ROUND_CEIL;
const ROUND_HALF_UP = Decimal.ROUND_HALF_UP; // halves away from zero

/** The number itself, or 0 when it is not a finite number. */
function finite(x: Numeric): number {
  const n = typeof x === 'number' ? x : Number(x);
  return Number.isFinite(n) ? n : 0;
}

/** x x 10^e by rewriting the exponent of x's shortest text form (exact for decimal inputs). */
function shift(x: number, e: number): number {
  const text = String(x);
  const at = text.indexOf('e');
  if (at < 0) return Number(`${text}e${e}`);
  return Number(`${text.slice(0, at)}e${Number(text.slice(at + 1)) + e}`);
}

type IntegerRule = (x: number) => number;

const halfAwayFromZero: IntegerRule = (x) => (x < 0 ? -Math.round(-x) : Math.round(x));

function roundWith(x: Numeric, decimals: number, integer: IntegerRule, mode: Decimal.Rounding): number {
  const value = finite(x);
  const d = Math.trunc(finite(decimals));
  if (d < 6) {
    const result = shift(integer(shift(value, d)), -d);
    if (Number.isFinite(result)) return result === 0 ? 0 : result;
  }
  const result = new Decimal(value).toDecimalPlaces(d < 0 ? 0 : d, mode).toNumber();
  return result === 0 ? 0 : result;
}

/** The largest multiple of 10^-d not above x. */
export function floorTo(x: Numeric, decimals: number): number {
  return roundWith(x, decimals, Math.floor, ROUND_FLOOR);
}

/** The smallest multiple of 10^-d not below x. */
export function ceilTo(x: Numeric, decimals: number): number {
  return roundWith(x, decimals, Math.ceil, ROUND_CEIL);
}

/** The nearest multiple of 10^-d, halves away from zero (2.675 -> 2.68, -2.675 -> -2.68). */
export function roundTo(x: Numeric, decimals: number): number {
  return roundWith(x, decimals, halfAwayFromZero, ROUND_HALF_UP);
}

/** (amount x percent / 100) floored to d decimals. */
export function percentOf(amount: Numeric, percent: Numeric, decimals: number): number {
  const a = finite(amount);
  const p = finite(percent);
  if (!Number.isFinite(a * p)) return floorTo(a * p, decimals);
  const d = Math.max(0, Math.trunc(finite(decimals)));
  return new Decimal(a).times(p).dividedBy(100).toDecimalPlaces(d, ROUND_FLOOR).toNumber();
}

// ---- exchange integer units ------------------------------------------------------------------

const powers = new Map<number, Decimal>();

/** 10^e, cached (exponents are decimal counts, a handful of values). */
function pow10(e: number): Decimal {
  let value = powers.get(e);
  if (value === undefined) {
    value = new Decimal(10).pow(e);
    if (powers.size < 256) powers.set(e, value);
  }
  return value;
}

/** A tenth of one unit of the d-th decimal: 0.1 x 10^-d. */
function tenthOfUnit(d: number): Decimal {
  return pow10(-d - 1);
}

/**
 * The exchange's integer of a price, size or amount at d decimals: floor((x + 0.1 x 10^-d) x 10^d),
 * computed on decimals (2.3 at 1 decimal is 23, 0.29 at 2 is 29). NaN for a value that is not a number.
 */
export function toInteger(x: Numeric, decimals: number): number {
  const value = Number(x);
  if (!Number.isFinite(value)) return Number.NaN;
  const d = Math.trunc(decimals);
  // Fast path: x's decimal text shifted by d places, plus a tenth. Below 10^9 a double is off by
  // less than 10^-6, so a result that far from an integer floors the same as in decimals; anything
  // closer to a boundary is decided in decimal arithmetic.
  const shifted = shift(value, d) + 0.1;
  if (Math.abs(shifted) < FAST_INTEGER_LIMIT) {
    const floor = Math.floor(shifted);
    if (shifted - floor > FAST_INTEGER_MARGIN && floor + 1 - shifted > FAST_INTEGER_MARGIN) return floor;
  }
  return exactInteger(value, d);
}

const FAST_INTEGER_LIMIT = 1e9;
const FAST_INTEGER_MARGIN = 1e-6;

/** floor((x + 0.1 x 10^-d) x 10^d) in decimal arithmetic only. */
export function exactInteger(x: number, d: number): number {
  return new Decimal(x).plus(tenthOfUnit(d)).times(pow10(d)).floor().toNumber();
}

/** n / 10^d. */
export function fromInteger(n: Numeric, decimals: number): number {
  return new Decimal(Number(n)).times(pow10(-Math.trunc(decimals))).toNumber();
}

export const PRICE_LIMIT = 2 ** 32;
export const AMOUNT_48_LIMIT = 2 ** 48;

/** A price or any 32-bit field: a whole number from 0 to 2^32 - 1. */
export function isValidPriceInteger(n: number): boolean {
  return Number.isInteger(n) && n >= 0 && n < PRICE_LIMIT;
}

/** A 48-bit amount: a whole number from 0 to 2^48 - 1. */
export function isValid48BitInteger(n: number): boolean {
  return Number.isInteger(n) && n >= 0 && n < AMOUNT_48_LIMIT;
}

// ---- display multiplier ----------------------------------------------------------------------

const POSITIVE_DECIMAL = /^(?:\d+\.?\d*|\.\d+)$/;

function validMultiplier(text: string | null | undefined): string | null {
  if (!text || !POSITIVE_DECIMAL.test(text)) return null;
  return new Decimal(text).gt(0) ? text : null;
}

let pageMultiplier: string | null = null;

/** The URL parameter `ui_multiplier`, read once at first use; "1" when absent or not a positive number. */
export function pageDisplayMultiplier(): string {
  if (pageMultiplier === null) {
    let fromUrl: string | null = null;
    try {
      if (typeof window !== 'undefined') fromUrl = new URLSearchParams(window.location.search).get('ui_multiplier');
    } catch {
      fromUrl = null;
    }
    pageMultiplier = validMultiplier(fromUrl) ?? '1';
  }
  return pageMultiplier;
}

/** Forgets the page's multiplier so that the next read takes the URL again (tests). */
export function resetPageDisplayMultiplierForTests(value: string | null = null): void {
  pageMultiplier = value;
}

/** A record's `multiplier`, else the page's display multiplier. */
export function displayMultiplierOf(record: { multiplier?: string | null } | null | undefined): string {
  return validMultiplier(record?.multiplier) ?? pageDisplayMultiplier();
}

const multiplierDecimalsCache = new Map<string, number>();

/** Digits after the multiplier's decimal point once trailing zeros are removed (0 without a point). */
export function multiplierDecimals(multiplier: string): number {
  let count = multiplierDecimalsCache.get(multiplier);
  if (count === undefined) {
    const point = multiplier.indexOf('.');
    count = point < 0 ? 0 : multiplier.slice(point + 1).replace(/0+$/, '').length;
    multiplierDecimalsCache.set(multiplier, count);
  }
  return count;
}

// ---- display conversions ---------------------------------------------------------------------

/** What the conversions read of a market (or asset) record. */
export interface DisplayDecimals {
  size_decimals?: number;
  price_decimals?: number;
  display_size_decimals?: number;
  display_price_decimals?: number;
  multiplier?: string | null;
}

function decimalsOf(value: number | undefined): number {
  return Number.isInteger(value) ? (value as number) : 0;
}

function dec(x: Numeric): Decimal {
  return new Decimal(finite(x));
}

/** Rule 1: the displayed size of a size (scaled up by the multiplier, rounded up to the display decimals). */
export function toDisplaySize(size: Numeric, market: DisplayDecimals | null | undefined): number {
  if (finite(size) === 0) return 0;
  const m = displayMultiplierOf(market);
  const dsd = decimalsOf(market?.display_size_decimals);
  return dec(size)
    .times(m)
    .minus(tenthOfUnit(dsd + multiplierDecimals(m)))
    .toDecimalPlaces(dsd, ROUND_CEIL)
    .toNumber();
}

const DISPLAY_PRICE_MEMO_SIZE = 4096;
const displayPriceMemo = new WeakMap<object, Map<number, number>>();

/** Rule 2: the displayed price of a price (scaled down by the multiplier, rounded up to the display decimals). */
export function toDisplayPrice(price: Numeric, market: DisplayDecimals | null | undefined): number {
  const p = finite(price);
  if (p === 0) return 0;
  // book levels and chart prices repeat from flush to flush: remember them per market record
  if (!market) return computeDisplayPrice(p, market);
  let memo = displayPriceMemo.get(market);
  if (!memo) {
    memo = new Map();
    displayPriceMemo.set(market, memo);
  }
  let value = memo.get(p);
  if (value === undefined) {
    value = computeDisplayPrice(p, market);
    if (memo.size >= DISPLAY_PRICE_MEMO_SIZE) memo.clear();
    memo.set(p, value);
  }
  return value;
}

function computeDisplayPrice(price: number, market: DisplayDecimals | null | undefined): number {
  const m = displayMultiplierOf(market);
  const dpd = decimalsOf(market?.display_price_decimals);
  return dec(price)
    .dividedBy(m)
    .minus(tenthOfUnit(dpd + multiplierDecimals(m)))
    .toDecimalPlaces(dpd, ROUND_CEIL)
    .toNumber();
}

/** Rule 3: price / multiplier, unrounded. */
export function toUnroundedDisplayPrice(price: Numeric, market: DisplayDecimals | null | undefined): number {
  return dec(price).dividedBy(displayMultiplierOf(market)).toNumber();
}

/** Rule 4: the size of a displayed size, floored to `size_decimals`. */
export function fromDisplaySize(displaySize: Numeric, market: DisplayDecimals | null | undefined): number {
  if (finite(displaySize) === 0) return 0;
  const m = displayMultiplierOf(market);
  const sd = decimalsOf(market?.size_decimals);
  return dec(displaySize)
    .dividedBy(m)
    .plus(tenthOfUnit(sd + multiplierDecimals(m)))
    .toDecimalPlaces(sd, ROUND_FLOOR)
    .toNumber();
}

/**
 * Rule 5: the price of a displayed price, floored to `price_decimals`; with `roundUp`, one tick more
 * when the floored price does not show as the same displayed price (a seller's price never drops
 * below what was typed).
 */
export function fromDisplayPrice(displayPrice: Numeric, market: DisplayDecimals | null | undefined, roundUp = false): number {
  const m = displayMultiplierOf(market);
  const dpd = decimalsOf(market?.display_price_decimals);
  const pd = decimalsOf(market?.price_decimals);
  const q = dec(displayPrice)
    .times(m)
    .plus(tenthOfUnit(dpd + multiplierDecimals(m)))
    .toDecimalPlaces(pd, ROUND_FLOOR);
  const price = q.toNumber();
  if (!roundUp || toDisplayPrice(price, market) === finite(displayPrice)) return price === 0 ? 0 : price;
  return q
    .plus(pow10(-pd).times(1.1))
    .toDecimalPlaces(pd, ROUND_FLOOR)
    .toNumber();
}

export interface Candle {
  open: number;
  high: number;
  low: number;
  close: number;
  volume?: number;
}

// ---- input sanitiser -------------------------------------------------------------------------

const MAX_INPUT_LENGTH = 16;

/**
 * Cleans a typed amount or price: commas read as dots, leading zeros dropped, extra dots removed
 * (1.000.5 reads as 1000.5). Null when the input is not taken: longer than 16 characters, anything
 * but digits and one dot, or more fraction digits than allowed.
 */
export function sanitizeNumericInput(text: string, allowedDecimals: number, allowNegative = false): string | null {
  let value = text.replace(/,/g, '.');
  const negative = value.startsWith('-');
  if (negative && allowNegative) value = value.slice(1);
  value = value.replace(/^0+(?=\d)/, '');
  if (value === '.') value = '0.';
  if (allowedDecimals === 0) {
    if (!/^\d{0,16}$/.test(value)) return null;
  } else {
    const parts = value.split('.');
    if (parts.length > 2) {
      while (parts.length > 1 && parts[parts.length - 1] === '') parts.pop();
      const last = parts.pop() as string;
      value = parts.length === 0 ? last : `${parts.join('')}.${last}`;
    }
    if (value.length > MAX_INPUT_LENGTH || !/^\d*\.?\d*$/.test(value)) return null;
    const point = value.indexOf('.');
    if (point >= 0 && value.length - point - 1 > allowedDecimals) return null;
  }
  return negative && allowNegative ? `-${value}` : value;
}
