// Number and time texts shown on every page (locale "en-US"). Formatter objects are cached by
// locale and options; the cache holds 256 of them and drops the oldest when full.
import {
  toDisplayPrice,
  toDisplaySize,
  toUnroundedDisplayPrice,
  type DisplayDecimals,
} from './amounts';

export const LOCALE = 'en-US';
export const FORMATTER_CACHE_SIZE = 256;
export const NO_VALUE = '-';

const formatters = new Map<string, Intl.NumberFormat>();

/** A cached formatter for the locale and options. */
export function numberFormatter(options: Intl.NumberFormatOptions, locale: string = LOCALE): Intl.NumberFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    if (formatters.size >= FORMATTER_CACHE_SIZE) formatters.delete(formatters.keys().next().value as string);
    formatter = new Intl.NumberFormat(locale, options);
    formatters.set(key, formatter);
  }
  return formatter;
}

/** How many formatters the cache holds (tests and diagnostics). */
export function formatterCacheSize(): number {
  return formatters.size;
}

export function clearFormatterCache(): void {
  formatters.clear();
}

function digits(min: number, max: number): Pick<Intl.NumberFormatOptions, 'minimumFractionDigits' | 'maximumFractionDigits'> {
  const maximum = Math.min(100, Math.max(0, max));
  return { minimumFractionDigits: Math.min(Math.max(0, min), maximum), maximumFractionDigits: maximum };
}

export interface UsdOptions {
  currency?: boolean;
  digits?: number;
  compact?: boolean;
  currencyCode?: string;
}

/** A USD amount with exactly `digits` (2) fraction digits, floored; currency style and compact notation on request. */
export function formatUsd(value: number, { currency = true, digits: d = 2, compact = false, currencyCode = 'USD' }: UsdOptions = {}): string {
  return numberFormatter({
    ...digits(d, d),
    roundingMode: 'floor',
    ...(currency ? { style: 'currency', currency: currencyCode } : {}),
    ...(compact ? { notation: 'compact' } : {}),
  }).format(value);
}

/** 2 fraction digits, compact, floored, in USD or the given currency. */
export function formatCompactUsd(value: number, currencyCode = 'USD'): string {
  return formatUsd(value, { currency: true, digits: 2, compact: true, currencyCode });
}

/** A fraction as a percent with 0 to 2 (or the given) fraction digits, floored. */
export function formatPercent(fraction: number, minDigits = 0, maxDigits = 2): string {
  return numberFormatter({ style: 'percent', ...digits(minDigits, maxDigits), roundingMode: 'floor' }).format(fraction);
}

/**
 * 0 to 1 fraction digits followed by "x"; below 1, as many as reach the first significant digit
 * (at most 4), so a small leverage reads "0.05x", never "0x".
 */
export function formatLeverage(leverage: number): string {
  const size = Math.abs(leverage);
  const max = size > 0 && size < 1 ? Math.min(4, Math.max(1, Math.ceil(-Math.log10(size)))) : 1;
  return `${numberFormatter(digits(0, max)).format(leverage)}x`;
}

function fixed(value: number, d: number, roundingMode: Intl.NumberFormatOptions['roundingMode'] = 'floor'): string {
  return numberFormatter({ ...digits(d, d), roundingMode }).format(value);
}

/** The display price (rule 2) with exactly the display price decimals, less `fewer` of them; "-" without them. */
export function formatDisplayPrice(price: number, market: DisplayDecimals | null | undefined, fewer = 0): string {
  const dpd = market?.display_price_decimals;
  if (!Number.isInteger(dpd)) return NO_VALUE;
  return fixed(toDisplayPrice(price, market), Math.max(0, (dpd as number) - fewer));
}

/** The unrounded display price (rule 3) with the given number of digits (default the display price decimals). */
export function formatUnroundedPrice(price: number, market: DisplayDecimals | null | undefined, d?: number): string {
  const count = d ?? market?.display_price_decimals;
  if (!Number.isInteger(count)) return NO_VALUE;
  return numberFormatter(digits(count as number, count as number)).format(toUnroundedDisplayPrice(price, market));
}

const MAX_DISTINGUISHING_DECIMALS = 7;

/**
 * The fewest decimals, from the display price decimals up to 7, at which the distinct prices of the
 * list still show distinct as unrounded prices; 8 (or the display decimals when larger) otherwise.
 */
export function distinguishingDecimals(prices: readonly number[], market: DisplayDecimals | null | undefined): number {
  const dpd = Number.isInteger(market?.display_price_decimals) ? (market?.display_price_decimals as number) : 0;
  const distinct = [...new Set(prices)];
  for (let d = dpd; d <= MAX_DISTINGUISHING_DECIMALS; d++) {
    const texts = new Set(distinct.map((p) => formatUnroundedPrice(p, market, d)));
    if (texts.size === distinct.length) return d;
  }
  return Math.max(MAX_DISTINGUISHING_DECIMALS + 1, dpd);
}

/** The display size (rule 1) with at most the display size decimals (exactly that many when fixed); "-" without them. */
export function formatDisplaySize(size: number, market: DisplayDecimals | null | undefined, fixedDigits = true): string {
  const dsd = market?.display_size_decimals;
  if (!Number.isInteger(dsd)) return NO_VALUE;
  return numberFormatter({ ...digits(fixedDigits ? (dsd as number) : 0, dsd as number), roundingMode: 'floor' }).format(
    toDisplaySize(size, market),
  );
}

/** A size with 0 to the display size decimals, floored. */
export function formatDisplaySizeTrimmed(size: number, market: DisplayDecimals | null | undefined): string {
  return formatDisplaySize(size, market, false);
}

export interface MarketTexts extends DisplayDecimals {
  market_type?: string;
  symbol: string;
}

/** Base and quote symbols: before and after "/" for a spot market; the symbol and "USD" for a perpetual. */
export function marketSymbols(market: Pick<MarketTexts, 'market_type' | 'symbol'>): { base: string; quote: string } {
  if (market.market_type === 'spot') {
    const slash = market.symbol.indexOf('/');
    return slash < 0 ? { base: market.symbol, quote: '' } : { base: market.symbol.slice(0, slash), quote: market.symbol.slice(slash + 1) };
  }
  return { base: market.symbol, quote: 'USD' };
}

/** Spot: the value with exactly the display price (or the given) decimals, floored, and the quote symbol; perps: USD with 2 digits. */
export function formatQuoteValue(value: number, market: MarketTexts, options: { compact?: boolean; decimals?: number } = {}): string {
  if (market.market_type !== 'spot') return formatUsd(value, { digits: 2, compact: options.compact });
  const d = options.decimals ?? (Number.isInteger(market.display_price_decimals) ? (market.display_price_decimals as number) : 2);
  const text = numberFormatter({ ...digits(d, d), roundingMode: 'floor', ...(options.compact ? { notation: 'compact' } : {}) }).format(value);
  return `${text} ${marketSymbols(market).quote}`;
}

/** "-" for null; spot: a size with its base symbol, or a quote value; perps: a USD amount. */
export function formatValueOrSize(value: number | null | undefined, isSize: boolean, market: MarketTexts): string {
  if (value === null || value === undefined) return NO_VALUE;
  if (market.market_type !== 'spot') return formatUsd(value);
  if (isSize) return `${formatDisplaySize(value, market)} ${marketSymbols(market).base}`;
  return formatQuoteValue(value, market);
}

/** Twice the value unless one-sided, 2 fraction digits, compact, in USD. */
export function formatTwoSidedUsd(value: number, { oneSided = false, showCurrency = true, compact = true } = {}): string {
  return formatUsd(oneSided ? value : value * 2, { digits: 2, currency: showCurrency, compact });
}

/** |bps| / 10000 as a percent with up to 3 digits; the signed variant always shows the sign. */
export function formatBasisPoints(bps: number, signed = false): string {
  if (!signed) return numberFormatter({ style: 'percent', ...digits(0, 3) }).format(Math.abs(bps) / 10000);
  return numberFormatter({ style: 'percent', ...digits(0, 3), signDisplay: 'always' }).format(bps / 10000);
}

// ---- time texts ------------------------------------------------------------------------------

/** The translation function the time texts use (keys of the `translations` namespace). */
export type Translate = (key: string, options?: Record<string, unknown>) => string;

/** A timestamp from the exchange in milliseconds (below 10^12 it is seconds). */
export function toMilliseconds(timestamp: number): number {
  return timestamp < 1e12 ? timestamp * 1000 : timestamp;
}

/** Countdown to a future time; "" once it has passed. */
export function countdownText(targetMs: number, nowMs: number, t: Translate): string {
  const total = Math.floor((targetMs - nowMs) / 1000);
  if (total <= 0) return '';
  if (total < 60) return t('count_seconds_short', { count: total });
  const minutes = Math.floor(total / 60);
  if (minutes < 60) return `${t('count_minutes_short', { count: minutes })} ${t('count_seconds_short', { count: total % 60 })}`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${t('count_hours_short', { count: hours })} ${t('count_minutes_short', { count: minutes % 60 })}`;
  return t('count_days_short', { count: Math.floor(hours / 24) });
}

/** Elapsed time since a timestamp (seconds below 10^12), in "time_ago" around the shortest fitting unit. */
export function timeAgoText(timestamp: number, nowMs: number, t: Translate, withSeconds = false): string {
  const seconds = Math.max(0, Math.floor((nowMs - toMilliseconds(timestamp)) / 1000));
  let amount: string;
  if (withSeconds && seconds < 60) amount = t('count_seconds_short', { count: seconds });
  else if (seconds < 3600) amount = t('count_minutes_short', { count: Math.floor(seconds / 60) });
  else if (seconds < 86400) amount = t('count_hours_short', { count: Math.floor(seconds / 3600) });
  else amount = t('count_days_short', { count: Math.floor(seconds / 86400) });
  return t('time_ago', { time: amount });
}

const two = (n: number) => String(n).padStart(2, '0');

/** "hh:mm:ss", hours left out when 0. */
export function clockLength(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  const hours = Math.floor(s / 3600);
  const rest = `${two(Math.floor((s % 3600) / 60))}:${two(s % 60)}`;
  return hours === 0 ? rest : `${two(hours)}:${rest}`;
}

/** "1 day 2 hours 5 minutes": each non-zero count with its unit; "0m" for 0, "<1m" under a minute. */
export function plainDuration(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  if (s === 0) return '0m';
  if (s < 60) return '<1m';
  const parts: string[] = [];
  const units: [number, string, string][] = [
    [Math.floor(s / 86400), 'day', 'days'],
    [Math.floor((s % 86400) / 3600), 'hour', 'hours'],
    [Math.floor((s % 3600) / 60), 'minute', 'minutes'],
  ];
  for (const [count, one, many] of units) if (count > 0) parts.push(`${count} ${count === 1 ? one : many}`);
  return parts.join(' ');
}
