// What the stream client reads and writes of the global store. The stream keeps to these fields so
// that it can be driven by the real store or by a small one in tests.
import type { AccountsMap, AgentThread, ChartCandle, OrderBookState, StatsRecord, StreamTrade, UpDownCandle } from './records';

export interface StreamPreferences {
  showRawPrices: boolean;
  showMarkPriceCandles: boolean;
  /** open request-for-quote id per account (text) and market (text) */
  currentRfqIds: Record<string, Record<string, number>>;
}

export interface StreamAppState {
  accounts: AccountsMap;
  agentThreads: Record<number, AgentThread>;
  accountIndex: number;
  perpsMarketsStats: Record<number, StatsRecord>;
  spotMarketsStats: Record<number, StatsRecord>;
  boMarketsStats: Record<number, StatsRecord>;
  assetsStats: Record<number, StatsRecord>;
  upDownCandles: Record<string, UpDownCandle[]>;
  newCandlesticksByKey: Record<string, ChartCandle[]>;
  trades: StreamTrade[] | null;
  liquidationTrades: StreamTrade[] | null;
  orderBook: OrderBookState | null;
  orderBookStale: boolean;
  height: number | null;
  currentMarketId: number;
  currentBOMarket?: { market_index?: number; market_id?: number } | null;
  /** reference data: markets and assets the page knows */
  perpsOrderBookMetas: Record<number, { market_flags?: number }>;
  spotOrderBookMetas: Record<number, unknown>;
  assetMetas: Record<number, unknown>;
  preferences: StreamPreferences;
  setPreference: (key: 'currentRfqIds', value: StreamPreferences['currentRfqIds']) => void;
}

export type StatePatch<S> = Partial<S> | ((state: S) => Partial<S>);

/** The store surface the stream needs (zustand's vanilla store fits it). */
export interface StoreApi<S> {
  getState(): S;
  setState(patch: StatePatch<S>): void;
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

export type AppStoreApi = StoreApi<StreamAppState>;

/** Ids of the perps and spot markets the reference data knows. */
export function knownMarketIds(state: StreamAppState): Set<number> {
  const ids = new Set<number>();
  for (const k of Object.keys(state.perpsOrderBookMetas)) ids.add(Number(k));
  for (const k of Object.keys(state.spotOrderBookMetas)) ids.add(Number(k));
  return ids;
}

/** Ids of the assets the reference data knows. */
export function knownAssetIds(state: StreamAppState): Set<number> {
  return new Set(Object.keys(state.assetMetas).map(Number));
}
