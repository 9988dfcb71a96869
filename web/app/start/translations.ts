// The translation query [i18n] the start gate waits for, and the English settings texts it reads.
import i18next from 'i18next';
import { translationQuery } from '../../content';
import { pageTranslations } from '../content/page_content';

export const i18nQuery = translationQuery(pageTranslations);

/** The English text of a settings key, trimmed; empty when unset. */
export function englishSetting(key: string): string {
  if (!i18next.isInitialized) return '';
  const text = i18next.getFixedT('en', 'settings')(key, { defaultValue: '' });
  return typeof text === 'string' ? text.trim() : '';
}
