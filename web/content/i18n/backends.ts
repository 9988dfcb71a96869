// Where translation bundles come from, in order: the remote translation service (aborted after
// 5,000 ms; a failure, a non-OK answer or an empty resource is a miss), then the last good bundle
// of this page life, then the built-in resource (English only).
import type { BackendModule, InitOptions, ReadCallback, ResourceKey, Services } from 'i18next';
import LocizeBackend from 'i18next-locize-backend';
import {
  TRANSLATION_LOAD_PATH,
  TRANSLATION_PROJECT_ID,
  TRANSLATION_TIMEOUT_MS,
  TRANSLATION_VERSION,
  FALLBACK_LANGUAGE,
} from './languages';

type Bundle = Record<string, unknown>;
export type BuiltInResources = Readonly<Record<string, Readonly<Record<string, Bundle>>>>;

const bundleId = (language: string, namespace: string) => `${language}|${namespace}`;
const isNonEmptyBundle = (data: unknown): data is Bundle =>
  typeof data === 'object' && data !== null && !Array.isArray(data) && Object.keys(data).length > 0;

/** The last good bundle of each language and namespace, for this page life. */
export class LastGoodBundles {
  private readonly bundles = new Map<string, Bundle>();
  get(language: string, namespace: string): Bundle | undefined {
    return this.bundles.get(bundleId(language, namespace));
  }
  set(language: string, namespace: string, bundle: Bundle): void {
    this.bundles.set(bundleId(language, namespace), bundle);
  }
}

interface RequestInfo {
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: unknown;
}

/** A GET with a time limit; the answer's status and text go to the service client. */
export function timedRequest(fetchFn: typeof fetch, timeoutMs: number) {
  return async (info: RequestInfo): Promise<{ status: number; data: string }> => {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(new Error(`translation request timed out after ${timeoutMs} ms`)), timeoutMs);
    try {
      const response = await fetchFn(info.url, { method: 'GET', headers: info.headers, signal: controller.signal });
      const data = await response.text();
      return { status: response.status, data };
    } finally {
      clearTimeout(timer);
    }
  };
}

export interface RemoteBackendOptions {
  /** Content host of the translation service, e.g. "https://cdn.example"; the path is appended. */
  serviceUrl: string;
  lastGood: LastGoodBundles;
  fetch?: typeof fetch;
  timeoutMs?: number;
}

/** The translation service's client; every good answer becomes the bundle's last good copy. */
export class RemoteTranslationsBackend implements BackendModule<RemoteBackendOptions> {
  static readonly type = 'backend' as const;
  readonly type = 'backend' as const;
  private readonly inner = new LocizeBackend();
  private lastGood = new LastGoodBundles();

  init(services: Services, options: RemoteBackendOptions, i18nextOptions: InitOptions): void {
    this.lastGood = options.lastGood;
    const base = options.serviceUrl.replace(/\/+$/, '');
    // the library's own init also takes i18next's options, which its type declarations leave out
    const initInner = this.inner.init.bind(this.inner) as (services: Services, options: unknown, i18nextOptions: InitOptions) => void;
    initInner(
      services,
      {
        projectId: TRANSLATION_PROJECT_ID,
        version: TRANSLATION_VERSION,
        referenceLng: FALLBACK_LANGUAGE,
        // a language is loaded however little of it is translated
        translatedPercentageThreshold: 0,
        cdnType: 'pro',
        loadPath: base + TRANSLATION_LOAD_PATH,
        // reloading is the engine's own timer
        reloadInterval: false,
        failLoadingOnEmptyJSON: true,
        request: timedRequest(options.fetch ?? ((...args) => globalThis.fetch(...args)), options.timeoutMs ?? TRANSLATION_TIMEOUT_MS),
      },
      i18nextOptions,
    );
  }

  read(language: string, namespace: string, callback: ReadCallback): void {
    this.inner.read(language, namespace, (error: unknown, data: unknown) => {
      if (error || !isNonEmptyBundle(data)) {
        callback(error instanceof Error ? error : new Error(String(error ?? 'empty translation resource')), false);
        return;
      }
      this.lastGood.set(language, namespace, data);
      callback(null, data as ResourceKey);
    });
  }
}

export interface FallbackBackendOptions {
  lastGood: LastGoodBundles;
  builtIn: BuiltInResources;
}

/** The last good copy of a bundle, else the built-in one. */
export class FallbackTranslationsBackend implements BackendModule<FallbackBackendOptions> {
  static readonly type = 'backend' as const;
  readonly type = 'backend' as const;
  private options: FallbackBackendOptions = { lastGood: new LastGoodBundles(), builtIn: {} };

  init(_services: Services, options: FallbackBackendOptions): void {
    this.options = options;
  }

  read(language: string, namespace: string, callback: ReadCallback): void {
    const bundle = this.options.lastGood.get(language, namespace) ?? this.options.builtIn[language]?.[namespace];
    if (bundle === undefined) callback(new Error(`no ${language} texts of ${namespace}`), false);
    else callback(null, bundle as ResourceKey);
  }
}
