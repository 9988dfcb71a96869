// The navigation bar of every page: logo and environment label, the links (tabs and menus from
// 1,170 px; the side menu below), the language and date picker, the theme toggle, the settings
// panel, the wallet, and the deep-link sign-in receiver of the desktop shell.
import { lazy, Suspense } from 'react';
import { Link } from 'react-router';
import { environmentName, isMainNetwork, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { ThemeToggle } from '../../ui/tokens/ThemeToggle';
import { ReportingErrorBoundary } from '../start/ErrorPage';
import { useLayoutPreference } from '../layout/layout_preferences';
import { isDesktop } from '../desktop/bridge';
import { LocalizationPicker, useCurrentLanguage, useLocaleParameter } from './LocalizationPicker';
import { NavLinksBar } from './NavLinks';
import { useNavLinks } from './nav_context';
import { SettingsButton } from './SettingsPanel';
import { SideMenu } from './SideMenu';
import { NavbarWallet } from './NavbarWallet';

const QRLoginReceiveModal = lazy(() => import('../desktop/QRLoginReceiveModal'));

/** The environment label: only builds that are neither main-network nor the wendmark edition. */
export function environmentLabel(env: string | null): string | null {
  if (env === null || isMainNetwork(env) || isWendmarkEdition(env)) return null;
  return env;
}

export function LogoLink({ to }: { to: string }) {
  const label = environmentLabel(environmentName());
  return (
    <Link to={to} data-testid="navbar-logo" aria-label="Quarvel" className="flex shrink-0 items-center gap-1.5">
      <Icon name={isWendmarkEdition() ? 'wdchainquarvel' : 'quarvelWordmark'} className="h-5 w-auto text-ink" />
      {label && (
        <span data-testid="navbar-environment" className="rounded-pill bg-fill px-1.5 text-xs uppercase text-dim">
          {label}
        </span>
      )}
    </Link>
  );
}

export function Navbar() {
  const { isMobile, isTablet } = useViewport();
  const narrow = isMobile || isTablet;
  const links = useNavLinks();
  const [theme, setTheme] = useLayoutPreference('theme');
  const existence = useAppState((s) => s.accountExistence);
  const language = useCurrentLanguage();
  useLocaleParameter(language);
  const trade = links.find((l) => l.key === 'trade')?.to ?? '/trade';
  return (
    <>
      <div aria-hidden className="h-[env(safe-area-inset-top,0px)]" />
      <header data-testid="navbar" className="relative z-30 flex h-12 shrink-0 items-center gap-3 border-b border-line bg-bg px-3">
        <LogoLink to={trade} />
        {!narrow && (
          <>
            <span aria-hidden className="h-5 w-px bg-line" />
            <NavLinksBar links={links} />
          </>
        )}
        {narrow && <div className="flex-1" />}
        <div className="flex shrink-0 items-center gap-1.5">
          <LocalizationPicker />
          <ThemeToggle theme={theme} setTheme={setTheme} />
          <SettingsButton />
          <NavbarWallet />
          {narrow && <SideMenu links={links} />}
        </div>
        <span hidden data-testid={`account-${existence}`} />
      </header>
      {isDesktop && (
        <ReportingErrorBoundary resetKey="desktop" fallback={null}>
          <Suspense fallback={null}>
            <QRLoginReceiveModal />
          </Suspense>
        </ReportingErrorBoundary>
      )}
    </>
  );
}
Navbar.displayName = 'Navbar';
