// The binary-options pages' texts: translation keys with their English.
import { formatUsd } from '../core/state/calc/format';
import { tr } from '../ui/i18n';

export const t = (key: string, fallback: string, values?: Record<string, unknown>) => tr(key, fallback, values);

/** a USD amount through the shared formatter (grouped, floored to `decimals`) */
export const usd = (v: number | null | undefined, decimals = 2) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : formatUsd(v, { digits: decimals }));
export const cents = (p: number | null | undefined) => (p === null || p === undefined || !Number.isFinite(p) || p <= 0 ? '\u2014' : `${Math.round(p * 100)}\u00a2`);
export const shares = (v: number | null | undefined) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : v.toFixed(4).replace(/\.?0+$/, ''));
