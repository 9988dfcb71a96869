// The translation query [i18n]: the start gate waits for it. Its first run initialises the
// translation engine with the built-in English texts and the remote resources; each later run
// reloads the remote resources. A remote resource that fails, answers non-OK, is empty or takes
// longer than 5,000 ms is a miss: the last good copy stays, else the built-in English text.
import i18next, { type TFunction } from 'i18next';
import { queryOptions } from '@tanstack/react-query';
import { buildSettings } from '../build_settings';
import { BUILT_IN_SETTINGS, START_TEXTS } from './texts';

export const I18N_QUERY_KEY = ['i18n'] as const;
export const TRANSLATION_TIMEOUT_MS = 5_000;
export const TRANSLATION_PROJECT_ID = '7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91';
export const TRANSLATION_VERSION = 'prod';
export const NAMESPACES = ['translations', 'settings'] as const;

export interface TranslationSource {
  /** Content host of the translation service; empty: built-in texts only. */
  baseUrl: string;
  fetcher?: typeof fetch;
  timeoutMs?: number;
}

export function resourceUrl(baseUrl: string, language: string, namespace: string): string {
  return `${baseUrl.replace(/\/+$/, '')}/${TRANSLATION_PROJECT_ID}/${TRANSLATION_VERSION}/${language}/${namespace}`;
}

/** One remote resource, or null on a miss. */
export async function fetchResource(source: TranslationSource, language: string, namespace: string): Promise<Record<string, unknown> | null> {
  if (!source.baseUrl) return null;
  const fetcher = source.fetcher ?? ((input, init) => globalThis.fetch(input, init));
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), source.timeoutMs ?? TRANSLATION_TIMEOUT_MS);
  try {
    const response = await fetcher(resourceUrl(source.baseUrl, language, namespace), { signal: controller.signal });
    if (!response.ok) return null;
    const body: unknown = await response.json();
    if (body === null || typeof body !== 'object' || Array.isArray(body) || Object.keys(body).length === 0) return null;
    return body as Record<string, unknown>;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

async function loadRemote(source: TranslationSource): Promise<void> {
  const loaded = await Promise.all(NAMESPACES.map((ns) => fetchResource(source, 'en', ns)));
  NAMESPACES.forEach((ns, i) => {
    const resource = loaded[i];
    if (resource) i18next.addResourceBundle('en', ns, resource, true, true);
  });
}

/** Runs the translation query: initialise once, reload the remote resources on every later run. */
export async function loadTranslations(source: TranslationSource = { baseUrl: buildSettings.translationServiceUrl }): Promise<TFunction> {
  if (!i18next.isInitialized) {
    await i18next.init({
      lng: 'en',
      fallbackLng: 'en',
      defaultNS: 'translations',
      ns: [...NAMESPACES],
      interpolation: { escapeValue: false },
      resources: { en: { translations: { ...START_TEXTS }, settings: { ...BUILT_IN_SETTINGS } } },
    });
  }
  await loadRemote(source);
  return i18next.t;
}

export const i18nQuery = queryOptions({
  queryKey: I18N_QUERY_KEY,
  queryFn: () => loadTranslations(),
  staleTime: Infinity,
});

/** The English text of a settings key, trimmed; empty when unset. */
export function englishSetting(key: string): string {
  if (!i18next.isInitialized) return '';
  const text = i18next.getFixedT('en', 'settings')(key, { defaultValue: '' });
  return typeof text === 'string' ? text.trim() : '';
}
