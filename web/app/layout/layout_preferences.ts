// The second persisted record of the page, `layoutPreferences`: how the page is arranged and
// displayed. The store loads itself when this module is evaluated, so the record is ready before
// the entry module's own steps run. Each key falls back to its default on its own; keys the schema
// does not know are dropped on load.
import { z } from 'zod';
import { createStore, useStore } from 'zustand';

export const LAYOUT_PREFERENCES_STORAGE_KEY = 'layoutPreferences';

export const THEMES = ['dark', 'light'] as const;
export type LayoutTheme = (typeof THEMES)[number];

/** table id -> column id -> the column's label key and whether the user shows it. */
export type VisibleTableColumnsPreference = Record<string, Record<string, { label: string; visible: boolean }>>;

export const AUTH_SIGNATURES_MODES = ['single', 'dual'] as const;
export type AuthSignaturesMode = (typeof AUTH_SIGNATURES_MODES)[number];

export interface LayoutPreferences {
  theme: LayoutTheme;
  visibleTableColumns: VisibleTableColumnsPreference;
  /** How many wallet signatures a new trading key takes (applies to the next key registered). */
  authSignaturesMode: AuthSignaturesMode;
}

export function defaultLayoutPreferences(): LayoutPreferences {
  return { theme: 'dark', visibleTableColumns: {}, authSignaturesMode: 'dual' };
}

const fields = {
  theme: z.enum(THEMES),
  visibleTableColumns: z.record(z.string(), z.record(z.string(), z.object({ label: z.string(), visible: z.boolean() }))),
  authSignaturesMode: z.enum(AUTH_SIGNATURES_MODES),
} satisfies { [K in keyof LayoutPreferences]: z.ZodType<LayoutPreferences[K]> };

/** The record of a parsed JSON value: each known key validated alone, its default where it fails. */
export function validateLayoutPreferences(stored: unknown): LayoutPreferences {
  const record = stored !== null && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const result = defaultLayoutPreferences() as unknown as Record<string, unknown>;
  for (const [key, schema] of Object.entries(fields)) {
    const parsed = schema.safeParse(record[key]);
    if (parsed.success) result[key] = parsed.data;
  }
  return result as unknown as LayoutPreferences;
}

/** Parses the stored text with the schema; throws on bad JSON (callers decide what a failure means). */
export function parseLayoutPreferences(text: string | null): LayoutPreferences {
  return validateLayoutPreferences(JSON.parse(text ?? '{}'));
}

export interface LayoutPreferencesState {
  layoutPreferences: LayoutPreferences;
  setLayoutPreference: <K extends keyof LayoutPreferences>(key: K, value: LayoutPreferences[K]) => void;
  loadLayoutPreferences: () => void;
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function createLayoutPreferencesStore(storage: () => Storage | null = browserStorage) {
  return createStore<LayoutPreferencesState>()((set, get) => ({
    layoutPreferences: defaultLayoutPreferences(),
    setLayoutPreference: (key, value) => {
      const next = { ...get().layoutPreferences, [key]: value };
      try {
        storage()?.setItem(LAYOUT_PREFERENCES_STORAGE_KEY, JSON.stringify(next));
      } catch {
        // the record in memory changes all the same
      }
      set({ layoutPreferences: next });
    },
    loadLayoutPreferences: () => {
      let text: string | null;
      try {
        text = storage()?.getItem(LAYOUT_PREFERENCES_STORAGE_KEY) ?? null;
      } catch {
        text = null;
      }
      let layoutPreferences: LayoutPreferences;
      try {
        layoutPreferences = parseLayoutPreferences(text);
      } catch {
        layoutPreferences = validateLayoutPreferences({});
      }
      set({ layoutPreferences });
    },
  }));
}

export const layoutPreferencesStore = createLayoutPreferencesStore();
layoutPreferencesStore.getState().loadLayoutPreferences();

export function useLayoutPreferencesState<T>(selector: (state: LayoutPreferencesState) => T): T {
  return useStore(layoutPreferencesStore, selector);
}

/** [value, setter] of one key; the setter takes a value or a function of the current value. */
export function useLayoutPreference<K extends keyof LayoutPreferences>(
  key: K,
): [LayoutPreferences[K], (next: LayoutPreferences[K] | ((current: LayoutPreferences[K]) => LayoutPreferences[K])) => void] {
  const value = useLayoutPreferencesState((s) => s.layoutPreferences[key]);
  const setter = (next: LayoutPreferences[K] | ((current: LayoutPreferences[K]) => LayoutPreferences[K])) => {
    const state = layoutPreferencesStore.getState();
    const resolved = typeof next === 'function' ? (next as (c: LayoutPreferences[K]) => LayoutPreferences[K])(state.layoutPreferences[key]) : next;
    state.setLayoutPreference(key, resolved);
  };
  return [value, setter];
}
