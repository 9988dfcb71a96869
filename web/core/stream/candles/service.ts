// The service the chart datafeeds call: initial history shared between charts and retried until it
// arrives, scroll-back pages, folding into chart bars, and invalidation on the price preferences.
import { CandleHistoryCancelledError, fetchCandleHistory, isQuietFailure, type CancelReason, type CandleSource, type HistoryRequest } from './history';
import { CandleRecovery, fetchRecoveryBars } from './recovery';
import { aggregateBars, bucketStart, foldBars, lookBackInterval, resolutionInfo, type ChartBar } from './resolution';

export const RETRY_DELAYS_MS = [3_000, 6_000, 10_000, 15_000] as const;
export const LATE_RETRY_DELAY_MS = 60_000;
export const REPORTED_FAILURE = 5;

export function retryDelay(failures: number): number {
  return RETRY_DELAYS_MS[failures - 1] ?? LATE_RETRY_DELAY_MS;
}

export interface PricePreferences {
  showRawPrices: boolean;
  showMarkPriceCandles: boolean;
}

export interface HistoryOwnerHooks {
  getHistoryOwner(): string;
  getHistoryOwnerKeys?(): string[];
  isHistoryActive?(owner: string): boolean;
  onInitialHistorySuccess?(owner: string): void;
  onInitialHistoryError?(owner: string, error: unknown): void;
  onHistoryInvalidated?(): void;
}

export interface CandleServiceDeps {
  source: CandleSource;
  now: () => number;
  preferences: () => PricePreferences;
  isConnected: () => boolean;
  /** listener for connection changes; returns the unsubscribe */
  watchConnection: (listener: (connected: boolean) => void) => () => void;
  capture: (error: unknown, tags: Record<string, string>) => void;
  hooks: HistoryOwnerHooks;
  /** the stream's reference-counted candle channels */
  stream?: { subscribeCandle(marketId: number, base: string): void; unsubscribeCandle(marketId: number, base: string): void };
  /** live candles of a key ("market/base") from the global store, each flush's new ones */
  watchLiveCandles?: (key: string, listener: (bars: readonly ChartBar[]) => void) => () => void;
  /** converts fetched bars to the market's display scale */
  toDisplay?: (bar: ChartBar) => ChartBar;
}

export interface SubscribeParams {
  marketId: number;
  resolution: string;
  onRealtimeCallback: (bar: ChartBar) => void;
  listenerGuid: string;
  waitForHistory?: boolean;
}

interface Listener {
  params: SubscribeParams;
  key: string;
  recovery: CandleRecovery;
  stop: () => void;
  failed: boolean;
}

export interface HistoryParams {
  marketId: number;
  resolution: string;
  /** seconds */
  from: number;
  to: number;
  countBack: number;
}

interface Caller {
  owner: string;
  resolve: (bars: ChartBar[]) => void;
  reject: (error: unknown) => void;
}

interface InitialRequest {
  key: string;
  req: HistoryRequest;
  callers: Caller[];
  controller: AbortController;
  timer: ReturnType<typeof setTimeout> | null;
  /** wakes a request that waits for the connection */
  wake: (() => void) | null;
  done: boolean;
  endsNow: boolean;
}

export interface CandleService {
  fetchInitialHistory(params: HistoryParams): Promise<ChartBar[]>;
  fetchHistory(params: HistoryParams & { signal?: AbortSignal }): Promise<ChartBar[]>;
  prepareHistory(marketId: number, resolution: string, baseBars: readonly ChartBar[], isLatest: boolean): ChartBar[];
  cancelInitialHistory(ownerKeyFilter?: (owner: string) => boolean): number;
  setHistory(marketId: number, resolution: string, lastBar: ChartBar | null): void;
  lastBar(marketId: number, resolution: string): ChartBar | undefined;
  /** base bars of the current bucket of a key, for the live side */
  currentBucket(marketId: number, resolution: string): readonly ChartBar[];
  resetHistory(): void;
  refresh(): void;
  clear(): void;
  dispose(): void;
  subscribe(params: SubscribeParams): void;
  unsubscribe(listenerGuid: string): void;
  readonly generation: number;
}

const barKey = (marketId: number, resolution: string) => `${marketId}/${resolution}`;

export function createCandleService(deps: CandleServiceDeps): CandleService {
  const inFlight = new Map<string, InitialRequest>();
  const lastBars = new Map<string, ChartBar>();
  const buckets = new Map<string, ChartBar[]>();
  let generation = 0;
  let connectionEpoch = 0;
  let prefs = deps.preferences();
  const wakers = new Set<() => void>();
  const listeners = new Map<string, Listener>();

  const unwatch = deps.watchConnection((connected) => {
    connectionEpoch++;
    if (connected) for (const w of [...wakers]) w();
    for (const l of listeners.values()) l.recovery.setConnected(connected);
  });

  /** Emits a base bar to a chart: linked to the previous bar when live, folded when aggregated. */
  function emitTo(l: Listener, incoming: ChartBar, fromRecovery: boolean): void {
    const { marketId, resolution } = l.params;
    const key = barKey(marketId, resolution);
    const info = resolutionInfo(resolution);
    let bar = incoming;
    const bucket = buckets.get(key) ?? [];
    const prevBase = bucket.length > 0 ? bucket[bucket.length - 1] : undefined;
    if (!fromRecovery && prevBase) {
      if (prevBase.time === bar.time) bar = { ...bar, high: Math.max(bar.high, prevBase.high), low: Math.min(bar.low, prevBase.low) };
      if (!prefs.showRawPrices || prefs.showMarkPriceCandles) {
        const open = prevBase.time === bar.time ? prevBase.open : prevBase.close;
        bar = { ...bar, open, high: Math.max(bar.high, open), low: Math.min(bar.low, open) };
      }
    }
    const start = bucketStart(bar.time, resolution);
    const kept = bucket.filter((b) => b.time !== bar.time && bucketStart(b.time, resolution) === start);
    kept.push(bar);
    kept.sort((a, b) => a.time - b.time);
    buckets.set(key, kept);
    const out = info.aggregated ? foldBars(start, kept, resolution) : { ...bar, resolution };
    lastBars.set(key, out);
    try {
      l.params.onRealtimeCallback(out);
      l.failed = false;
    } catch (error) {
      if (!l.failed) deps.capture(error, { candle_path: 'realtime' });
      l.failed = true;
    }
  }

  function subscribe(params: SubscribeParams): void {
    const info = resolutionInfo(params.resolution);
    const key = `${params.marketId}/${info.base}`;
    const old = listeners.get(params.listenerGuid);
    deps.stream?.subscribeCandle(params.marketId, info.base);
    if (old) {
      old.stop();
      old.recovery.dispose();
      listeners.delete(params.listenerGuid);
      deps.stream?.unsubscribeCandle(old.params.marketId, resolutionInfo(old.params.resolution).base);
    }
    const last = lastBars.get(barKey(params.marketId, params.resolution)) ?? null;
    const listener = { params, key, failed: false } as Listener;
    listener.recovery = new CandleRecovery({
      lastBar: last,
      interval: info.baseInterval,
      connected: deps.isConnected(),
      waitingForHistory: params.waitForHistory ?? false,
      mark: prefs.showMarkPriceCandles,
      now: deps.now,
      capture: deps.capture,
      fetch: async (from, to, signal) => {
        const bars = await fetchRecoveryBars(
          deps.source,
          { marketId: params.marketId, base: info.base, interval: info.baseInterval, raw: prefs.showRawPrices, mark: prefs.showMarkPriceCandles, from, to },
          signal,
        );
        return deps.toDisplay ? bars.map(deps.toDisplay) : bars;
      },
      emit: (bar, fromRecovery) => emitTo(listener, bar, fromRecovery),
    });
    listener.stop = deps.watchLiveCandles?.(key, (bars) => bars.forEach((b) => listener.recovery.push(b))) ?? (() => {});
    listeners.set(params.listenerGuid, listener);
  }

  function unsubscribe(listenerGuid: string): void {
    const l = listeners.get(listenerGuid);
    if (!l) return;
    listeners.delete(listenerGuid);
    l.stop();
    l.recovery.dispose();
    deps.stream?.unsubscribeCandle(l.params.marketId, resolutionInfo(l.params.resolution).base);
  }

  function widen(params: HistoryParams): HistoryRequest {
    const t = lookBackInterval(params.resolution);
    const fromMs = Math.min(params.from * 1000, params.to * 1000 - params.countBack * t);
    const start = bucketStart(bucketStart(fromMs, params.resolution) - 1, params.resolution);
    return {
      marketId: params.marketId,
      resolution: params.resolution,
      from: Math.floor(start / 1000),
      to: params.to,
      countBack: params.countBack + 1,
      showRawPrices: prefs.showRawPrices,
      showMarkPriceCandles: prefs.showMarkPriceCandles,
      strict: true,
      completeBoundary: true,
    };
  }

  const keyOf = (r: HistoryRequest) =>
    [r.marketId, r.resolution, r.from, r.to, r.countBack, r.showRawPrices ? 'raw' : '', r.showMarkPriceCandles ? 'mark' : '', r.completeBoundary ? 'whole' : ''].join('|');

  function finish(request: InitialRequest): void {
    request.done = true;
    if (request.timer) clearTimeout(request.timer);
    request.timer = null;
    if (request.wake) wakers.delete(request.wake);
    if (inFlight.get(request.key) === request) inFlight.delete(request.key);
  }

  function cancel(request: InitialRequest, reason: CancelReason): void {
    if (request.done) return;
    finish(request);
    request.controller.abort();
    const callers = request.callers.splice(0);
    for (const c of callers) c.reject(new CandleHistoryCancelledError(reason));
  }

  function stillOwned(request: InitialRequest): boolean {
    const active = deps.hooks.isHistoryActive;
    return request.callers.some((c) => (active ? active(c.owner) : true));
  }

  /** Waits for the stream to come back, or `ms` when connected; resolves false when cancelled. */
  function pause(request: { timer: ReturnType<typeof setTimeout> | null; wake: (() => void) | null; done: boolean }, ms: number): Promise<void> {
    return new Promise((resolve) => {
      const wake = () => {
        if (request.timer) clearTimeout(request.timer);
        request.timer = null;
        wakers.delete(wake);
        request.wake = null;
        resolve();
      };
      request.wake = wake;
      wakers.add(wake);
      if (deps.isConnected()) request.timer = setTimeout(wake, ms);
    });
  }

  async function run(request: InitialRequest): Promise<void> {
    let failures = 0;
    let epoch = connectionEpoch;
    const gen = generation;
    for (;;) {
      if (request.done || gen !== generation) return;
      if (!stillOwned(request)) return cancel(request, 'cancelled');
      try {
        const bars = await fetchCandleHistory({ source: deps.source, now: deps.now }, { ...request.req, signal: request.controller.signal });
        if (request.done || gen !== generation) return;
        finish(request);
        for (const c of request.callers.splice(0)) {
          deps.hooks.onInitialHistorySuccess?.(c.owner);
          c.resolve(bars.map((b) => ({ ...b })));
        }
        return;
      } catch (error) {
        if (request.done || gen !== generation) return;
        if (epoch !== connectionEpoch) {
          failures = 0;
          epoch = connectionEpoch;
        }
        failures++;
        const connected = deps.isConnected();
        if (failures === REPORTED_FAILURE) {
          const aborted = error instanceof Error && error.name === 'AbortError';
          if (connected && !aborted && !isQuietFailure(error)) deps.capture(error, { candle_path: 'initial' });
          for (const c of request.callers) deps.hooks.onInitialHistoryError?.(c.owner, error);
        }
        const before = connectionEpoch;
        await pause(request, retryDelay(failures));
        if (connectionEpoch !== before) {
          failures = 0;
          epoch = connectionEpoch;
        }
        if (request.endsNow) {
          const nowSec = Math.floor(deps.now() / 1000);
          const shift = nowSec - request.req.to;
          if (shift > 0) request.req = { ...request.req, from: request.req.from + shift, to: nowSec };
        }
      }
    }
  }

  function fetchInitialHistory(params: HistoryParams): Promise<ChartBar[]> {
    resolutionInfo(params.resolution);
    const owner = deps.hooks.getHistoryOwner();
    const req = widen(params);
    const key = keyOf(req);
    // the same owner asking for something else supersedes its older request
    for (const other of [...inFlight.values()]) {
      if (other.key === key) continue;
      const mine = other.callers.filter((c) => c.owner === owner);
      if (mine.length === 0) continue;
      other.callers = other.callers.filter((c) => c.owner !== owner);
      for (const c of mine) c.reject(new CandleHistoryCancelledError('superseded'));
      if (other.callers.length === 0) cancel(other, 'superseded');
    }
    return new Promise<ChartBar[]>((resolve, reject) => {
      const caller: Caller = { owner, resolve, reject };
      const existing = inFlight.get(key);
      if (existing) {
        existing.callers.push(caller);
        return;
      }
      const request: InitialRequest = {
        key,
        req,
        callers: [caller],
        controller: new AbortController(),
        timer: null,
        wake: null,
        done: false,
        endsNow: params.to * 1000 >= deps.now() - resolutionInfo(params.resolution).interval,
      };
      inFlight.set(key, request);
      void run(request);
    });
  }

  async function fetchHistory(params: HistoryParams & { signal?: AbortSignal }): Promise<ChartBar[]> {
    const owner = deps.hooks.getHistoryOwner();
    const gen = generation;
    const end = bucketStart(params.to * 1000, params.resolution);
    const req: HistoryRequest = {
      ...widen({ ...params, to: Math.floor(end / 1000) }),
      to: Math.floor((end - 1) / 1000),
      signal: params.signal,
    };
    const state = { timer: null as ReturnType<typeof setTimeout> | null, wake: null as (() => void) | null, done: false };
    const onAbort = () => state.wake?.();
    params.signal?.addEventListener('abort', onAbort);
    let failures = 0;
    try {
      for (;;) {
        const owned = deps.hooks.isHistoryActive ? deps.hooks.isHistoryActive(owner) : true;
        if (!owned || params.signal?.aborted || gen !== generation) throw new CandleHistoryCancelledError('cancelled');
        try {
          return await fetchCandleHistory({ source: deps.source, now: deps.now }, req);
        } catch (error) {
          if (params.signal?.aborted || gen !== generation) throw new CandleHistoryCancelledError('cancelled');
          failures++;
          if (failures === REPORTED_FAILURE && deps.isConnected() && !isQuietFailure(error)) deps.capture(error, { candle_path: 'pagination' });
          await pause(state, retryDelay(failures));
        }
      }
    } finally {
      params.signal?.removeEventListener('abort', onAbort);
      if (state.timer) clearTimeout(state.timer);
      if (state.wake) wakers.delete(state.wake);
    }
  }

  function prepareHistory(marketId: number, resolution: string, baseBars: readonly ChartBar[], isLatest: boolean): ChartBar[] {
    const bars = aggregateBars(baseBars, resolution);
    if (isLatest && baseBars.length > 0) {
      const key = barKey(marketId, resolution);
      const last = bars[bars.length - 1];
      lastBars.set(key, last);
      for (const l of listeners.values())
        if (l.params.marketId === marketId && l.params.resolution === resolution) l.recovery.historyReady(baseBars[baseBars.length - 1]);
      const start = bucketStart(baseBars[baseBars.length - 1].time, resolution);
      buckets.set(
        key,
        baseBars.filter((b) => bucketStart(b.time, resolution) === start),
      );
    }
    return bars;
  }

  function cancelInitialHistory(ownerKeyFilter?: (owner: string) => boolean): number {
    let n = 0;
    for (const request of [...inFlight.values()]) {
      if (ownerKeyFilter && !request.callers.some((c) => ownerKeyFilter(c.owner))) continue;
      cancel(request, 'cancelled');
      n++;
    }
    return n;
  }

  function invalidate(): void {
    generation++;
    cancelInitialHistory();
    lastBars.clear();
    buckets.clear();
    for (const l of listeners.values()) l.recovery.waitForHistory();
    deps.hooks.onHistoryInvalidated?.();
  }

  return {
    fetchInitialHistory,
    fetchHistory,
    prepareHistory,
    cancelInitialHistory,
    setHistory(marketId, resolution, lastBar) {
      if (lastBar) lastBars.set(barKey(marketId, resolution), lastBar);
      else lastBars.delete(barKey(marketId, resolution));
    },
    lastBar: (marketId, resolution) => lastBars.get(barKey(marketId, resolution)),
    currentBucket: (marketId, resolution) => buckets.get(barKey(marketId, resolution)) ?? [],
    resetHistory() {
      lastBars.clear();
      buckets.clear();
    },
    refresh() {
      const next = deps.preferences();
      if (next.showRawPrices !== prefs.showRawPrices || next.showMarkPriceCandles !== prefs.showMarkPriceCandles) {
        prefs = next;
        invalidate();
      }
    },
    clear: invalidate,
    subscribe,
    unsubscribe,
    dispose() {
      for (const guid of [...listeners.keys()]) unsubscribe(guid);
      invalidate();
      unwatch();
      wakers.clear();
    },
    get generation() {
      return generation;
    },
  };
}
