// The navigation bar of every page: logo and environment label, the links (tabs and menus from
// 1,170 px; the side menu below), the team-access and invite buttons, the language and date
// picker, the theme toggle, the settings panel, the device-link and deposit shortcuts, the wallet,
// and the deep-link sign-in receiver of the desktop shell.
import { lazy, Suspense } from 'react';
import { Link } from 'react-router';
import { environmentName, isMainNetwork, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { ThemeToggle } from '../../ui/tokens/ThemeToggle';
import { ReportingErrorBoundary } from '../../services/frame/ErrorPage';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { takeAddressToken } from '../../wallet';
import { isDesktop } from '../../services/desktop/bridge';
import { LocalizationPicker, useCurrentLanguage, useLocaleParameter } from './LocalizationPicker';
import { NavLinksBar } from './NavLinks';
import { useNavLinks } from './nav_context';
import { SettingsButton } from './SettingsPanel';
import { SideMenu } from './SideMenu';
import { NavbarWallet } from './NavbarWallet';
import { MobileDepositButton, NavDepositShortcut, navShortcuts, QRLoginButton, useWalletMenuShown } from './NavShortcuts';
import { AskAiButton } from '../../assistant';
import { InviteButton } from '../../social';
import { SMART_BANNER_HEIGHT, useSmartBannerShown } from '../frame/smart_banner';

// its own chunk: the eligibility reads and their modules stay out of the first load of every page
const TeamAccessButton = lazy(() => import('../../social/referrals/team_access').then((m) => ({ default: m.TeamAccessButton })));
const QRLoginReceiveModal = lazy(() => import('../desktop/QRLoginReceiveModal'));
// the web receiver of a sign-in hand-off link (its token is the address's `d`)
const MobileLoginDialog = lazy(() => import('../../wallet/tokens/MobileLoginDialog'));

// A sign-in link's token is taken when the page loads, before the router settles the address (the
// trade route rewrites `/trade/ETH/?d=…` and would drop it); inside the shell the deep-link dialog
// reads the address itself.
const startHandOffToken = isDesktop || typeof window === 'undefined' ? null : takeAddressToken();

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

/**
 * `bare`: no border or background of its own (the trade page's frame lays a glass layer behind
 * it); `ignoreSmartBanner`: the frame already leaves room for the mobile app banner.
 */
export function Navbar({ bare = false, ignoreSmartBanner = false }: { bare?: boolean; ignoreSmartBanner?: boolean }) {
  const { isMobile, isTablet } = useViewport();
  const smartBanner = useSmartBannerShown();
  const narrow = isMobile || isTablet;
  const links = useNavLinks();
  const [theme, setTheme] = useLayoutPreference('theme');
  const existence = useAppState((s) => s.accountExistence);
  const language = useCurrentLanguage();
  useLocaleParameter(language);
  const trade = links.find((l) => l.key === 'trade')?.to ?? '/trade';
  const env = environmentName();
  const shortcuts = navShortcuts({ isMobile, isTablet, env, existence, walletMenu: useWalletMenuShown() });
  return (
    <>
      <div aria-hidden className="h-[env(safe-area-inset-top,0px)]" />
      <header
        data-testid="navbar"
        data-bare={bare || undefined}
        style={smartBanner && !ignoreSmartBanner ? { marginTop: SMART_BANNER_HEIGHT } : undefined}
        className={`relative z-30 flex h-12 shrink-0 items-center gap-3 px-3 ${bare ? '' : 'border-b border-line bg-bg'}`}
      >
        <LogoLink to={trade} />
        {!narrow && (
          <>
            <span aria-hidden className="h-5 w-px bg-line" />
            <NavLinksBar links={links} />
          </>
        )}
        {narrow && <div className="flex-1" />}
        <div className="flex shrink-0 items-center gap-1.5">
          {/* mounted everywhere: it also answers the page's support requests */}
          <ReportingErrorBoundary resetKey="team-access" fallback={null}>
            <Suspense fallback={null}>
              <TeamAccessButton buttonHidden={!shortcuts.teamAccess} />
            </Suspense>
          </ReportingErrorBoundary>
          {shortcuts.invite && <InviteButton env={env} />}
          <LocalizationPicker />
          <ThemeToggle theme={theme} setTheme={setTheme} />
          <SettingsButton />
          {shortcuts.qrLogin && <QRLoginButton />}
          {shortcuts.deposit && <NavDepositShortcut />}
          {shortcuts.depositIcon && <MobileDepositButton />}
          <NavbarWallet />
          {narrow && <AskAiButton />}
          {narrow && <SideMenu links={links} />}
        </div>
        <span hidden data-testid={`account-${existence}`} />
      </header>
      {startHandOffToken !== null && (
        <ReportingErrorBoundary resetKey="mobile-login" fallback={null}>
          <Suspense fallback={null}>
            <MobileLoginDialog initialToken={startHandOffToken} />
          </Suspense>
        </ReportingErrorBoundary>
      )}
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
