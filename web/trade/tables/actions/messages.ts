// What the bulk and account actions tell the user: each outcome maps to one toast (level, key and
// values). Pure, so the choice is tested apart from the dialogs.
import Decimal from 'decimal.js';

export type MessageTone = 'success' | 'warning' | 'error';

export interface ActionMessage {
  tone: MessageTone;
  key: string;
  values?: Record<string, string | number>;
  subtitle?: string;
  subtitleValues?: Record<string, string | number>;
  /** text put before the title (the symbols a partial success covered) */
  prefix?: string;
  /** an error text shown under the title */
  detail?: string;
}

export interface BulkCancelSummary {
  /** rows handed to the cancel */
  total: number;
  failed: number;
  deferred: number;
  /** at least one order went out and every one came back already gone */
  allInvalid: boolean;
}

/** The message after a bulk cancel: failures first, then deferrals, then "already gone", then success. */
export function bulkCancelMessage(s: BulkCancelSummary): ActionMessage {
  if (s.failed > 0) return { tone: 'error', key: 'orders_cancel_fail_partial', values: { count: s.failed, outOf: s.total - s.deferred } };
  if (s.deferred > 0) return { tone: 'warning', key: 'orders_cancelled_successfully_partial', values: { count: s.total - s.deferred, outOf: s.total } };
  if (s.allInvalid) return { tone: 'warning', key: 'order_already_filled_or_cancelled' };
  return { tone: 'success', key: 'orders_cancelled', subtitle: 'order_cancelled_subtitle' };
}

/** A signed USD amount for estimates: "+" or the minus sign U+2212, then "$" and two decimals. */
export function signedUsd(amount: number): string {
  const d = new Decimal(Number.isFinite(amount) ? amount : 0);
  const text = d.abs().toFixed(2, Decimal.ROUND_HALF_UP);
  const [whole, fraction] = text.split('.');
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  const negative = d.isNegative() && /[1-9]/.test(text);
  return `${negative ? '\u2212' : '+'}$${grouped}.${fraction}`;
}
