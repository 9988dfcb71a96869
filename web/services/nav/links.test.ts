import { describe, expect, it } from 'vitest';
import { isCurrentLink, linksOf, navLinks, type LinkContext, type OutsideAddresses } from './links';
import { tradePathFor } from '../../app/nav/nav_context';

const NO_OUTSIDE: OutsideAddresses = { status: '', docs: '', terms: '', privacy: '', whitepaper: '', otherNetwork: '', partnerApp: '' };
const ALL_OUTSIDE: OutsideAddresses = {
  status: 'https://status.example',
  docs: 'https://docs.example',
  terms: 'https://terms.example',
  privacy: 'https://privacy.example',
  whitepaper: 'https://paper.example',
  otherNetwork: 'https://other.example',
  partnerApp: 'https://partner.example',
};

const ctx = (over: Partial<LinkContext> = {}): LinkContext => ({
  env: 'mainnet',
  tradePath: '/trade/ETH',
  loggedIn: false,
  mobileQrLogin: false,
  assistantEnabled: false,
  countryBlocked: false,
  outside: NO_OUTSIDE,
  ...over,
});

const keys = (c: LinkContext, group: 'main' | 'tools' | 'more') => linksOf(navLinks(c), group).map((l) => l.key);

describe('page links', () => {
  it.each([
    {
      env: 'mainnet',
      main: ['trade', 'portfolio', 'public-pools', 'staking', 'binary-options', 'referrals', 'leaderboard'],
      tools: ['sub-accounts', 'stats', 'explorer', 'markets', 'funding-market-risk-parameters', 'quant', 'calculator', 'apikeys', 'export', 'ethereum-gateway'],
      more: ['testnet', 'wendmark', 'guilds', 'competitions', 'whitepaper', 'changelog', 'announcements-history', 'docs', 'support'],
    },
    {
      env: 'wendmark-mainnet',
      main: ['trade', 'portfolio', 'referrals', 'leaderboard'],
      tools: ['sub-accounts', 'explorer', 'markets', 'funding-market-risk-parameters', 'calculator', 'apikeys', 'export', 'wendmark-gateway'],
      more: ['wendmark-testnet', 'quarvel', 'docs'],
    },
    {
      env: 'pexa-testnet',
      main: ['trade', 'portfolio'],
      tools: ['sub-accounts', 'explorer', 'markets', 'funding-market-risk-parameters', 'calculator', 'apikeys', 'export', 'ethereum-gateway'],
      more: [],
    },
  ])('$env shows its edition\'s links in order', ({ env, main, tools, more }) => {
    const c = ctx({ env, outside: ALL_OUTSIDE });
    expect(keys(c, 'main')).toEqual(main);
    expect(keys(c, 'tools')).toEqual(tools);
    expect(keys(c, 'more')).toEqual(more);
  });

  it('offers no outside link whose address the build leaves unset', () => {
    const more = keys(ctx(), 'more');
    for (const key of ['testnet', 'wendmark', 'whitepaper', 'docs']) expect(more).not.toContain(key);
    expect(keys(ctx({ env: 'wendmark-mainnet' }), 'more')).toEqual([]);
  });

  it('names the other network by the build\'s own: testnet from main, mainnet from test', () => {
    const other = (env: string) => navLinks(ctx({ env, outside: ALL_OUTSIDE })).find((l) => l.key === 'testnet' || l.key === 'wendmark-testnet');
    expect(other('mainnet')?.text).toBe('testnet');
    expect(other('testnet')?.text).toBe('mainnet');
    expect(other('wendmark-mainnet')?.text).toBe('testnet');
    expect(other('wendmark-testnet')?.text).toBe('mainnet');
    expect(other('mainnet')?.external).toBe(true);
  });

  it('hides sub-accounts on a mobile QR login, binary options in a blocked country, and shows the assistant only when enabled', () => {
    expect(keys(ctx({ mobileQrLogin: true, loggedIn: true }), 'tools')).not.toContain('sub-accounts');
    expect(keys(ctx({ countryBlocked: true }), 'main')).not.toContain('binary-options');
    expect(keys(ctx({ assistantEnabled: true }), 'main')).toContain('ai');
    expect(keys(ctx({ env: 'wendmark-testnet', assistantEnabled: true }), 'main')).not.toContain('ai');
  });

  // a new tab starts the whole application again: of this page's paths only the gateway opens one
  it.each(['mainnet', 'testnet', 'wendmark-mainnet', 'pexa-mainnet'])('%s: every path of this page but the gateway is followed within the page', (env) => {
    const paths = navLinks(ctx({ env, loggedIn: true, outside: ALL_OUTSIDE })).filter((l) => l.to?.startsWith('/'));
    expect(paths.filter((l) => l.external).map((l) => l.to)).toEqual(['/ethereum-gateway']);
  });

  it('builds test ids and hint keys from the link key (the wendmark gateway keeps the gateway id)', () => {
    const byKey = (env: string, key: string) => navLinks(ctx({ env })).find((l) => l.key === key)!;
    expect(byKey('mainnet', 'funding-market-risk-parameters')).toMatchObject({
      testId: 'navbar-funding-market-risk-parameters-link',
      hintKey: 'nav_hint_funding_market_risk_parameters',
    });
    expect(byKey('wendmark-mainnet', 'wendmark-gateway')).toMatchObject({
      testId: 'navbar-ethereum-gateway-link',
      hintKey: 'nav_hint_wd_gateway',
      text: 'wd_gateway',
      to: '/ethereum-gateway',
      external: true,
    });
    expect(byKey('mainnet', 'trade').to).toBe('/trade/ETH');
    expect(byKey('mainnet', 'support')).toMatchObject({ action: 'support', to: undefined });
  });

  it.each([
    ['trade', '/trade', true],
    ['trade', '/trade/BTC', true],
    ['portfolio', '/portfolio', true],
    ['explorer', '/explorer/blocks/5', true],
    ['staking', '/stats', false],
    ['portfolio', '/portfolios', false],
  ])('the %s tab is current on %s: %s', (key, path, current) => {
    expect(isCurrentLink(navLinks(ctx()).find((l) => l.key === key)!, path)).toBe(current);
  });

  it.each([
    ['/trade/BTC', null, '/trade/BTC'],
    ['/portfolio', 'ETH/USDC', '/trade/ETH_USDC'],
    ['/portfolio', null, '/trade'],
  ])('the trade link on %s with last symbol %s goes to %s', (path, last, to) => {
    expect(tradePathFor(path, last)).toBe(to);
  });
});
