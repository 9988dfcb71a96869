// The configuration builders of the three strategy kinds: the order panel's checks, in order, each
// with its reason, error text and panel text key, and the configuration the engine runs.
import Decimal from 'decimal.js';
import { fromDisplayPrice, type DisplayDecimals } from '../../core/state/calc/amounts';
import { formatQuoteValue, marketSymbols } from '../../core/state/calc/format';
import { sizeLimitError } from '../../services/orders/checks_core';
import { minimumOrderSize } from '../worker/order_client';
import {
  advancedTwapLimits,
  chaseLimitLimits,
  icebergLimits,
  type AdvancedTwapConfig,
  type ChaseLimitConfig,
  type ExecutionStyle,
  type IcebergConfig,
} from './limits';

/** The market fields the builders read. */
export interface KindMarket extends DisplayDecimals {
  market_id: number;
  symbol?: string;
  market_type?: string;
  size_decimals: number;
  price_decimals: number;
  min_base_amount: number | string;
  min_quote_amount: number | string;
  order_quote_limit?: number | string | null;
}

export interface TextRef {
  key: string;
  values?: Record<string, string | number>;
}

export type BuildResult<C> =
  | { ok: true; config: C }
  | {
      ok: false;
      reason: string;
      /** the error's text */
      error: string;
      /** the order panel's text, when it has its own */
      panel?: TextRef;
      /** the panel's banner, when it shows one */
      banner?: TextRef;
    };

const refuse = (reason: string, error: string, panel?: TextRef, banner?: TextRef): { ok: false; reason: string; error: string; panel?: TextRef; banner?: TextRef } => ({
  ok: false,
  reason,
  error,
  ...(panel ? { panel } : {}),
  ...(banner ? { banner } : {}),
});

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v ?? NaN);
  return Number.isFinite(n) ? n : 0;
};

/** An optional numeric field: empty, absent or unreadable text is none. */
const optional = (v: number | string | null | undefined): number | null => {
  if (v === null || v === undefined || v === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

const decimalText = (x: Decimal.Value) => new Decimal(x).toString();
const baseText = (amount: Decimal.Value, market: KindMarket) => {
  const base = marketSymbols({ symbol: market.symbol ?? '', market_type: market.market_type }).base;
  return base ? `${decimalText(amount)} ${base}` : decimalText(amount);
};
const quoteText = (value: number, market: KindMarket) => formatQuoteValue(value, { ...market, symbol: market.symbol ?? '' });

// ---- advanced TWAP ----------------------------------------------------------------------------------

export interface AdvancedTwapForm {
  accountIndex: number;
  market: KindMarket;
  /** base size */
  size: number;
  /** (runtime hours x 3,600 + runtime minutes x 60) x 1,000 */
  durationMs: number;
  /** seconds between slices (default 5) */
  frequencySec?: number;
  isShort: boolean;
  reduceOnly: boolean;
  executionStyle?: ExecutionStyle;
  randomize?: boolean;
  /** the price bound as typed (display price); empty for none */
  priceBound?: number | string | null;
  /** wick protection in percent; empty for none */
  wickPercentage?: number | string | null;
  /** the market's mid price (perps), else its spot statistics' */
  referencePrice: number | null;
}

/** Slice count and base interval of a runtime at a frequency (at most 5,000 slices); `natural` is the count before the cap. */
export function twapSlices(durationMs: number, frequencySec: number): { natural: number; sliceCount: number; baseIntervalMs: number } {
  const frequencyMs = frequencySec * 1_000;
  const natural = Math.max(2, Math.floor(durationMs / frequencyMs) + 1);
  const sliceCount = Math.min(natural, advancedTwapLimits.maxSlices);
  const baseIntervalMs = sliceCount < natural ? Math.max(frequencyMs, Math.floor(durationMs / (sliceCount - 1))) : frequencyMs;
  return { natural, sliceCount, baseIntervalMs };
}

export function buildAdvancedTwapConfig(form: AdvancedTwapForm): BuildResult<AdvancedTwapConfig> {
  const L = advancedTwapLimits;
  const frequencySec = form.frequencySec ?? L.defaultFrequencySec;
  const durationMs = num(form.durationMs);
  if (!(durationMs >= L.minDurationMs && durationMs <= L.maxDurationMs)) {
    return refuse('invalid-runtime', 'Invalid running time', { key: 'min_duration_in_minutes', values: { minutes: '1' } });
  }
  if (!(frequencySec >= L.minFrequencySec && frequencySec <= L.maxFrequencySec)) {
    return refuse('invalid-frequency', 'Invalid frequency', { key: 'min_frequency_in_seconds', values: { seconds: '5' } });
  }
  if (frequencySec * 1_000 > durationMs) {
    return refuse('frequency-exceeds-runtime', 'Invalid frequency', { key: 'invalid_frequency' }, { key: 'frequency_longer_than_runtime' });
  }
  const wick = optional(form.wickPercentage);
  // a negative distance is as far outside the offered range (0 to 5) as one above it
  if (wick !== null && (wick > L.maxWickPercentage || wick < 0)) {
    return refuse(
      'invalid-wick-percentage',
      `Wick protection must be at most ${L.maxWickPercentage}%`,
      { key: 'invalid_max_index_price_distance' },
      { key: 'index_price_distance_out_of_range', values: { min: 0, max: L.maxWickPercentage } },
    );
  }
  const { sliceCount, baseIntervalMs } = twapSlices(durationMs, frequencySec);
  const size = num(form.size);
  if (!(size > 0) || new Decimal(size).lt(minimumOrderSize(form.market, form.referencePrice))) {
    return refuse('order-size-below-minimum', 'Order size is below the market minimum', { key: 'order_size_below_minimum' }, { key: 'order_size_below_market_minimum' });
  }
  const randomize = form.randomize ?? true;
  const isAsk = form.isShort ? 1 : 0;
  const config: AdvancedTwapConfig = {
    accountIndex: form.accountIndex,
    marketId: form.market.market_id,
    isAsk,
    totalSize: size,
    reduceOnly: form.reduceOnly,
    sliceCount,
    baseIntervalMs,
    sizeJitter: randomize ? L.sizeJitter : 0,
    intervalJitter: randomize ? L.intervalJitter : 0,
    maxSlippagePct: L.maxSlippagePct,
    executionStyle: form.executionStyle ?? 'aggressive',
  };
  const bound = optional(form.priceBound);
  if (bound !== null && bound > 0) {
    // a sell's floor rounds up so that it never sells below what was typed
    const price = fromDisplayPrice(bound, form.market, isAsk === 1);
    if (isAsk) config.minPrice = price;
    else config.maxPrice = price;
  }
  if (wick !== null) config.maxIndexPriceDistancePercent = wick;
  return { ok: true, config };
}

// ---- chunks -----------------------------------------------------------------------------------------

export type ChunkUnit = 'base' | 'quote' | 'percent';

export interface ChunkInput {
  unit: ChunkUnit;
  /** as typed */
  value: number | string;
}

/** A chunk in base: percent of the size or quote at the order price, floored to the size decimals. */
export function chunkBase(chunk: ChunkInput, size: number, price: number, sizeDecimals: number): number {
  const v = new Decimal(optional(chunk.value) ?? 0);
  let base: Decimal;
  if (chunk.unit === 'percent') base = v.div(100).times(size);
  else if (chunk.unit === 'quote') base = price > 0 ? v.div(price) : new Decimal(0);
  else base = v;
  return base.toDecimalPlaces(sizeDecimals, Decimal.ROUND_DOWN).toNumber();
}

// ---- chase-limit ------------------------------------------------------------------------------------

export interface ChaseLimitForm {
  accountIndex: number;
  market: KindMarket;
  size: number;
  isShort: boolean;
  reduceOnly: boolean;
  /** the panel's order price (for the size check and quote chunks) */
  price: number;
  /** the largest size the available margin allows; null when unknown */
  availableSize?: number | null;
  maxDistancePercent: number | string;
  indexDistanceEnabled: boolean;
  maxIndexPriceDistancePercent?: number | string | null;
  /** the resting chunk; none: the whole size rests */
  chunk?: ChunkInput | null;
}

const CHASE_CHUNK_REASON = 'invalid-chunk';

export function buildChaseLimitConfig(form: ChaseLimitForm): BuildResult<ChaseLimitConfig> {
  const L = chaseLimitLimits;
  const { market } = form;
  const size = num(form.size);
  if (!(size > 0)) return refuse('size-zero', 'Enter a size greater than 0', { key: 'order_size_zero_warning' });
  if (form.availableSize !== null && form.availableSize !== undefined && new Decimal(size).gt(form.availableSize)) {
    return refuse('not-enough-margin', 'Size exceeds available margin', { key: form.reduceOnly ? 'reduce_only_too_large' : 'not_enough_margin' });
  }
  const limitError = sizeLimitError({ size, price: num(form.price), exchangeType: 'limit', immediateOrCancel: false, market });
  const minValue = quoteText(num(market.min_quote_amount), market);
  const minSize = baseText(num(market.min_base_amount), market);
  const maxValue = quoteText(num(market.order_quote_limit), market);
  if (limitError === 'minimum') {
    return refuse('order-size-below-minimum', `Order must have a minimum value of ${minValue} and a minimum size of ${minSize}`, {
      key: 'min_order_size_warning',
      values: { minValue, minSize },
    });
  }
  if (limitError === 'maximum') {
    return refuse('order-size-above-maximum', `Size exceeds maximum order of ${maxValue}`, { key: 'maximum_order_size_warning', values: { amount: maxValue } });
  }
  const distance = optional(form.maxDistancePercent);
  if (distance === null || distance < L.minMaxDistancePercent || distance > L.maxMaxDistancePercent) {
    const range = { min: L.minMaxDistancePercent, max: L.maxMaxDistancePercent };
    return refuse('invalid-distance', `Max chase distance must be between ${range.min}% and ${range.max}%`, { key: 'chase_distance_out_of_range', values: range });
  }
  let indexDistance: number | null = null;
  if (form.indexDistanceEnabled) {
    indexDistance = optional(form.maxIndexPriceDistancePercent);
    if (indexDistance === null || indexDistance < L.minMaxIndexPriceDistancePercent || indexDistance > L.maxMaxIndexPriceDistancePercent) {
      const range = { min: L.minMaxIndexPriceDistancePercent, max: L.maxMaxIndexPriceDistancePercent };
      return refuse('invalid-index-distance', `Max index price distance must be between ${range.min}% and ${range.max}%`, {
        key: 'index_price_distance_out_of_range',
        values: range,
      });
    }
  }
  let restingChunkBaseAmount = size;
  if (form.chunk) {
    const chunk = form.chunk;
    if (chunk.unit === 'percent') {
      const percent = optional(chunk.value) ?? 0;
      if (percent < L.minRestingChunkPercent) {
        const text = `${L.minRestingChunkPercent}%`;
        return refuse(CHASE_CHUNK_REASON, `Chunk size must be at least ${text}`, { key: 'chase_chunk_out_of_range', values: { percent: text } });
      }
      if (percent > L.maxRestingChunkPercent) {
        const text = `${L.maxRestingChunkPercent}%`;
        return refuse(CHASE_CHUNK_REASON, `Chunk size must be at most ${text}`, { key: 'chase_chunk_above_max', values: { percent: text } });
      }
    }
    const base = chunkBase(chunk, size, num(form.price), market.size_decimals);
    if (chunk.unit !== 'percent') {
      if (new Decimal(base).lt(num(market.min_base_amount)) || !(base > 0)) {
        const text = baseText(num(market.min_base_amount), market);
        return refuse(CHASE_CHUNK_REASON, `Chunk size must be at least ${text}`, { key: 'chase_chunk_out_of_range', values: { percent: text } });
      }
      if (new Decimal(base).gt(size)) {
        const text = baseText(size, market);
        return refuse(CHASE_CHUNK_REASON, `Chunk size must be at most ${text}`, { key: 'chase_chunk_above_max', values: { percent: text } });
      }
    }
    restingChunkBaseAmount = base;
  }
  const config: ChaseLimitConfig = {
    accountIndex: form.accountIndex,
    marketId: market.market_id,
    isAsk: form.isShort ? 1 : 0,
    totalSize: size,
    reduceOnly: form.reduceOnly,
    maxDistancePercent: distance,
    restingChunkBaseAmount,
    repriceIntervalMs: L.defaultRepriceIntervalSec * 1_000,
  };
  if (indexDistance !== null) config.maxIndexPriceDistancePercent = indexDistance;
  return { ok: true, config };
}

// ---- iceberg ----------------------------------------------------------------------------------------

export interface IcebergForm {
  accountIndex: number;
  market: KindMarket;
  size: number;
  isShort: boolean;
  reduceOnly: boolean;
  /** the limit price (market price scale) */
  limitPrice: number;
  /** the size of the open position a reduce-only order would reduce; null without one */
  positionSize?: number | null;
  /** the largest size the available margin allows; null when unknown */
  availableSize?: number | null;
  chunk?: ChunkInput | null;
  /** the `postOnly` preference */
  postOnly: boolean;
}

/** The bounds of an iceberg's resting chunk in base. */
export function icebergChunkBounds(size: number, limitPrice: number, market: KindMarket): { min: number; max: number } {
  const d = market.size_decimals;
  const minBase = new Decimal(num(market.min_base_amount));
  const minQuote = new Decimal(num(market.min_quote_amount));
  const share = size > 0 ? new Decimal(size).times(icebergLimits.minRestingChunkPercent).div(100) : minBase.times(2);
  let min = Decimal.max(share, minBase.times(2));
  if (limitPrice > 0) min = Decimal.max(min, minQuote.times(2).div(limitPrice));
  let max = new Decimal(size).times(icebergLimits.maxRestingChunkPercent).div(100);
  const quoteLimit = num(market.order_quote_limit);
  if (quoteLimit > 0 && limitPrice > 0) max = Decimal.min(max, new Decimal(quoteLimit).times(0.95).div(limitPrice));
  return { min: min.toDecimalPlaces(d, Decimal.ROUND_DOWN).toNumber(), max: max.toDecimalPlaces(d, Decimal.ROUND_DOWN).toNumber() };
}

/** A base chunk amount in the unit the user typed. */
function chunkText(base: number, unit: ChunkUnit, size: number, limitPrice: number, market: KindMarket, rounding: Decimal.Rounding): string {
  if (unit === 'quote') return `$${new Decimal(base).times(limitPrice).toDecimalPlaces(2, rounding).toFixed(2)}`;
  if (unit === 'percent') return `${(size > 0 ? new Decimal(base).div(size).times(100) : new Decimal(0)).toDecimalPlaces(2, rounding).toString()}%`;
  return baseText(base, market);
}

export function buildIcebergConfig(form: IcebergForm): BuildResult<IcebergConfig> {
  const { market } = form;
  const size = num(form.size);
  const limitPrice = num(form.limitPrice);
  if (!(size > 0)) return refuse('size-zero', 'Enter a size greater than 0', { key: 'order_size_zero_warning' });
  if (form.reduceOnly && new Decimal(size).gt(form.positionSize ?? 0)) {
    return refuse('reduce-only-too-large', 'Reduce-only size exceeds the open position', { key: 'reduce_only_too_large' });
  }
  if (!(limitPrice > 0)) return refuse('no-limit-price', 'Enter a limit price', { key: 'enter_limit_price' });
  if (form.availableSize !== null && form.availableSize !== undefined && new Decimal(size).gt(form.availableSize)) {
    return refuse('not-enough-margin', 'Size exceeds available margin', { key: 'not_enough_margin' });
  }
  const minBase = new Decimal(num(market.min_base_amount)).times(10);
  const minQuote = new Decimal(num(market.min_quote_amount)).times(10);
  const value = new Decimal(size).times(limitPrice);
  if (new Decimal(size).lt(minBase) || value.lt(minQuote)) {
    const minimum = Decimal.max(minBase, minQuote.div(limitPrice)).toDecimalPlaces(market.size_decimals, Decimal.ROUND_UP);
    const minSize = baseText(minBase, market);
    const minValue = quoteText(minQuote.toNumber(), market);
    return refuse('order-size-below-minimum', `Min order size is ${baseText(minimum, market)}`, { key: 'min_order_size_warning', values: { minValue, minSize } });
  }
  const quoteLimit = num(market.order_quote_limit);
  if (quoteLimit > 0 && value.gt(quoteLimit)) {
    const amount = quoteText(quoteLimit, market);
    return refuse('order-size-above-maximum', `Size exceeds maximum order of ${amount}`, { key: 'maximum_order_size_warning', values: { amount } });
  }
  const bounds = icebergChunkBounds(size, limitPrice, market);
  const unit = form.chunk?.unit ?? 'base';
  const chunk = form.chunk ? chunkBase(form.chunk, size, limitPrice, market.size_decimals) : 0;
  if (!form.chunk || !(chunk > 0) || chunk < bounds.min) {
    const text = chunkText(bounds.min, unit, size, limitPrice, market, Decimal.ROUND_UP);
    return refuse('invalid-chunk', `Chunk size must be at least ${text}`, { key: 'chase_chunk_out_of_range', values: { percent: text } });
  }
  if (chunk > bounds.max) {
    const text = chunkText(bounds.max, unit, size, limitPrice, market, Decimal.ROUND_DOWN);
    return refuse('invalid-chunk', `Chunk size must be at most ${text}`, { key: 'chase_chunk_above_max', values: { percent: text } });
  }
  return {
    ok: true,
    config: {
      accountIndex: form.accountIndex,
      marketId: market.market_id,
      isAsk: form.isShort ? 1 : 0,
      totalSize: size,
      reduceOnly: form.reduceOnly,
      limitPrice,
      postOnly: form.postOnly,
      restingChunkBaseAmount: chunk,
      repriceIntervalMs: icebergLimits.defaultRepriceIntervalSec * 1_000,
      maxRestingOrders: icebergLimits.maxRestingOrders,
    },
  };
}
