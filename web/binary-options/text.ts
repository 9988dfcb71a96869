// The binary-options pages' texts: translation keys with their English.
import { BODirection, type MidCheck } from './state';
import { formatUsd } from '../core/state/calc/format';
import { tr } from '../ui/i18n';

export const t = (key: string, fallback: string, values?: Record<string, unknown>) => tr(key, fallback, values);

/** a USD amount through the shared formatter (grouped, floored to `decimals`) */
export const usd = (v: number | null | undefined, decimals = 2) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : formatUsd(v, { digits: decimals }));
export const cents = (p: number | null | undefined) => (p === null || p === undefined || !Number.isFinite(p) || p <= 0 ? '\u2014' : `${Math.round(p * 100)}\u00a2`);
export const shares = (v: number | null | undefined) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : v.toFixed(4).replace(/\.?0+$/, ''));

/**
 * The warning of a far-from-mid check for a buy of `direction` (prices in that side's terms): no
 * mid, no price, or how far the price lies below or above the mid. Null when the price is near it.
 */
export function midCheckWarning(check: MidCheck, direction: BODirection): string | null {
  if (!check.farFromMid) return null;
  if (check.midPrice === null) return t('market_order_fair_price_unavailable_warning', 'A fair price is not available for this market right now.');
  if (check.bestPrice === null) return t('high_spread_warning', 'The spread is unusually wide.');
  const mid = direction === BODirection.Long ? check.midPrice : 1 - check.midPrice;
  const gap = Math.round((check.bestPrice - mid) * 100) / 100;
  return gap < 0
    ? t('bo_price_below_mid_warning', 'The price is {{gap}} below the mid price of {{mid}}.', { gap: cents(-gap), mid: cents(mid) })
    : t('bo_price_above_mid_warning', 'The price is {{gap}} above the mid price of {{mid}}.', { gap: cents(gap), mid: cents(mid) });
}
