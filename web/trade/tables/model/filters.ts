// The one filter state every account table reads, and the rules its widgets follow.
import type { MarketMeta, MarketStats, TableFilters } from '../../../core/state';
import { defaultTableFilters, isSpotMarket } from '../../../core/state';
import type { TabId } from './tabs';

export const SIDE_OPTIONS = ['all', 'bids', 'asks'] as const;
export type SideFilter = (typeof SIDE_OPTIONS)[number];

export const MARKET_TYPE_OPTIONS = ['all', 'spot', 'perp'] as const;
export const ROLE_OPTIONS = ['all', 'maker', 'taker'] as const;
export const TRADE_TYPE_OPTIONS = ['all', 'trade', 'liquidation', 'deleverage', 'market-settlement'] as const;
export const ORDER_TYPE_OPTIONS = ['all', 'limit', 'stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit', 'twap'] as const;

/** Transfer kinds of the filter with their label keys; the four staking kinds go in editions with staking only. */
export const TRANSFER_TYPE_OPTIONS: readonly { value: string; label: string; staking?: true }[] = [
  { value: 'all', label: 'all' },
  { value: 'L2Transfer', label: 'transfer' },
  { value: 'L2MintShares', label: 'public_pool_mint' },
  { value: 'L2BurnShares', label: 'public_pool_burn' },
  { value: 'L2StakeAssets', label: 'stake', staking: true },
  { value: 'L2UnstakeAssets', label: 'unstake', staking: true },
  { value: 'L2CreatePublicPool', label: 'public_pool_create' },
  { value: 'L2CreateStakingPool', label: 'staking_pool_create', staking: true },
  { value: 'L1BurnShares', label: 'public_pool_l1_burn' },
  { value: 'L1UnstakeAssets', label: 'l1_unstake', staking: true },
  { value: 'ReferralProgramPayout', label: 'referral_payout' },
];

/** The mobile side button: all -> bids -> asks -> all. */
export function nextSide(side: string): SideFilter {
  const i = SIDE_OPTIONS.indexOf(side as SideFilter);
  return SIDE_OPTIONS[(i + 1) % SIDE_OPTIONS.length];
}

/** Tabs with a side control. */
export const SIDE_FILTER_TABS: ReadonlySet<TabId | string> = new Set(['positions', 'open_orders', 'twap', 'order_history', 'trade_history', 'funding_history']);

export type FilterRow = 'marketType' | 'market' | 'orderType' | 'role' | 'tradeType' | 'aggregate' | 'transferType' | 'hideSmallBalances';

/** Rows of the filter panel of each table. */
export const FILTER_PANEL_ROWS: Readonly<Record<string, readonly FilterRow[]>> = {
  positions: [],
  open_orders: ['marketType', 'market', 'orderType'],
  twap: ['marketType', 'market'],
  order_history: ['marketType', 'market'],
  trade_history: ['role', 'tradeType', 'marketType', 'market', 'aggregate'],
  funding_history: ['market'],
  liquidations: ['market'],
  transfers: ['transferType'],
  assets: ['hideSmallBalances'],
  strategies: [],
};

/** How many rows of a tab's panel are away from their default. */
export function activeFilterCount(tab: string, filters: TableFilters, switches: { aggregateByOrder: boolean; hideSmallBalances: boolean }): number {
  let n = 0;
  for (const row of FILTER_PANEL_ROWS[tab] ?? []) {
    if (row === 'marketType' && filters.marketType !== 'all') n++;
    else if (row === 'market' && filters.marketId !== undefined) n++;
    else if (row === 'orderType' && filters.orderType !== 'all') n++;
    else if (row === 'role' && filters.role !== 'all') n++;
    else if (row === 'tradeType' && filters.tradeType !== 'all') n++;
    else if (row === 'transferType' && filters.transferHistoryType !== 'all') n++;
    else if (row === 'aggregate' && switches.aggregateByOrder) n++;
    else if (row === 'hideSmallBalances' && switches.hideSmallBalances) n++;
  }
  return n;
}

/** Whether any filter differs from its default (the empty state then offers a reset). */
export function hasActiveFilters(filters: TableFilters): boolean {
  const d = defaultTableFilters();
  return (
    filters.marketId !== undefined ||
    filters.side !== d.side ||
    filters.orderType !== d.orderType ||
    filters.tradeType !== d.tradeType ||
    filters.role !== d.role ||
    filters.transferHistoryType !== d.transferHistoryType ||
    filters.marketType !== d.marketType
  );
}

/** Filter values after choosing a market (undefined = all): a market resets the market type. */
export function withMarket(filters: TableFilters, marketId: number | undefined): TableFilters {
  const next: TableFilters = { ...filters, marketId };
  if (marketId === undefined) delete next.marketId;
  else next.marketType = 'all';
  return next;
}

/** Filter values after choosing a market type: anything but "all" clears the market. */
export function withMarketType(filters: TableFilters, marketType: string): TableFilters {
  const next: TableFilters = { ...filters, marketType };
  if (marketType !== 'all') delete next.marketId;
  return next;
}

/** The market type filter's test of a market. */
export function passesMarketType(market: Pick<MarketMeta, 'market_type'> | null | undefined, marketType: string): boolean {
  if (marketType === 'all' || !market) return marketType === 'all';
  return marketType === 'spot' ? isSpotMarket(market) : !isSpotMarket(market);
}

/** The side filter's test of an ask flag ("asks" keeps asks, "bids" keeps bids). */
export const passesSide = (isAsk: boolean, side: string) => side === 'all' || (side === 'asks') === isAsk;

/** Market, side, market type and order type of an order. */
export function passesOrderFilters(
  order: { market_index: number; is_ask: boolean; type: string },
  market: MarketMeta | null | undefined,
  filters: TableFilters,
  { orderType = true }: { orderType?: boolean } = {},
): boolean {
  if (filters.marketId !== undefined && order.market_index !== filters.marketId) return false;
  if (!passesSide(order.is_ask, filters.side)) return false;
  if (!passesMarketType(market, filters.marketType)) return false;
  if (orderType && filters.orderType !== 'all' && order.type !== filters.orderType) return false;
  return true;
}

/**
 * Markets of the market filter: the current market first, then markets with a position, then
 * markets with open orders, then by daily quote volume, highest first.
 */
export function orderFilterMarkets<M extends Pick<MarketMeta, 'market_id'>>(
  markets: readonly M[],
  currentMarketId: number,
  positionMarkets: ReadonlySet<number>,
  orderMarkets: ReadonlySet<number>,
  stats: Readonly<Record<number, Pick<MarketStats, 'daily_quote_token_volume'> | undefined>>,
): M[] {
  const rank = (m: M) => (m.market_id === currentMarketId ? 0 : positionMarkets.has(m.market_id) ? 1 : orderMarkets.has(m.market_id) ? 2 : 3);
  return [...markets].sort((a, b) => {
    const r = rank(a) - rank(b);
    if (r !== 0) return r;
    return (stats[b.market_id]?.daily_quote_token_volume ?? 0) - (stats[a.market_id]?.daily_quote_token_volume ?? 0);
  });
}

/** Whether a market matches the market filter's search (symbol or token name, case-insensitive). */
export function marketMatchesSearch(symbol: string, tokenName: string | undefined, term: string): boolean {
  const t = term.trim().toLowerCase();
  if (t === '') return true;
  return symbol.toLowerCase().includes(t) || (tokenName ?? '').toLowerCase().includes(t);
}
