// Namespaces, languages and the translation service's coordinates.
import { LANGUAGES, type LanguageCode } from '../../core/state/constants/languages';

export const NAMESPACES = ['translations', 'dynamic', 'settings', 'tokens'] as const;
export type Namespace = (typeof NAMESPACES)[number];
export const DEFAULT_NAMESPACE: Namespace = 'translations';

export const LANGUAGE_CODES: readonly LanguageCode[] = LANGUAGES.map((l) => l.code);
export const FALLBACK_LANGUAGE: LanguageCode = 'en';

export const SELECTED_LOCALE_STORAGE_KEY = 'selected_locale';
export const LOCALE_URL_PARAMETER = 'locale';

export const TRANSLATION_PROJECT_ID = '7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91';
export const TRANSLATION_VERSION = 'prod';
export const TRANSLATION_LOAD_PATH = '/{{projectId}}/{{version}}/{{lng}}/{{ns}}';
/** A request to the translation service is aborted after this long. */
export const TRANSLATION_TIMEOUT_MS = 5_000;
/** Every loaded language and namespace is fetched again this often. */
export const TRANSLATION_RELOAD_MS = 600_000;

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && (LANGUAGE_CODES as readonly string[]).includes(value);
}

/**
 * The language a page load starts in: the address's `locale` parameter, else the stored choice,
 * else English. The parameter is never written back to storage.
 */
export function startLanguage(search: string, storage: Pick<Storage, 'getItem'> | undefined): LanguageCode {
  const fromAddress = new URLSearchParams(search).get(LOCALE_URL_PARAMETER);
  if (isLanguageCode(fromAddress)) return fromAddress;
  let stored: string | null;
  try {
    stored = storage?.getItem(SELECTED_LOCALE_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  return isLanguageCode(stored) ? stored : FALLBACK_LANGUAGE;
}
