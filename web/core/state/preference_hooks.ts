// React access to single preferences of the page's store.
import { useMemo } from 'react';
import { useAppState } from './app_state';
import { featureBlock, type FeatureBlock, type PreferenceKey, type Preferences } from './preferences';

export type PreferenceUpdate<K extends PreferenceKey> = Preferences[K] | ((current: Preferences[K]) => Preferences[K]);
export type PreferenceSetter<K extends PreferenceKey> = (update: PreferenceUpdate<K>) => void;

// one setter per key for the page's life, so that it can sit in dependency lists
const setters = new Map<PreferenceKey, (update: unknown) => void>();

function setterFor<K extends PreferenceKey>(key: K): PreferenceSetter<K> {
  let setter = setters.get(key);
  if (!setter) {
    setter = (update) => {
      const state = useAppState.getState();
      // an updater sees the value in the store now, not the one its component last rendered
      const value = typeof update === 'function' ? (update as (current: unknown) => unknown)(state.preferences[key]) : update;
      state.setPreference(key, value as Preferences[K]);
    };
    setters.set(key, setter);
  }
  return setter as PreferenceSetter<K>;
}

/** [value, setter] of one preference; the setter takes a value or an updater and keeps its identity. */
export function usePreference<K extends PreferenceKey>(key: K): [Preferences[K], PreferenceSetter<K>] {
  const value = useAppState((state) => state.preferences[key]);
  return [value, setterFor(key)];
}

/** Whether a feature is blocked in this session (QR or mobile sign-in, key registered on layer 1). */
export function useFeatureBlock(feature = 'default'): FeatureBlock {
  const mobileLoginL1Address = useAppState((state) => state.preferences.mobileLoginL1Address);
  const authenticatedViaL1Changepubkey = useAppState((state) => state.preferences.authenticatedViaL1Changepubkey);
  return useMemo(
    () => featureBlock({ mobileLoginL1Address, authenticatedViaL1Changepubkey }, feature),
    [mobileLoginL1Address, authenticatedViaL1Changepubkey, feature],
  );
}
