// The layout preferences the market panels read and write, through the page's layout store. A key
// the store does not hold (yet) reads as its default here.
import { layoutPreferencesStore, useLayoutPreferencesState } from '../../services/layout/layout_preferences';

export interface TradeLayoutKeys {
  orderBookTradesLayout: 'tab' | 'stacked' | 'large';
  orderBookAskBidRatio: boolean;
  recentMarkets: string[];
  marketSelectorLastActiveTab: 'FEATURED' | 'ALL' | 'FAVORITES' | 'PERPS' | 'SPOT' | 'RWA';
  marketSelectorViewMode: 'list' | 'grid';
  showMarketDock: boolean | null;
  sortedPerpsInfoItems: string[];
  sortedSpotInfoItems: string[];
}

export const TRADE_LAYOUT_DEFAULTS: TradeLayoutKeys = {
  orderBookTradesLayout: 'tab',
  orderBookAskBidRatio: false,
  recentMarkets: [],
  marketSelectorLastActiveTab: 'FEATURED',
  marketSelectorViewMode: 'list',
  showMarketDock: null,
  sortedPerpsInfoItems: ['markPrice', 'indexPrice', 'change', 'volumeToken1', 'openInterest', 'nextFunding'],
  sortedSpotInfoItems: ['price', 'change', 'volumeToken1'],
};

type Loose = Record<string, unknown>;

export function readTradeLayout<K extends keyof TradeLayoutKeys>(key: K): TradeLayoutKeys[K] {
  const value = (layoutPreferencesStore.getState().layoutPreferences as unknown as Loose)[key];
  return value === undefined ? TRADE_LAYOUT_DEFAULTS[key] : (value as TradeLayoutKeys[K]);
}

export function writeTradeLayout<K extends keyof TradeLayoutKeys>(key: K, value: TradeLayoutKeys[K]): void {
  const set = layoutPreferencesStore.getState().setLayoutPreference as unknown as (k: string, v: unknown) => void;
  set(key, value);
}

export function useTradeLayout<K extends keyof TradeLayoutKeys>(key: K): [TradeLayoutKeys[K], (value: TradeLayoutKeys[K]) => void] {
  const stored = useLayoutPreferencesState((s) => (s.layoutPreferences as unknown as Loose)[key]);
  const value = stored === undefined ? TRADE_LAYOUT_DEFAULTS[key] : (stored as TradeLayoutKeys[K]);
  return [value, (next) => writeTradeLayout(key, next)];
}
