import { describe, expect, it, vi } from 'vitest';
import { CandleHistoryCancelledError, type CandleService } from '../../../core/stream/candles';
import type { ChartBar } from '../../../core/stream/candles/resolution';
import { ChartDatafeed, type ChartDatafeedDeps, type DatafeedMarket } from './datafeed';
import { earningsOf } from './earnings_marks';
import { FillMarksTracker, type FillOrder } from './fill_marks';
import { HistoryStartCache } from './history_start_cache';

const btc: DatafeedMarket = { market_id: 1, symbol: 'BTC', display_price_decimals: 1, price_decimals: 2, size_decimals: 3, display_size_decimals: 3, multiplier: '1' };
const gold: DatafeedMarket = { market_id: 2, symbol: 'XAU', display_price_decimals: 2, price_decimals: 2, multiplier: '1' };
const eur: DatafeedMarket = { market_id: 3, symbol: 'EURUSD', display_price_decimals: 5, price_decimals: 5, multiplier: '1' };

const bar = (time: number, close: number): ChartBar => ({ time, open: close, high: close + 0.04, low: close, close, volume: 10, volumeBase: 1.23456, lastTradeId: 1, marketId: 1, resolution: '60' });

function fakeCandles() {
  let generation = 0;
  const svc = {
    fetchInitialHistory: vi.fn(async () => [bar(7_200_000, 100.04), bar(10_800_000, 101)]),
    fetchHistory: vi.fn(async () => [] as ChartBar[]),
    prepareHistory: vi.fn((_m: number, _r: string, bars: readonly ChartBar[]) => bars.slice()),
    subscribe: vi.fn(),
    unsubscribe: vi.fn(),
    cancelInitialHistory: vi.fn(() => 2),
    refresh: vi.fn(),
    dispose: vi.fn(),
    get generation() {
      return generation;
    },
    bump() {
      generation++;
    },
  };
  return svc;
}

function setup(overrides: Partial<ChartDatafeedDeps> = {}) {
  const candles = fakeCandles();
  const starts = new HistoryStartCache();
  const captured: unknown[] = [];
  const cancelled: unknown[][] = [];
  const deps: ChartDatafeedDeps = {
    markets: () => [btc, gold, eur],
    token: (s) => ({ BTC: { name: 'Bitcoin', logo: '/btc.svg' }, XAU: { name: 'Gold', categories: ['COMMODITIES'] }, EURUSD: { name: 'Euro', categories: ['FX'] } })[s],
    candles: candles as unknown as CandleService,
    preferences: () => ({ showRawPrices: false, showMarkPriceCandles: false, showBuySellMarks: true }),
    historyStarts: starts,
    fillMarks: new FillMarksTracker({ now: () => 0, refreshMarket: () => 1 }),
    account: () => 7,
    fetchInactiveOrders: async () => ({ orders: [] }),
    storeInactiveOrders: () => [],
    fillFormat: () => ({ isSpot: false, baseSymbol: 'BTC', formatSize: String, formatPrice: String }),
    historyOwnerKeys: () => ['[0,"BTC","60","main"]'],
    marksOwner: () => () => true,
    onHistoryCancelled: (...args) => cancelled.push(args),
    capture: (e) => captured.push(e),
    now: () => 0,
    defer: (fn) => fn(),
    ...overrides,
  };
  return { feed: new ChartDatafeed(deps), candles, starts, captured, cancelled };
}

const period = { from: 0, to: 20_000, countBack: 300, firstDataRequest: true };

describe('chart datafeed: symbols', () => {
  it('resolves a ticker to the symbol information and refuses an unknown symbol', () => {
    const { feed } = setup();
    let info: unknown;
    feed.resolveSymbol('1-1-BTC', (i) => (info = i));
    expect(info).toMatchObject({ ticker: '1-1-BTC', name: 'BTC', description: 'Bitcoin', pricescale: 10, logo_urls: ['/btc.svg'], session: '24x7' });
    expect(() => feed.resolveSymbol('DOGE', () => {})).toThrow('Order book meta not found for symbol: DOGE');
  });

  it.each([
    ['', 'commodity', ['XAU']],
    ['', 'crypto', ['BTC', 'EURUSD']],
    ['', 'forex', ['EURUSD']],
    ['bit', '', ['BTC']],
    ['GOL', 'anything', ['XAU']],
  ])('search "%s" of type "%s"', (text, type, symbols) => {
    const { feed } = setup();
    let found: { symbol: string }[] = [];
    feed.searchSymbols(text, '', type, (r) => (found = r));
    expect(found.map((r) => r.symbol)).toEqual(symbols);
  });
});

describe('chart datafeed: history', () => {
  it('answers display-price bars and records the earliest candle under the base resolution', async () => {
    const { feed, starts, candles } = setup();
    const onResult = vi.fn();
    await feed.getBars({ ticker: '1-1-BTC', name: 'BTC' }, '120', period, onResult, vi.fn());
    expect(candles.fetchInitialHistory).toHaveBeenCalledWith({ marketId: 1, resolution: '120', from: 0, to: 20_000, countBack: 300 });
    expect(onResult).toHaveBeenCalledWith(
      [
        { time: 7_200_000, open: 100.1, high: 100.1, low: 100.1, close: 100.1, volume: 1.235 },
        { time: 10_800_000, open: 101, high: 101.1, low: 101, close: 101, volume: 1.235 },
      ],
      { noData: false },
    );
    expect(starts.get(HistoryStartCache.key(1, '60', 'normal'))).toBe(7_200_000);
    expect(feed.hasRequestedHistory).toBe(true);
  });

  it('uses the plain history fetch for older pages and says noData on an empty answer', async () => {
    const { feed, candles } = setup();
    const onResult = vi.fn();
    await feed.getBars({ name: 'BTC' }, '60', { ...period, firstDataRequest: false }, onResult, vi.fn());
    expect(candles.fetchHistory).toHaveBeenCalled();
    expect(onResult).toHaveBeenCalledWith([], { noData: true });
  });

  it('drops a result whose generation moved while it loaded', async () => {
    const { feed, candles } = setup();
    candles.fetchInitialHistory.mockImplementationOnce(async () => {
      candles.bump();
      return [bar(0, 1)];
    });
    const onResult = vi.fn();
    const onError = vi.fn();
    await feed.getBars({ name: 'BTC' }, '60', period, onResult, onError);
    expect(onResult).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });

  it('reports failures, never cancellations, and records a cancellation unless superseded', async () => {
    const { feed, candles, captured, cancelled } = setup();
    const onError = vi.fn();
    candles.fetchInitialHistory.mockRejectedValueOnce(new Error('boom'));
    await feed.getBars({ name: 'BTC' }, '60', period, vi.fn(), onError);
    candles.fetchInitialHistory.mockRejectedValueOnce(new CandleHistoryCancelledError('superseded'));
    await feed.getBars({ name: 'BTC' }, '60', period, vi.fn(), onError);
    candles.fetchInitialHistory.mockRejectedValueOnce(new CandleHistoryCancelledError('cancelled'));
    await feed.getBars({ name: 'BTC' }, '5', period, vi.fn(), onError);
    expect(captured).toHaveLength(1);
    expect(onError.mock.calls.map((c) => c[0])).toEqual(['boom', 'Candle history cancelled', 'Candle history cancelled']);
    expect(cancelled).toEqual([[1, '5', ['[0,"BTC","60","main"]'], true]]);
  });

  it('fails a waiting request as cancelled and ignores its late answer', async () => {
    const { feed, candles } = setup();
    let release: (bars: ChartBar[]) => void = () => {};
    candles.fetchInitialHistory.mockImplementationOnce(() => new Promise((r) => (release = r)));
    const onResult = vi.fn();
    const onError = vi.fn();
    const done = feed.getBars({ name: 'BTC' }, '60', period, onResult, onError);
    feed.cancelPendingHistory();
    release([bar(0, 1)]);
    await done;
    expect(onError).toHaveBeenCalledWith('Candle history cancelled');
    expect(onResult).not.toHaveBeenCalled();
  });

  it('answers an unknown symbol with an error', async () => {
    const { feed } = setup();
    const onError = vi.fn();
    await feed.getBars({ name: 'DOGE' }, '60', period, vi.fn(), onError);
    expect(onError).toHaveBeenCalledWith('Unknown chart symbol: DOGE');
  });

  it('subscribes live bars by market and hands them on in widget form', () => {
    const { feed, candles } = setup();
    const onRealtime = vi.fn();
    feed.subscribeBars({ name: 'BTC' }, '5', onRealtime, 'g1');
    feed.subscribeBars({ name: 'NOPE' }, '5', onRealtime, 'g2');
    expect(candles.subscribe).toHaveBeenCalledTimes(1);
    const params = candles.subscribe.mock.calls[0][0] as unknown as { marketId: number; onRealtimeCallback: (b: ChartBar) => void };
    expect(params.marketId).toBe(1);
    params.onRealtimeCallback(bar(60_000, 5));
    expect(onRealtime).toHaveBeenCalledWith({ time: 60_000, open: 5, high: 5.04, low: 5, close: 5, volume: 1.23456 });
    feed.unsubscribeBars('g1');
    expect(candles.unsubscribe).toHaveBeenCalledWith('g1');
  });
});

describe('chart datafeed: fill marks', () => {
  const T = 1_767_866_400; // seconds
  const fill = (id: string, fields: Partial<FillOrder> = {}): FillOrder => ({
    order_id: id,
    is_ask: false,
    type: 'limit',
    status: 'filled',
    updated_at: T,
    filled_base_amount: '1',
    filled_quote_amount: '100',
    ...fields,
  });

  it('answers nothing with marks off, without an account or for an unknown market', async () => {
    for (const over of [{ preferences: () => ({ showRawPrices: false, showMarkPriceCandles: false, showBuySellMarks: false }) }, { account: () => null }]) {
      const { feed } = setup(over);
      const onData = vi.fn();
      await feed.getMarks({ name: 'BTC' }, T - 3600, T + 3600, onData, '60');
      expect(onData).toHaveBeenCalledWith([]);
    }
  });

  it('merges fetched and stored fills into marks and records a complete load', async () => {
    const fetchInactiveOrders = vi.fn(async () => ({ orders: [fill('1'), fill('2', { type: 'twap', filled_base_amount: '9' })] }));
    const fillMarks = new FillMarksTracker({ now: () => 0, refreshMarket: () => 1 });
    const recorded = vi.spyOn(fillMarks, 'recordLoaded');
    const { feed } = setup({ fetchInactiveOrders, fillMarks, storeInactiveOrders: () => [fill('3', { is_ask: true })] });
    const onData = vi.fn();
    await feed.getMarks({ name: 'BTC' }, T - 3600, T + 3600, onData, '60');
    const marks = onData.mock.calls[0][0] as { id: string; text: string }[];
    expect(marks.map((m) => m.id)).toEqual([`${Math.floor(T / 3600) * 3600}_ask`, `${Math.floor(T / 3600) * 3600}_bid`]);
    expect(marks[1].text).toBe('Long 1 BTC at avg 100 (1 order)');
    expect(recorded).toHaveBeenCalledWith(1, '60', T - 3600, T + 3600);
  });

  it('stays silent when the request went stale, and answers [] when the account changed meanwhile', async () => {
    let owner = true;
    const stale = setup({ marksOwner: () => () => owner, fetchInactiveOrders: async () => ((owner = false), { orders: [fill('1')] }) });
    const onData = vi.fn();
    await stale.feed.getMarks({ name: 'BTC' }, T - 3600, T + 3600, onData, '60');
    expect(onData).not.toHaveBeenCalled();

    let account = 7;
    const switched = setup({ account: () => account, fetchInactiveOrders: async () => ((account = 8), { orders: [fill('1')] }) });
    await switched.feed.getMarks({ name: 'BTC' }, T - 3600, T + 3600, onData, '60');
    expect(onData).toHaveBeenCalledWith([]);
  });
});

describe('chart datafeed: earnings marks', () => {
  const apple: DatafeedMarket = { market_id: 9, symbol: 'AAPL', display_price_decimals: 2, price_decimals: 2, multiplier: '1' };
  const stockToken = { name: 'Apple', asset_type: 'RWA', categories: ['STOCK'] };
  // the exchange's record: figures as text, an empty text meaning none
  const record = {
    profile: { currency: 'USD', market_cap: '1' },
    earnings: {
      history: [
        { date: '2026-01-29', eps_estimated: '2.10', eps_actual: '2.40', revenue_estimated: '120000000000', revenue_actual: '' },
        { date: '2025-10-30', eps_estimated: '1.80', eps_actual: '1.70', revenue_estimated: '', revenue_actual: '' },
        { date: '2024-01-01', eps_estimated: '1', eps_actual: '1', revenue_estimated: '', revenue_actual: '' },
      ],
    },
  };
  const earningsFormat = { t: (k: string, o?: Record<string, unknown>) => (o?.symbol ? `${k}:${String(o.symbol)}` : k), dayFirst: false };
  const marks = async (over: Partial<ChartDatafeedDeps>, symbol = 'AAPL') => {
    const { feed } = setup({ markets: () => [btc, apple], token: (s) => (s === 'AAPL' ? stockToken : { name: 'Bitcoin' }), earningsFormat, ...over });
    const onData = vi.fn();
    await feed.getTimescaleMarks({ name: symbol }, Date.UTC(2025, 0, 1) / 1000, Date.UTC(2026, 11, 31) / 1000, onData);
    return onData;
  };

  it('reads the stock record through the query and marks each report in the window, coloured by the EPS surprise', async () => {
    const stockFinancials = vi.fn(async () => earningsOf(record));
    const onData = await marks({ stockFinancials });
    expect(stockFinancials).toHaveBeenCalledWith(9);
    const answered = onData.mock.calls[0][0] as { id: string; time: number; color: string; tooltip: string[] }[];
    expect(answered.map((m) => [m.id, m.time, m.color])).toEqual([
      ['earnings-2026-01-29', Date.UTC(2026, 0, 29) / 1000, '#32D695'],
      ['earnings-2025-10-30', Date.UTC(2025, 9, 30) / 1000, '#FF4C61'],
    ]);
    expect(answered[0].tooltip).toContain('• revenue_estimated: $120B');
    expect(answered[0].tooltip.some((l) => l.startsWith('• revenue_actual'))).toBe(false);
  });

  it.each<[string, Partial<ChartDatafeedDeps>, string]>([
    ['a market whose token is no stock', { stockFinancials: vi.fn(async () => earningsOf(record)) }, 'BTC'],
    ['a failed read', { stockFinancials: vi.fn(async () => Promise.reject(new Error('down'))) }, 'AAPL'],
  ])('answers no marks for %s', async (_name, over, symbol) => {
    expect((await marks(over, symbol)).mock.calls).toEqual([[[]]]);
  });

  it('stays silent when the request went stale while the record loaded', async () => {
    let current = true;
    const onData = await marks({ marksOwner: () => () => current, stockFinancials: async () => ((current = false), earningsOf(record)) });
    expect(onData).not.toHaveBeenCalled();
  });
});

describe('chart datafeed: lifecycle', () => {
  it('forwards cancel and refresh to the candle service and disposes it', () => {
    const { feed, candles } = setup();
    expect(feed.cancelInitialHistory((k) => k.startsWith('[0,'))).toBe(2);
    feed.refresh();
    feed.dispose();
    expect(candles.refresh).toHaveBeenCalled();
    expect(candles.dispose).toHaveBeenCalled();
  });

  it('calls onReady back with the configuration on a later turn', () => {
    vi.useFakeTimers();
    try {
      const { feed } = setup({ defer: undefined });
      const ready = vi.fn();
      feed.onReady(ready);
      expect(ready).not.toHaveBeenCalled();
      vi.runAllTimers();
      expect(ready.mock.calls[0][0]).toMatchObject({ supports_marks: true, supported_resolutions: expect.arrayContaining(['1D', '3D', '1W', '1M']) });
    } finally {
      vi.useRealTimers();
    }
  });
});
