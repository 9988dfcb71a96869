// The built-in chart's data loader: base-resolution history through the candle service (the first
// chart bucket completed from its start), display prices, aggregation into chart bars, and live
// bars folded into the current chart bucket.
import type { CandleService, PricePreferences } from '../../../core/stream/candles';
import { resolutionInfo, type ChartBar } from '../../../core/stream/candles/resolution';
import { baseResolution, chartTicker, priceMode } from '../model/chart_ticker';
import { displayBar, type DatafeedMarket } from '../model/datafeed';
import { HistoryStartCache } from '../model/history_start_cache';

export const KLINE_HISTORY_BARS = 500;

export interface KlineBar {
  timestamp: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume: number;
  isAggregated?: boolean;
  [key: string]: unknown;
}

export type KlineLoadType = 'init' | 'forward' | 'backward' | 'update';

export interface KlineGetBarsParams {
  type: KlineLoadType;
  timestamp: number | null;
  callback: (bars: KlineBar[], more?: { backward?: boolean; forward?: boolean }) => void;
}

export interface KlineLoaderDeps {
  candles: CandleService;
  market: DatafeedMarket;
  resolution: string;
  preferences: () => PricePreferences;
  historyStarts: HistoryStartCache;
  now: () => number;
  /** false once the chart unmounted or its instance changed */
  isCurrent: () => boolean;
  log: (message: string, error: unknown) => void;
  /** the loading state ends (first answer or failure) */
  onLoaded?: () => void;
}

export const toKlineBar = (b: ChartBar, aggregated: boolean): KlineBar => ({
  timestamp: b.time,
  open: b.open,
  high: b.high,
  low: b.low,
  close: b.close,
  volume: b.volumeBase ?? 0,
  ...(aggregated ? { isAggregated: true } : {}),
});

export interface KlineLoader {
  getBars(params: KlineGetBarsParams): Promise<void>;
  subscribeBar(params: { callback: (bar: KlineBar) => void }): void;
  unsubscribeBar(): void;
}

export function createKlineLoader(deps: KlineLoaderDeps): KlineLoader {
  const { candles, market, resolution } = deps;
  const info = resolutionInfo(resolution);
  const aggregated = info.aggregated;
  const listenerGuid = `${chartTicker(market)}_#_${resolution}`;
  let subscribed = false;

  async function getBars({ type, timestamp, callback }: KlineGetBarsParams): Promise<void> {
    if (type === 'backward' || type === 'update') return callback([], { backward: false });
    if (type === 'init') candles.resetHistory();
    const generation = candles.generation;
    const toMs = type === 'forward' ? (timestamp ?? deps.now()) - 1 : (timestamp ?? deps.now());
    const fromMs = toMs - KLINE_HISTORY_BARS * info.interval;
    const params = { marketId: market.market_id, resolution, from: Math.floor(fromMs / 1000), to: Math.floor(toMs / 1000), countBack: KLINE_HISTORY_BARS };
    try {
      const raw = type === 'init' ? await candles.fetchInitialHistory(params) : await candles.fetchHistory(params);
      if (!deps.isCurrent() || candles.generation !== generation) return;
      const base = raw.map((b) => displayBar(b, market));
      if (base.length > 0) {
        const prefs = deps.preferences();
        deps.historyStarts.record(HistoryStartCache.key(market.market_id, baseResolution(resolution), priceMode(prefs)), base[0].time);
      }
      let bars = candles.prepareHistory(market.market_id, resolution, base, type === 'init');
      if (type === 'forward' && timestamp !== null) bars = bars.filter((b) => b.time < timestamp);
      callback(
        bars.map((b) => toKlineBar(b, aggregated)),
        { backward: false, forward: bars.length > 0 && raw.length >= KLINE_HISTORY_BARS },
      );
      deps.onLoaded?.();
    } catch (error) {
      if (!deps.isCurrent() || candles.generation !== generation) return;
      if (type === 'init') candles.setHistory(market.market_id, resolution, null);
      deps.log('Failed to load chart data:', error);
      callback([], { backward: false, forward: false });
      deps.onLoaded?.();
    }
  }

  return {
    getBars,
    subscribeBar({ callback }) {
      subscribed = true;
      candles.subscribe({
        marketId: market.market_id,
        resolution,
        listenerGuid,
        onRealtimeCallback: (bar) => {
          if (deps.isCurrent()) callback(toKlineBar(bar, aggregated));
        },
      });
    },
    unsubscribeBar() {
      if (!subscribed) return;
      subscribed = false;
      candles.unsubscribe(listenerGuid);
    },
  };
}
