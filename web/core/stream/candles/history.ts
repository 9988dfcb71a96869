// Candle history from the exchange: backwards pages, the three price modes, open linking and the
// check that the first bucket is whole.
import { BASE_INTERVALS, bucketStart, resolutionInfo, type ChartBar } from './resolution';

export const HISTORY_PAGE_TIMEOUT_MS = 15_000;
export const RECOVERY_PAGE_TIMEOUT_MS = 5_000;
export const UP_DOWN_PAGE_TIMEOUT_MS = 10_000;
export const HISTORY_PAGE_SIZE = 500;
/** 2025-01-01T00:00:00Z: the exchange holds no candles before it */
export const HISTORY_EPOCH_MS = 1_735_689_600_000;
/** starts at or before this are not real times */
export const HISTORY_MIN_START_MS = 10_000_000_000;

export type CancelReason = 'cancelled' | 'superseded';

export class CandleHistoryCancelledError extends Error {
  readonly reason: CancelReason;
  constructor(reason: CancelReason) {
    super('Candle history cancelled');
    this.name = 'CandleHistoryCancelledError';
    this.reason = reason;
  }
}

export function timeoutError(): Error {
  const e = new Error('Candle request timeout');
  e.name = 'TimeoutError';
  return e;
}

export function abortError(message = 'Candle request aborted'): Error {
  const e = new Error(message);
  e.name = 'AbortError';
  return e;
}

/** Time-outs and aborts are not worth a report. */
export function isQuietFailure(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  if (error.name === 'TimeoutError' || error.name === 'AbortError' || error instanceof CandleHistoryCancelledError) return true;
  if (error instanceof TypeError && /fetch/i.test(error.message)) return true;
  const status = (error as { status?: unknown; response?: { status?: unknown } }).status ?? (error as { response?: { status?: unknown } }).response?.status;
  return typeof status === 'number' && (status === 429 || status >= 500);
}

/** Runs `work` with its own abort signal, failing after `ms` or when `outer` aborts. */
export function withTimeout<T>(work: (signal: AbortSignal) => Promise<T>, ms: number, outer?: AbortSignal, abortMessage?: string): Promise<T> {
  if (outer?.aborted) return Promise.reject(abortError(abortMessage));
  const controller = new AbortController();
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => {
      cleanup();
      controller.abort();
      reject(abortError(abortMessage));
    };
    const timer = setTimeout(() => {
      cleanup();
      controller.abort();
      reject(timeoutError());
    }, ms);
    const cleanup = () => {
      clearTimeout(timer);
      outer?.removeEventListener('abort', onAbort);
    };
    outer?.addEventListener('abort', onAbort);
    work(controller.signal).then(
      (v) => {
        cleanup();
        resolve(v);
      },
      (e: unknown) => {
        cleanup();
        reject(e);
      },
    );
  });
}

export interface WireCandle {
  t: number;
  o: number | string;
  h: number | string;
  l: number | string;
  c: number | string;
  O?: number | string | null;
  H?: number | string | null;
  L?: number | string | null;
  C?: number | string | null;
  v?: number | string;
  V?: number | string;
  i?: number;
}

export interface CandleAnswer {
  code: number;
  message?: string;
  c: WireCandle[];
}

export interface CandleQuery {
  market_id: number;
  resolution: string;
  start_timestamp: number;
  end_timestamp: number;
  count_back: number;
  merge_mark_price?: boolean;
  connect_opens?: boolean;
}

/** The two exchange operations the candle code needs. */
export interface CandleSource {
  candles(query: CandleQuery, signal: AbortSignal): Promise<CandleAnswer>;
  markPriceCandles(query: CandleQuery, signal: AbortSignal): Promise<CandleAnswer>;
}

const num = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? 0));

export function tradeBar(c: WireCandle, marketId: number, resolution: string, raw: boolean): ChartBar {
  const useRaw = raw && c.O !== undefined && c.O !== null;
  return {
    time: c.t,
    open: num(useRaw ? c.O : c.o),
    high: num(useRaw ? c.H : c.h),
    low: num(useRaw ? c.L : c.l),
    close: num(useRaw ? c.C : c.c),
    volume: num(c.V),
    volumeBase: num(c.v),
    lastTradeId: num(c.i),
    marketId,
    resolution,
  };
}

export function markBar(c: WireCandle, marketId: number, resolution: string): ChartBar {
  return { time: c.t, open: num(c.o), high: num(c.h), low: num(c.l), close: num(c.c), volume: 0, volumeBase: 0, lastTradeId: 0, marketId, resolution };
}

/** Each bar opens at the previous close; high and low widen to include it. */
export function linkOpens(bars: ChartBar[]): ChartBar[] {
  for (let k = 1; k < bars.length; k++) {
    const open = bars[k - 1].close;
    const b = bars[k];
    bars[k] = { ...b, open, high: Math.max(b.high, open), low: Math.min(b.low, open) };
  }
  return bars;
}

export interface HistoryRequest {
  marketId: number;
  /** chart resolution */
  resolution: string;
  /** seconds */
  from: number;
  to: number;
  countBack: number;
  showRawPrices: boolean;
  showMarkPriceCandles: boolean;
  strict: boolean;
  completeBoundary: boolean;
  signal?: AbortSignal;
}

export interface HistoryDeps {
  source: CandleSource;
  now: () => number;
}

function answerOrFail(answer: CandleAnswer, fallback: string): WireCandle[] {
  if (answer.code !== 200) throw new Error(answer.message || fallback);
  return answer.c ?? [];
}

/** Backward pages of one operation between `fromMs` and `toMs`, oldest first. */
async function fetchPages(
  deps: HistoryDeps,
  op: 'candles' | 'markPriceCandles',
  base: Omit<CandleQuery, 'start_timestamp' | 'end_timestamp' | 'count_back'>,
  fromMs: number,
  toMs: number,
  wanted: number,
  strict: boolean,
  signal: AbortSignal | undefined,
): Promise<WireCandle[]> {
  let out: WireCandle[] = [];
  let cursor = toMs;
  let left = wanted;
  while (left > 0 && cursor > fromMs) {
    const count = Math.min(HISTORY_PAGE_SIZE, left);
    const query: CandleQuery = { ...base, start_timestamp: fromMs, end_timestamp: Math.min(cursor, deps.now()), count_back: count };
    let page: WireCandle[];
    try {
      page = strict
        ? answerOrFail(await withTimeout((s) => deps.source[op](query, s), HISTORY_PAGE_TIMEOUT_MS, signal), 'Candle history failed')
        : answerOrFail(await deps.source[op](query, signal ?? new AbortController().signal), 'Candle history failed');
    } catch (e) {
      if (strict) throw e;
      break;
    }
    if (page.length === 0) break;
    out = page.concat(out);
    left -= page.length;
    cursor = page[0].t - 1;
    if (page.length < count) break;
  }
  return out;
}

/** Base bars of `req` (oldest first), without the boundary completion. */
async function fetchRange(deps: HistoryDeps, req: HistoryRequest, fromMs: number, toMs: number, countBack: number): Promise<ChartBar[]> {
  const info = resolutionInfo(req.resolution);
  const base = info.base;
  const common = { market_id: req.marketId, resolution: base };
  let bars: ChartBar[];
  if (req.showMarkPriceCandles) {
    const [marks, trades] = await Promise.all([
      fetchPages(deps, 'markPriceCandles', { ...common, connect_opens: true }, fromMs, toMs, countBack, req.strict, req.signal),
      fetchPages(deps, 'candles', common, fromMs, toMs, countBack, req.strict, req.signal),
    ]);
    const volumes = new Map(trades.map((t) => [t.t, t]));
    bars = marks.map((m) => {
      const bar = markBar(m, req.marketId, base);
      const t = volumes.get(m.t);
      return t ? { ...bar, volume: num(t.V), volumeBase: num(t.v) } : bar;
    });
  } else if (req.showRawPrices) {
    bars = (await fetchPages(deps, 'candles', common, fromMs, toMs, countBack, req.strict, req.signal)).map((c) => tradeBar(c, req.marketId, base, true));
  } else {
    bars = (await fetchPages(deps, 'candles', { ...common, merge_mark_price: true }, fromMs, toMs, countBack, req.strict, req.signal)).map((c) => tradeBar(c, req.marketId, base, false));
  }
  const now = deps.now();
  bars = bars.filter((b) => b.time <= now);
  return req.showRawPrices && !req.showMarkPriceCandles ? bars : linkOpens(bars);
}

/** Bars run without gaps on the base interval from `start` to `lastTime`. */
function isContiguous(bars: readonly ChartBar[], start: number, lastTime: number, baseInterval: number): boolean {
  if (bars.length === 0 || bars[0].time !== start || bars[bars.length - 1].time !== lastTime) return false;
  for (let k = 1; k < bars.length; k++) if (bars[k].time - bars[k - 1].time !== baseInterval) return false;
  return true;
}

/** History fetch: base bars of the period (seconds), oldest first. */
export async function fetchCandleHistory(deps: HistoryDeps, req: HistoryRequest): Promise<ChartBar[]> {
  const info = resolutionInfo(req.resolution);
  const fromMs = req.from * 1000;
  const toMs = req.to * 1000;
  if (toMs <= HISTORY_EPOCH_MS || fromMs <= HISTORY_MIN_START_MS) return [];
  const countBack = info.interval > info.baseInterval ? Math.ceil((toMs - fromMs) / info.baseInterval) : req.countBack;
  let bars = await fetchRange(deps, req, fromMs, toMs, countBack);
  if (!req.completeBoundary) return bars;
  const start = bucketStart(fromMs, req.resolution);
  bars = bars.filter((b) => b.time >= start);
  if (bars.length === 0 || bars[0].time <= HISTORY_EPOCH_MS) return bars;
  if (bars[0].time !== start) {
    const firstTime = bars[0].time;
    const missing = Math.round((firstTime - start) / info.baseInterval);
    const before = (await fetchRange(deps, { ...req, strict: true }, start - info.baseInterval, firstTime - 1, missing + 1)).filter(
      (b) => b.time >= start && b.time < firstTime,
    );
    if (!isContiguous(before, start, firstTime - info.baseInterval, info.baseInterval)) throw new Error('Incomplete candle history boundary');
    bars = before.concat(bars);
    if (!(req.showRawPrices && !req.showMarkPriceCandles)) linkOpens(bars);
  }
  return bars;
}

export { BASE_INTERVALS };
