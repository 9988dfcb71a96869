// The user's language choice: tracked, remembered in `selected_locale`, applied to the translation
// engine, and greeted with a sound in fun mode.
import i18next, { type i18n } from 'i18next';
import type { LanguageCode } from '../../core/state/constants/languages';
import { playSound, type SoundKey } from '../../ui/sounds';
import { Analytics, type AnalyticsFacade } from '../../services/analytics';
import { SELECTED_LOCALE_STORAGE_KEY } from './languages';

export interface ChangeLanguageOptions {
  funMode: boolean;
  instance?: i18n;
  analytics?: AnalyticsFacade;
  storage?: () => Pick<Storage, 'setItem'> | undefined;
  play?: (sound: SoundKey) => void;
}

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export async function changeLanguage(newLanguage: LanguageCode, options: ChangeLanguageOptions): Promise<void> {
  const instance = options.instance ?? i18next;
  (options.analytics ?? Analytics).track(Analytics.Constants.Events.LANGUAGE_UPDATED, {
    oldLanguage: instance.language,
    newLanguage,
  });
  try {
    (options.storage ?? pageStorage)()?.setItem(SELECTED_LOCALE_STORAGE_KEY, newLanguage);
  } catch {
    // the choice still applies to this page life
  }
  await instance.changeLanguage(newLanguage);
  if (newLanguage === 'es' && options.funMode) (options.play ?? playSound)('velbo');
}
