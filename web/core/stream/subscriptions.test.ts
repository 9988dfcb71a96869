import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resubscribeDelay } from './store';
import { connect, streamHarness, type StreamHarness } from './testing/fakes';

let h: StreamHarness;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
});
afterEach(() => {
  h.store.dispose();
  vi.useRealTimers();
});

describe('subscription table', () => {
  it.each([
    [0, 3000],
    [1, 3000],
    [2, 6000],
    [3, 10000],
    [4, 15000],
    [9, 15000],
  ])('resubscribeDelay(%i) is %i ms', (n, ms) => {
    h = streamHarness();
    expect(resubscribeDelay(n)).toBe(ms);
  });

  it('an ignored subscribe goes out at 0, 3, 9, 19, 34, 49, 64, 79, 94 and 109 s, then never again', async () => {
    h = streamHarness();
    const s = await connect(h);
    const start = Date.now();
    const times: number[] = [];
    const send = s.send.bind(s);
    s.send = (data: string) => {
      if ((JSON.parse(data) as { channel?: string }).channel === 'height') times.push((Date.now() - start) / 1000);
      send(data);
    };
    h.store.getState().subscribeHeight();
    vi.advanceTimersByTime(600_000);
    expect(times).toEqual([0, 3, 9, 19, 34, 49, 64, 79, 94, 109]);
    expect(h.store.getState().channels.height.retries).toBe(10);
    // asking again after the schedule ran out sends nothing
    h.store.getState().subscribeHeight();
    expect(times).toHaveLength(10);
  });

  it('a reply naming "order_book@tier2:0" marks "order_book@tier2/0" subscribed and stops its retries', async () => {
    h = streamHarness();
    const s = await connect(h);
    h.store.getState().subscribeMarket(0);
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [], bids: [] } });
    expect(h.store.getState().channels['order_book@tier2/0']).toEqual({ retries: 1, timeout: null });
    vi.advanceTimersByTime(120_000);
    expect(s.subscribed().filter((c) => c === 'order_book@tier2/0')).toHaveLength(1);
    // the unanswered trade channel kept being retried
    expect(s.subscribed().filter((c) => c === 'trade_fe/0')).toHaveLength(10);
  });

  it('a channel goes out once per connection: a second subscriber sends nothing, before or after the reply', async () => {
    h = streamHarness();
    const s = await connect(h);
    const book = () => s.subscribed().filter((c) => c === 'order_book@tier2/0').length;
    h.store.getState().subscribeMarket(0);
    // a second subscriber while the first subscribe is unanswered: only the table's own timer resends
    h.store.getState().subscribeMarket(0);
    expect(book()).toBe(1);
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [], bids: [] } });
    h.store.getState().subscribeMarket(0);
    vi.advanceTimersByTime(120_000);
    expect(book()).toBe(1);
    expect(h.store.getState().channels['order_book@tier2/0']).toEqual({ retries: 1, timeout: null });

    // after an unsubscribe the channel is a new subscription on the same connection
    h.store.getState().unsubscribeMarket();
    h.store.getState().subscribeMarket(0);
    expect(book()).toBe(2);

    // a new connection subscribes it afresh
    h.store.getState().forceClose();
    const next = await connect(h);
    h.store.getState().subscribeMarket(0);
    expect(next.subscribed().filter((c) => c === 'order_book@tier2/0')).toHaveLength(1);
  });

  it('updates that arrive after unsubscribeChannel are dropped; a channel not in the table sends nothing', async () => {
    h = streamHarness({ settings: { throttleInterval: null } });
    const s = await connect(h);
    s.receive({ type: 'subscribed/market_stats', channel: 'market_stats:all', timestamp: 1, market_stats: { 0: { mark_price: '10' } } });
    expect(h.app.getState().perpsMarketsStats[0]).toEqual({ mark_price: 10 });
    h.store.getState().unsubscribeChannel({ type: 'unsubscribe', channel: 'market_stats/all' });
    expect(s.unsubscribed()).toEqual(['market_stats/all']);
    s.receive({ type: 'update/market_stats', channel: 'market_stats:all', timestamp: 2, market_stats: { 0: { mark_price: '11' } } });
    expect(h.app.getState().perpsMarketsStats[0]).toEqual({ mark_price: 10 });
    h.store.getState().unsubscribeChannel({ type: 'unsubscribe', channel: 'market_stats/all' });
    expect(s.unsubscribed()).toEqual(['market_stats/all']);
  });

  it('on open subscribes the statistics channels, the binary-option one only when enabled', async () => {
    h = streamHarness();
    expect((await connect(h)).sent).toEqual([
      { type: 'subscribe', channel: 'market_stats/all', partial: true, flush_interval: '250' },
      { type: 'subscribe', channel: 'spot_market_stats/all', partial: true, flush_interval: '250' },
      { type: 'subscribe', channel: 'asset_stats/all', flush_interval: '250' },
    ]);
    h.store.dispose();
    h = streamHarness({ settings: { boEnabled: true } });
    expect((await connect(h)).subscribed()).toEqual(['market_stats/all', 'spot_market_stats/all', 'bo_market_stats/all', 'asset_stats/all']);
  });
});

describe('shared candle channels', () => {
  it('two users of one market and resolution cause one subscribe; the channel goes when both left', async () => {
    h = streamHarness();
    const s = await connect(h);
    const st = () => h.store.getState();
    st().subscribeCandle(1, '1m');
    st().subscribeCandle(1, '1m');
    expect(s.subscribed().filter((c) => c.startsWith('candle'))).toEqual(['candle/1/1m']);
    st().unsubscribeCandle(1, '1m');
    expect(s.unsubscribed()).toEqual([]);
    st().unsubscribeCandle(1, '1m');
    expect(s.unsubscribed()).toEqual(['candle/1/1m']);
    expect(st().candleSubscriptions).toEqual({});
    expect(st().activeCandleChannels).toEqual([]);
  });

  it('showMarkPriceCandles swaps every candle channel for its mark-price twin and drops the live series', async () => {
    h = streamHarness();
    const s = await connect(h);
    h.store.getState().subscribeCandle(1, '1m');
    h.store.getState().subscribeCandle(0, '5m');
    h.app.setState({ newCandlesticksByKey: { '1/1m': [], '0/5m': [] } });
    h.app.setState({ preferences: { ...h.app.getState().preferences, showMarkPriceCandles: true } });
    expect(s.unsubscribed().sort()).toEqual(['candle/0/5m', 'candle/1/1m']);
    expect(s.subscribed().filter((c) => c.startsWith('mark_price_candle')).sort()).toEqual(['mark_price_candle/0/5m', 'mark_price_candle/1/1m']);
    expect(h.app.getState().newCandlesticksByKey).toEqual({});
    expect(h.store.getState().activeCandleChannels.sort()).toEqual(['mark_price_candle/0/5m', 'mark_price_candle/1/1m']);
  });

  it('candles wanted before the connection exists are subscribed when it opens, and again after a loss', async () => {
    h = streamHarness();
    h.store.getState().subscribeCandle(1, '1h');
    const s = await connect(h);
    expect(s.subscribed()).toContain('candle/1/1h');
    s.drop();
    expect(h.store.getState().candleSubscriptions['1/1h'].refCount).toBe(1);
    const again = await connect(h);
    expect(again.subscribed()).toContain('candle/1/1h');
  });
});

describe('up/down price channels', () => {
  it.each([
    [3600, 'up_down_candle/btc/1h/1s'],
    [900, 'up_down_candle/btc/15m/1s'],
    [90, 'up_down_candle/btc/90s/1s'],
  ])('a %i s window subscribes %s, once for two users', async (duration, channel) => {
    h = streamHarness({ settings: { boEnabled: true } });
    const s = await connect(h);
    h.store.getState().subscribeUpDownPrice('BTC', duration, '1s');
    h.store.getState().subscribeUpDownPrice('btc', duration, '1s');
    expect(s.subscribed().filter((c) => c.startsWith('up_down'))).toEqual([channel]);
    h.store.getState().unsubscribeUpDownPrice('BTC', duration, '1s');
    h.store.getState().unsubscribeUpDownPrice('BTC', duration, '1s');
    expect(s.unsubscribed()).toEqual([channel]);
  });

  it('nothing is subscribed while binary options are off or for an empty window', async () => {
    h = streamHarness();
    const s = await connect(h);
    h.store.getState().subscribeUpDownPrice('BTC', 300, '1s');
    h.store.dispose();
    h = streamHarness({ settings: { boEnabled: true } });
    const t = await connect(h);
    h.store.getState().subscribeUpDownPrice('BTC', 0, '1s');
    expect([...s.subscribed(), ...t.subscribed()].filter((c) => c.startsWith('up_down'))).toEqual([]);
  });
});

describe('pools', () => {
  it('a public pool subscribes its information and, without auth, its positions, assets, entry prices and trades', async () => {
    h = streamHarness();
    const s = await connect(h);
    s.sent = [];
    h.store.getState().subscribePublicPool(7);
    expect(s.sent).toEqual([
      { type: 'subscribe', channel: 'pool_info/7' },
      { type: 'subscribe', channel: 'account_all_positions_fe/7', flush_interval: '2000' },
      { type: 'subscribe', channel: 'account_all_assets/7' },
      { type: 'subscribe', channel: 'account_spot_avg_entry_prices/7' },
      { type: 'subscribe', channel: 'account_all_trades/7' },
    ]);
    h.store.getState().subscribePublicPool(7);
    expect(s.sent).toHaveLength(5);
    h.store.getState().unsubscribePublicPool(7, { skipTrades: true });
    expect(s.unsubscribed()).toEqual(['pool_info/7', 'account_all_positions_fe/7', 'account_all_assets/7', 'account_spot_avg_entry_prices/7']);
    expect(h.store.getState().publicPoolIndex).toBe(0);
  });
});

describe('follow-ups and the assistant channel', () => {
  it('a market change while disconnected resets the followed market so that the next subscribe starts clean', async () => {
    h = streamHarness();
    const s = await connect(h);
    h.store.getState().subscribeMarket(0);
    s.receive({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: [{ price: '1', size: '1' }], bids: [] } });
    s.drop();
    h.app.setState({ currentMarketId: 1 });
    expect(h.store.getState().marketId).toBeNull();
    expect(h.app.getState().orderBook).toBeNull();
    expect(h.store.handlers.followedMarket).toBe(1);
  });

  it('a question without a connection fails at once; unsubscribing drops the thread and sends only for a known channel', async () => {
    h = streamHarness();
    h.store.getState().askAgent(4, 'tok', 'hello');
    expect(h.app.getState().agentThreads[4].exchanges[0]).toMatchObject({ question: 'hello', status: 'failed', error: null });
    const s = await connect(h);
    h.store.getState().unsubscribeAgent(4);
    expect(h.app.getState().agentThreads[4]).toBeUndefined();
    expect(s.unsubscribed()).toEqual([]);
    h.store.getState().subscribeAgent(4, 'tok');
    expect(s.sent.at(-1)).toEqual({ type: 'subscribe', channel: 'agent/4', auth: 'tok' });
    h.store.getState().unsubscribeAgent(4);
    expect(s.unsubscribed()).toEqual(['agent/4']);
  });

  it('a staking pool that is the own signed-in account subscribes only its pool information', async () => {
    h = streamHarness();
    const s = await connect(h);
    h.store.setState({ accountIndex: 9, isAuthenticated: true });
    s.sent = [];
    h.store.getState().subscribeStakingPool(9);
    h.store.getState().subscribeStakingPool(12);
    expect(s.subscribed()).toEqual(['pool_info/9', 'pool_info/12', 'account_all_assets/12']);
  });
});
