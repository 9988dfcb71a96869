// Price series of binary-option event windows: history pages, the live part from the stream while
// the window runs, a final load once it ended, and a cache shared by the views.
import { durationText } from '../channels';
import { isQuietFailure, UP_DOWN_PAGE_TIMEOUT_MS, withTimeout } from './history';
import { retryDelay, REPORTED_FAILURE } from './service';

export const UP_DOWN_FINE_WINDOW_MS = 3_600_000;
export const UP_DOWN_LEAD_SECONDS = 10;
export const UP_DOWN_PAGE_SECONDS = 86_400;
export const UP_DOWN_LIMIT = 3600;
export const UP_DOWN_LIVE_TAIL_MS = 5_000;
export const UP_DOWN_FINAL_TAIL_MS = 120_000;
export const UP_DOWN_RELOAD_MS = 3_000;
export const UP_DOWN_CACHE_COMPLETE = 32;
export const UP_DOWN_RELEASE_GRACE_MS = 10_000;

export interface UpDownPoint {
  /** seconds */
  timestamp: number;
  open: number;
  high: number;
  low: number;
  close: number;
}

export interface UpDownWindow {
  symbol: string;
  /** seconds */
  duration: number;
  /** ms */
  startAt: number;
  endAt: number;
}

export function upDownResolution(w: Pick<UpDownWindow, 'startAt' | 'endAt'>): '1s' | '30s' {
  return w.endAt - w.startAt <= UP_DOWN_FINE_WINDOW_MS ? '1s' : '30s';
}

/** The seconds a window's series covers: from a lead before its start to its end. */
export function upDownSeconds(w: Pick<UpDownWindow, 'startAt' | 'endAt'>): { resolution: '1s' | '30s'; first: number; last: number } {
  const resolution = upDownResolution(w);
  const step = resolution === '1s' ? 1 : 30;
  return { resolution, first: Math.floor(w.startAt / 1000) - Math.max(UP_DOWN_LEAD_SECONDS, step), last: Math.floor(w.endAt / 1000) };
}

export interface UpDownAnswer {
  code: number;
  message?: string;
  candles: Array<{ timestamp: number; open: unknown; high: unknown; low: unknown; close: unknown }>;
  next_cursor?: string | number;
}

export interface UpDownQuery {
  symbol: string;
  duration: string;
  resolution: string;
  start_timestamp: number;
  end_timestamp: number;
  limit: number;
}

export type UpDownSource = (q: UpDownQuery, signal: AbortSignal) => Promise<UpDownAnswer>;

const num = (v: unknown) => (typeof v === 'number' ? v : Number(v));

/** Candles between two seconds (inclusive), in pages of a day; oldest first, one per second. */
export async function fetchUpDownCandles(source: UpDownSource, w: UpDownWindow, resolution: string, from: number, to: number): Promise<UpDownPoint[]> {
  const byTime = new Map<number, UpDownPoint>();
  let start = from;
  while (start <= to) {
    const end = Math.min(to, start + UP_DOWN_PAGE_SECONDS - 1);
    const q: UpDownQuery = { symbol: w.symbol.toLowerCase(), duration: durationText(w.duration), resolution, start_timestamp: start, end_timestamp: end, limit: UP_DOWN_LIMIT };
    const answer = await withTimeout((s) => source(q, s), UP_DOWN_PAGE_TIMEOUT_MS);
    if (answer.code !== 200) throw new Error(answer.message || 'Up/down candles failed');
    for (const c of answer.candles ?? []) byTime.set(c.timestamp, { timestamp: c.timestamp, open: num(c.open), high: num(c.high), low: num(c.low), close: num(c.close) });
    const cursor = answer.next_cursor === undefined || answer.next_cursor === '' ? NaN : Number(answer.next_cursor);
    start = Number.isFinite(cursor) && cursor > start && cursor <= end ? cursor : end + 1;
  }
  return [...byTime.values()].sort((a, b) => a.timestamp - b.timestamp);
}

/** Keeps the window's seconds and makes the candle of the last second flat at its open. */
export function clipUpDown(points: readonly UpDownPoint[], first: number, last: number): UpDownPoint[] {
  return points
    .filter((p) => p.timestamp >= first && p.timestamp <= last)
    .map((p) => (p.timestamp === last ? { ...p, high: p.open, low: p.open, close: p.open } : p));
}

export interface UpDownState {
  candles: UpDownPoint[];
  resolution: '1s' | '30s';
  isLoading: boolean;
  isComplete: boolean;
}

export interface UpDownDeps {
  source: UpDownSource;
  now: () => number;
  isConnected: () => boolean;
  stream?: { subscribe(symbol: string, duration: number, resolution: string): void; unsubscribe(symbol: string, duration: number, resolution: string): void };
  /** the store's live series of the window's channel */
  watchLive?: (key: string, listener: (points: readonly UpDownPoint[]) => void) => () => void;
  capture?: (error: unknown, tags: Record<string, string>) => void;
}

export interface UpDownSeries {
  getState(): UpDownState;
  subscribe(listener: () => void): () => void;
  refresh(): void;
  dispose(): void;
}

export function createUpDownSeries(w: UpDownWindow, deps: UpDownDeps): UpDownSeries {
  const { resolution, first, last } = upDownSeconds(w);
  let state: UpDownState = { candles: [], resolution, isLoading: true, isComplete: false };
  const listeners = new Set<() => void>();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let disposed = false;
  let phase: 'waiting' | 'live' | 'final' | 'done' = 'waiting';
  let stopLive: (() => void) | null = null;
  let failures = 0;

  const set = (patch: Partial<UpDownState>) => {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  };
  const later = (ms: number, run: () => void) => {
    const t = setTimeout(() => {
      timers.delete(t);
      if (!disposed) run();
    }, Math.max(0, ms));
    timers.add(t);
  };
  const merge = (points: readonly UpDownPoint[]) => {
    const byTime = new Map(state.candles.map((p) => [p.timestamp, p]));
    for (const p of points) byTime.set(p.timestamp, p);
    return clipUpDown([...byTime.values()].sort((a, b) => a.timestamp - b.timestamp), first, last);
  };

  async function load(then: () => void): Promise<void> {
    const to = Math.min(last, Math.floor(deps.now() / 1000));
    try {
      const points = await fetchUpDownCandles(deps.source, w, resolution, first, to);
      if (disposed) return;
      failures = 0;
      set({ candles: merge(points), isLoading: false });
      then();
    } catch (error) {
      if (disposed) return;
      failures++;
      if (failures === REPORTED_FAILURE && !isQuietFailure(error)) deps.capture?.(error, { candle_path: 'initial' });
      if (deps.isConnected()) later(retryDelay(failures), () => void load(then));
    }
  }

  function startLive(): void {
    phase = 'live';
    deps.stream?.subscribe(w.symbol, w.duration, resolution);
    const key = `${w.symbol.toUpperCase()}:${w.duration}:${resolution}`;
    const unwatch = deps.watchLive?.(key, (points) => {
      if (!state.isLoading) set({ candles: merge(points) });
    });
    stopLive = () => {
      unwatch?.();
      deps.stream?.unsubscribe(w.symbol, w.duration, resolution);
      stopLive = null;
    };
    void load(() => {});
    later(w.endAt + UP_DOWN_LIVE_TAIL_MS - deps.now(), startFinal);
  }

  function finalLoad(): void {
    void load(() => {
      const lastCandle = state.candles[state.candles.length - 1];
      if ((!lastCandle || lastCandle.timestamp < last) && deps.now() < w.endAt + UP_DOWN_FINAL_TAIL_MS) later(UP_DOWN_RELOAD_MS, finalLoad);
      else {
        phase = 'done';
        set({ isComplete: true });
      }
    });
  }

  function startFinal(): void {
    phase = 'final';
    stopLive?.();
    finalLoad();
  }

  function start(): void {
    const now = deps.now();
    if (now >= w.endAt + UP_DOWN_LIVE_TAIL_MS) startFinal();
    else if (now >= first * 1000) startLive();
    else later(first * 1000 - now, startLive);
  }
  start();

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    refresh() {
      if (phase === 'live') void load(() => {});
    },
    dispose() {
      disposed = true;
      stopLive?.();
      for (const t of timers) clearTimeout(t);
      timers.clear();
      listeners.clear();
    },
  };
}

export interface UpDownCache {
  acquire(w: UpDownWindow): { series: UpDownSeries; release: () => void };
  /** refreshes every referenced series (after a reconnection) */
  refreshAll(): void;
  readonly size: number;
}

export const upDownCacheKey = (w: UpDownWindow) => [w.symbol.toUpperCase(), w.duration, w.startAt, w.endAt].join(':');

export function createUpDownCache(make: (w: UpDownWindow) => UpDownSeries): UpDownCache {
  interface Entry {
    series: UpDownSeries;
    refs: number;
    timer: ReturnType<typeof setTimeout> | null;
  }
  const entries = new Map<string, Entry>();
  /** unreferenced complete series, least recently released first */
  const idle: string[] = [];

  const drop = (key: string) => {
    const e = entries.get(key);
    if (!e) return;
    if (e.timer) clearTimeout(e.timer);
    e.series.dispose();
    entries.delete(key);
    const i = idle.indexOf(key);
    if (i >= 0) idle.splice(i, 1);
  };

  return {
    acquire(w) {
      const key = upDownCacheKey(w);
      let e = entries.get(key);
      if (!e) entries.set(key, (e = { series: make(w), refs: 0, timer: null }));
      e.refs++;
      if (e.timer) clearTimeout(e.timer);
      e.timer = null;
      const i = idle.indexOf(key);
      if (i >= 0) idle.splice(i, 1);
      const entry = e;
      let released = false;
      return {
        series: entry.series,
        release() {
          if (released) return;
          released = true;
          entry.refs--;
          if (entry.refs > 0) return;
          if (entry.series.getState().isComplete) {
            idle.push(key);
            while (idle.length > UP_DOWN_CACHE_COMPLETE) drop(idle[0]);
          } else {
            entry.timer = setTimeout(() => drop(key), UP_DOWN_RELEASE_GRACE_MS);
          }
        },
      };
    },
    refreshAll() {
      for (const e of entries.values()) if (e.refs > 0) e.series.refresh();
    },
    get size() {
      return entries.size;
    },
  };
}
