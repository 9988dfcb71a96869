import { describe, expect, it } from 'vitest';
import { recommendedWallets, walletKitSettings } from './wallet_kit';

describe('the wallets the kit recommends', () => {
  it.each([
    ['stored rabby', 'rabby', false, ['rabby', 'coinbase', 'okxwallet', 'metamask', 'binance', 'phantomevm']],
    ['stored wallet outside the list', 'zerion', false, ['zerion', 'coinbase', 'okxwallet', 'metamask', 'binance', 'rabby']],
    ['none stored', null, false, ['coinbase', 'okxwallet', 'metamask', 'binance', 'rabby']],
    ['blank stored', '  ', false, ['coinbase', 'okxwallet', 'metamask', 'binance', 'rabby']],
    ['wendmark, none stored', null, true, ['wendmarkwallet', 'rabby', 'coinbase', 'okxwallet', 'metamask']],
    ['wendmark, stored metamask', 'metamask', true, ['metamask', 'wendmarkwallet', 'rabby', 'coinbase', 'okxwallet', 'binance']],
  ])('%s', (_name, stored, wendmark, expected) => {
    expect(recommendedWallets(stored, wendmark)).toEqual(expected);
  });
});

describe('what the page hands the kit', () => {
  const settings = walletKitSettings({
    environmentId: 'env',
    appLogoUrl: '/logo.svg',
    theme: 'dark',
    lastWallet: 'rabby',
    wendmark: false,
    kitNetworks: [
      { chainId: 1, name: 'Ethereum', vanityName: 'Mainnet' },
      { chainId: 10, name: 'Optimism' },
    ],
    chains: [
      { id: 1, name: 'Ethereum', nativeSymbol: 'ETH' },
      { id: 42161, name: 'Arbitrum One', nativeSymbol: 'ETH' },
      { id: 8453, name: 'Base', nativeSymbol: 'ETH' },
    ],
    rpcLists: new Map([
      [1, ['http://127.0.0.1:8790/l1']],
      [42161, ['https://arb.example', 'https://arb2.example']],
    ]),
    tokens: { accent: '#3b82f6', text: '#fff' },
  });

  it('keeps the fixed settings', () => {
    expect(settings).toMatchObject({
      environmentId: 'env',
      appName: 'Quarvel',
      initialAuthenticationMode: 'connect-only',
      mobileExperience: 'redirect',
      theme: 'dark',
      modalWidthPx: 380,
      walletsShown: 6,
      loginView: ['email', 'separator', 'wallets'],
    });
    expect(settings.recommendedWallets[0]).toBe('rabby');
    expect(settings.cssOverrides).toEqual({ '--dynamic-brand-primary-color': '#3b82f6', '--dynamic-text-primary': '#fff' });
  });

  it("merges the kit's networks with the page's table: the page's addresses, the kit's names, nothing without an address", () => {
    expect(settings.networks).toEqual([
      { chainId: 1, name: 'Ethereum', vanityName: 'Mainnet', rpcUrls: ['http://127.0.0.1:8790/l1'] },
      { chainId: 42161, name: 'Arbitrum One', rpcUrls: ['https://arb.example', 'https://arb2.example'] },
    ]);
  });
});
