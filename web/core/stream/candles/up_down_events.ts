// Prices of a binary-option "Up or Down" event: its window's series, the live price from the
// 1-second channel, and the boundary prices (price to beat at the start, settlement at the end)
// read from the event's own record or, while that has none, from the 1-second candles.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { core } from '../../init/init_common_package';
import { useAppState } from '../../state/app_state';
import { useWebSocketState } from '../page_store';
import { createUpDownCache, createUpDownSeries, fetchUpDownCandles, upDownResolution, type UpDownAnswer, type UpDownCache, type UpDownDeps, type UpDownPoint, type UpDownSource, type UpDownState, type UpDownWindow } from './up_down';

/** How far around a boundary second its candles are read. */
export const BOUNDARY_LEAD_SECONDS = 10;
export const BOUNDARY_TAIL_SECONDS = 60;
/** A candle before the boundary still gives its price when at most this much older. */
export const BOUNDARY_MAX_AGE_SECONDS = 10;
export const BOUNDARY_POLL_MS = 2_000;
export const BOUNDARY_POLL_UNTIL_MS = 120_000;
export const BOUNDARY_RETRY_CAP_MS = 15_000;

/** The parts of an event record (the exchange's `events`) that its prices need. */
export interface UpDownEventLike {
  start_at: number;
  end_at: number;
  metadata?: { type?: string; symbol?: string; start_price?: number | string | null; settlement_price?: number | string | null } | null;
}

/** A time from the exchange: above 10^12 it is milliseconds, else seconds. */
const toMs = (t: number) => (t > 1e12 ? t : t * 1000);

/** The window of an up/down event, or null for any other event. */
export function upDownEventWindow(event: UpDownEventLike | null | undefined): UpDownWindow | null {
  const m = event?.metadata;
  if (!event || m?.type !== 'updown' || typeof m.symbol !== 'string' || m.symbol === '') return null;
  const startAt = toMs(event.start_at);
  const endAt = toMs(event.end_at);
  if (!(endAt > startAt)) return null;
  return { symbol: m.symbol.toUpperCase(), duration: Math.round((endAt - startAt) / 1000), startAt, endAt };
}

/** A metadata price: a number or a numeric text; empty or absent is no price. */
export function metadataPrice(v: number | string | null | undefined): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/**
 * The price at a boundary second from 1-second candles (oldest first): the open of the candle of
 * that second; else, once a later candle exists, the close of the candle before the boundary when
 * it is at most 10 s older; else none (null) for now.
 */
export function boundaryPriceFrom(candles: readonly UpDownPoint[], second: number): number | null {
  let before: UpDownPoint | null = null;
  for (const c of candles) {
    if (c.timestamp === second) return c.open;
    if (c.timestamp > second) return before && second - before.timestamp <= BOUNDARY_MAX_AGE_SECONDS ? before.close : null;
    before = c;
  }
  return null;
}

// ---- the page's wiring -------------------------------------------------------------------------

export const pageUpDownSource: UpDownSource = async (q, signal) => {
  const api = core.apiClients.updownApi;
  if (!api) throw new Error('Up/down candles failed');
  return (await api.upDownCandles(q, { signal })) as unknown as UpDownAnswer;
};

const streamConnected = () => {
  const s = useWebSocketState.getState();
  return s.ws !== null && !s.wsLoading;
};

function pageUpDownDeps(): UpDownDeps {
  return {
    source: pageUpDownSource,
    now: Date.now,
    isConnected: streamConnected,
    stream: {
      subscribe: (symbol, duration, resolution) => useWebSocketState.getState().subscribeUpDownPrice(symbol, duration, resolution),
      unsubscribe: (symbol, duration, resolution) => useWebSocketState.getState().unsubscribeUpDownPrice(symbol, duration, resolution),
    },
    watchLive: (key, listener) => {
      let last = useAppState.getState().upDownCandles[key];
      return useAppState.subscribe((state) => {
        const next = state.upDownCandles[key];
        if (next === last) return;
        last = next;
        if (next) listener(next);
      });
    },
    capture: (error, tags) => core.captureException(error, { tags }),
  };
}

let pageCache: UpDownCache | null = null;

/** The page's one cache of up/down series; referenced series refresh when the stream reconnects. */
export function upDownSeriesCache(): UpDownCache {
  if (pageCache) return pageCache;
  const deps = pageUpDownDeps();
  const cache = createUpDownCache((w) => createUpDownSeries(w, deps));
  let was = streamConnected();
  useWebSocketState.subscribe(() => {
    const now = streamConnected();
    if (now && !was) cache.refreshAll();
    was = now;
  });
  pageCache = cache;
  return cache;
}

// ---- hooks -------------------------------------------------------------------------------------

const noSubscription = () => () => {};

/** The series of an event's window; empty and loading until one is cached. */
export function useUpDownEventSeries(event: UpDownEventLike | null | undefined, cache: () => UpDownCache = upDownSeriesCache): UpDownState | null {
  const w = upDownEventWindow(event);
  const key = w ? `${w.symbol}:${w.duration}:${w.startAt}:${w.endAt}` : '';
  const window = useMemo(() => w, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const [series, setSeries] = useState<{ key: string; series: ReturnType<UpDownCache['acquire']>['series'] } | null>(null);
  useEffect(() => {
    if (!window) return;
    const lease = cache().acquire(window);
    setSeries({ key, series: lease.series });
    return () => {
      setSeries(null);
      lease.release();
    };
  }, [key, window, cache]);
  const current = series && series.key === key ? series.series : null;
  const empty = useMemo<UpDownState | null>(() => (window ? { candles: [], resolution: upDownResolution(window), isLoading: true, isComplete: false } : null), [window]);
  return useSyncExternalStore(current ? current.subscribe : noSubscription, current ? current.getState : () => empty);
}

/** The last close of the store's 1-second series of a symbol and duration; the channel is held while in use. */
export function useUpDownLivePrice(symbol: string | null | undefined, duration: number | null | undefined): number | null {
  useEffect(() => {
    if (!symbol || !duration) return;
    useWebSocketState.getState().subscribeUpDownPrice(symbol, duration, '1s');
    return () => useWebSocketState.getState().unsubscribeUpDownPrice(symbol, duration, '1s');
  }, [symbol, duration]);
  return useAppState((s) => {
    if (!symbol || !duration) return null;
    const series = s.upDownCandles[`${symbol.toUpperCase()}:${duration}:1s`];
    return series && series.length > 0 ? series[series.length - 1].close : null;
  });
}

/**
 * The price at a boundary (ms) of a symbol's series: asked only once the boundary has passed and
 * while the event's own price is missing; asked again every 2 s until 120 s after the boundary
 * while there is none; failures retry after 1, 2, 4 ... at most 15 s.
 */
export function useUpDownBoundaryPrice(
  symbol: string | null | undefined,
  duration: number | null | undefined,
  boundaryMs: number | null | undefined,
  ownPrice: number | null,
  source: UpDownSource = pageUpDownSource,
): number | null {
  const second = boundaryMs ? Math.floor(boundaryMs / 1000) : 0;
  const [passed, setPassed] = useState(() => !!boundaryMs && Date.now() >= boundaryMs);
  useEffect(() => {
    if (!boundaryMs || passed) return;
    const t = setTimeout(() => setPassed(true), Math.max(0, boundaryMs - Date.now()));
    return () => clearTimeout(t);
  }, [boundaryMs, passed]);
  const query = useQuery({
    queryKey: ['upDownBoundaryPrice', symbol?.toUpperCase() ?? '', duration ?? 0, second],
    enabled: ownPrice === null && passed && !!symbol && !!duration && !!boundaryMs,
    queryFn: async () => {
      const w: UpDownWindow = { symbol: symbol!, duration: duration!, startAt: boundaryMs!, endAt: boundaryMs! };
      const candles = await fetchUpDownCandles(source, w, '1s', second - BOUNDARY_LEAD_SECONDS, second + BOUNDARY_TAIL_SECONDS);
      return boundaryPriceFrom(candles, second);
    },
    staleTime: Infinity,
    retry: true,
    retryDelay: (attempt: number) => Math.min(1_000 * 2 ** attempt, BOUNDARY_RETRY_CAP_MS),
    refetchInterval: (q: { state: { data?: number | null } }) =>
      q.state.data === null && boundaryMs && Date.now() < boundaryMs + BOUNDARY_POLL_UNTIL_MS ? BOUNDARY_POLL_MS : false,
  });
  return ownPrice ?? query.data ?? null;
}

export interface UpDownEventPrices {
  startPrice: number | null;
  settlementPrice: number | null;
  livePrice: number | null;
}

/** Price to beat, settlement price and live price of an up/down event. */
export function useUpDownEventPrices(event: UpDownEventLike | null | undefined): UpDownEventPrices {
  const w = upDownEventWindow(event);
  const startPrice = useUpDownBoundaryPrice(w?.symbol, w?.duration, w?.startAt, metadataPrice(event?.metadata?.start_price));
  const settlementPrice = useUpDownBoundaryPrice(w?.symbol, w?.duration, w?.endAt, metadataPrice(event?.metadata?.settlement_price));
  const livePrice = useUpDownLivePrice(w?.symbol, w?.duration);
  return { startPrice, settlementPrice, livePrice };
}
