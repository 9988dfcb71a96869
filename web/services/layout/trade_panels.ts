// The panels of the trade grid and their label keys.
export const TRADE_PANEL_IDS = [
  'Favorites',
  'TvAndCharts',
  'OrderBook',
  'Trades',
  'PlaceOrder',
  'AccountOverview',
  'UserPositionsAndOrderTables',
  'MarketDock',
  'MarketNews',
  'StockDetails',
] as const;
export type TradePanelId = (typeof TRADE_PANEL_IDS)[number];

/** The first seven panels, in their order. */
export const BASE_PANELS: readonly TradePanelId[] = TRADE_PANEL_IDS.slice(0, 7);

export const PANEL_LABEL_KEYS: Record<TradePanelId, string> = {
  Favorites: 'favorite',
  TvAndCharts: 'chart',
  OrderBook: 'order_book',
  Trades: 'trades',
  PlaceOrder: 'order_entry',
  AccountOverview: 'account',
  UserPositionsAndOrderTables: 'positions_and_orders',
  MarketDock: 'markets',
  MarketNews: 'market_news',
  StockDetails: 'market_details',
};

export function isTradePanelId(value: unknown): value is TradePanelId {
  return typeof value === 'string' && (TRADE_PANEL_IDS as readonly string[]).includes(value);
}
