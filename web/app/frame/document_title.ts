// The document title: on a trade path the current market's price (spot: the book's mid price;
// perpetual: the mark price) as a display price, the route's symbol and the product name.
import { useEffect } from 'react';
import { useLocation } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import type { DisplayDecimals } from '../../core/state/calc/amounts';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { isSpotMarket, selectCurrentMarket, selectMarkPrice, selectMidPrice } from '../../core/state/market_selectors';

export const PRODUCT_TITLE = 'Quarvel';

export interface TitleInputs {
  pathname: string;
  market: (DisplayDecimals & { market_type?: string; symbol: string }) | null;
  midPrice: number | null;
  markPrice: number | null;
}

/** The symbol of a trade path ("/trade/ETH_USDC" gives "ETH/USDC"), or null. */
export function tradePathSymbol(pathname: string): string | null {
  const match = /\/trade\/([^/?#]+)/.exec(pathname);
  return match ? decodeURIComponent(match[1]).replace('_', '/') : null;
}

export function documentTitle({ pathname, market, midPrice, markPrice }: TitleInputs): string {
  if (!pathname.includes('/trade') || !market) return PRODUCT_TITLE;
  const price = isSpotMarket(market) ? midPrice : markPrice;
  if (price === null || !Number.isFinite(price) || price === 0) return PRODUCT_TITLE;
  const symbol = tradePathSymbol(pathname) ?? market.symbol;
  return `${formatDisplayPrice(price, market)} • ${symbol} • ${PRODUCT_TITLE}`;
}

/** Keeps `document.title` current. */
export function useDocumentTitle(): void {
  const { pathname } = useLocation();
  const market = useAppState(selectCurrentMarket);
  const midPrice = useAppState(selectMidPrice);
  const markPrice = useAppState(selectMarkPrice);
  const title = documentTitle({ pathname, market, midPrice, markPrice });
  useEffect(() => {
    document.title = title;
  }, [title]);
}

/** English ordinal: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th. */
export function englishOrdinal(n: number): string {
  const hundred = n % 100;
  if (hundred >= 11 && hundred <= 13) return `${n}th`;
  switch (n % 10) {
    case 1:
      return `${n}st`;
    case 2:
      return `${n}nd`;
    case 3:
      return `${n}rd`;
    default:
      return `${n}th`;
  }
}
