// The dispatcher of stream messages and the buffers between the stream and the global store.
// Market data is gathered and written in one store update per throttle interval; account data is
// queued and applied in one update per account throttle interval; a few snapshots go in at once.
// Book changes are folded into a pending map per price and published with the next animation frame
// (and at the latest with the market flush), so the ladder moves smoothly while the rest of the
// market data keeps its slower pace.
import { EventOrderBookStatus, TradeType } from '../rest/enumerations';
import {
  assetsFold,
  foldRfqs,
  ordersSnapshot,
  ordersUpdate,
  positionsSnapshot,
  positionsUpdate,
  pruneCurrentRfqIds,
  spotEntriesFold,
  tradesSnapshot,
  tradesUpdate,
  type PositionsUpdate,
} from './account_reducers';
import { agentChannelAccount, failAllPending, failExchange, isAgentErrorCode, isAgentUnauthorizedCode, isPendingExchange, newExchangeId, threadFromSnapshot, updatePending, type AgentThreads } from './agent_threads';
import { currentBoMarketId, knownAssetIds, type AppStoreApi, type StreamAppState } from './app_store';
import { channelAccount, channelPart } from './channels';
import type { StreamMessage } from './connection';
import { addPendingLevels, applyPendingBook, bookFromSnapshot, emptyPendingBook, isPendingBookEmpty, type PendingBook } from './order_book';
import type { AssetStats, MarketStats } from '../state/types';
import type { AccountEntry, AccountsMap, BookLevel, LiveCandle, StreamNotice, StreamOrder, StreamPoolInfo, StreamRfq, StreamTrade, StreamTransaction, UpDownCandle } from './records';
import { notifyTxListeners } from './tx_listeners';
import { currentMarketPrice, liveCandlesOfFlush, statsTimeMs } from './candles/live';

export const MARKET_TRADES_KEPT = 100;
export const UP_DOWN_POINTS_KEPT = 300;
export const SETTLED_BO_MARKET_TTL_MS = 600_000;
/** the least time between two publications of the book: at most about 20 ladder renders a second */
export const BOOK_PUBLISH_SPACING_MS = 50;

export type NotificationHandler = (notice: StreamNotice) => void;

export interface ThrottleSettings {
  /** ms between market flushes; null: at once after each message */
  throttleInterval: number | null;
  /** ms between account updates; null: at once */
  accountThrottleInterval: number | null;
}

export interface HandlerDeps {
  /** the global store (read at the time of use) */
  app: () => AppStoreApi;
  settings: () => ThrottleSettings;
  now?: () => number;
  log?: (text: string) => void;
  capture?: (error: unknown, tags: Record<string, string | number>) => void;
  newId?: () => string;
  /** runs the callback with the next frame; by default the next animation frame, else a 16 ms timer */
  requestFrame?: (callback: () => void) => void;
}

const nextFrame = (callback: () => void): void => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => callback());
  else setTimeout(callback, 16);
};

interface AccountUpdate {
  accountIndex: number;
  apply: (entry: AccountEntry) => AccountEntry;
}

type Obj = Record<string, unknown>;

function toLiveCandle(c: Obj, marketId: number, resolution: string, mark: boolean, raw: boolean): LiveCandle {
  if (mark) {
    return { time: c.t as number, open: c.o as number, high: c.h as number, low: c.l as number, close: c.c as number, volume: 0, volumeBase: 0, lastTradeId: 0, marketId, resolution };
  }
  const useRaw = raw && c.O !== undefined && c.O !== null;
  return {
    time: c.t as number,
    open: (useRaw ? c.O : c.o) as number,
    high: (useRaw ? c.H : c.h) as number,
    low: (useRaw ? c.L : c.l) as number,
    close: (useRaw ? c.C : c.c) as number,
    volume: c.V as number,
    volumeBase: c.v as number,
    lastTradeId: c.i as number,
    marketId,
    resolution,
  };
}

/** Places candles by timestamp into a series (equal times replaced), keeping the last 300. */
export function mergeUpDownCandles(series: readonly UpDownCandle[], incoming: readonly UpDownCandle[]): UpDownCandle[] {
  const sorted = [...incoming].sort((a, b) => a.timestamp - b.timestamp);
  const out = [...series];
  for (const c of sorted) {
    let lo = 0;
    let hi = out.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (out[mid].timestamp < c.timestamp) lo = mid + 1;
      else hi = mid;
    }
    if (lo < out.length && out[lo].timestamp === c.timestamp) out[lo] = c;
    else out.splice(lo, 0, c);
  }
  return out.length > UP_DOWN_POINTS_KEPT ? out.slice(out.length - UP_DOWN_POINTS_KEPT) : out;
}

function numericKeys<T>(map: Record<string, T> | undefined, keep?: (id: number) => boolean): Record<number, T> {
  const out: Record<number, T> = {};
  for (const k in map ?? {}) if (!keep || keep(Number(k))) out[Number(k)] = map![k];
  return out;
}

const CHANNEL_BOUND_KINDS: ReadonlySet<string> = new Set([
  'order_book',
  'trade_fe',
  'candle',
  'mark_price_candle',
  'up_down_candle',
  'account_all_trades',
  'account_all_positions_fe',
  'account_all_orders',
  'account_all_assets',
  'account_spot_avg_entry_prices',
  'pool_info',
  'live_points',
  'agent',
]);

/** the type tag under which a dropped message is reported */
export const DROPPED_MESSAGE_TAG = 'transform_ws_message';
/** the type tag under which a live order frame that came after the order's terminal status is reported */
export const STALE_ORDER_FRAME_TAG = 'stale_order_frame';

const isKeptTradeType = (t: StreamTrade) => t.type === TradeType.Trade || t.type === TradeType.Liquidation;

export class ChannelHandlers {
  private readonly now: () => number;
  private readonly newId: () => string;
  /** orders whose late live frame was already reported: a stream replaying it reports it once */
  private readonly staleOrdersReported = new Set<string>();
  private readonly onStaleOrderFrame = (order: StreamOrder): void => {
    const id = String(order.order_id);
    if (this.staleOrdersReported.has(id)) return;
    this.staleOrdersReported.add(id);
    this.deps.capture?.(new Error(`Order ${id}: "${order.status}" frame after its final status, ignored`), { type: STALE_ORDER_FRAME_TAG });
  };

  // market buffers
  private book: PendingBook = emptyPendingBook();
  private trades: StreamTrade[] = [];
  private liquidations: StreamTrade[] = [];
  private candles = new Map<string, Map<number, LiveCandle>>();
  private perpsStats = new Map<number, MarketStats>();
  private spotStats = new Map<number, MarketStats>();
  private boStats = new Map<number, MarketStats>();
  private assetStats = new Map<number, AssetStats>();
  private poolInfo = new Map<number, StreamPoolInfo>();
  private livePoints = new Map<number, number>();
  private height: number | null = null;
  private dirty = false;
  private bookFrameDue = false;
  private bookPublishedAt = -Infinity;
  private flushTimer: ReturnType<typeof setInterval> | null = null;

  /** the market whose book and trades are followed; -1 before any */
  followedMarket = -1;
  lastPerpsStatsTime: number | null = null;
  lastSpotStatsTime: number | null = null;
  private boLastSeen = new Map<number, number>();

  // account queue
  private queue: AccountUpdate[] = [];
  private accountTimer: ReturnType<typeof setTimeout> | null = null;

  /** store writes, for diagnostics (book publications between market flushes counted apart) */
  marketWrites = 0;
  bookWrites = 0;
  accountWrites = 0;

  constructor(private deps: HandlerDeps) {
    this.now = deps.now ?? Date.now;
    this.newId = deps.newId ?? newExchangeId;
  }

  private get app(): AppStoreApi {
    return this.deps.app();
  }

  private state(): StreamAppState {
    return this.deps.app().getState();
  }

  // ---------------------------------------------------------------- dispatch

  dispatch(msg: StreamMessage, onNotification: NotificationHandler): void {
    const type: unknown = msg.type;
    if (type === undefined) {
      this.onUntyped(msg);
      return;
    }
    if (typeof type !== 'string') return;
    if (type === 'connected') {
      this.deps.log?.(`Websocket session id: ${String(msg.session_id)}`);
      return;
    }
    const slash = type.indexOf('/');
    if (slash === -1) return;
    const head = type.slice(0, slash);
    const kind = type.slice(slash + 1);
    const snapshot = head === 'subscribed';
    const channel = typeof msg.channel === 'string' ? msg.channel : '';
    if (head === 'ack') {
      if (kind === 'agent') this.onAgentAck(channel);
      return;
    }
    if (head !== 'subscribed' && head !== 'update') return;
    // these kinds say by their channel which market or account they are for
    if (channel === '' && CHANNEL_BOUND_KINDS.has(kind)) return;
    switch (kind) {
      case 'order_book':
        return this.onOrderBook(msg, channel, snapshot);
      case 'trade_fe':
        return this.onTrades(msg, channel, snapshot);
      case 'candle':
      case 'mark_price_candle':
        return this.onCandles(msg, channel, kind === 'mark_price_candle');
      case 'market_stats':
        return this.onListStats(msg.market_stats as Record<string, MarketStats>, snapshot, 'perps', msg.timestamp as number);
      case 'spot_market_stats':
        return this.onListStats(msg.spot_market_stats as Record<string, MarketStats>, snapshot, 'spot', msg.timestamp as number);
      case 'bo_market_stats':
        return this.onBoStats(msg.bo_market_stats as Record<string, MarketStats>);
      case 'up_down_candle':
        return this.onUpDown(msg, channel, snapshot);
      case 'asset_stats':
        return this.onAssetStats(msg.asset_stats as Record<string, AssetStats>, snapshot);
      case 'account_all_trades':
        return this.enqueue(channelAccount(channel), snapshot ? tradesSnapshot(msg.total_volume) : tradesUpdate(msg.trades as Record<string, StreamTrade[]>));
      case 'account_all_positions_fe':
        return this.onPositions(msg, channel, snapshot);
      case 'account_all_orders':
        return this.enqueue(channelAccount(channel), (snapshot ? ordersSnapshot : ordersUpdate)(msg.orders as never, this.onStaleOrderFrame));
      case 'account_all_assets':
        return this.enqueue(channelAccount(channel), assetsFold(msg.assets as never, snapshot));
      case 'account_spot_avg_entry_prices':
        return this.enqueue(channelAccount(channel), spotEntriesFold(msg.avg_entry_prices as never, snapshot));
      case 'rfq':
        return this.onRfqs((msg.rfqs as StreamRfq[] | undefined) ?? [], snapshot);
      case 'pool_info':
        return this.onPerAccount(this.poolInfo, channelAccount(channel), msg.pool_info as StreamPoolInfo, snapshot, 'poolInfo');
      case 'live_points':
        return this.onPerAccount(this.livePoints, channelAccount(channel), msg.total_live_points as number, snapshot, 'livePoints');
      case 'height':
        return this.onHeight(msg.height as number, snapshot);
      case 'notification':
        for (const n of (msg.notifs as StreamNotice[] | undefined) ?? []) onNotification(n);
        return;
      case 'agent':
        return snapshot ? this.onAgentSnapshot(msg, channel) : this.onAgentAnswer(msg, channel);
      case 'account_tx':
        if (!snapshot) notifyTxListeners((msg.txs as StreamTransaction[] | undefined) ?? [], (e) => this.deps.capture?.(e, { type: 'tx_listener' }));
        return;
      default:
        return;
    }
  }

  private follows(channel: string): boolean {
    const part = channelPart(channel, 1);
    return part === 'all' || Number(part) === this.followedMarket;
  }

  // ---------------------------------------------------------------- market data

  private onOrderBook(msg: StreamMessage, channel: string, snapshot: boolean): void {
    if (!this.follows(channel)) return;
    const ob = msg.order_book as { asks?: BookLevel[]; bids?: BookLevel[] };
    if (snapshot) {
      this.book = emptyPendingBook();
      this.app.setState({ orderBook: bookFromSnapshot(ob.asks ?? [], ob.bids ?? []), orderBookStale: false });
      this.marketWrites++;
      return;
    }
    addPendingLevels(this.book.asks, ob.asks);
    addPendingLevels(this.book.bids, ob.bids);
    this.touch();
    if (this.bookFrameDue || this.deps.settings().throttleInterval === null) return;
    this.bookFrameDue = true;
    this.publishBookWithFrame();
  }

  private publishBookWithFrame(): void {
    (this.deps.requestFrame ?? nextFrame)(() => {
      if (this.now() - this.bookPublishedAt < BOOK_PUBLISH_SPACING_MS) return this.publishBookWithFrame();
      this.bookFrameDue = false;
      this.publishBook();
    });
  }

  /** Folds the pending book changes into the stored book now (nothing without a stored book). */
  publishBook(): void {
    if (isPendingBookEmpty(this.book)) return;
    const pending = this.book;
    this.book = emptyPendingBook();
    const stored = this.state().orderBook;
    if (!stored) return;
    try {
      this.app.setState({ orderBook: applyPendingBook(stored, pending) });
      this.bookWrites++;
      this.bookPublishedAt = this.now();
    } catch (e) {
      this.deps.capture?.(e, { type: DROPPED_MESSAGE_TAG });
    }
  }

  private onTrades(msg: StreamMessage, channel: string, snapshot: boolean): void {
    if (!this.follows(channel)) return;
    const trades = ((msg.trades as StreamTrade[] | undefined) ?? []).filter(isKeptTradeType);
    const liquidations = (msg.liquidation_trades as StreamTrade[] | undefined) ?? [];
    if (snapshot) {
      this.trades = [];
      this.liquidations = [];
      this.app.setState({ trades: trades.slice(0, MARKET_TRADES_KEPT), liquidationTrades: liquidations.slice(0, MARKET_TRADES_KEPT) });
      this.marketWrites++;
      return;
    }
    if (trades.length > 0) this.trades = trades.concat(this.trades).slice(0, MARKET_TRADES_KEPT);
    if (liquidations.length > 0) this.liquidations = liquidations.concat(this.liquidations).slice(0, MARKET_TRADES_KEPT);
    this.touch();
  }

  private onCandles(msg: StreamMessage, channel: string, mark: boolean): void {
    const prefs = this.state().preferences;
    if (prefs.showMarkPriceCandles !== mark) return;
    const market = Number(channelPart(channel, 1));
    const resolution = channelPart(channel, 2) ?? '';
    if (!Number.isInteger(market) || market < 0 || resolution === '') return;
    const key = `${market}/${resolution}`;
    let series = this.candles.get(key);
    if (!series) this.candles.set(key, (series = new Map()));
    for (const c of (msg.candles as Obj[] | undefined) ?? []) {
      const bar = toLiveCandle(c, market, resolution, mark, prefs.showRawPrices);
      // a bar without its four prices cannot be drawn, nor kept at the market's price
      if (![bar.open, bar.high, bar.low, bar.close].every((p) => typeof p === 'number')) continue;
      series.set(bar.time, bar);
    }
    this.touch();
  }

  private onListStats(stats: Record<string, MarketStats> | undefined, snapshot: boolean, which: 'perps' | 'spot', timestamp: number): void {
    const buffer = which === 'perps' ? this.perpsStats : this.spotStats;
    if (which === 'perps') this.lastPerpsStatsTime = timestamp;
    else this.lastSpotStatsTime = timestamp;
    if (snapshot) {
      buffer.clear();
      this.app.setState(which === 'perps' ? { perpsMarketsStats: numericKeys(stats) } : { spotMarketsStats: numericKeys(stats) });
      this.marketWrites++;
      return;
    }
    for (const k in stats ?? {}) {
      const id = Number(k);
      const pending = buffer.get(id);
      buffer.set(id, pending ? { ...pending, ...stats![k] } : stats![k]);
    }
    this.touch();
  }

  private onBoStats(stats: Record<string, MarketStats> | undefined): void {
    const now = this.now();
    for (const k in stats ?? {}) {
      const id = Number(k);
      this.boStats.set(id, stats![k]);
      this.boLastSeen.set(id, now);
    }
    this.touch();
  }

  private onAssetStats(stats: Record<string, AssetStats> | undefined, snapshot: boolean): void {
    const known = knownAssetIds(this.state());
    if (snapshot) {
      this.assetStats.clear();
      this.app.setState({ assetsStats: numericKeys(stats, (id) => known.has(id)) });
      this.marketWrites++;
      return;
    }
    for (const k in stats ?? {}) if (known.has(Number(k))) this.assetStats.set(Number(k), stats![k]);
    this.touch();
  }

  private onUpDown(msg: StreamMessage, channel: string, snapshot: boolean): void {
    const symbol = (channelPart(channel, 1) ?? '').toUpperCase();
    const duration = durationSeconds(channelPart(channel, 2) ?? '');
    const resolution = channelPart(channel, 3) ?? '';
    if (symbol === '' || !(duration > 0) || resolution === '') return;
    const key = `${symbol}:${duration}:${resolution}`;
    const candles = (msg.candles as UpDownCandle[] | undefined) ?? [];
    this.app.setState((s) => ({ upDownCandles: { ...s.upDownCandles, [key]: mergeUpDownCandles(snapshot ? [] : (s.upDownCandles[key] ?? []), candles) } }));
    this.marketWrites++;
  }

  private onPerAccount<T>(buffer: Map<number, T>, account: number, value: T, snapshot: boolean, field: 'poolInfo' | 'livePoints'): void {
    if (snapshot) {
      buffer.clear();
      this.app.setState((s) => ({ accounts: { ...s.accounts, [account]: { ...s.accounts[account], [field]: value } } }));
      this.marketWrites++;
      return;
    }
    buffer.set(account, value);
    this.touch();
  }

  private onHeight(height: number, snapshot: boolean): void {
    if (snapshot) {
      this.height = null;
      this.app.setState({ height });
      this.marketWrites++;
      return;
    }
    this.height = height;
    this.touch();
  }

  private touch(): void {
    this.dirty = true;
    const interval = this.deps.settings().throttleInterval;
    if (interval === null) {
      this.flush();
      return;
    }
    this.flushTimer ??= setInterval(() => this.flush(), interval);
  }

  /**
   * Writes every buffered market change in one store update. A change that cannot be folded in
   * drops this flush's buffers and is reported: it runs from a timer, where a throw would reach no one.
   */
  flush(): void {
    if (!this.dirty) return;
    this.dirty = false;
    try {
      this.writeBuffers();
    } catch (e) {
      this.clearMarketBuffers();
      this.deps.capture?.(e, { type: DROPPED_MESSAGE_TAG });
    }
  }

  private writeBuffers(): void {
    const s = this.state();
    const patch: Partial<StreamAppState> = {};
    if (!isPendingBookEmpty(this.book) && s.orderBook) patch.orderBook = applyPendingBook(s.orderBook, this.book);
    if (this.trades.length > 0) patch.trades = this.trades.concat(s.trades ?? []).slice(0, MARKET_TRADES_KEPT);
    if (this.liquidations.length > 0) patch.liquidationTrades = this.liquidations.concat(s.liquidationTrades ?? []).slice(0, MARKET_TRADES_KEPT);
    const perps = this.perpsStats.size > 0 ? mergeStats(s.perpsMarketsStats, this.perpsStats) : null;
    if (perps) patch.perpsMarketsStats = perps;
    const spot = this.spotStats.size > 0 ? mergeStats(s.spotMarketsStats, this.spotStats) : null;
    if (spot) patch.spotMarketsStats = spot;
    const candles = this.flushCandles(s, patch.perpsMarketsStats ?? s.perpsMarketsStats, patch.spotMarketsStats ?? s.spotMarketsStats);
    if (candles) patch.newCandlesticksByKey = candles;
    const bo = this.foldBoStats(s);
    if (bo) patch.boMarketsStats = bo;
    if (this.assetStats.size > 0) patch.assetsStats = { ...s.assetsStats, ...Object.fromEntries(this.assetStats) };
    if (this.poolInfo.size > 0 || this.livePoints.size > 0) {
      const accounts: AccountsMap = { ...s.accounts };
      for (const [a, info] of this.poolInfo) accounts[a] = { ...accounts[a], poolInfo: info };
      for (const [a, points] of this.livePoints) accounts[a] = { ...accounts[a], livePoints: points };
      patch.accounts = accounts;
    }
    if (this.height !== null) patch.height = this.height;
    this.clearMarketBuffers();
    if (Object.keys(patch).length === 0) return;
    this.app.setState(patch);
    this.marketWrites++;
  }

  /** This flush's live candles per key, kept at the market's current price; null when none change. */
  private flushCandles(s: StreamAppState, perps: Record<number, MarketStats>, spot: Record<number, MarketStats>): StreamAppState['newCandlesticksByKey'] | null {
    const mark = s.preferences.showMarkPriceCandles;
    let next: StreamAppState['newCandlesticksByKey'] | null = null;
    const keys = new Set([...this.candles.keys(), ...Object.keys(s.newCandlesticksByKey)]);
    for (const key of keys) {
      const market = Number(key.slice(0, key.indexOf('/')));
      const inPerps = perps[market] !== undefined;
      const price = currentMarketPrice(perps[market], spot[market]);
      const time = statsTimeMs(inPerps ? this.lastPerpsStatsTime : this.lastSpotStatsTime);
      const incoming = [...(this.candles.get(key)?.values() ?? [])];
      const out = liveCandlesOfFlush(key, incoming, s.newCandlesticksByKey[key], price, time, mark);
      if (!out) continue;
      next = { ...(next ?? s.newCandlesticksByKey), [key]: out };
    }
    return next;
  }

  private foldBoStats(s: StreamAppState): Record<number, MarketStats> | null {
    const now = this.now();
    const current = currentBoMarketId(s);
    let next: Record<number, MarketStats> | null = this.boStats.size > 0 ? { ...s.boMarketsStats, ...Object.fromEntries(this.boStats) } : null;
    const source = next ?? s.boMarketsStats;
    for (const k in source) {
      const id = Number(k);
      const seen = this.boLastSeen.get(id);
      if (source[id].status === EventOrderBookStatus.Settled && id !== current && seen !== undefined && now - seen >= SETTLED_BO_MARKET_TTL_MS) {
        next ??= { ...s.boMarketsStats };
        delete next[id];
        this.boLastSeen.delete(id);
      }
    }
    return next;
  }

  private clearMarketBuffers(): void {
    this.book = emptyPendingBook();
    this.trades = [];
    this.liquidations = [];
    this.candles.clear();
    this.perpsStats.clear();
    this.spotStats.clear();
    this.boStats.clear();
    this.assetStats.clear();
    this.poolInfo.clear();
    this.livePoints.clear();
    this.height = null;
  }

  // ---------------------------------------------------------------- account data

  private onPositions(msg: StreamMessage, channel: string, snapshot: boolean): void {
    const account = channelAccount(channel);
    if (snapshot) {
      const metas = this.state().perpsOrderBookMetas;
      const flags = (market: number) => metas[market]?.market_flags;
      this.enqueue(account, positionsSnapshot(msg.positions as never, msg.bo_positions as never, msg.shares as never, flags));
    } else {
      this.enqueue(account, positionsUpdate(msg as PositionsUpdate));
    }
  }

  private enqueue(accountIndex: number, apply: (entry: AccountEntry) => AccountEntry): void {
    this.queue.push({ accountIndex, apply });
    const interval = this.deps.settings().accountThrottleInterval;
    if (interval === null) {
      this.applyAccountQueue();
      return;
    }
    this.accountTimer ??= setTimeout(() => {
      this.accountTimer = null;
      this.applyAccountQueue();
    }, interval);
  }

  /** Runs every queued account change, in order, in one store update. */
  applyAccountQueue(): void {
    if (this.queue.length === 0) return;
    const queue = this.queue;
    this.queue = [];
    // a change that cannot be applied is left out and reported; the others still go in
    const failures: unknown[] = [];
    this.app.setState((s) => {
      const accounts: AccountsMap = { ...s.accounts };
      for (const u of queue) {
        try {
          accounts[u.accountIndex] = u.apply(accounts[u.accountIndex] ?? {});
        } catch (e) {
          failures.push(e);
        }
      }
      return { accounts };
    });
    this.accountWrites++;
    for (const e of failures) this.deps.capture?.(e, { type: DROPPED_MESSAGE_TAG });
  }

  private onRfqs(rfqs: StreamRfq[], snapshot: boolean): void {
    const s = this.state();
    const account = s.accountIndex;
    const next = foldRfqs(s.accounts[account]?.rfqs, rfqs, account, snapshot);
    this.app.setState((st) => ({ accounts: { ...st.accounts, [account]: { ...st.accounts[account], rfqs: next } } }));
    const pruned = pruneCurrentRfqIds(s.preferences.currentRfqIds ?? {}, account, next);
    if (pruned) s.setPreference('currentRfqIds', pruned);
  }

  // ---------------------------------------------------------------- assistant

  private setThreads(f: (threads: AgentThreads) => AgentThreads): void {
    const threads = this.state().agentThreads;
    const next = f(threads);
    if (next !== threads) this.app.setState({ agentThreads: next });
  }

  private onAgentSnapshot(msg: StreamMessage, channel: string): void {
    const account = agentChannelAccount(channel);
    if (account === null) return;
    const thread = threadFromSnapshot(msg.history as never, msg.pending as never, this.newId);
    this.setThreads((t) => ({ ...t, [account]: thread }));
  }

  private onAgentAck(channel: string): void {
    const account = agentChannelAccount(channel);
    if (account === null) return;
    this.setThreads((t) => updatePending(t, account, (e) => ({ ...e, status: 'thinking' })));
  }

  private onAgentAnswer(msg: StreamMessage, channel: string): void {
    const account = agentChannelAccount(channel);
    if (account === null) return;
    const now = this.now();
    const raw = msg.response_ms == null ? null : Number(msg.response_ms);
    const responseMs = raw !== null && Number.isFinite(raw) ? raw : null;
    const answer = typeof msg.answer === 'string' ? msg.answer : null;
    this.setThreads((t) => updatePending(t, account, (e) => ({ ...e, status: 'answered', answer, answeredAt: now, responseMs })));
  }

  /**
   * An error frame with an assistant code fails the pending question of the account it belongs to:
   * the account of its "agent/<index>" channel, or without a channel the one account with a
   * pending question. With no such account (or several) nothing changes.
   */
  private onUntyped(msg: StreamMessage): void {
    const error = msg.error as { code?: unknown; message?: unknown } | undefined;
    if (!error || typeof error !== 'object') return;
    const code = Number(error.code);
    if (!isAgentErrorCode(code)) return;
    const threads = this.state().agentThreads;
    let account: number | null;
    if (typeof msg.channel === 'string' && msg.channel !== '') {
      account = agentChannelAccount(msg.channel);
    } else {
      const pending = Object.keys(threads).filter((k) => threads[Number(k)].exchanges.some(isPendingExchange));
      account = pending.length === 1 ? Number(pending[0]) : null;
    }
    if (account === null) return;
    const target = account;
    const message = typeof error.message === 'string' ? error.message : null;
    this.setThreads((t) =>
      updatePending(t, target, failExchange(message), isAgentUnauthorizedCode(code) ? (th) => ({ ...th, isUnauthorized: true }) : undefined),
    );
  }

  // ---------------------------------------------------------------- flush control

  /** A new market is followed: its buffers and the store's book and trades start empty. */
  resetMarket(market: number): void {
    this.followedMarket = market;
    this.book = emptyPendingBook();
    this.trades = [];
    this.liquidations = [];
    this.app.setState({ trades: null, liquidationTrades: null, orderBook: null, orderBookStale: false });
  }

  /** Forgets a candle key's pending candles and its live series in the store. */
  dropCandleKey(key: string): void {
    this.candles.delete(key);
    const stored = this.state().newCandlesticksByKey;
    if (key in stored) {
      const next = { ...stored };
      delete next[key];
      this.app.setState({ newCandlesticksByKey: next });
    }
  }

  /** The connection closed: pending book changes are void and the stored book is stale. */
  markBookStale(): void {
    this.book = emptyPendingBook();
    this.app.setState({ orderBookStale: true });
  }

  /** Drops queued account changes: all, or one account's. */
  dropAccountUpdates(accountIndex?: number): void {
    this.queue = accountIndex === undefined ? [] : this.queue.filter((u) => u.accountIndex !== accountIndex);
  }

  /** Every in-flight assistant exchange of every account failed. */
  failAgentExchanges(): void {
    this.setThreads(failAllPending);
  }

  /** Stops the timers (tests and the strategy worker's teardown). */
  dispose(): void {
    if (this.flushTimer) clearInterval(this.flushTimer);
    if (this.accountTimer) clearTimeout(this.accountTimer);
    this.flushTimer = null;
    this.accountTimer = null;
    this.queue = [];
    this.clearMarketBuffers();
    this.dirty = false;
  }
}

/** The stored statistics with the pending ones laid over; null when no market's values change. */
function mergeStats(stored: Record<number, MarketStats>, pending: Map<number, MarketStats>): Record<number, MarketStats> | null {
  let next: Record<number, MarketStats> | null = null;
  for (const [id, p] of pending) {
    const before = stored[id] as MarketStats | undefined;
    if (before && sameFields(before, p)) continue;
    next ??= { ...stored };
    next[id] = { ...before, ...p };
  }
  return next;
}

/** whether every field of `update` already has its value in `stored` */
function sameFields(stored: object, update: object): boolean {
  const s = stored as Record<string, unknown>;
  for (const [k, v] of Object.entries(update)) if (!Object.is(s[k], v)) return false;
  return true;
}

/** "1h" / "15m" / "90s" back to seconds. */
export function durationSeconds(text: string): number {
  const n = Number(text.slice(0, -1));
  switch (text.slice(-1)) {
    case 'h':
      return n * 3600;
    case 'm':
      return n * 60;
    case 's':
      return n;
    default:
      return Number(text);
  }
}
