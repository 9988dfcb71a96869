// The page links of the navigation bar, the side menu and their menus: one record per link with the
// rule that shows it (edition, login, a device signed in through a mobile QR login).
import { isMainEdition, isPartnerEdition, isPexaEdition, isWendmarkEdition, isWendmarkTestNetwork, isMainNetwork } from '../../core/editions/edition';

export type LinkGroup = 'main' | 'tools' | 'more';

export interface NavLink {
  key: string;
  group: LinkGroup;
  /** A path of the page or an outside address; absent for links that act instead (`action`). */
  to?: string;
  /** i18n key and its English text. */
  text: string;
  fallback: string;
  testId: string;
  /** The one-line hint under the text in the tools and more menus. */
  hintKey: string;
  requireLogin?: boolean;
  hideInMobileQRLogin?: boolean;
  /** Opens in a new tab (outside addresses, the gateway); in the shell a path of this page is followed within it. */
  external?: boolean;
  /** Instead of navigating: opens a dialog. */
  action?: 'calculator' | 'support';
}

/** Outside addresses (build settings); an empty text means the link is not offered. */
export interface OutsideAddresses {
  status: string;
  docs: string;
  terms: string;
  privacy: string;
  whitepaper: string;
  /** The same edition on the other network (test network from main, and back). */
  otherNetwork: string;
  /** The partner chain's web application (main edition) or the main application (wendmark). */
  partnerApp: string;
}

export interface LinkContext {
  env: string | null;
  /** The path of the trade page: "/trade/" + the current or last symbol. */
  tradePath: string;
  /** An account is selected. */
  loggedIn: boolean;
  /** The device is signed in through a mobile QR login. */
  mobileQrLogin: boolean;
  assistantEnabled: boolean;
  /** Binary options are not offered in the visitor's country. */
  countryBlocked: boolean;
  outside: OutsideAddresses;
}

const hint = (key: string) => `nav_hint_${key.replace(/-/g, '_')}`;

function link(group: LinkGroup, key: string, to: string | undefined, text: string, fallback: string, extra: Partial<NavLink> = {}): NavLink {
  return { key, group, to, text, fallback, testId: `navbar-${key}-link`, hintKey: hint(key), ...extra };
}

/** Every link the context shows, in the bar's order. */
export function navLinks(ctx: LinkContext): NavLink[] {
  const { env, outside } = ctx;
  const partner = isPartnerEdition(env);
  const pexa = isPexaEdition(env);
  const wendmark = isWendmarkEdition(env);
  const main = isMainEdition(env);
  const candidates: (NavLink | false)[] = [
    link('main', 'trade', ctx.tradePath, 'trade', 'Trade'),
    link('main', 'portfolio', '/portfolio', 'portfolio', 'Portfolio'),
    !partner && link('main', 'public-pools', '/public-pools', 'public_pools', 'Public Pools'),
    !partner && link('main', 'staking', '/staking', 'staking', 'Staking'),
    !partner && ctx.assistantEnabled && link('main', 'ai', '/ai', 'ai', 'AI'),
    main && !ctx.countryBlocked && link('main', 'binary-options', '/binary-options', 'binary_options', 'Up or Down'),
    !pexa && link('main', 'referrals', '/referrals', 'referrals', 'Referrals'),
    !pexa && link('main', 'leaderboard', '/leaderboard', 'leaderboard', 'Leaderboard'),

    link('tools', 'sub-accounts', '/sub-accounts', 'sub_accounts', 'Sub-accounts', { hideInMobileQRLogin: true }),
    !partner && link('tools', 'stats', '/stats', 'exchange_stats', 'Exchange Stats'),
    link('tools', 'explorer', '/explorer', 'explorer', 'Explorer'),
    link('tools', 'markets', '/markets', 'markets', 'Markets'),
    link('tools', 'funding-market-risk-parameters', '/funding-market-risk-parameters', 'funding_market_risk', 'Funding & Risk'),
    !partner && link('tools', 'quant', '/quant', 'quant_page', 'Quant'),
    link('tools', 'calculator', undefined, 'calculator', 'Calculator', { action: 'calculator' }),
    link('tools', 'apikeys', '/apikeys', 'apikeys', 'API Keys'),
    link('tools', 'export', '/export', 'export', 'Export'),
    wendmark
      ? link('tools', 'wendmark-gateway', '/ethereum-gateway', 'wd_gateway', 'Gateway', { testId: 'navbar-ethereum-gateway-link', hintKey: 'nav_hint_wd_gateway', external: true })
      : link('tools', 'ethereum-gateway', '/ethereum-gateway', 'ethereum_gateway', 'Ethereum Gateway', { external: true }),

    main && outside.otherNetwork !== '' &&
      (isMainNetwork(env)
        ? link('more', 'testnet', outside.otherNetwork, 'testnet', 'Testnet', { external: true })
        : link('more', 'testnet', outside.otherNetwork, 'mainnet', 'Mainnet', { external: true })),
    main && outside.partnerApp !== '' && link('more', 'wendmark', outside.partnerApp, 'wendmark_chain', 'Wendmark Chain', { external: true }),
    wendmark && outside.otherNetwork !== '' &&
      link('more', 'wendmark-testnet', outside.otherNetwork, isWendmarkTestNetwork(env) ? 'mainnet' : 'testnet', isWendmarkTestNetwork(env) ? 'Mainnet' : 'Testnet', { external: true }),
    wendmark && outside.partnerApp !== '' && link('more', 'quarvel', outside.partnerApp, 'quarvel_mainnet', 'Quarvel Mainnet', { external: true }),
    !partner && link('more', 'guilds', '/guilds', 'guilds_and_duels', 'Guilds & Duels'),
    !partner && link('more', 'competitions', '/competitions', 'competitions', 'Competitions'),
    !partner && outside.whitepaper !== '' && link('more', 'whitepaper', outside.whitepaper, 'whitepaper', 'Whitepaper', { external: true }),
    !partner && link('more', 'changelog', '/changelog', 'changelog', 'Changelog'),
    !partner && link('more', 'announcements-history', '/announcements', 'announcements_history', 'Announcements'),
    !pexa && outside.docs !== '' && link('more', 'docs', outside.docs, 'docs', 'Docs', { external: true }),
    !partner && link('more', 'support', undefined, 'support', 'Support', { action: 'support' }),
  ];
  return candidates.filter((l): l is NavLink => l !== false && isShown(l, ctx));
}

function isShown(l: NavLink, ctx: LinkContext): boolean {
  if (l.requireLogin && !ctx.loggedIn) return false;
  if (l.hideInMobileQRLogin && ctx.mobileQrLogin) return false;
  return true;
}

export function linksOf(links: readonly NavLink[], group: LinkGroup): NavLink[] {
  return links.filter((l) => l.group === group);
}

/** Whether a link's tab is the current route's (the trade tab for every trade path). */
export function isCurrentLink(l: NavLink, pathname: string): boolean {
  if (!l.to || l.external) return false;
  if (l.key === 'trade') return pathname === '/trade' || pathname.startsWith('/trade/');
  return pathname === l.to || pathname.startsWith(`${l.to}/`);
}
