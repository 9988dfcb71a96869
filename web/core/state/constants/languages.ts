// The page's languages and which of them the settings' language picker offers.

export const LANGUAGES = [
  { code: 'en', name: 'English' },
  { code: 'zh', name: '普通话' },
  { code: 'ko', name: '한국어' },
  { code: 'ja', name: '日本語' },
  { code: 'tr', name: 'Türkçe' },
  { code: 'es', name: 'Español' },
  { code: 'ru', name: 'Русский' },
] as const;
export type LanguageCode = (typeof LANGUAGES)[number]['code'];
export type Language = (typeof LANGUAGES)[number];

const KOREAN_MAX_MAIN_ACCOUNT_INDEX = 695_000;

/**
 * The languages the picker offers: never Turkish, and Korean only to a wallet whose main account
 * index is between 1 and 695,000.
 */
export function pickerLanguages(mainAccountIndex: number | null | undefined): Language[] {
  const korean = typeof mainAccountIndex === 'number' && mainAccountIndex >= 1 && mainAccountIndex <= KOREAN_MAX_MAIN_ACCOUNT_INDEX;
  return LANGUAGES.filter((l) => l.code !== 'tr' && (l.code !== 'ko' || korean));
}
