// Fill marks: the account's filled orders of a market grouped per bar and side, the paged fetch of
// inactive orders behind them, and the tracker that refreshes only what a new fill touched.
import { OrderStatus, OrderType } from '../../../core/rest/enumerations';
import { barTime, normaliseTimeMs } from './chart_ticker';

export const FILL_PAGE_SIZE = 100;
export const FILL_ORDER_CAP = 500;

/** The fields of an order the marks read (wire text or numbers). */
export interface FillOrder {
  order_id: string;
  is_ask: boolean;
  type: string;
  status: string;
  updated_at: number;
  filled_base_amount: number | string;
  filled_quote_amount: number | string;
}

export interface InactiveOrdersPage {
  orders: FillOrder[];
  next_cursor?: string;
}

export interface InactiveOrdersQuery {
  limit: number;
  cursor?: string;
  account_index: number;
  market_id: number;
  ask_filter: number;
  between_timestamps: string;
}

export interface FetchedFills {
  orders: FillOrder[];
  complete: boolean;
}

/** Pages of 100 from `from` to `to` (seconds) while a cursor comes back, stopping at 500 or more orders. */
export async function fetchFillOrders(
  fetchPage: (query: InactiveOrdersQuery) => Promise<InactiveOrdersPage>,
  accountIndex: number,
  marketId: number,
  from: number,
  to: number,
): Promise<FetchedFills> {
  const orders: FillOrder[] = [];
  let cursor: string | undefined;
  for (;;) {
    let page: InactiveOrdersPage;
    try {
      page = await fetchPage({
        limit: FILL_PAGE_SIZE,
        ...(cursor ? { cursor } : {}),
        account_index: accountIndex,
        market_id: marketId,
        ask_filter: -1,
        between_timestamps: `${Math.floor(from)}-${Math.floor(to)}`,
      });
    } catch {
      return { orders, complete: false };
    }
    orders.push(...(page.orders ?? []));
    if (orders.length >= FILL_ORDER_CAP || !page.next_cursor) return { orders, complete: true };
    cursor = page.next_cursor;
  }
}

const num = (v: number | string): number => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** Filled orders with an id updated in [fromSec, toSec], merged by id (the later update wins). */
export function mergeFilledOrders(lists: readonly (readonly FillOrder[])[], fromSec: number, toSec: number): FillOrder[] {
  const byId = new Map<string, FillOrder>();
  for (const list of lists)
    for (const o of list) {
      if (o.status !== OrderStatus.Filled || !o.order_id) continue;
      const t = normaliseTimeMs(o.updated_at) / 1000;
      if (t < fromSec || t > toSec) continue;
      const old = byId.get(o.order_id);
      if (!old || normaliseTimeMs(old.updated_at) < normaliseTimeMs(o.updated_at)) byId.set(o.order_id, o);
    }
  return [...byId.values()];
}

export interface FillGroup {
  /** bar start, ms */
  barTime: number;
  isAsk: boolean;
  count: number;
  totalBase: number;
  totalQuote: number;
  average: number;
}

/** Groups filled orders by (bar, side); TWAP orders count for nothing and a group of them alone is dropped. */
export function groupFills(orders: readonly FillOrder[], resolution: string): FillGroup[] {
  const groups = new Map<string, FillGroup>();
  for (const o of orders) {
    if (o.type === OrderType.Twap) continue;
    const bar = barTime(o.updated_at, resolution);
    const key = `${bar}_${o.is_ask ? 'ask' : 'bid'}`;
    let g = groups.get(key);
    if (!g) {
      g = { barTime: bar, isAsk: o.is_ask, count: 0, totalBase: 0, totalQuote: 0, average: 0 };
      groups.set(key, g);
    }
    g.count++;
    g.totalBase += num(o.filled_base_amount);
    g.totalQuote += num(o.filled_quote_amount);
  }
  const out = [...groups.values()].filter((g) => g.count > 0);
  for (const g of out) g.average = g.totalBase > 0 ? g.totalQuote / g.totalBase : 0;
  return out.sort((a, b) => a.barTime - b.barTime || Number(b.isAsk) - Number(a.isAsk));
}

export interface FillTextFormat {
  isSpot: boolean;
  baseSymbol: string;
  formatSize: (n: number) => string;
  formatPrice: (n: number) => string;
}

/** "Long 1.5 BTC at avg 100.25 (2 orders)". */
export function fillText(g: FillGroup, f: FillTextFormat, separator = ' '): string {
  const side = g.isAsk ? (f.isSpot ? 'Sell' : 'Short') : f.isSpot ? 'Buy' : 'Long';
  return `${side}${separator}${f.formatSize(g.totalBase)} ${f.baseSymbol} at avg ${f.formatPrice(g.average)} (${g.count} ${g.count > 1 ? 'orders' : 'order'})`;
}

export const MARK_COLORS = { gray0: '#F3F3F3', green5: '#32D695', green7: '#1BD289', red5: '#FF4C61', red7: '#FF384F' } as const;

export interface FillMark {
  id: string;
  time: number;
  color: { background: string; border: string };
  text: string;
  label: 'B' | 'S';
  labelFontColor: string;
  borderWidth: 0;
  hoveredBorderWidth: 0;
  minSize: 14;
}

export function fillMark(g: FillGroup, f: FillTextFormat): FillMark {
  const seconds = Math.floor(g.barTime / 1000);
  return {
    id: `${seconds}_${g.isAsk ? 'ask' : 'bid'}`,
    time: seconds,
    color: g.isAsk ? { background: MARK_COLORS.red5, border: MARK_COLORS.red7 } : { background: MARK_COLORS.green5, border: MARK_COLORS.green7 },
    text: fillText(g, f),
    label: g.isAsk ? 'S' : 'B',
    labelFontColor: MARK_COLORS.gray0,
    borderWidth: 0,
    hoveredBorderWidth: 0,
    minSize: 14,
  };
}

// ---- tracker -----------------------------------------------------------------------------------

export const FILL_DEBOUNCE_MS = 750;
export const FILL_WINDOW_MS = 5_000;

interface Remembered {
  from: number;
  expiresAt: number;
}

interface LoadedRange {
  resolution: string;
  from: number;
  to: number;
}

export interface FillMarksTrackerDeps {
  now: () => number;
  /** refreshes the marks of every chart showing the market; returns how many charts it refreshed */
  refreshMarket: (marketId: number) => number;
}

/** Remembers where new fills start so that a refresh after a fill loads only from there on. */
export class FillMarksTracker {
  private pending = new Map<number, number>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private starts = new Map<number, Remembered>();
  private ranges = new Map<number, LoadedRange>();
  private gen = 0;

  constructor(private readonly deps: FillMarksTrackerDeps) {}

  get generation(): number {
    return this.gen;
  }

  /** New fills {marketId, time in s}: the earliest per market, refreshed after 750 ms. */
  noteFills(fills: readonly { marketId: number; time: number }[]): void {
    for (const f of fills) {
      const old = this.pending.get(f.marketId);
      if (old === undefined || f.time < old) this.pending.set(f.marketId, f.time);
    }
    if (this.pending.size === 0 || this.timer) return;
    this.timer = setTimeout(() => this.flush(), FILL_DEBOUNCE_MS);
  }

  private flush(): void {
    this.timer = null;
    const pending = this.pending;
    this.pending = new Map();
    for (const [marketId, from] of pending) {
      const refreshed = this.deps.refreshMarket(marketId);
      if (refreshed === 1) this.starts.set(marketId, { from, expiresAt: this.deps.now() + FILL_WINDOW_MS });
      else this.starts.delete(marketId);
    }
  }

  recordLoaded(marketId: number, resolution: string, from: number, to: number): void {
    this.ranges.set(marketId, { resolution, from, to });
  }

  /** The remembered start for an incremental load, handed out once and only when it still fits. */
  take(marketId: number, resolution: string, from: number, to: number): number | undefined {
    const start = this.starts.get(marketId);
    this.starts.delete(marketId);
    if (!start || start.expiresAt <= this.deps.now()) return undefined;
    const range = this.ranges.get(marketId);
    if (!range || range.resolution !== resolution || range.from > from || range.to < to) return undefined;
    if (start.from < from || start.from > to) return undefined;
    return start.from;
  }

  invalidate(): void {
    this.gen++;
    this.starts.clear();
    this.ranges.clear();
  }

  reset(): void {
    this.invalidate();
    this.pending.clear();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}

/**
 * Watches the store's inactive orders for fills not seen before: filled orders with an id whose
 * update is no older than the watch start minus 5 s.
 */
export class FillWatcher {
  private seen = new Set<string>();
  private start: number;

  constructor(private readonly now: () => number) {
    this.start = now() - FILL_WINDOW_MS;
  }

  reset(): void {
    this.seen.clear();
    this.start = this.now() - FILL_WINDOW_MS;
  }

  newFills(ordersByMarket: Readonly<Record<number, readonly FillOrder[]>>): { marketId: number; time: number }[] {
    const out: { marketId: number; time: number }[] = [];
    for (const [market, orders] of Object.entries(ordersByMarket))
      for (const o of orders) {
        if (o.status !== OrderStatus.Filled || !o.order_id) continue;
        const t = normaliseTimeMs(o.updated_at);
        if (t < this.start) continue;
        const key = `${o.order_id}:${o.updated_at}`;
        if (this.seen.has(key)) continue;
        this.seen.add(key);
        out.push({ marketId: Number(market), time: Math.floor(t / 1000) });
      }
    return out;
  }
}
