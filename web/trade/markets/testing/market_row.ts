import type { MarketRow } from '../listing';

// A market-list row for tests: every figure empty unless given. A symbol with "/" is a spot market
// and a negative id an upcoming one, as the listing builds them.
export function marketRow(marketId: number, symbol = `M${marketId}`, extra: Partial<MarketRow> = {}): MarketRow {
  return {
    marketId,
    symbol,
    backendSymbol: symbol,
    baseSymbol: symbol.split('/')[0],
    tokenName: symbol,
    description: '',
    isSpot: symbol.includes('/'),
    isUpcoming: marketId < 0,
    isFavorite: false,
    lastPrice: null,
    change: null,
    volume: null,
    openInterest: null,
    markPrice: null,
    indexPrice: null,
    fundingRate: null,
    marketCap: null,
    createdAt: null,
    earningsDate: null,
    maxLeverage: null,
    categories: [],
    logo: null,
    ...extra,
  };
}
