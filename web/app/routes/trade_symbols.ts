// The trade route's choice of market: the symbol of the address, and where "/trade" (or an
// unknown symbol) leads.
import { isMarketHidden, type MarketMeta } from '../../core/state/market_selectors';

export const LAST_SYMBOL_STORAGE_KEY = 'lastSymbol';

/** The market symbol of a `:symbol` parameter: its first "_" becomes "/" (empty without one). */
export function symbolFromParam(param: string | undefined): string {
  return param ? param.replace('_', '/') : '';
}

/** A symbol with every "/" written as "_" (addresses and `lastSymbol`). */
export function symbolForPath(symbol: string): string {
  return symbol.replaceAll('/', '_');
}

/** The market whose symbol equals the symbol, or equals it with "/" written as "_". */
export function findKnownMarket(markets: readonly MarketMeta[], symbol: string): MarketMeta | null {
  if (!symbol) return null;
  const underscored = symbolForPath(symbol);
  return markets.find((m) => m.symbol === symbol || m.symbol === underscored) ?? null;
}

/** Among the markets not hidden (all when every one is): the first "QRV", else "ETH", else the first. */
export function defaultMarket(markets: readonly MarketMeta[]): MarketMeta | null {
  const shown = markets.filter((m) => !isMarketHidden(m));
  const pool = shown.length > 0 ? shown : markets;
  return pool.find((m) => m.symbol === 'QRV') ?? pool.find((m) => m.symbol === 'ETH') ?? pool[0] ?? null;
}

export interface RedirectInput {
  markets: readonly MarketMeta[];
  currentSymbol: string | null;
  lastSymbol: string | null;
  /** The query string of the address, with its "?" (or empty). */
  search: string;
}

/** The address to replace the trade route with; null means there is no market at all. */
export function tradeRedirectTarget(input: RedirectInput): string | null {
  const fallback = defaultMarket(input.markets);
  if (!fallback) return null;
  const wanted = symbolForPath(input.currentSymbol || input.lastSymbol || fallback.symbol || 'QRV');
  const target = findKnownMarket(input.markets, symbolFromParam(wanted)) ? wanted : symbolForPath(fallback.symbol);
  return `/trade/${target}${input.search}`;
}
