import { describe, expect, it } from 'vitest';
import { perpsMarket, spotMarket } from '../../core/state/testing/fixtures';
import { defaultMarket, findKnownMarket, symbolFromParam, tradeRedirectTarget } from './trade_symbols';

const eth = perpsMarket(0, 'ETH');
const btc = perpsMarket(1, 'BTC');
const qrv = perpsMarket(2, 'QRV');
const hiddenQrv = perpsMarket(2, 'QRV', { market_config: { hidden: true } } as never);
const ethUsdc = spotMarket(2048, 'ETH/USDC', 1, 3);
const underscored = perpsMarket(7, 'FOO_BAR');

describe('trade route symbols', () => {
  it.each([
    [undefined, ''],
    ['ETH', 'ETH'],
    ['ETH_USDC', 'ETH/USDC'],
    ['A_B_C', 'A/B_C'],
  ])('parameter %s is the symbol "%s"', (param, symbol) => {
    expect(symbolFromParam(param)).toBe(symbol);
  });

  it('knows a market by its symbol, or by its symbol with "/" written as "_"', () => {
    const markets = [eth, ethUsdc, underscored];
    expect(findKnownMarket(markets, symbolFromParam('ETH_USDC'))).toBe(ethUsdc);
    expect(findKnownMarket(markets, symbolFromParam('FOO_BAR'))).toBe(underscored);
    expect(findKnownMarket(markets, 'eth')).toBeNull();
    expect(findKnownMarket(markets, '')).toBeNull();
  });

  it.each([
    ['QRV first when shown', [btc, eth, qrv], 'QRV'],
    ['ETH without QRV', [btc, eth], 'ETH'],
    ['the first market otherwise', [btc, ethUsdc], 'BTC'],
    ['hidden markets skipped', [btc, hiddenQrv], 'BTC'],
    ['all hidden: among all', [hiddenQrv], 'QRV'],
  ])('default market: %s', (_, markets, symbol) => {
    expect(defaultMarket(markets)?.symbol).toBe(symbol);
  });

  it.each([
    ['the current market first', { currentSymbol: 'BTC', lastSymbol: 'ETH' }, '/trade/BTC?x=1'],
    ['then the stored last symbol', { currentSymbol: null, lastSymbol: 'ETH_USDC' }, '/trade/ETH_USDC?x=1'],
    ['a delisted last symbol gives the default', { currentSymbol: null, lastSymbol: 'DOGE' }, '/trade/ETH?x=1'],
    ['nothing stored: the default', { currentSymbol: null, lastSymbol: null }, '/trade/ETH?x=1'],
  ])('redirect: %s', (_, input, target) => {
    expect(tradeRedirectTarget({ markets: [btc, eth, ethUsdc], search: '?x=1', ...input })).toBe(target);
  });

  it('has no redirect without any market', () => {
    expect(tradeRedirectTarget({ markets: [], currentSymbol: null, lastSymbol: 'ETH', search: '' })).toBeNull();
  });
});
