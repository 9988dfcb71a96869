// A market symbol's token, apart from the search (whose fuzzy matcher loads with the market selector).

const QUOTE_SUFFIXES = ['USDC', 'USDT', 'USD'];

/**
 * The token of a market symbol: by the symbol itself, by its base before "/", "_" or "-", or by the
 * symbol without a trailing USDC, USDT or USD.
 */
export function tokenOfSymbol<T>(symbol: string, bySymbol: Readonly<Record<string, T>>): T | undefined {
  if (bySymbol[symbol]) return bySymbol[symbol];
  const base = symbol.split(/[/_-]/)[0];
  if (base && bySymbol[base]) return bySymbol[base];
  for (const suffix of QUOTE_SUFFIXES) {
    if (symbol.length > suffix.length && symbol.endsWith(suffix)) {
      const stripped = symbol.slice(0, -suffix.length);
      if (bySymbol[stripped]) return bySymbol[stripped];
    }
  }
  return undefined;
}
