// Texts of the kit: translation keys with English fallbacks, read through i18next when it runs.
import i18next from 'i18next';

const interpolate = (text: string, values?: Record<string, unknown>) =>
  values ? text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole)) : text;

/** The translation of `key`, or `fallback` (with {{name}} values filled in) while none is loaded. */
export function tr(key: string, fallback: string, values?: Record<string, unknown>): string {
  if (i18next.isInitialized) {
    const text = i18next.t(key, { ...values, defaultValue: fallback });
    if (typeof text === 'string' && text !== '') return text;
  }
  return interpolate(fallback, values);
}
