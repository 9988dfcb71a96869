// Account and order enumerations shared by several pages, and small shared helpers.
import { AccountType } from '../../rest';

export { ApiKeySlot } from '../../init/init_common_package';
// the order direction (Short 0, Long 1) lives with the preferences that store it
export { OrderDirection } from '../preferences';

/** Translation key of an account type's label. */
export function accountTypeLabelKey(accountType: number): string {
  switch (accountType) {
    case AccountType.Master:
      return 'main';
    case AccountType.Sub:
      return 'sub';
    case AccountType.PublicPool:
      return 'public';
    case AccountType.InsuranceFund:
      return 'quarvel_public';
    default:
      return 'unknown';
  }
}

export const TransactionStatus = {
  StatusFailed: 0,
  StatusPending: 1,
  StatusExecuted: 2,
  StatusPacked: 3,
  StatusCommitted: 4,
  StatusVerified: 5,
} as const;
export type TransactionStatus = (typeof TransactionStatus)[keyof typeof TransactionStatus];

export const RouteType = { Perps: 0, Spot: 1 } as const;
export type RouteType = (typeof RouteType)[keyof typeof RouteType];

export type SideFilter = 'all' | 'asks' | 'bids';
/** Which markets a side filter's titles speak of. */
export type SideFilterMarkets = 'spot' | 'perps' | 'all';

export interface SideFilterOption {
  value: SideFilter;
  title: string;
  icon: string;
}

const SIDE_TITLES: Record<SideFilterMarkets, { asks: string; bids: string }> = {
  spot: { asks: 'sell', bids: 'buy' },
  perps: { asks: 'short', bids: 'long' },
  all: { asks: 'sell_short', bids: 'buy_long' },
};

export function sideFilterOptions(markets: SideFilterMarkets): SideFilterOption[] {
  const titles = SIDE_TITLES[markets];
  return [
    { value: 'all', title: 'all', icon: 'allOrders' },
    { value: 'asks', title: titles.asks, icon: 'asks' },
    { value: 'bids', title: titles.bids, icon: 'bids' },
  ];
}

const TURNS_INTO_LIMIT: ReadonlySet<string> = new Set(['market', 'twap', 'scale']);

/** The form's order type after a price was picked from the order book or the chart. */
export function orderTypeAfterPickedPrice(orderType: string): string {
  return TURNS_INTO_LIMIT.has(orderType) ? 'limit' : orderType;
}

/** Margin fractions are integers in ten-thousandths (leverage = 10,000 / fraction). */
export const MARGIN_FRACTION_BASE = 10_000;

/** The largest 48-bit account index: the first page index of listings read from the top down. */
export const MAX_ACCOUNT_INDEX = 281474976710655;

/** filled quote / filled base when something is filled, else null. */
export function averageFillPrice(order: { filled_base_amount: string | number; filled_quote_amount: string | number }): number | null {
  const base = Number(order.filled_base_amount);
  const quote = Number(order.filled_quote_amount);
  if (!Number.isFinite(base) || !Number.isFinite(quote) || base === 0) return null;
  return quote / base;
}

/** First 6 characters, "...", last 4. */
export function shortAddress(address: string): string {
  return address.length <= 10 ? address : `${address.slice(0, 6)}...${address.slice(-4)}`;
}
