import type { MouseEvent } from 'react';
import { Icon } from '../icons/Icon';
import { tr } from '../i18n';
import type { Theme } from './palettes';
import { switchTarget, switchTheme } from './switch_theme';

export interface ThemeToggleProps {
  theme: Theme;
  setTheme: (theme: Theme) => void;
  className?: string;
}

/** Moon in the dark theme, sun in the light one; the new theme spreads from the click point. */
export function ThemeToggle({ theme, setTheme, className }: ThemeToggleProps) {
  const next: Theme = theme === 'dark' ? 'light' : 'dark';
  const label = next === 'light' ? tr('switch_to_light_mode', 'Switch to light mode') : tr('switch_to_dark_mode', 'Switch to dark mode');
  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    // a second click during a reveal toggles from where the first one is going, not from the
    // theme the page still shows
    const to: Theme = (switchTarget() ?? theme) === 'dark' ? 'light' : 'dark';
    // a keyboard activation reports detail 0 and no pointer position: spread from the button's centre
    let origin = { x: event.clientX, y: event.clientY };
    if (event.detail === 0) {
      const box = event.currentTarget.getBoundingClientRect();
      origin = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    }
    switchTheme(to, setTheme, origin);
  };
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      data-testid="theme-toggle"
      onClick={onClick}
      className={`inline-flex h-7 w-7 items-center justify-center rounded-control text-dim hover:bg-fill hover:text-ink ${className ?? ''}`}
    >
      <Icon name={theme === 'dark' ? 'moon' : 'sun'} className="h-4 w-4" />
    </button>
  );
}
ThemeToggle.displayName = 'ThemeToggle';
