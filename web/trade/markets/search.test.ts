import { describe, expect, it } from 'vitest';
import { marketSearch, tokenOfSymbol, type SearchTexts } from './search';

const markets: SearchTexts[] = [
  { symbol: 'BTC', tokenName: 'Bitcoin', description: 'The first cryptocurrency.' },
  { symbol: 'USDT/USDC', tokenName: 'Tether', description: 'A dollar stable coin.' },
  { symbol: 'ETH', tokenName: 'Ethereum', description: 'Smart contract platform.' },
  { symbol: 'LDO', tokenName: 'Lido', description: 'Liquid staking for ETH holders.' },
  { symbol: 'BETA', tokenName: 'Beta Finance', description: 'Options.' },
  { symbol: 'SOL', tokenName: 'Solana', description: 'A fast chain.' },
];

const search = (query: string) => marketSearch(markets, query, (m) => m).map((r) => r.entry.symbol);

describe('market search', () => {
  it.each([
    // short query: symbol prefix, symbol infix, name prefix, name infix; ties by symbol
    ['et', ['ETH', 'BETA', 'USDT/USDC', 'LDO']],
    ['ET', ['ETH', 'BETA', 'USDT/USDC', 'LDO']],
    ['b', ['BETA', 'BTC']],
    ['i', ['BETA', 'BTC', 'LDO']],
    // a two-letter query also reads the description, after every symbol and name match
    ['ho', ['LDO']],
    // a one-letter query never reads the description
    ['z', []],
    // long query: symbol, then name, then description, ties in listing order
    ['eth', ['ETH', 'USDT/USDC', 'LDO']],
    ['ethereum', ['ETH']],
    ['tether', ['USDT/USDC']],
    ['usdt/usdc', ['USDT/USDC']],
  ])('%s', (query, expected) => {
    expect(search(query)).toEqual(expected);
  });

  it('returns every entry, unranked, for an empty query or one without letters or digits', () => {
    for (const query of ['', '   ', '/-']) {
      const found = marketSearch(markets, query, (m) => m);
      expect(found.map((r) => r.entry)).toEqual(markets);
      expect(found.every((r) => r.rank === null)).toBe(true);
    }
  });

  it('finds a one-letter typo of a 7-letter name only through the approximate match, and nothing for a stray letter', () => {
    expect(search('bitcoim')).toEqual(['BTC']);
    expect(search('Solanna')).toEqual(['SOL']);
    expect(search('q')).toEqual([]);
    expect(search('qqqqqqq')).toEqual([]);
  });
});

describe('token of a market symbol', () => {
  const tokens = { ETH: 'eth', BTC: 'btc', WIF: 'wif' };
  it.each([
    ['ETH', 'eth'],
    ['ETH/USDC', 'eth'],
    ['BTC_USDC', 'btc'],
    ['WIF-PERP', 'wif'],
    ['BTCUSDT', 'btc'],
    ['WIFUSD', 'wif'],
    ['ETHUSDC', 'eth'],
    ['DOGE', undefined],
  ])('%s', (symbol, token) => {
    expect(tokenOfSymbol(symbol, tokens)).toBe(token);
  });
});
