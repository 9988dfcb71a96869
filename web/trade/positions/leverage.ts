// Leverage of a market: the maximum, the slider's snap points, the typed value and whether a change
// is affordable for the open position. Fractions are in units of 1/10000 (1000 is 10x).
import Decimal from 'decimal.js';
import { CROSS, MARGIN_FRACTION_BASE } from '../../core/state/calc/margin';
import { sanitizeNumericInput } from '../../core/state/calc/amounts';

/** 10000 / the market's minimum fraction, floored to the slider's step; 1 when unknown. */
export function maxLeverageOf(minInitialMarginFraction: number | null | undefined): number {
  if (!minInitialMarginFraction || !(minInitialMarginFraction > 0)) return 1;
  return Math.max(1, new Decimal(MARGIN_FRACTION_BASE).dividedBy(minInitialMarginFraction).toDecimalPlaces(1, Decimal.ROUND_DOWN).toNumber());
}

/** The current leverage of a fraction (1 decimal, as the dialog shows it). */
export function leverageOf(fraction: number): number {
  if (!(fraction > 0)) return 1;
  return new Decimal(MARGIN_FRACTION_BASE).dividedBy(fraction).toDecimalPlaces(1, Decimal.ROUND_HALF_UP).toNumber();
}

/** Every multiple of 10 up to a maximum of 20 or more, else the quarter points; always 1 and the maximum. */
export function leverageSnapPoints(max: number): number[] {
  const points = new Set<number>([1, max]);
  if (max >= 20) for (let x = 10; x <= max; x += 10) points.add(x);
  else for (const f of [0.25, 0.5, 0.75]) points.add(Math.round(1 + (max - 1) * f));
  return [...points].filter((x) => x >= 1 && x <= max).sort((a, b) => a - b);
}

/** The field's text after a keystroke: one decimal; above the maximum writes the maximum; null refuses it. */
export function leverageInputText(text: string, max: number): string | null {
  const clean = sanitizeNumericInput(text, 1);
  if (clean === null) return null;
  if (clean !== '' && clean !== '.' && Number(clean) > max) return String(max);
  return clean;
}

/** The fraction a leverage is sent with: round(10000 / leverage); null when the leverage is not valid. */
export function fractionOfLeverageValue(leverage: number): number | null {
  if (!Number.isFinite(leverage) || leverage < 1) return null;
  return new Decimal(MARGIN_FRACTION_BASE).dividedBy(leverage).toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toNumber();
}

export interface LeveragePosition {
  /** base size, unsigned */
  size: number;
  /** 1 long, -1 short */
  sign: number;
  avgEntryPrice: number;
  marginMode: number;
  allocatedMargin: number;
}

export interface LeverageCheckInputs {
  position: LeveragePosition | null;
  mark: number;
  oldFraction: number;
  newFraction: number;
  /** cross account value and cross initial requirement (null while unknown) */
  crossAccountValue: number | null;
  crossInitialMarginReq: number | null;
}

export interface LeverageCheck {
  allowed: boolean;
  /** margin the change takes (negative frees margin) */
  extraMargin: number;
  /** what the position's margin pool has spare before the change */
  freeMargin: number;
  /** the position's margin: cross, its requirement at the fraction; isolated, the margin allocated to it (which the change leaves as it is) */
  positionMarginBefore: number;
  positionMarginAfter: number;
  /** the requirement at the old and the new fraction */
  marginBefore: number;
  marginAfter: number;
  /** isolated positions: PnL at mark */
  pnl: number;
}

const requirement = (size: number, mark: number, fraction: number) => new Decimal(size).times(mark).times(fraction).dividedBy(MARGIN_FRACTION_BASE);

/**
 * Whether the new fraction may be sent. Without a position any valid one; raising leverage (a lower
 * fraction) always; otherwise the extra margin must fit the free margin of the position's pool.
 */
export function checkLeverageChange(i: LeverageCheckInputs): LeverageCheck {
  const p = i.position;
  if (!p || p.size === 0) {
    const free = new Decimal(i.crossAccountValue ?? 0).minus(i.crossInitialMarginReq ?? 0).toNumber();
    return { allowed: true, extraMargin: 0, freeMargin: free, positionMarginBefore: 0, positionMarginAfter: 0, marginBefore: 0, marginAfter: 0, pnl: 0 };
  }
  const before = requirement(p.size, i.mark, i.oldFraction);
  const after = requirement(p.size, i.mark, i.newFraction);
  const extra = after.minus(before);
  const pnl = new Decimal(p.size).times(new Decimal(i.mark).minus(p.avgEntryPrice)).times(p.sign);
  const free =
    p.marginMode === CROSS
      ? new Decimal(i.crossAccountValue ?? 0).minus(i.crossInitialMarginReq ?? 0)
      : new Decimal(p.allocatedMargin).plus(pnl).minus(before);
  const unknown = p.marginMode === CROSS && (i.crossAccountValue === null || i.crossInitialMarginReq === null);
  const allowed = i.newFraction < i.oldFraction || (!unknown && extra.lessThanOrEqualTo(free));
  return {
    allowed,
    extraMargin: extra.toNumber(),
    freeMargin: free.toNumber(),
    positionMarginBefore: p.marginMode === CROSS ? before.toNumber() : p.allocatedMargin,
    positionMarginAfter: p.marginMode === CROSS ? after.toNumber() : p.allocatedMargin,
    marginBefore: before.toNumber(),
    marginAfter: after.toNumber(),
    pnl: pnl.toNumber(),
  };
}

// ---- margin mode ---------------------------------------------------------------------------------

export type MarginModeBlock = 'margin_mode_blocked_position' | 'margin_mode_blocked_orders' | 'margin_mode_blocked_position_and_orders' | null;

/** Why the margin mode of a market cannot change now: an open position, active orders, or both. */
export function marginModeBlock(hasPosition: boolean, activeOrderCount: number): MarginModeBlock {
  if (hasPosition && activeOrderCount > 0) return 'margin_mode_blocked_position_and_orders';
  if (hasPosition) return 'margin_mode_blocked_position';
  if (activeOrderCount > 0) return 'margin_mode_blocked_orders';
  return null;
}
