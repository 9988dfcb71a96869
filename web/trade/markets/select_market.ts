// The one way every caller switches the traded market, and the trade page's hook that keeps the
// stream's book and trades channels on the current market.
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state';
import { useWebSocketState } from '../../core/stream';
import { orderFormActions } from '../order';
import { readTradeLayout, writeTradeLayout } from './layout_keys';
import { tradePath, withRecentMarket } from './listing';
import { selectCurrentMarketTradingState } from './trading_state';

export type MarketSelectionSource = 'markets_table' | 'market_selector' | 'market_selector_featured' | 'market_dock' | 'listings_banner' | 'recent_markets' | (string & {});

/** Opens a path of the page (the router's navigate once the page has one). */
export type Navigate = (path: string) => void;

const historyNavigate: Navigate = (path) => {
  if (window.location.pathname !== path) window.history.pushState(null, '', path);
};

let navigate: Navigate = historyNavigate;

function setMarketNavigator(next: Navigate | null): void {
  navigate = next ?? historyNavigate;
}

/** Installs the router's navigate function for market switches while the trade page is mounted. */
export function useMarketNavigator(): void {
  const routerNavigate = useNavigate();
  useEffect(() => {
    setMarketNavigator((path) => {
      void routerNavigate(path);
    });
    return () => setMarketNavigator(null);
  }, [routerNavigate]);
}

/** Opens another page of the app through the same navigate function (a banner in the selector). */
export function openPagePath(path: string): void {
  navigate(path);
}

/**
 * Switches the traded market: records MARKET_SELECTED, puts the symbol first among the recent
 * markets (five at most), closes the selector and opens the market's route. An upcoming market
 * (negative id) only gets its route; a listed one also becomes the current market at once.
 */
export function selectMarket(marketId: number, symbol: string, source: MarketSelectionSource): void {
  Analytics.track(Events.MARKET_SELECTED, { market_id: marketId, symbol, source });
  writeTradeLayout('recentMarkets', withRecentMarket(readTradeLayout('recentMarkets'), symbol));
  useAppState.setState({ showMarketSelector: false, ...(marketId >= 0 ? { currentMarketId: marketId } : {}) });
  navigate(tradePath(symbol));
}

/**
 * Keeps the current market's book and trades channels subscribed while the socket is open and the
 * market trades: a market change unsubscribes the old ones, subscribes the new ones and resets the
 * order form; a market that stops trading (delisted, or not open yet) drops its channels, as its
 * book no longer exists at the exchange.
 */
export function useTradeMarketSubscription(): void {
  const marketId = useAppState((s) => s.currentMarketId);
  const trades = useAppState((s) => selectCurrentMarketTradingState(s) === 'active');
  const open = useWebSocketState((s) => s.ws !== null);
  const previous = useRef<number | null>(null);

  useEffect(() => {
    if (previous.current !== null && previous.current !== marketId) orderFormActions.resetToOrderForm();
    previous.current = marketId;
  }, [marketId]);

  useEffect(() => {
    if (!open || marketId < 0 || !trades) return;
    const stream = useWebSocketState.getState();
    stream.subscribeMarket(marketId);
    return () => {
      const current = useWebSocketState.getState();
      if (current.marketId === marketId) current.unsubscribeMarket();
    };
  }, [marketId, open, trades]);
}
