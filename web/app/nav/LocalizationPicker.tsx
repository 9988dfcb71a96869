// The language and date picker: languages (the rule of the wallet's main account), then the date
// formats labelled with today's date. The page address's `locale` parameter follows the language.
import { useEffect, useState } from 'react';
import i18next from 'i18next';
import { format } from 'date-fns';
import { DropdownMenu as Menu } from 'radix-ui';
import { useLocation, useNavigate } from 'react-router';
import { changeLanguage } from '../../content';
import { isLanguageCode, LOCALE_URL_PARAMETER } from '../../content';
import { useAppState } from '../../core/state/app_state';
import { pickerLanguages, type LanguageCode } from '../../core/state/constants/languages';
import { useAccountList } from '../../core/state/data_hooks';
import { usePreference } from '../../core/state/preference_hooks';
import { DATE_FORMATTINGS } from '../../core/state/preferences';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem } from '../../ui/menus/menus';
import { Icon } from '../../ui/icons/Icon';

export const DATE_FORMAT_NAMES: Record<(typeof DATE_FORMATTINGS)[number], string> = { 'M/d/yyyy': 'MM/DD/YYYY', 'd/M/yyyy': 'DD/MM/YYYY' };

/** The page's current language, following the translation engine. */
export function useCurrentLanguage(): LanguageCode {
  const read = () => (isLanguageCode(i18next.language) ? i18next.language : 'en');
  const [language, setLanguage] = useState<LanguageCode>(read);
  useEffect(() => {
    const onChange = () => setLanguage(read());
    i18next.on('languageChanged', onChange);
    onChange();
    return () => i18next.off('languageChanged', onChange);
  }, []);
  return language;
}

/** The address's search with `locale` equal to the language ("en": removed); null when it already is. */
export function searchWithLocale(search: string, language: string): string | null {
  const params = new URLSearchParams(search);
  const current = params.get(LOCALE_URL_PARAMETER);
  if (language === 'en' ? current === null : current === language) return null;
  if (language === 'en') params.delete(LOCALE_URL_PARAMETER);
  else params.set(LOCALE_URL_PARAMETER, language);
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

/** Keeps the `locale` parameter in step with the language, replacing the history entry. */
export function useLocaleParameter(language: string): void {
  const location = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    const next = searchWithLocale(location.search, language);
    if (next !== null) void navigate({ pathname: location.pathname, search: next, hash: location.hash }, { replace: true, preventScrollReset: true });
  }, [language, location.pathname, location.search, location.hash, navigate]);
}

export function LanguageItems({ language }: { language: LanguageCode }) {
  const { mainAccount } = useAccountList();
  const funMode = useAppState((s) => s.preferences.funMode);
  return (
    <>
      {pickerLanguages(mainAccount?.index).map((l) => (
        <DropdownMenuItem
          key={l.code}
          text={l.name}
          selected={l.code === language}
          dataTestId={`language-${l.code}`}
          onSelect={() => void changeLanguage(l.code, { funMode })}
        />
      ))}
    </>
  );
}

export function DateFormatItems() {
  const [dateFormatting, setDateFormatting] = usePreference('dateFormatting');
  const today = new Date();
  return (
    <>
      {DATE_FORMATTINGS.map((f) => (
        <DropdownMenuItem
          key={f}
          text={`${format(today, f)} - ${DATE_FORMAT_NAMES[f]}`}
          selected={f === dateFormatting}
          dataTestId={`date-format-${f.replace(/\//g, '-')}`}
          onSelect={() => setDateFormatting(f)}
        />
      ))}
    </>
  );
}

export function LocalizationPicker({ testId = 'localization-picker-trigger-navbar' }: { testId?: string }) {
  const language = useCurrentLanguage();
  return (
    <DropdownMenu>
      <Menu.Trigger
        data-testid={testId}
        aria-label="Select language and date format"
        className="inline-flex h-7 items-center gap-1 rounded-control px-1.5 text-sm text-dim hover:bg-fill hover:text-ink"
      >
        <Icon name="globe" className="h-4 w-4" />
        <span className="uppercase">{language}</span>
      </Menu.Trigger>
      <DropdownMenuContent align="end">
        <div className="px-2 py-1 text-xs text-muted">Language</div>
        <LanguageItems language={language} />
        <Menu.Separator className="my-1 h-px bg-line" />
        <div className="px-2 py-1 text-xs text-muted">Date formatting</div>
        <DateFormatItems />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
LocalizationPicker.displayName = 'LocalizationPicker';

