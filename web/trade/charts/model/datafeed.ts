// The datafeed the advanced chart widget reads: symbols, history through the candle service, live
// bars, fill marks and earnings marks. Built per widget over the store's markets and one candle
// service; stale answers are dropped by the service generation and per-request checks.
import { CandleHistoryCancelledError, type CandleService } from '../../../core/stream/candles';
import type { ChartBar } from '../../../core/stream/candles/resolution';
import { toDisplayPrice, toDisplaySize, type DisplayDecimals } from '../../../core/state/calc/amounts';
import { barTime, baseResolution, chartTicker, parseChartTicker, priceMode, SUPPORTED_RESOLUTIONS } from './chart_ticker';
import { fetchFillOrders, fillMark, groupFills, mergeFilledOrders, type FillMark, type FillMarksTracker, type FillOrder, type FillTextFormat, type InactiveOrdersPage, type InactiveOrdersQuery } from './fill_marks';
import { earningsMarks, isStockToken, type EarningsFormat, type StockFinancials, type TimescaleMark } from './earnings_marks';
import { HistoryStartCache } from './history_start_cache';

export const EXCHANGE_NAME = 'Quarvel';
export const INTRADAY_MULTIPLIERS = ['1', '3', '5', '15', '30', '60', '120', '240', '480', '720'];

export const DATAFEED_CONFIGURATION = {
  supported_resolutions: [...SUPPORTED_RESOLUTIONS],
  supports_marks: true,
  supports_timescale_marks: true,
  exchanges: [{ value: EXCHANGE_NAME, name: EXCHANGE_NAME, desc: 'Quarvel exchange' }],
  symbols_types: [
    { name: 'crypto', value: 'crypto' },
    { name: 'commodity', value: 'commodity' },
    { name: 'forex', value: 'forex' },
  ],
};

export interface DatafeedMarket extends DisplayDecimals {
  market_id: number;
  symbol: string;
  market_type?: string;
  created_at?: number | string;
}

export interface DatafeedToken {
  name?: string;
  logo?: string;
  categories?: string[];
  asset_type?: string;
}

export interface SymbolInfo {
  ticker: string;
  name: string;
  description: string;
  type: 'crypto';
  exchange: string;
  listed_exchange: string;
  has_daily: true;
  has_intraday: true;
  intraday_multipliers: string[];
  daily_multipliers: string[];
  has_weekly_and_monthly: true;
  weekly_multipliers: string[];
  monthly_multipliers: string[];
  minmov: 1;
  pricescale: number;
  session: '24x7';
  timezone: 'Etc/UTC';
  supported_resolutions: string[];
  data_status: 'streaming';
  format: 'price';
  exchange_logo: string;
  logo_urls?: string[];
}

export interface SearchResult {
  symbol: string;
  description: string;
  exchange: string;
  type: 'commodity' | 'crypto';
  ticker: string;
  exchange_logo: string;
  logo_urls?: string[];
}

export interface WidgetBar {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume: number;
}

export interface HistoryPeriod {
  from: number;
  to: number;
  countBack: number;
  firstDataRequest: boolean;
}

export interface ChartDatafeedDeps {
  markets: () => readonly DatafeedMarket[];
  token: (symbol: string) => DatafeedToken | undefined;
  candles: CandleService;
  preferences: () => { showRawPrices: boolean; showMarkPriceCandles: boolean; showBuySellMarks: boolean };
  historyStarts: HistoryStartCache;
  fillMarks: FillMarksTracker;
  /** the selected account whose signing client is registered, else null */
  account: () => number | null;
  fetchInactiveOrders: (query: InactiveOrdersQuery) => Promise<InactiveOrdersPage>;
  storeInactiveOrders: (accountIndex: number, marketId: number) => readonly FillOrder[];
  fillFormat: (market: DatafeedMarket) => FillTextFormat;
  /** owner keys of every source currently showing the market */
  historyOwnerKeys: (marketId: number) => string[];
  /** a check that answers false once a marks request for the symbol became stale */
  marksOwner: (symbol: string) => () => boolean;
  onHistoryCancelled?: (marketId: number, resolution: string, ownerKeys: string[], firstDataRequest: boolean) => void;
  /** told right before each history fetch who asks, so the candle service can name the owner */
  setRequestOwner?: (marketId: number, resolution: string, ownerKeys: string[]) => void;
  onFirstHistoryRequest?: () => void;
  stockFinancials?: (marketId: number) => Promise<StockFinancials>;
  earningsFormat?: EarningsFormat;
  capture: (error: unknown, tags?: Record<string, string>) => void;
  now: () => number;
  defer?: (fn: () => void) => void;
}

const nextTurn = (fn: () => void) => setTimeout(fn, 0);

/** A candle at display prices and base volume in display size. */
export function displayBar(bar: ChartBar, market: DisplayDecimals): ChartBar {
  return {
    ...bar,
    open: toDisplayPrice(bar.open, market),
    high: toDisplayPrice(bar.high, market),
    low: toDisplayPrice(bar.low, market),
    close: toDisplayPrice(bar.close, market),
    volumeBase: toDisplaySize(bar.volumeBase, market),
  };
}

export const toWidgetBar = (b: ChartBar): WidgetBar => ({ time: b.time, open: b.open, high: b.high, low: b.low, close: b.close, volume: b.volumeBase });

function isCommodity(token: DatafeedToken | undefined) {
  return (token?.categories ?? []).includes('COMMODITIES');
}

export class ChartDatafeed {
  private disposed = false;
  private historyRequested = false;
  private readonly pending = new Set<() => void>();
  private readonly defer: (fn: () => void) => void;

  constructor(private readonly deps: ChartDatafeedDeps) {
    this.defer = deps.defer ?? nextTurn;
  }

  marketBySymbol(symbol: string): DatafeedMarket | undefined {
    return this.deps.markets().find((m) => m.symbol === symbol);
  }

  private marketOf(name: string): DatafeedMarket | undefined {
    return this.marketBySymbol(parseChartTicker(name).symbol);
  }

  symbolInfo(market: DatafeedMarket): SymbolInfo {
    const token = this.deps.token(market.symbol);
    return {
      ticker: chartTicker(market),
      name: market.symbol,
      description: token?.name || market.symbol,
      type: 'crypto',
      exchange: EXCHANGE_NAME,
      listed_exchange: EXCHANGE_NAME,
      has_daily: true,
      has_intraday: true,
      intraday_multipliers: INTRADAY_MULTIPLIERS,
      daily_multipliers: ['1', '3'],
      has_weekly_and_monthly: true,
      weekly_multipliers: ['1'],
      monthly_multipliers: ['1'],
      minmov: 1,
      pricescale: 10 ** (market.display_price_decimals ?? 2),
      session: '24x7',
      timezone: 'Etc/UTC',
      supported_resolutions: [...SUPPORTED_RESOLUTIONS],
      data_status: 'streaming',
      format: 'price',
      exchange_logo: '/favicon.svg',
      ...(token?.logo ? { logo_urls: [token.logo] } : {}),
    };
  }

  onReady(callback: (config: typeof DATAFEED_CONFIGURATION) => void): void {
    this.defer(() => callback(DATAFEED_CONFIGURATION));
  }

  searchSymbols(userInput: string, _exchange: string, symbolType: string, onResult: (results: SearchResult[]) => void): void {
    const text = userInput.toLowerCase();
    const results: SearchResult[] = [];
    for (const m of this.deps.markets()) {
      const token = this.deps.token(m.symbol);
      const commodity = isCommodity(token);
      if (symbolType === 'commodity' && !commodity) continue;
      if (symbolType === 'crypto' && commodity) continue;
      if (symbolType === 'forex' && !(token?.categories ?? []).includes('FX')) continue;
      const name = token?.name || m.symbol;
      if (!m.symbol.toLowerCase().includes(text) && !name.toLowerCase().includes(text)) continue;
      results.push({
        symbol: m.symbol,
        description: name,
        exchange: EXCHANGE_NAME,
        type: commodity ? 'commodity' : 'crypto',
        ticker: chartTicker(m),
        exchange_logo: '/favicon.svg',
        ...(token?.logo ? { logo_urls: [token.logo] } : {}),
      });
    }
    onResult(results);
  }

  resolveSymbol(name: string, onResolve: (info: SymbolInfo) => void): void {
    const { symbol } = parseChartTicker(name);
    const market = this.marketBySymbol(symbol);
    if (!market) throw new Error(`Order book meta not found for symbol: ${symbol}`);
    const info = this.symbolInfo(market);
    this.defer(() => onResolve(info));
  }

  get hasRequestedHistory(): boolean {
    return this.historyRequested;
  }

  async getBars(
    symbolInfo: { ticker?: string; name: string },
    resolution: string,
    period: HistoryPeriod,
    onResult: (bars: WidgetBar[], meta: { noData: boolean }) => void,
    onError: (message: string) => void,
  ): Promise<void> {
    if (!this.historyRequested) {
      this.historyRequested = true;
      this.deps.onFirstHistoryRequest?.();
    }
    const name = symbolInfo.ticker ?? symbolInfo.name;
    const market = this.marketOf(name);
    if (!market) return onError(`Unknown chart symbol: ${name}`);
    const svc = this.deps.candles;
    const generation = svc.generation;
    const ownerKeys = this.deps.historyOwnerKeys(market.market_id);
    const prefs = this.deps.preferences();
    let cancelled = false;
    const cancel = () => {
      if (cancelled) return;
      cancelled = true;
      this.pending.delete(cancel);
      onError(new CandleHistoryCancelledError('cancelled').message);
    };
    this.pending.add(cancel);
    const params = { marketId: market.market_id, resolution, from: period.from, to: period.to, countBack: period.countBack };
    try {
      this.deps.setRequestOwner?.(market.market_id, resolution, ownerKeys);
      const raw = period.firstDataRequest ? await svc.fetchInitialHistory(params) : await svc.fetchHistory(params);
      if (cancelled || this.disposed || svc.generation !== generation) return;
      this.pending.delete(cancel);
      const candles = raw.map((b) => displayBar(b, market));
      const bars = svc.prepareHistory(market.market_id, resolution, candles, period.firstDataRequest);
      if (candles.length > 0) {
        const key = HistoryStartCache.key(market.market_id, baseResolution(resolution), priceMode(prefs));
        this.deps.historyStarts.record(key, candles[0].time);
      }
      onResult(bars.map(toWidgetBar), { noData: bars.length === 0 });
    } catch (error) {
      if (cancelled || this.disposed || svc.generation !== generation) return;
      this.pending.delete(cancel);
      const cancellation = error instanceof CandleHistoryCancelledError;
      if (!cancellation) this.deps.capture(error, { candle_path: 'datafeed' });
      onError(error instanceof Error ? error.message : String(error));
      if (cancellation && error.reason !== 'superseded') this.deps.onHistoryCancelled?.(market.market_id, resolution, ownerKeys, period.firstDataRequest);
    }
  }

  subscribeBars(symbolInfo: { ticker?: string; name: string }, resolution: string, onRealtime: (bar: WidgetBar) => void, listenerGuid: string): void {
    const market = this.marketOf(symbolInfo.ticker ?? symbolInfo.name);
    if (!market) return;
    this.deps.candles.subscribe({ marketId: market.market_id, resolution, listenerGuid, onRealtimeCallback: (bar) => onRealtime(toWidgetBar(bar)) });
  }

  unsubscribeBars(listenerGuid: string): void {
    this.deps.candles.unsubscribe(listenerGuid);
  }

  async getMarks(symbolInfo: { ticker?: string; name: string }, from: number, to: number, onData: (marks: FillMark[]) => void, resolution: string): Promise<void> {
    const prefs = this.deps.preferences();
    const account = this.deps.account();
    const market = this.marketOf(symbolInfo.ticker ?? symbolInfo.name);
    if (!prefs.showBuySellMarks || account === null || !market) return onData([]);
    const current = this.deps.marksOwner(market.symbol);
    if (!current()) return;
    const tracker = this.deps.fillMarks;
    const generation = tracker.generation;
    const incremental = tracker.take(market.market_id, resolution, from, to);
    const start = incremental === undefined ? from : Math.max(from, barTime(incremental, resolution) / 1000);
    const fetched = await fetchFillOrders(this.deps.fetchInactiveOrders, account, market.market_id, start, to);
    if (this.disposed || !current()) return;
    if (this.deps.account() !== account || !this.deps.preferences().showBuySellMarks) return onData([]);
    if (incremental === undefined && fetched.complete && tracker.generation === generation) tracker.recordLoaded(market.market_id, resolution, from, to);
    const orders = mergeFilledOrders([fetched.orders, this.deps.storeInactiveOrders(account, market.market_id)], start, to);
    const format = this.deps.fillFormat(market);
    onData(groupFills(orders, resolution).map((g) => fillMark(g, format)));
  }

  async getTimescaleMarks(symbolInfo: { ticker?: string; name: string }, from: number, to: number, onData: (marks: TimescaleMark[]) => void): Promise<void> {
    const market = this.marketOf(symbolInfo.ticker ?? symbolInfo.name);
    const token = market ? this.deps.token(market.symbol) : undefined;
    if (!market || !isStockToken(token) || !this.deps.stockFinancials || !this.deps.earningsFormat) return onData([]);
    const current = this.deps.marksOwner(market.symbol);
    let financials: StockFinancials;
    try {
      financials = await this.deps.stockFinancials(market.market_id);
    } catch {
      if (this.disposed || !current()) return;
      return onData([]);
    }
    if (this.disposed || !current()) return;
    onData(earningsMarks(financials, market.symbol, from, to, this.deps.earningsFormat));
  }

  cancelInitialHistory(predicate: (ownerKey: string) => boolean): number {
    return this.deps.candles.cancelInitialHistory(predicate);
  }

  refresh(): void {
    this.deps.candles.refresh();
  }

  cancelPendingHistory(): void {
    for (const cancel of [...this.pending]) cancel();
  }

  dispose(): void {
    this.disposed = true;
    this.pending.clear();
    this.deps.candles.dispose();
  }
}
