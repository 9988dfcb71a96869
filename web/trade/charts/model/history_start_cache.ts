// Earliest candle time seen per (market, base resolution, price mode): tells the listing line
// whether the loaded history reaches back before the market's launch.
import type { PriceMode } from './chart_ticker';

export const HISTORY_START_CACHE_LIMIT = 256;

export class HistoryStartCache {
  private readonly starts = new Map<string, number>();
  private readonly listeners = new Set<() => void>();

  constructor(private readonly limit = HISTORY_START_CACHE_LIMIT) {}

  static key(marketId: number, baseResolution: string, mode: PriceMode): string {
    return `${marketId}:${baseResolution}:${mode}`;
  }

  get(key: string): number | undefined {
    return this.starts.get(key);
  }

  get size(): number {
    return this.starts.size;
  }

  /** Lowers the start of `key` to `time` (ms); a later time never raises it. */
  record(key: string, time: number): void {
    if (!Number.isFinite(time)) return;
    const old = this.starts.get(key);
    if (old !== undefined && old <= time) return;
    // insertion order is kept: a lowered key keeps its place
    this.starts.set(key, time);
    if (this.starts.size > this.limit) {
      for (const k of this.starts.keys()) {
        if (this.starts.size <= this.limit) break;
        if (k !== key) this.starts.delete(k);
      }
    }
    for (const l of [...this.listeners]) l();
  }

  /** True only when a start is known and lies before `time`. */
  startsBefore(key: string, time: number): boolean {
    const start = this.starts.get(key);
    return start !== undefined && start < time;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  clear(): void {
    if (this.starts.size === 0) return;
    this.starts.clear();
    for (const l of [...this.listeners]) l();
  }
}
