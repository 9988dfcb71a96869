// The texts built into the page: English only; every other language comes from the translation
// service or falls back to English.
import type { BuiltInResources } from '../backends';
import dynamic from './en/dynamic.json';
import settings from './en/settings.json';
import tokens from './en/tokens.json';
import translations from './en/translations.json';

export const builtInResources: BuiltInResources = {
  en: { translations, dynamic, settings, tokens },
};
