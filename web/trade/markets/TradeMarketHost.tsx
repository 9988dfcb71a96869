// What the trade page runs once for its market panels: the current market's book and trades
// channels, market switches through the router, and the market introduction.
import { MarketIntroDialog } from './MarketIntroDialog';
import { useMarketNavigator, useTradeMarketSubscription } from './select_market';

export function TradeMarketHost() {
  useTradeMarketSubscription();
  useMarketNavigator();
  return <MarketIntroDialog />;
}
TradeMarketHost.displayName = 'TradeMarketHost';
