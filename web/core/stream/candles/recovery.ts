// Per-subscription recovery of live bars: while the stream is down (or history is not there yet)
// live bars are buffered; once back, the missed bars are fetched and emitted before the buffered ones.
import { abortError, isQuietFailure, RECOVERY_PAGE_TIMEOUT_MS, withTimeout, type CandleSource } from './history';
import { tradeBar, markBar, type WireCandle } from './history';
import type { ChartBar } from './resolution';

export const LIVE_BUFFER_MAX = 5_000;
export const RECOVERY_PAGE_INTERVALS = 499;
export const RECOVERY_YIELD_EVERY = 50;
/** waits before the 2nd to 4th attempts; the fifth failure gives up */
export const RECOVERY_RETRY_DELAYS_MS = [0, 3_000, 6_000, 10_000] as const;

export interface RecoveryOptions {
  lastBar: ChartBar | null;
  /** base interval in ms */
  interval: number;
  connected: boolean;
  waitingForHistory: boolean;
  /** bars from `from` (ms, inclusive) to `to` (ms), oldest first */
  fetch: (from: number, to: number, signal: AbortSignal) => Promise<ChartBar[]>;
  emit: (bar: ChartBar, fromRecovery: boolean) => void;
  now: () => number;
  /** mark-price candles: a checkpoint's close needs a strictly larger trade id */
  mark: boolean;
  capture?: (error: unknown, tags: Record<string, string>) => void;
}

const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function widen(a: ChartBar, b: ChartBar): Pick<ChartBar, 'high' | 'low' | 'lastTradeId' | 'volume' | 'volumeBase'> {
  return {
    high: Math.max(a.high, b.high),
    low: Math.min(a.low, b.low),
    lastTradeId: Math.max(a.lastTradeId, b.lastTradeId),
    volume: Math.max(a.volume, b.volume),
    volumeBase: Math.max(a.volumeBase, b.volumeBase),
  };
}

export class CandleRecovery {
  private last: ChartBar | null;
  private connected: boolean;
  private waiting: boolean;
  private recovering = false;
  private buffer = new Map<number, ChartBar>();
  private gap = false;
  private disposed = false;
  private run = 0;
  private controller: AbortController | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly o: RecoveryOptions) {
    this.last = o.lastBar;
    this.connected = o.connected;
    this.waiting = o.waitingForHistory;
  }

  get lastBar(): ChartBar | null {
    return this.last;
  }

  private get buffering(): boolean {
    return !this.connected || this.waiting || this.recovering;
  }

  /** A live bar from the stream. */
  push(bar: ChartBar): void {
    if (this.disposed) return;
    if (this.buffering) {
      this.buffer.set(bar.time, bar);
      if (this.buffer.size > LIVE_BUFFER_MAX) {
        const oldest = Math.min(...this.buffer.keys());
        this.buffer.delete(oldest);
        this.gap = true;
      }
      return;
    }
    if (this.last && bar.time < this.last.time) return;
    this.send(bar, false);
  }

  setConnected(connected: boolean): void {
    if (this.disposed || connected === this.connected) return;
    this.connected = connected;
    if (!connected) {
      this.abort();
      return;
    }
    if (!this.waiting) void this.recover();
  }

  /** History arrived (or was replaced): continue from its last bar. */
  historyReady(lastBar: ChartBar | null): void {
    if (this.disposed) return;
    this.last = lastBar;
    this.waiting = false;
    if (!this.connected) return;
    if (this.gap || this.buffer.size > 0) void this.recover();
  }

  /** History was invalidated: wait for new history. */
  waitForHistory(): void {
    this.abort();
    this.waiting = true;
    this.last = null;
  }

  dispose(): void {
    this.disposed = true;
    this.abort();
    this.buffer.clear();
  }

  private abort(): void {
    this.run++;
    this.recovering = false;
    this.controller?.abort();
    this.controller = null;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private send(bar: ChartBar, fromRecovery: boolean): void {
    this.last = bar;
    this.o.emit(bar, fromRecovery);
  }

  private async fetchMissed(run: number): Promise<ChartBar[]> {
    const from = this.last!.time;
    const startInterval = Math.floor(this.o.now() / this.o.interval);
    this.controller = new AbortController();
    let bars = await this.o.fetch(from, this.o.now() + 1, this.controller.signal);
    if (run !== this.run) throw abortError('Candle recovery aborted');
    const nowInterval = Math.floor(this.o.now() / this.o.interval);
    if (nowInterval !== startInterval) {
      const again = await this.o.fetch(nowInterval * this.o.interval, this.o.now() + 1, this.controller.signal);
      if (run !== this.run) throw abortError('Candle recovery aborted');
      const byTime = new Map(bars.map((b) => [b.time, b]));
      for (const b of again) byTime.set(b.time, b);
      bars = [...byTime.values()].sort((a, b) => a.time - b.time);
    }
    return bars;
  }

  private async recover(): Promise<void> {
    if (this.recovering) return;
    this.abort();
    const run = this.run;
    this.recovering = true;
    if (!this.last) {
      // nothing to continue from: the buffered bars stand as they are
      this.recovering = false;
      await this.drain(run, -Infinity);
      return;
    }
    for (let failures = 0; ; ) {
      try {
        const fetched = await this.fetchMissed(run);
        await this.replay(run, fetched);
        return;
      } catch (error) {
        if (run !== this.run || this.disposed) return;
        failures++;
        if (failures >= RECOVERY_RETRY_DELAYS_MS.length + 1) {
          if (!isQuietFailure(error)) this.o.capture?.(error, { candle_path: 'recovery' });
          this.recovering = false;
          this.gap = false;
          await this.drain(run, this.last?.time ?? -Infinity);
          return;
        }
        const wait = RECOVERY_RETRY_DELAYS_MS[failures - 1];
        if (wait > 0) {
          await new Promise<void>((resolve) => (this.timer = setTimeout(resolve, wait)));
          if (run !== this.run) return;
        }
      }
    }
  }

  private async replay(run: number, fetched: ChartBar[]): Promise<void> {
    const last = this.last!;
    const nowInterval = Math.floor(this.o.now() / this.o.interval) * this.o.interval;
    let n = 0;
    for (let bar of fetched) {
      if (bar.time < last.time) continue;
      if (bar.time === last.time && bar.time === nowInterval) {
        const wins = bar.lastTradeId > last.lastTradeId || (!this.o.mark && bar.lastTradeId === last.lastTradeId);
        bar = { ...bar, open: last.open, close: wins ? bar.close : last.close, ...widen(bar, last) };
      }
      const buffered = this.buffer.get(bar.time);
      if (buffered) {
        this.buffer.delete(bar.time);
        bar = { ...bar, close: buffered.lastTradeId >= bar.lastTradeId ? buffered.close : bar.close, ...widen(bar, buffered) };
      }
      this.send(bar, true);
      if (++n % RECOVERY_YIELD_EVERY === 0) {
        await yieldToPage();
        if (run !== this.run) return;
      }
    }
    this.recovering = false;
    this.gap = false;
    await this.drain(run, this.last?.time ?? -Infinity);
  }

  /** Emits buffered bars at or after `after`, oldest first. */
  private async drain(run: number, after: number): Promise<void> {
    const bars = [...this.buffer.values()].sort((a, b) => a.time - b.time);
    this.buffer.clear();
    let n = 0;
    for (const bar of bars) {
      if (bar.time < after) continue;
      this.send(bar, false);
      if (++n % RECOVERY_YIELD_EVERY === 0) {
        await yieldToPage();
        if (run !== this.run) return;
      }
    }
  }
}

/** The recovery fetch: pages of 499 base intervals, both kinds where the price mode needs them. */
export async function fetchRecoveryBars(
  source: CandleSource,
  q: { marketId: number; base: string; interval: number; raw: boolean; mark: boolean; from: number; to: number },
  signal: AbortSignal,
): Promise<ChartBar[]> {
  const out: ChartBar[] = [];
  const check = (a: { code: number; message?: string; c: WireCandle[] }) => {
    if (a.code !== 200) throw new Error(a.message || 'Candle recovery failed');
    return a.c ?? [];
  };
  for (let start = q.from; start < q.to; start += RECOVERY_PAGE_INTERVALS * q.interval) {
    const end = Math.min(q.to, start + RECOVERY_PAGE_INTERVALS * q.interval);
    const query = { market_id: q.marketId, resolution: q.base, start_timestamp: start, end_timestamp: end, count_back: 500 };
    const needMark = q.mark || !q.raw;
    const [trades, marks] = await withTimeout(
      (s) => Promise.all([source.candles(query, s).then(check), needMark ? source.markPriceCandles(query, s).then(check) : Promise.resolve([] as WireCandle[])]),
      RECOVERY_PAGE_TIMEOUT_MS,
      signal,
      'Candle recovery aborted',
    );
    const tradeByTime = new Map(trades.map((t) => [t.t, t]));
    if (q.mark) {
      for (const m of marks) {
        const t = tradeByTime.get(m.t);
        const bar = markBar(m, q.marketId, q.base);
        out.push(t ? { ...bar, volume: Number(t.V ?? 0), volumeBase: Number(t.v ?? 0) } : bar);
      }
    } else if (q.raw) {
      for (const t of trades) out.push(tradeBar(t, q.marketId, q.base, true));
    } else {
      const times = new Set([...trades.map((t) => t.t), ...marks.map((m) => m.t)]);
      const markByTime = new Map(marks.map((m) => [m.t, m]));
      for (const time of [...times].sort((a, b) => a - b)) {
        const t = tradeByTime.get(time);
        if (t && Number(t.V ?? 0) > 0) out.push(tradeBar(t, q.marketId, q.base, false));
        else if (markByTime.has(time)) out.push(markBar(markByTime.get(time)!, q.marketId, q.base));
        else if (t) out.push(tradeBar(t, q.marketId, q.base, false));
      }
    }
  }
  // pages meet at their edges: one bar per time
  const byTime = new Map(out.filter((b) => b.time >= q.from).map((b) => [b.time, b]));
  return [...byTime.values()].sort((a, b) => a.time - b.time);
}
