// Tabs of the account tables on the trade page and the `tab` address parameter.

export const TAB_IDS = [
  'positions',
  'assets',
  'open_orders',
  'twap',
  'strategies',
  'order_history',
  'trade_history',
  'funding_history',
] as const;
export type TabId = (typeof TAB_IDS)[number];

/** Label keys of the tabs (the tab id itself). */
export const TAB_LABELS: Readonly<Record<TabId, string>> = {
  positions: 'positions',
  assets: 'assets',
  open_orders: 'open_orders',
  twap: 'twap',
  strategies: 'strategies',
  order_history: 'order_history',
  trade_history: 'trade_history',
  funding_history: 'funding_history',
};

export const TAB_PARAM = 'tab';

/** The tabs shown: all of them, without strategies on mobile. */
export function visibleTabs(isMobile: boolean): readonly TabId[] {
  return isMobile ? TAB_IDS.filter((t) => t !== 'strategies') : TAB_IDS;
}

export function isKnownTab(value: string | null | undefined, isMobile = false): value is TabId {
  return value != null && visibleTabs(isMobile).includes(value as TabId);
}

/**
 * The tab at mount: the table a running selection belongs to, else the address parameter when it
 * names a known tab, else positions.
 */
export function initialTab(selectionTable: 'orders' | 'positions' | null, tabParam: string | null, isMobile = false): TabId {
  if (selectionTable === 'orders') return 'open_orders';
  if (selectionTable === 'positions') return 'positions';
  return isKnownTab(tabParam, isMobile) ? tabParam : 'positions';
}

export interface TabCounts {
  positions: number;
  open_orders: number;
  twap: number;
  assets: number;
  strategies: number;
}

export const COUNTS_THROTTLE_MS = 500;
