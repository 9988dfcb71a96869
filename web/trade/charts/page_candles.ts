// The page's candle service for one chart: REST history, the stream's reference-counted candle
// channels and the live candles the stream folds into the global store.
import { core } from '../../core/init/init_common_package';
import { useAppState } from '../../core/state/app_state';
import { createCandleService, restCandleSource, type CandleService, type HistoryOwnerHooks, type PricePreferences } from '../../core/stream/candles';
import type { ChartBar } from '../../core/stream/candles/resolution';
import { useWebSocketState } from '../../core/stream';

const connected = () => {
  const s = useWebSocketState.getState();
  return s.ws !== null && !s.wsLoading;
};

export function createPageCandleService(preferences: () => PricePreferences, hooks: HistoryOwnerHooks, toDisplay?: (bar: ChartBar) => ChartBar): CandleService {
  return createCandleService({
    source: restCandleSource,
    now: Date.now,
    preferences,
    isConnected: connected,
    watchConnection: (listener) => {
      let was = connected();
      return useWebSocketState.subscribe(() => {
        const now = connected();
        if (now !== was) {
          was = now;
          listener(now);
        }
      });
    },
    capture: (error, tags) => {
      core.captureException(error, { tags });
    },
    hooks,
    stream: {
      subscribeCandle: (m, r) => useWebSocketState.getState().subscribeCandle(m, r),
      unsubscribeCandle: (m, r) => useWebSocketState.getState().unsubscribeCandle(m, r),
    },
    watchLiveCandles: (key, listener) => {
      let last = useAppState.getState().newCandlesticksByKey[key];
      return useAppState.subscribe((state) => {
        const next = state.newCandlesticksByKey[key];
        if (next === last) return;
        last = next;
        if (next && next.length > 0) listener(next as unknown as ChartBar[]);
      });
    },
    toDisplay,
  });
}
