// The page's routes. Every page is loaded on demand through `loadPage`; a page that is not built
// yet is a placeholder importer. To put a page in, replace its importer in `pageImporters`:
//
//   apikeys: () => import('../../wallet/apikeys/ApiKeysPage'),
//
// (the module's default export is the page; the batch, explorer account and log pages use the
// named exports `Batch`, `AccountPage` and `Log`). Edition guards apply after the module has loaded.
import { useEffect, type ComponentType, type ReactNode } from 'react';
import { Navigate, Outlet, useRouteError, type LoaderFunction, type RouteObject } from 'react-router';
import { captureException } from '../../core/errors/capture_exception';
import { isPartnerEdition, isPexaEdition, isWendmarkEdition } from '../../core/editions/edition';
import { PasskeyPrompt } from '../../wallet';
import { pageSigning } from '../../services/signing/page_signing';
import { DesktopGlobals } from '../desktop/DesktopGlobals';
import { AgentDockMount } from '../../assistant';
import { CalculatorHost } from '../../markets';
import { FundsDialogs } from '../../wallet';
import { RootTopBar } from '../frame/frame_navbar';
import { FrameGlobals } from '../frame/FrameGlobals';
import { AppRoot } from '../start/AppRoot';
import { ErrorPage } from '../../services/frame/ErrorPage';
import { LoadingIndicator } from '../../ui/components/loaders';
import { loadPage } from '../../services/loading/load_page';
import { NotFoundPage } from '../../services/frame/NotFoundPage';
import { TradeRoute } from './TradeRoute';
import { BINARY_OPTIONS_BLOCKED_COUNTRIES, useUserCountry } from './user_country';

export type PageModule = Record<string, unknown> & { default?: ComponentType };
export type PageImporter = () => Promise<PageModule>;

/** One importer per page; the owners of the pages replace their own lines. */
export const pageImporters = {
  portfolio: (() => import('../../portfolio/PortfolioPage')) as PageImporter,
  subAccounts: (() => import('../../pools/sub-accounts/SubAccountsPage')) as PageImporter,
  publicPools: (() => import('../../pools/PublicPoolsPage')) as PageImporter,
  publicPool: (() => import('../../pools/PoolPage')) as PageImporter,
  staking: (() => import('../../pools/staking/StakingPage')) as PageImporter,
  stats: () => import('../../markets/StatsPage'),
  changelog: (() => import('../frame/ChangelogPage')) as PageImporter,
  assistant: () => import('../../assistant/AiPage'),
  designSystem: () => import('../../ui/design_system/DesignSystemPage'),
  binaryOptions: (() => import('../../binary-options/BinaryOptionsPage')) as PageImporter,
  binaryOptionEvent: (() => import('../../binary-options/BinaryOptionEventPage')) as PageImporter,
  competitions: (() => import('../../social/rankings/CompetitionsPage')) as PageImporter,
  competitionLeaderboard: (() => import('../../social/rankings/CompetitionLeaderboardPage')) as PageImporter,
  guilds: (() => import('../../guilds/pages/GuildsPage')) as PageImporter,
  joinGuildByCode: (() => import('../../guilds/pages/JoinGuildPage')) as PageImporter,
  duel: (() => import('../../guilds/pages/DuelPage')) as PageImporter,
  guild: (() => import('../../guilds/pages/GuildPage')) as PageImporter,
  profile: (() => import('../../social/profiles/ProfilePage')) as PageImporter,
  xCallback: (() => import('../../social/profiles/XCallbackPage')) as PageImporter,
  pointsLeaderboard: (() => import('../../social/rankings/PointsLeaderboardPage')) as PageImporter,
  pnlLeaderboard: (() => import('../../social/rankings/PnlLeaderboardPage')) as PageImporter,
  explorer: (() => import('../../explorer/pages/ExplorerPage')) as PageImporter,
  explorerBatch: (() => import('../../explorer/pages/BatchPage')) as PageImporter,
  explorerBlock: (() => import('../../explorer/pages/BlockPage')) as PageImporter,
  explorerBlockMarket: (() => import('../../explorer/pages/MarketPage')) as PageImporter,
  explorerAccount: (() => import('../../explorer/pages/AccountPage')) as PageImporter,
  explorerLog: (() => import('../../explorer/pages/LogPage')) as PageImporter,
  markets: () => import('../../markets/MarketsPage'),
  fundingRiskParameters: () => import('../../markets/RiskParametersPage'),
  quant: () => import('../../markets/QuantPage'),
  referrals: (() => import('../../social/referrals/ReferralsPage')) as PageImporter,
  apikeys: () => import('../../wallet/apikeys/ApiKeysPage'),
  readOnlyTokens: () => import('../../wallet/tokens/ReadOnlyTokensPage'),
  export: () => import('../../trade/export/ExportPage'),
  ethereumGateway: () => import('../../wallet/l1/EthereumGatewayPage'),
  announcements: (() => import('../frame/AnnouncementsPage')) as PageImporter,
  mobileAppWalletConnect: () => import('../../wallet/tokens/MobileAppWalletConnectPage'),
} satisfies Record<string, PageImporter>;

/**
 * The loader of the routes that accept a read-only link token (`/leaderboard`, `/referrals`);
 * it takes the token over before the page loads. Replaced by the sign-in hand-off when it lands.
 */
export let linkAccessLoader: LoaderFunction = () => null;
export function setLinkAccessLoader(loader: LoaderFunction): void {
  linkAccessLoader = loader;
}

export type HiddenIn = 'pexa' | 'wendmark' | 'both';

export function isHiddenIn(hiddenIn: HiddenIn | undefined, env?: string | null): boolean {
  if (hiddenIn === 'pexa') return isPexaEdition(env);
  if (hiddenIn === 'wendmark') return isWendmarkEdition(env);
  if (hiddenIn === 'both') return isPartnerEdition(env);
  return false;
}

interface PageOptions {
  /** The export holding the page (default: the default export). */
  exportName?: string;
  /** Editions that show `NotFoundPage` instead (decided after the module has loaded). */
  hidden?: () => boolean;
  /** Wraps the loaded page (e.g. the country check of binary options). */
  wrap?: (page: ReactNode) => ReactNode;
}

/** A route's `lazy`: loads the module, then builds the element (or `NotFoundPage` when guarded). */
export function lazyPage(importer: PageImporter, options: PageOptions = {}): () => Promise<{ element: ReactNode }> {
  return async () => {
    const module = await loadPage(importer);
    if (options.hidden?.()) return { element: <NotFoundPage /> };
    const Page = module[options.exportName ?? 'default'] as ComponentType | undefined;
    if (!Page) throw new Error(`page module without export ${options.exportName ?? 'default'}`);
    const page = <Page />;
    return { element: options.wrap ? options.wrap(page) : page };
  };
}

const hiddenIn = (editions: HiddenIn) => () => isHiddenIn(editions);

/** Binary options show the page unless the visitor's country is a blocked one (unknown: shown). */
export function BinaryOptionsCountryGate({ children }: { children: ReactNode }) {
  const country = useUserCountry();
  if (country && BINARY_OPTIONS_BLOCKED_COUNTRIES.includes(country)) return <NotFoundPage />;
  return <>{children}</>;
}
BinaryOptionsCountryGate.displayName = 'BinaryOptionsCountryGate';

/** Binary-options routes: partner editions get `NotFoundPage` without loading the page. */
function binaryOptionsLazy(importer: PageImporter): () => Promise<{ element: ReactNode }> {
  const load = lazyPage(importer, { wrap: (page) => <BinaryOptionsCountryGate>{page}</BinaryOptionsCountryGate> });
  return async () => (isPartnerEdition() ? { element: <NotFoundPage /> } : load());
}

/** Reports a route's loader or render error, then shows the error page. */
export function RouteErrorPage() {
  const error = useRouteError();
  useEffect(() => {
    captureException(error);
  }, [error]);
  return <ErrorPage />;
}
RouteErrorPage.displayName = 'RouteErrorPage';

const passkeysAvailable = () => pageSigning.passkeys.available();

/** The root route's element: the providers and start gate around the navigation bar and the routed page. */
export function RootLayout() {
  return (
    <AppRoot>
      <FrameGlobals />
      <div data-testid="app-root" className="flex min-h-[100dvh] flex-col">
        <RootTopBar />
        <Outlet />
      </div>
      <PasskeyPrompt channel={pageSigning.prompts} available={passkeysAvailable} />
      <DesktopGlobals />
      <AgentDockMount />
      <CalculatorHost />
      <FundsDialogs />
    </AppRoot>
  );
}
RootLayout.displayName = 'RootLayout';

/** The route table; built once (the guilds guard is read here). */
export function buildRoutes(pages: typeof pageImporters = pageImporters, root: ReactNode = <RootLayout />): RouteObject[] {
  const guildsHidden = isPartnerEdition();
  const guilds = () => guildsHidden;
  const p = (path: string, importer: PageImporter, options?: PageOptions): RouteObject => ({ path, lazy: lazyPage(importer, options) });
  const both = hiddenIn('both');
  const pexa = hiddenIn('pexa');
  const children: RouteObject[] = [
    { index: true, element: <Navigate to="/trade" replace /> },
    { path: '/trade', element: <TradeRoute /> },
    { path: '/trade/:symbol', element: <TradeRoute /> },
    p('/portfolio', pages.portfolio),
    p('/sub-accounts', pages.subAccounts),
    p('/public-pools', pages.publicPools, { hidden: pexa }),
    p('/public-pools/:public_pool_index', pages.publicPool, { hidden: pexa }),
    p('/staking', pages.staking, { hidden: both }),
    p('/stats', pages.stats, { hidden: both }),
    p('/changelog', pages.changelog, { hidden: both }),
    p('/ai', pages.assistant, { hidden: both }),
    p('/design-system', pages.designSystem, { hidden: hiddenIn('wendmark') }),
    { path: '/binary-options', lazy: binaryOptionsLazy(pages.binaryOptions) },
    { path: '/binary-options/:eventSlug', lazy: binaryOptionsLazy(pages.binaryOptionEvent) },
    p('/competitions', pages.competitions, { hidden: both }),
    p('/competitions/:id', pages.competitionLeaderboard, { hidden: both }),
    p('/guilds', pages.guilds, { hidden: guilds }),
    p('/guilds/join/:code', pages.joinGuildByCode, { hidden: guilds }),
    { path: '/guilds/duels', element: guildsHidden ? <NotFoundPage /> : <Navigate to="/guilds?tab=duels" replace /> },
    p('/guilds/duels/:duelId', pages.duel, { hidden: guilds }),
    p('/guilds/:guildId', pages.guild, { hidden: guilds }),
    p('/profile/:l1Address', pages.profile),
    p('/connect/x/callback', pages.xCallback, { hidden: both }),
    p('/profile/:l1Address/accounts/:accountIndex', pages.profile),
    {
      path: '/leaderboard',
      loader: (args) => linkAccessLoader(args),
      lazy: async () => lazyPage(isWendmarkEdition() ? pages.pointsLeaderboard : pages.pnlLeaderboard, { hidden: pexa })(),
    },
    p('explorer', pages.explorer),
    p('/explorer/batches/:batch_number', pages.explorerBatch, { exportName: 'Batch' }),
    p('/explorer/blocks/:block_number', pages.explorerBlock),
    p('/explorer/blocks/:block_number/:symbol', pages.explorerBlockMarket),
    p('explorer/accounts/:account_key', pages.explorerAccount, { exportName: 'AccountPage' }),
    p('/explorer/logs/:log_hash', pages.explorerLog, { exportName: 'Log' }),
    p('/markets', pages.markets),
    p('/funding-market-risk-parameters', pages.fundingRiskParameters),
    p('/quant', pages.quant, { hidden: both }),
    { ...p('/referrals', pages.referrals, { hidden: pexa }), loader: (args) => linkAccessLoader(args) },
    p('/apikeys', pages.apikeys),
    p('/read-only-tokens', pages.readOnlyTokens),
    p('/export', pages.export),
    p('/ethereum-gateway', pages.ethereumGateway),
    p('/announcements', pages.announcements, { hidden: both }),
    p('/mobile-app-wallet-connect', pages.mobileAppWalletConnect, { hidden: hiddenIn('wendmark') }),
    { path: '*', element: <NotFoundPage /> },
  ];
  return [{ path: '/', element: root, hydrateFallbackElement: <LoadingIndicator />, children: [{ errorElement: <RouteErrorPage />, children }] }];
}
