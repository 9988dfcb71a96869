// The translation engine: the shared i18next instance with its chained loading, the start
// language, and the reload of every loaded bundle every 600,000 ms.
import i18next, { type i18n, type TFunction } from 'i18next';
import ChainedBackend from 'i18next-chained-backend';
import { initReactI18next } from 'react-i18next';
import {
  FallbackTranslationsBackend,
  LastGoodBundles,
  RemoteTranslationsBackend,
  type BuiltInResources,
} from './backends';
import { builtInResources } from './resources';
import {
  DEFAULT_NAMESPACE,
  FALLBACK_LANGUAGE,
  LANGUAGE_CODES,
  NAMESPACES,
  TRANSLATION_RELOAD_MS,
  TRANSLATION_TIMEOUT_MS,
  startLanguage,
} from './languages';

export interface TranslationEngineOptions {
  /** Content host of the translation service; empty: the service is off and nothing is requested. */
  serviceUrl: string;
  /** The i18next instance; the page uses the shared default one. */
  instance?: i18n;
  builtIn?: BuiltInResources;
  fetch?: typeof fetch;
  timeoutMs?: number;
  reloadMs?: number;
  /** The page address's query text and the browser storage, for the start language. */
  search?: () => string;
  storage?: () => Pick<Storage, 'getItem'> | undefined;
}

export interface TranslationEngine {
  readonly instance: i18n;
  readonly initialised: boolean;
  /** Initialises the engine (once) and answers the bound text function. */
  init(): Promise<TFunction>;
  /** Fetches every loaded language and namespace again. */
  reload(): Promise<TFunction>;
  /** Stops the reload timer. */
  dispose(): void;
}

function pageSearch(): string {
  return typeof window === 'undefined' ? '' : window.location.search;
}

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function createTranslationEngine(options: TranslationEngineOptions): TranslationEngine {
  const instance = options.instance ?? i18next;
  const lastGood = new LastGoodBundles();
  let initialising: Promise<TFunction> | null = null;
  let initialised = false;
  let timer: ReturnType<typeof setInterval> | null = null;

  const loadedLanguages = () => Object.keys(instance.store?.data ?? {});
  const reload = async (): Promise<TFunction> => {
    const languages = loadedLanguages();
    if (languages.length > 0) await instance.reloadResources(languages, [...NAMESPACES]);
    return instance.t;
  };

  const init = (): Promise<TFunction> => {
    initialising ??= (async () => {
      const builtIn = options.builtIn ?? builtInResources;
      const backends: unknown[] = [];
      const backendOptions: unknown[] = [];
      if (options.serviceUrl !== '') {
        backends.push(RemoteTranslationsBackend);
        backendOptions.push({ serviceUrl: options.serviceUrl, lastGood, fetch: options.fetch, timeoutMs: options.timeoutMs ?? TRANSLATION_TIMEOUT_MS });
      }
      backends.push(FallbackTranslationsBackend);
      backendOptions.push({ lastGood, builtIn });
      const t = await instance
        .use(ChainedBackend)
        .use(initReactI18next)
        .init({
          lng: startLanguage((options.search ?? pageSearch)(), (options.storage ?? pageStorage)()),
          fallbackLng: FALLBACK_LANGUAGE,
          supportedLngs: [...LANGUAGE_CODES],
          load: 'currentOnly',
          ns: [...NAMESPACES],
          defaultNS: DEFAULT_NAMESPACE,
          // texts are shown through React, which escapes them
          interpolation: { escapeValue: false },
          returnNull: false,
          react: { useSuspense: false },
          // load at once rather than on the next tick: the translation query awaits it anyway
          initAsync: false,
          backend: { backends, backendOptions, handleEmptyResourcesAsFailed: true },
        });
      initialised = true;
      timer = setInterval(() => void reload(), options.reloadMs ?? TRANSLATION_RELOAD_MS);
      return t;
    })();
    return initialising;
  };

  return {
    instance,
    get initialised() {
      return initialised;
    },
    init,
    reload,
    dispose() {
      if (timer !== null) clearInterval(timer);
      timer = null;
    },
  };
}

/** Query key of the translations; the start gate waits for this query. */
export const TRANSLATION_QUERY_KEY = ['i18n'] as const;

/** The translation query: its first run initialises the engine, later runs reload every bundle. */
export function translationQuery(engine: TranslationEngine) {
  return {
    queryKey: TRANSLATION_QUERY_KEY,
    queryFn: () => (engine.initialised ? engine.reload() : engine.init()),
    staleTime: Infinity,
  };
}
