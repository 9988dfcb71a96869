// A text of the `translations` keys outside a view (the order actions', the strategies' toasts):
// the loaded translation, else the built-in English.
import { builtInResources } from './resources';
import { tr } from '../../ui/i18n';

function english(key: string): string {
  let node: unknown = builtInResources.en.translations;
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || node === null) return key;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string' ? node : key;
}

/** The text of a `translations` key with its {{values}}. */
export function t(key: string, values?: Record<string, unknown>): string {
  return tr(key, english(key), values);
}
