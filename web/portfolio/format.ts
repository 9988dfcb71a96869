// Display texts of the portfolio's values.
import { formatPercent, formatUsd, NO_VALUE } from '../core/state/calc/format';
import type { ValueKind } from './model/stats';

export { NO_VALUE };

export function valueText(value: number | null | undefined, kind: ValueKind = 'money'): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return NO_VALUE;
  if (kind === 'percent') return formatPercent(value, 2, 2);
  if (kind === 'ratio') return value.toFixed(2);
  return formatUsd(value);
}

/** Money below a cent shows "-". */
export const centsOrDash = (value: number | null | undefined): string => (value === null || value === undefined || Math.abs(value) < 0.01 ? NO_VALUE : formatUsd(value));

export const qrvText = (amount: number): string => `${amount.toLocaleString('en-US', { maximumFractionDigits: 2 })} QRV`;

const pad = (n: number) => String(n).padStart(2, '0');
/** A unix-second date as YYYY-MM-DD (UTC). */
export function dateText(sec: number): string {
  const d = new Date(sec * 1000);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}
