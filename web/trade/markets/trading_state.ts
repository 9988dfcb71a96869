// Whether the current market trades. A market whose status is not "active" gets the inactive view
// of the trade page: an upcoming market (a placeholder with a negative id, or a token still in the
// upcoming category) has not opened yet; any other one is delisted or stopped.
import { createAppSelector, selectCurrentMarket, selectUpcomingSymbols, type MarketMeta } from '../../core/state';

export type MarketTradingState = 'active' | 'upcoming' | 'delisted';

/** The trading state of a market; `upcomingSymbols` holds the backend symbols of upcoming tokens. */
export function marketTradingState(market: Pick<MarketMeta, 'market_id' | 'symbol' | 'status' | 'backend_symbol'>, upcomingSymbols: ReadonlySet<string>): MarketTradingState {
  if (market.status === 'active') return 'active';
  const upcoming = market.market_id < 0 || upcomingSymbols.has(market.backend_symbol || market.symbol);
  return upcoming ? 'upcoming' : 'delisted';
}

/** The current market's trading state; null while no market is current. */
export const selectCurrentMarketTradingState = createAppSelector(
  'selectCurrentMarketTradingState',
  [selectCurrentMarket, selectUpcomingSymbols],
  (market, upcoming): MarketTradingState | null => (market ? marketTradingState(market, upcoming) : null),
);
