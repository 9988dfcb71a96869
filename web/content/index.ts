// What the other folders use of this feature: they import it from here, never from a path inside.
export { RichText, renderRichText } from './i18n/RichText';
export type { RichTextComponents } from './i18n/RichText';
export { changeLanguage } from './i18n/change_language';
export { createTranslationEngine, translationQuery } from './i18n/engine';
export { LOCALE_URL_PARAMETER, isLanguageCode } from './i18n/languages';
export { builtInResources } from './i18n/resources';
export { announcementKeys, depositCheckoutEnabled, depositFlowSwitchShown, editionOrTestPrefix, editionPrefix, gaslessDepositEnabled, publicPoolMaintenanceBody, settingText, settingsReader, withdrawCheckoutEnabled, withdrawFlowSwitchShown } from './settings/settings';
export type { SettingsReader } from './settings/settings';
export { useMaintenanceCountdown } from './settings/use_maintenance_countdown';
export { t } from './i18n/text';
