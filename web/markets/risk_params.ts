// The texts of the funding and market risk parameters page.
import Decimal from 'decimal.js';

/** 2^56 - 1: an open-interest limit at or above it means no cap. */
const NO_CAP = new Decimal(2).pow(56).minus(1);

/** The open-interest cap in millions, or null when absent or unlimited. */
export function openInterestCap(limit: string | number | null | undefined): number | null {
  if (limit === null || limit === undefined || limit === '') return null;
  let d: Decimal;
  try {
    d = new Decimal(limit);
  } catch {
    return null;
  }
  if (!d.isFinite() || d.gte(NO_CAP)) return null;
  return d.div(1_000_000).toNumber();
}

const compact = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 2 });
export const openInterestCapText = (cap: number | null) => (cap === null ? '-' : compact.format(cap));

/** Maintenance margin fraction (of 10,000) as a percentage. */
export const maintenanceMarginText = (mmf: number) => `${Number(((mmf / 10_000) * 100).toFixed(2))}%`;

/** Min and max funding: -clamp / 8 and clamp / 8 with 4 decimals and "%". */
export function fundingBoundsText(clampBig: string | number | null | undefined): { min: string; max: string } {
  try {
    const d = new Decimal(clampBig ?? '');
    if (!d.isFinite()) throw new Error('not a number');
    const bound = d.div(8);
    const text = (v: Decimal) => {
      const t = v.toFixed(4, Decimal.ROUND_HALF_UP);
      return `${t === '-0.0000' ? '0.0000' : t}%`;
    };
    return { min: text(bound.neg()), max: text(bound) };
  } catch {
    return { min: '-', max: '-' };
  }
}

export const dollarsText = (v: number | null) => (v === null ? '-' : `$${v.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`);
