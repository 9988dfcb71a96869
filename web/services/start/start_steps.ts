// The small steps of the page's start: read-only sessions, the theme attribute, the purge of old
// storage keys, the Escape focus rule, the address parameters and the one-time preference move.
// Each takes what it touches as arguments so that it runs the same in tests.
import type { StoreApi } from 'zustand';
import type { LayoutPreferencesState } from '../layout/layout_preferences';
import { LAYOUT_PREFERENCES_STORAGE_KEY, parseLayoutPreferences } from '../layout/layout_preferences';

type ReadStorage = Pick<Storage, 'getItem'>;
type WriteStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const AUTH_TOKEN_KEY = 'auth_token';

function localStore(): WriteStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function sessionStore(): WriteStorage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/** A read-only session: a link-access token is stored (any value). */
export function isReadOnlySession(storage: ReadStorage | null = localStore()): boolean {
  try {
    return storage?.getItem(AUTH_TOKEN_KEY) != null;
  } catch {
    return false;
  }
}

/** The stored link-access token, or null. */
export function storedAuthToken(storage: ReadStorage | null = localStore()): string | null {
  try {
    return storage?.getItem(AUTH_TOKEN_KEY) ?? null;
  } catch {
    return null;
  }
}

/** Sets `data-theme` from the layout record now and on every change of its theme; answers the unsubscribe. */
export function syncTheme(store: StoreApi<LayoutPreferencesState>, root: HTMLElement = document.documentElement): () => void {
  const apply = (theme: string) => root.setAttribute('data-theme', theme);
  apply(store.getState().layoutPreferences.theme);
  return store.subscribe((state, previous) => {
    if (state.layoutPreferences.theme !== previous.layoutPreferences.theme) apply(state.layoutPreferences.theme);
  });
}

export const LEGACY_STORAGE_KEYS = [
  'signature',
  'signature_v2',
  'signature_v3',
  'signature_v4',
  'depositMethod',
  'selectedDepositMethod',
  'selectedDepositIntegration',
  'lastdepos',
  'lastdeposcancel',
  'lastl1depos',
  'lastl1depositamount',
  'last_symbol',
  'quarvel.chart.study.settings',
  'webauthn_credentials',
  'keychain_encrypted_data',
  'nextLevel',
  'already_purged',
  'showmem',
] as const;

/** Removes the keys of earlier versions, in order; a storage error ends the purge silently. */
export function purgeLegacyStorage(storage: Pick<Storage, 'removeItem'> | null = localStore()): void {
  if (!storage) return;
  try {
    for (const key of LEGACY_STORAGE_KEYS) storage.removeItem(key);
  } catch {
    // storage unavailable: the keys stay until a later start
  }
}

export const FOCUS_RING_HIDDEN = 'data-focus-ring-hidden';

function matchesFocusVisible(element: Element): boolean {
  try {
    return element.matches(':focus-visible');
  } catch {
    return false;
  }
}

/**
 * Escape hides the focus ring of the focused element until the next key press. Answers the
 * uninstall.
 */
export function installEscapeFocusRule(doc: Document = document, focusVisible: (element: Element) => boolean = matchesFocusVisible): () => void {
  let last: WeakRef<Element> | null = null;
  const onKeyDown = (event: KeyboardEvent) => {
    last?.deref()?.removeAttribute(FOCUS_RING_HIDDEN);
    last = null;
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const active = doc.activeElement;
    if (!active || active === doc.body || !focusVisible(active)) return;
    active.setAttribute(FOCUS_RING_HIDDEN, '');
    last = new WeakRef(active);
  };
  doc.addEventListener('keydown', onKeyDown);
  return () => doc.removeEventListener('keydown', onKeyDown);
}

export interface UrlParameterTargets {
  local: WriteStorage | null;
  session: WriteStorage | null;
  setUrlEnabledMarketIds: (ids: Set<number>) => void;
  setUrlEnabledAssetIds: (ids: Set<number>) => void;
}

function quietly(write: () => void): void {
  try {
    write();
  } catch {
    // storage errors are ignored
  }
}

/** The comma-separated values read as numbers (an empty text reads as 0, as Number does). */
export function numberSet(value: string): Set<number> {
  return new Set(value.split(',').map((part) => Number(part)));
}

/** Start-up flags taken from the page address once. */
export function applyUrlParameters(search: string, targets: Partial<UrlParameterTargets> = {}): void {
  const local = targets.local === undefined ? localStore() : targets.local;
  const session = targets.session === undefined ? sessionStore() : targets.session;
  const params = new URLSearchParams(search);

  if (params.has('ignore_scheduled_maintenance')) quietly(() => local?.setItem('ignore_scheduled_maintenance', 'true'));

  const fun = params.get('enable_fun');
  if (fun === 'true') quietly(() => local?.setItem('fun_flow_enabled', 'true'));
  else if (fun === 'false') quietly(() => local?.removeItem('fun_flow_enabled'));

  const mobile = params.get('as_mobile_app');
  if (mobile === 'true') quietly(() => local?.setItem('as_mobile_app_enabled', 'true'));
  else if (mobile === 'false') quietly(() => local?.removeItem('as_mobile_app_enabled'));

  const tier = params.get('tier_naming');
  if (tier !== null) {
    if (tier === 'premium' || tier === 'advanced') quietly(() => session?.setItem('tier_naming', tier));
    else quietly(() => session?.removeItem('tier_naming'));
  }

  const markets = params.get('enableMarkets');
  if (markets !== null) targets.setUrlEnabledMarketIds?.(numberSet(markets));
  const assets = params.get('enabledAssets');
  if (assets !== null) targets.setUrlEnabledAssetIds?.(numberSet(assets));
}

export interface PreferenceMoveDeps {
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  setPreference: (key: 'dismissedPaidActionFeeTerms', value: boolean) => void;
  capture: (error: unknown) => void;
}

/**
 * Moves `dismissedPaidActionFeeTerms` from the layout record to the preferences record, once. The
 * key is looked up in the stored JSON itself: the layout schema drops keys it does not know.
 */
export function moveDismissedPaidActionFeeTerms(deps: PreferenceMoveDeps): void {
  try {
    const text = deps.storage.getItem(LAYOUT_PREFERENCES_STORAGE_KEY);
    if (text === null) return;
    const raw: unknown = JSON.parse(text);
    parseLayoutPreferences(text);
    if (raw === null || typeof raw !== 'object' || Array.isArray(raw) || !('dismissedPaidActionFeeTerms' in raw)) return;
    const { dismissedPaidActionFeeTerms, ...rest } = raw as Record<string, unknown>;
    deps.setPreference('dismissedPaidActionFeeTerms', dismissedPaidActionFeeTerms === true);
    deps.storage.setItem(LAYOUT_PREFERENCES_STORAGE_KEY, JSON.stringify(rest));
  } catch (error) {
    deps.capture(error);
  }
}
