// The trade grid's panels: one line per panel id, each a lazily loaded component.
//
// Every panel starts as a placeholder. A panel's owner swaps in the real component by replacing
// only that panel's line, e.g.
//
//   OrderBook: lazyPanel(() => import('../orderbook/OrderBookPanel')),
//
// The imported module's default export is the panel: a component without props that reads what
// it needs from the stores and fills the frame it is given (the frame sizes it).
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { loadPage } from '../../services/loading/load_page';
import type { TradePanelId } from '../../services/layout/trade_panels';

export type PanelComponent = LazyExoticComponent<ComponentType>;

/** A panel loaded on first use, through the page loader (so a stale build recovers the same way). */
export function lazyPanel(importer: () => Promise<{ default: ComponentType }>): PanelComponent {
  return lazy(() => loadPage(importer));
}

export const tradePanels: Record<TradePanelId, PanelComponent> = {
  Favorites: lazyPanel(() => import('../markets/MarketHeader').then((m) => ({ default: m.MarketHeader }))),
  TvAndCharts: lazyPanel(() => import('../charts/TradeChartArea')),
  OrderBook: lazyPanel(() => import('../orderbook/BookAndTrades').then((m) => ({ default: m.OrderBookFrame }))),
  Trades: lazyPanel(() => import('../orderbook/BookAndTrades').then((m) => ({ default: m.TradesFrame }))),
  PlaceOrder: lazyPanel(() => import('../order/form/OrderFormPanel')),
  AccountOverview: lazyPanel(() => import('../account/AccountOverviewPanel')),
  UserPositionsAndOrderTables: lazyPanel(() => import('../tables/AccountTables')),
  MarketDock: lazyPanel(() => import('../markets/MarketDock').then((m) => ({ default: m.MarketDock }))),
  MarketNews: lazyPanel(() => import('../markets/MarketDetails').then((m) => ({ default: m.NewsTicker }))),
  StockDetails: lazyPanel(() => import('../markets/MarketDetails').then((m) => ({ default: m.MarketDetails }))),
};
