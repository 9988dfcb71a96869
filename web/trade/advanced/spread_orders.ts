// Orders spread over prices or time: the limits of the scale ladder's fields, its preview, the
// running-time fields of the exchange TWAP order and its summary. Pure functions; every floor and
// every comparison with a limit runs in decimals.
import Decimal from 'decimal.js';
import type { UserTier } from '../../core/state/types';
import { TWAP_SLICE_SECONDS, twapOrderCount, type Level } from '../order/sizing';

const D = (x: Decimal.Value) => new Decimal(x);

// ---- scale ------------------------------------------------------------------------------------

export const SCALE_MAX_ORDERS_STANDARD = 20;
export const SCALE_MAX_ORDERS_PAID = 50;

/** Levels a ladder may hold: 20 on the standard tier (and while the tier is unknown), 50 above. */
export function scaleMaxOrderCount(tier: UserTier | null | undefined): number {
  return tier === 'plus' || tier === 'premium' ? SCALE_MAX_ORDERS_PAID : SCALE_MAX_ORDERS_STANDARD;
}

/** The order count as typed: whole numbers only; a value above the maximum becomes the maximum. */
export function clampScaleCountText(text: string, maximum: number): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  if (!/^\d+$/.test(trimmed)) return null;
  return Number(trimmed) > maximum ? String(maximum) : String(Number(trimmed));
}

/** The skew as typed: at most 2 decimals, anything above 100 becomes "100"; null refuses the keystroke. */
export function clampScaleSkewText(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  if (!/^\d*\.?\d{0,2}$/.test(trimmed)) return null;
  if (trimmed === '.') return '0.';
  return D(trimmed).greaterThan(100) ? '100' : trimmed;
}

export interface ScalePreviewRow {
  price: number;
  size: number;
  /** level size / total x 100 with 2 decimals */
  proportion: string;
}

/**
 * Rows of the "Preview" dialog, from the start price to the end price, and the weighted average
 * entry price. `levels` are in any order (the ladder keeps the level nearest the market first).
 */
export function scalePreview(levels: readonly Level[], startPrice: number, endPrice: number): ScalePreviewRow[] {
  const total = levels.reduce((sum, l) => sum.plus(l.size), D(0));
  const ascending = startPrice <= endPrice;
  return [...levels]
    .sort((a, b) => (ascending ? a.price - b.price : b.price - a.price))
    .map((l) => ({ price: l.price, size: l.size, proportion: total.isZero() ? '0.00' : D(l.size).dividedBy(total).times(100).toFixed(2) }));
}

// ---- exchange TWAP ------------------------------------------------------------------------------

export const TWAP_MAX_HOURS = 720;
export const ADVANCED_TWAP_MAX_HOURS = 24;

export interface RuntimeTexts {
  runtimeHours: string;
  runtimeMinutes: string;
}

function wholeText(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  return /^\d+$/.test(trimmed) ? String(Number(trimmed)) : null;
}

/** Typing the hours: at or above the maximum the hours become the maximum and the minutes empty. */
export function typedRuntimeHours(text: string, current: RuntimeTexts, maxHours = TWAP_MAX_HOURS): RuntimeTexts | null {
  const hours = wholeText(text);
  if (hours === null) return null;
  if (hours !== '' && Number(hours) >= maxHours) return { runtimeHours: String(maxHours), runtimeMinutes: '' };
  return { ...current, runtimeHours: hours };
}

/** Typing the minutes: refused while the hours stand at the maximum; above 59 becomes "59". */
export function typedRuntimeMinutes(text: string, current: RuntimeTexts, maxHours = TWAP_MAX_HOURS): RuntimeTexts | null {
  if (Number(current.runtimeHours) >= maxHours) return null;
  const minutes = wholeText(text);
  if (minutes === null) return null;
  return { ...current, runtimeMinutes: minutes !== '' && Number(minutes) > 59 ? '59' : minutes };
}

/** The running time of the fields in seconds (empty texts count as 0). */
export function runtimeSeconds(fields: RuntimeTexts): number {
  const h = Number(fields.runtimeHours || 0);
  const m = Number(fields.runtimeMinutes || 0);
  return (Number.isFinite(h) ? h : 0) * 3600 + (Number.isFinite(m) ? m : 0) * 60;
}

export interface TwapSummary {
  frequencySeconds: number;
  orderCount: number;
  runtimeSeconds: number;
  sizePerSuborder: number;
  /** taker and maker fee fractions, each at least the tier's TWAP fee */
  takerFee: number;
  makerFee: number;
}

/** The summary of an exchange TWAP order: one suborder every 30 s, never more than one per size unit. */
export function twapSummary(runSeconds: number, baseAmount: number, sizeDecimals: number, fees: { taker: number; maker: number; twap: number }): TwapSummary {
  const orderCount = twapOrderCount(runSeconds, baseAmount, sizeDecimals);
  return {
    frequencySeconds: TWAP_SLICE_SECONDS,
    orderCount,
    runtimeSeconds: (orderCount - 1) * TWAP_SLICE_SECONDS,
    sizePerSuborder: D(baseAmount).dividedBy(orderCount).toNumber(),
    takerFee: Math.max(fees.taker, fees.twap),
    makerFee: Math.max(fees.maker, fees.twap),
  };
}
