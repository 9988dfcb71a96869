// The trading calculator's arithmetic: margin, PnL and ROI of a hypothetical position, the price a
// target ROI needs, and the liquidation estimate by the account formula at the entry price.
import { liquidationPrice, MARGIN_FRACTION_BASE } from '../core/state';

/** Number fields: "," ignored, at most 6 decimals; empty or invalid text reads 0. */
export function readNumber(text: string): number {
  const clean = text.replace(/,/g, '').trim();
  if (!/^\d*\.?\d*$/.test(clean) || clean === '' || clean === '.') return 0;
  const value = Number(clean);
  return Number.isFinite(value) ? value : 0;
}

/** Whether typed text is accepted by a number field (digits, one point, up to 6 decimals; "," ignored). */
export function acceptsNumberText(text: string): boolean {
  return /^\d*\.?\d{0,6}$/.test(text.replace(/,/g, ''));
}

/** Leverage: whole number, at least 1. */
export function readLeverage(text: string): number {
  return Math.max(1, Math.floor(readNumber(text)));
}

/** The margin fraction of a leverage, rounded to basis points of the fraction base. */
export function marginFractionOfLeverage(leverage: number): number {
  return Math.round(MARGIN_FRACTION_BASE / leverage) / MARGIN_FRACTION_BASE;
}

export type CalcSide = 'long' | 'short';
const signOf = (side: CalcSide) => (side === 'long' ? 1 : -1);

export interface PnlResult {
  margin: number;
  pnl: number | null;
  roi: number | null;
}

export function pnlCalc(side: CalcSide, leverage: number, entry: number, exit: number, quantity: number): PnlResult {
  const f = marginFractionOfLeverage(leverage);
  const margin = quantity * entry * f;
  if (!(entry > 0 && quantity > 0 && exit > 0)) return { margin, pnl: null, roi: null };
  const pnl = quantity * (exit - entry) * signOf(side);
  return { margin, pnl, roi: margin > 0 ? pnl / margin : null };
}

export interface TargetResult {
  target: number;
  /** (target - entry) / entry */
  move: number;
}

export function targetPriceCalc(side: CalcSide, leverage: number, entry: number, roiPercent: number): TargetResult | null {
  if (!(entry > 0) || roiPercent === 0) return null;
  const f = marginFractionOfLeverage(leverage);
  const target = entry + (roiPercent / 100) * signOf(side) * entry * f;
  if (!(target > 0)) return null;
  return { target, move: (target - entry) / entry };
}

export interface LiqResult {
  margin: number;
  estimate: number | null;
  /** |estimate - entry| / entry */
  distance: number | null;
}

/** Liquidation estimate of a fresh position: collateral = its initial margin, requirement = its maintenance margin. */
export function liqPriceCalc(side: CalcSide, leverage: number, entry: number, quantity: number, maintenanceFraction: number): LiqResult {
  const f = marginFractionOfLeverage(leverage);
  const margin = quantity * entry * f;
  if (!(entry > 0 && quantity > 0)) return { margin, estimate: null, distance: null };
  const requirement = (quantity * entry * maintenanceFraction) / MARGIN_FRACTION_BASE;
  const estimate = liquidationPrice({ position: quantity, sign: signOf(side) }, entry, margin, requirement, maintenanceFraction);
  if (estimate === null || !(estimate > 0)) return { margin, estimate: null, distance: null };
  return { margin, estimate, distance: Math.abs(estimate - entry) / entry };
}

/** "+10.00" style signed money / percentage prefix. */
export const signPrefix = (value: number) => (value >= 0 ? '+' : '-');
