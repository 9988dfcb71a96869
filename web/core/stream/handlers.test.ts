import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addTxListener, removeTxListener } from './tx_listeners';
import { STALE_ORDER_FRAME_TAG } from './handlers';
import type { RfqRecord } from '../state/types';
import { connect, marketMeta, streamHarness, type FakeSocket, type StreamHarness } from './testing/fakes';

let h: StreamHarness;
let s: FakeSocket;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
  h = streamHarness();
  s = await connect(h);
});
afterEach(() => {
  h.store.dispose();
  vi.useRealTimers();
});

/** subscribes the channel (so that its frames pass) and delivers the frames */
function feed(channel: string, ...frames: Record<string, unknown>[]): void {
  h.store.getState().subscribeChannel({ type: 'subscribe', channel });
  for (const f of frames) s.receive({ channel: channel.replace(/\//g, ':'), ...f });
}

const trade = (id: number, extra: Record<string, unknown> = {}) => ({ trade_id: id, type: 'trade', market_id: 0, market_kind: 'perps', size: '1', price: '10', usd_amount: '10', ...extra });
const order = (id: string, status: string, extra: Record<string, unknown> = {}) => ({ order_id: id, status, market_index: 0, market_kind: 'perps', price: '1', trigger_price: '0', ...extra });
const position = (extra: Record<string, unknown>) => ({ market_id: 0, sign: 1, position: '1', avg_entry_price: '10', allocated_margin: '0', initial_margin_fraction: '3.33', margin_mode: 0, margin_set_flag: 1, ...extra });
const account = (i: number) => h.app.getState().accounts[i];

describe('market trades', () => {
  it('150 new trades keep the 100 newest first, in one write per window', async () => {
    h.store.getState().subscribeMarket(0);
    s.receive({ type: 'subscribed/trade_fe', channel: 'trade_fe:0', trades: [trade(0)], liquidation_trades: [] });
    const before = h.app.writes;
    for (let i = 1; i <= 150; i++) s.receive({ type: 'update/trade_fe', channel: 'trade_fe:0', trades: [trade(i)], liquidation_trades: [] });
    vi.advanceTimersByTime(500);
    expect(h.app.writes).toBe(before + 1);
    const trades = h.app.getState().trades!;
    expect(trades).toHaveLength(100);
    expect(trades[0].trade_id).toBe(150);
    expect(trades[99].trade_id).toBe(51);
    expect(trades[0].size).toBe(1);
    expect(trades[0].taker_fee).toBe(0);
    expect(trades[0].ask_account_pnl).toBeNull();
  });

  it('keeps trade and liquidation kinds only; liquidations also go to their own list', () => {
    h.store.getState().subscribeMarket(0);
    s.receive({
      type: 'subscribed/trade_fe',
      channel: 'trade_fe:0',
      trades: [trade(1), trade(2, { type: 'deleverage' }), trade(3, { type: 'liquidation' })],
      liquidation_trades: [trade(3, { type: 'liquidation' })],
    });
    expect(h.app.getState().trades!.map((t) => t.trade_id)).toEqual([1, 3]);
    expect(h.app.getState().liquidationTrades!.map((t) => t.trade_id)).toEqual([3]);
  });
});

describe('order book between frames', () => {
  type Lv = [number, number];
  const lv = (levels: Lv[]) => levels.map(([price, size]) => ({ price: String(price), size: String(size) }));
  const snapshot = (asks: Lv[], bids: Lv[]) => ({ type: 'subscribed/order_book', channel: 'order_book@tier2:0', order_book: { asks: lv(asks), bids: lv(bids), offset: 1 } });
  const delta = (asks: Lv[], bids: Lv[], market = 0) => ({ type: 'update/order_book', channel: `order_book@tier2:${market}`, order_book: { asks: lv(asks), bids: lv(bids), offset: 2 } });
  const pairs = (side: { price: number; size: number }[]) => side.map((l): Lv => [l.price, l.size]);
  let frames: (() => void)[];
  const runFrames = () => frames.splice(0).forEach((f) => f());
  const book = () => {
    const b = h.app.getState().orderBook;
    return b && { asks: pairs(b.asks), bids: pairs(b.bids) };
  };

  beforeEach(async () => {
    h.store.dispose();
    frames = [];
    h = streamHarness({ deps: { requestFrame: (f) => void frames.push(f) } });
    s = await connect(h);
    h.store.getState().subscribeMarket(0);
    s.receive(snapshot([[100, 1], [101, 2]], [[99, 1], [98, 3]]));
  });

  type Step = Record<string, unknown> | 'frame' | 'market 1' | 'close';
  it.each<[string, Step[], { asks: Lv[]; bids: Lv[] } | null]>([
    [
      'deltas in order: the later size of a price wins, a zero deletes its level, a new price is inserted in order',
      [delta([[100, 0], [100.5, 4]], [[99, 2]]), delta([[100.5, 5]], [[98.5, 7]]), 'frame'],
      { asks: [[100.5, 5], [101, 2]], bids: [[99, 2], [98.5, 7], [98, 3]] },
    ],
    ['a zero at a price the book does not hold adds nothing', [delta([[102, 0]], [[97, 0]]), 'frame'], { asks: [[100, 1], [101, 2]], bids: [[99, 1], [98, 3]] }],
    ['a deleted price that comes back in the same frame stays', [delta([[101, 0]], []), delta([[101, 6]], []), 'frame'], { asks: [[100, 1], [101, 6]], bids: [[99, 1], [98, 3]] }],
    [
      'a snapshot between deltas replaces the book and voids the deltas before it',
      [delta([[100, 9]], [[99, 9]]), snapshot([[200, 1]], [[190, 1]]), delta([[201, 2]], []), 'frame'],
      { asks: [[200, 1], [201, 2]], bids: [[190, 1]] },
    ],
    ['another market\'s deltas change nothing', [delta([[100, 9]], [], 1), 'frame'], { asks: [[100, 1], [101, 2]], bids: [[99, 1], [98, 3]] }],
    ['a market change before the frame voids the pending deltas', [delta([[100, 9]], []), 'market 1', 'frame'], null],
    ['a lost connection before the frame voids the pending deltas and keeps the last book', [delta([[100, 9]], []), 'close', 'frame'], { asks: [[100, 1], [101, 2]], bids: [[99, 1], [98, 3]] }],
  ])('%s', (_name, steps, expected) => {
    for (const step of steps) {
      if (step === 'frame') runFrames();
      else if (step === 'market 1') h.store.getState().subscribeMarket(1);
      else if (step === 'close') s.drop();
      else s.receive(step);
    }
    expect(book()).toEqual(expected);
    vi.advanceTimersByTime(500);
    expect(book()).toEqual(expected);
  });

  it('many deltas are published once, with the next frame, and unchanged levels keep their identity', () => {
    const before = h.app.getState().orderBook!;
    const writes = h.app.writes;
    for (let i = 1; i <= 50; i++) s.receive(delta([[100, i]], []));
    expect(frames).toHaveLength(1);
    expect(h.app.getState().orderBook).toBe(before);
    runFrames();
    expect(h.app.writes).toBe(writes + 1);
    const after = h.app.getState().orderBook!;
    expect(pairs(after.asks)).toEqual([[100, 50], [101, 2]]);
    expect(after.asks[1]).toBe(before.asks[1]);
    expect(after.bids).toBe(before.bids);
    // the next publication waits for frames until 50 ms have passed since this one
    s.receive(delta([[101, 3]], []));
    expect(frames).toHaveLength(1);
    vi.setSystemTime(Date.now() + 49);
    runFrames();
    expect(h.app.getState().orderBook).toBe(after);
    expect(frames).toHaveLength(1);
    vi.setSystemTime(Date.now() + 1);
    runFrames();
    expect(pairs(h.app.getState().orderBook!.asks)).toEqual([[100, 50], [101, 3]]);
    expect(frames).toHaveLength(0);
  });

  it('without frames (a hidden page) the market flush still publishes the book', () => {
    s.receive(delta([[100, 4]], []));
    vi.advanceTimersByTime(500);
    expect(book()?.asks).toEqual([[100, 4], [101, 2]]);
    const stored = h.app.getState().orderBook;
    runFrames();
    expect(h.app.getState().orderBook).toBe(stored);
  });
});

describe('statistics', () => {
  it('normalises and merges partial updates per market; fields not sent stay', () => {
    feed(
      'market_stats/all',
      { type: 'subscribed/market_stats', timestamp: '5', market_stats: { 0: { daily_quote_token_volume: '1234.565', daily_price_change: '-2.71828', mark_price: '10.5', index_price: '10' } } },
      { type: 'update/market_stats', timestamp: 6, market_stats: { 0: { mark_price: '11' } } },
    );
    vi.advanceTimersByTime(500);
    expect(h.app.getState().perpsMarketsStats[0]).toEqual({ daily_quote_token_volume: 1234.57, daily_price_change: -0.0272, mark_price: 11, index_price: 10 });
    expect(h.store.handlers.lastPerpsStatsTime).toBe(6);
  });

  it('a flush writes only the markets whose values changed, and nothing when none did', () => {
    feed('market_stats/all', { type: 'subscribed/market_stats', timestamp: 5, market_stats: { 0: { mark_price: '10', index_price: '10' }, 1: { mark_price: '20', index_price: '20' } } });
    const first = h.app.getState().perpsMarketsStats;
    s.receive({ type: 'update/market_stats', channel: 'market_stats:all', timestamp: 6, market_stats: { 0: { mark_price: '10' }, 1: { index_price: '20' } } });
    vi.advanceTimersByTime(500);
    expect(h.app.getState().perpsMarketsStats).toBe(first);
    s.receive({ type: 'update/market_stats', channel: 'market_stats:all', timestamp: 7, market_stats: { 0: { mark_price: '10' }, 1: { mark_price: '21' } } });
    vi.advanceTimersByTime(500);
    const second = h.app.getState().perpsMarketsStats;
    expect(second[0]).toBe(first[0]);
    expect(second[1]).toEqual({ mark_price: 21, index_price: 20 });
  });

  it('asset statistics keep only the assets the page knows', () => {
    feed('asset_stats/all', { type: 'subscribed/asset_stats', asset_stats: { 1: { index_price: '2', total_supplied: '3' }, 99: { index_price: '1', total_supplied: '1' } } });
    expect(h.app.getState().assetsStats).toEqual({ 1: { index_price: 2, total_supplied: 3 } });
  });

  it('a settled binary-option market not on screen goes 600,000 ms after its last statistics', () => {
    h.settings.boEnabled = true;
    h.app.setState({ currentBOMarket: { market_index: 11 } });
    feed('bo_market_stats/all', {
      type: 'subscribed/bo_market_stats',
      bo_market_stats: { 10: { status: 'settled', mid_price: '0.5' }, 11: { status: 'settled' }, 12: { status: 'active' } },
    });
    vi.advanceTimersByTime(500);
    expect(Object.keys(h.app.getState().boMarketsStats)).toEqual(['10', '11', '12']);
    // other traffic keeps the flush running
    feed('height', { type: 'subscribed/height', height: 1 });
    for (let t = 0; t < 600_000; t += 60_000) {
      s.receive({ type: 'update/height', channel: 'height', height: t });
      vi.advanceTimersByTime(60_000);
    }
    s.receive({ type: 'update/height', channel: 'height', height: 2 });
    vi.advanceTimersByTime(500);
    expect(Object.keys(h.app.getState().boMarketsStats)).toEqual(['11', '12']);
  });
});

describe('account channels', () => {
  it('apply all queued changes in one write per 50 ms', () => {
    h.store.getState().subscribeChannel({ type: 'subscribe', channel: 'account_all_assets/3' });
    const before = h.app.writes;
    s.receive({ type: 'subscribed/account_all_assets', channel: 'account_all_assets:3', assets: { 1: { balance: '1.1', locked_balance: '0.2', margin_balance: '5', margin_mode: 'enabled' } } });
    s.receive({ type: 'update/account_all_assets', channel: 'account_all_assets:3', assets: { 3: { balance: '1', locked_balance: '3', margin_balance: '5', margin_mode: 'enabled' } } });
    expect(h.app.writes).toBe(before);
    vi.advanceTimersByTime(50);
    expect(h.app.writes).toBe(before + 1);
    expect(account(3).assetBalances).toEqual({
      1: { balance: 1.1, locked_balance: 0.2, margin_balance: 5, margin_mode: 'enabled', available_balance: 0.9, available_margin_balance: 5 },
      3: { balance: 1, locked_balance: 3, margin_balance: 5, margin_mode: 'enabled', available_balance: 0, available_margin_balance: 3 },
    });
  });

  it('an order first open then filled moves to the head of inactive; inactive keeps 50 per market', () => {
    const ch = 'account_all_orders/3';
    const old = Array.from({ length: 60 }, (_, i) => order(`old${i}`, 'filled'));
    feed(ch, { type: 'subscribed/account_all_orders', orders: { 0: [order('a', 'open'), order('b', 'open')] } });
    s.receive({ type: 'update/account_all_orders', channel: ch, orders: { 0: old } });
    s.receive({ type: 'update/account_all_orders', channel: ch, orders: { 0: [order('a', 'filled', { filled_base_amount: '2' })] } });
    vi.advanceTimersByTime(50);
    expect(account(3).activeOrders![0].map((o) => o.order_id)).toEqual(['b']);
    const inactive = account(3).inactiveOrders![0];
    expect(inactive).toHaveLength(50);
    expect(inactive[0]).toMatchObject({ order_id: 'a', filled_base_amount: 2 });
  });

  describe('a terminal status is final for its order', () => {
    // frames after the subscription snapshot [a open, b open], in arrival order
    const cases: { name: string; frames: ReturnType<typeof order>[][]; active: string[]; inactive: string[]; reported: number }[] = [
      { name: 'open after filled', frames: [[order('a', 'filled')], [order('a', 'open')]], active: ['b'], inactive: ['a'], reported: 1 },
      { name: 'open after cancelled', frames: [[order('a', 'canceled')], [order('a', 'open')]], active: ['b'], inactive: ['a'], reported: 1 },
      { name: 'pending after expired', frames: [[order('a', 'canceled-expired')], [order('a', 'pending')]], active: ['b'], inactive: ['a'], reported: 1 },
      { name: 'duplicate filled', frames: [[order('a', 'filled')], [order('a', 'filled')]], active: ['b'], inactive: ['a'], reported: 0 },
      { name: 'filled and a late open in one frame', frames: [[order('a', 'filled'), order('a', 'open')]], active: ['b'], inactive: ['a'], reported: 1 },
      { name: 'the same late open replayed', frames: [[order('a', 'filled')], [order('a', 'open')], [order('a', 'open')]], active: ['b'], inactive: ['a'], reported: 1 },
      { name: 'a new order after another one filled', frames: [[order('a', 'filled')], [order('c', 'open')]], active: ['c', 'b'], inactive: ['a'], reported: 0 },
    ];
    it.each(cases)('$name: each order sits in exactly one list', ({ frames, active, inactive, reported }) => {
      const ch = 'account_all_orders/3';
      feed(ch, { type: 'subscribed/account_all_orders', orders: { 0: [order('a', 'open'), order('b', 'open')] } });
      vi.advanceTimersByTime(50);
      for (const f of frames) {
        s.receive({ type: 'update/account_all_orders', channel: ch, orders: { 0: f } });
        vi.advanceTimersByTime(50);
      }
      const activeIds = account(3).activeOrders![0].map((o) => o.order_id);
      const inactiveIds = account(3).inactiveOrders![0].map((o) => o.order_id);
      expect(activeIds).toEqual(active);
      expect(inactiveIds).toEqual(inactive);
      expect(activeIds.filter((id) => inactiveIds.includes(id))).toEqual([]);
      expect(h.captured.filter((c) => c.tags.type === STALE_ORDER_FRAME_TAG)).toHaveLength(reported);
    });
  });

  it('binary-option orders and trades go to their own maps', () => {
    feed('account_all_orders/3', { type: 'subscribed/account_all_orders', orders: { 40: [order('x', 'open', { market_index: 40, market_kind: 'bo' })] } });
    feed('account_all_trades/3', { type: 'subscribed/account_all_trades', total_volume: '100' }, { type: 'update/account_all_trades', trades: { 40: [trade(1, { market_kind: 'bo', usd_amount: '2.5' })], 0: [trade(2, { usd_amount: '0.1' })] } });
    vi.advanceTimersByTime(50);
    expect(account(3).boActiveOrders![40].map((o) => o.order_id)).toEqual(['x']);
    expect(account(3).activeOrders).toEqual({});
    expect(Object.keys(account(3).boTrades!)).toEqual(['40']);
    expect(Object.keys(account(3).trades!)).toEqual(['0']);
    expect(account(3).totalVolume).toBe(102.6);
  });

  it('a sign flip resets the funding totals before the round is added; a same-side update keeps them', () => {
    const ch = 'account_all_positions_fe/3';
    feed(ch, { type: 'subscribed/account_all_positions_fe', positions: { 0: position({ total_funding_paid_out: '5', total_discount: '1' }), 1: position({ market_id: 1, total_funding_paid_out: '2' }) } });
    s.receive({
      type: 'update/account_all_positions_fe',
      channel: ch,
      positions: { 0: position({ sign: -1, total_funding_paid_out: '99' }), 1: position({ market_id: 1, position: '3', total_funding_paid_out: '99' }) },
      last_funding_round: { 0: '0.25', 1: '0.1' },
      last_funding_discount: { 0: '0.05' },
    });
    vi.advanceTimersByTime(50);
    expect(account(3).positions![0]).toMatchObject({ sign: -1, total_funding_paid_out: 0.25, total_discount: 0.05, initial_margin_fraction: 333 });
    expect(account(3).positions![1]).toMatchObject({ position: 3, total_funding_paid_out: 2.1, total_discount: 0 });
  });

  it('pool shares are updated in place, appended when new and removed at 0; binary-option positions of size 0 go', () => {
    const ch = 'account_all_positions_fe/3';
    feed(ch, {
      type: 'subscribed/account_all_positions_fe',
      positions: {},
      bo_positions: { 40: { size: '2', sign: 1, entry_quote: '1', avg_entry_price: '0.5' } },
      shares: [{ public_pool_index: 7, shares_amount: 10, principal_amount: '100' }],
    });
    s.receive({
      type: 'update/account_all_positions_fe',
      channel: ch,
      positions: {},
      bo_positions: { 40: { size: '0', sign: 1, entry_quote: '0', avg_entry_price: '0' } },
      shares: [{ public_pool_index: 7, shares_amount: 0, principal_amount: '0' }, { public_pool_index: 8, shares_amount: 5, principal_amount: '50' }],
    });
    vi.advanceTimersByTime(50);
    expect(account(3).shares).toEqual([{ public_pool_index: 8, shares_amount: 5, principal_amount: 50, entry_timestamp: 0 }]);
    expect(account(3).boPositions).toEqual({});
  });

  it('a further deposit moves the stored entry time; an update without one keeps it', () => {
    const ch = 'account_all_positions_fe/3';
    const share = (shares: number, entry?: number) => ({ public_pool_index: 7, shares_amount: shares, principal_amount: String(shares * 10), ...(entry === undefined ? {} : { entry_timestamp: entry }) });
    feed(ch, { type: 'subscribed/account_all_positions_fe', positions: {}, shares: [share(10, 1_000)] });
    for (const [update, entry] of [
      [share(20, 5_000), 5_000],
      [share(15), 5_000],
    ] as const) {
      s.receive({ type: 'update/account_all_positions_fe', channel: ch, positions: {}, shares: [update] });
      vi.advanceTimersByTime(50);
      expect(account(3).shares).toEqual([{ public_pool_index: 7, shares_amount: update.shares_amount, principal_amount: update.shares_amount * 10, entry_timestamp: entry }]);
    }
  });

  it('a position of a market the page does not know yet is kept, so it shows once the market is known', () => {
    feed('account_all_positions_fe/3', { type: 'subscribed/account_all_positions_fe', positions: { 77: position({ market_id: 77, margin_set_flag: 0 }) } });
    vi.advanceTimersByTime(50);
    expect(account(3).positions![77]).toMatchObject({ market_id: 77, margin_mode: 0 });
  });

  it.each([
    [0, 0],
    [1, 0],
    [2, 1],
  ])('a cross position without its own margin setting takes the market default (flags %i -> mode %i)', (flags, mode) => {
    h.app.setState({ perpsOrderBookMetas: { 0: marketMeta({ market_id: 0, market_flags: flags }) } });
    feed('account_all_positions_fe/3', { type: 'subscribed/account_all_positions_fe', positions: { 0: position({ margin_set_flag: 0 }) } });
    vi.advanceTimersByTime(50);
    expect(account(3).positions![0].margin_mode).toBe(mode);
  });

  it('logout drops the account\'s queued changes and its entry; other watched accounts stay', () => {
    h.app.setState({ accountIndex: 3, accounts: { 3: { totalVolume: 1 }, 7: { totalVolume: 2 } } });
    feed('account_all_trades/3', { type: 'subscribed/account_all_trades', total_volume: 50 });
    h.store.getState().logout();
    vi.advanceTimersByTime(50);
    expect(h.app.getState().accounts).toEqual({ 7: { totalVolume: 2 } });
    expect(h.app.getState().accountIndex).toBe(0);
  });
});

describe('requests for quote', () => {
  const rfq = (f: Partial<RfqRecord>) => ({ account_index: 3, status: 'opened', ...f }) as RfqRecord;

  it('removes requests that became orders, ignores unknown closed ones and clears their current ids', () => {
    h.app.setState({
      accountIndex: 3,
      accounts: { 3: { rfqs: { 0: { [-1]: rfq({ id: -1, market_index: 0 }) }, 1: { 5: rfq({ id: 5, market_index: 1 }) } } } },
      preferences: { ...h.app.getState().preferences, currentRfqIds: { 3: { 1: 5, 0: -1 } } },
    });
    feed('rfq', {
      type: 'subscribed/rfq',
      rfqs: [
        { id: 5, account_index: 3, market_index: 1, status: 'order_created' },
        { id: 6, account_index: 3, market_index: 1, status: 'closed' },
        { id: 9, account_index: 3, market_index: 2, status: 'opened', base_amount: '12' },
        { id: 10, account_index: 4, market_index: 2, status: 'opened' },
      ],
    });
    expect(account(3).rfqs).toEqual({ 1: {}, 2: { 9: { id: 9, account_index: 3, market_index: 2, status: 'opened', base_amount: 12 } } });
    expect(h.app.getState().preferences.currentRfqIds).toEqual({ 3: {} });
  });
});

describe('assistant', () => {
  const thread = () => h.app.getState().agentThreads[3];

  beforeEach(() => {
    h.app.setState({ accountIndex: 3 });
    feed('agent/3', { type: 'subscribed/agent', history: [{ question: 'q1', answer: 'a1', timestamp: '1000', response_ms: 5 }], pending: { question: 'q2', timestamp: 2000 } });
  });

  it('a snapshot gives answered history and a thinking pending question', () => {
    expect(thread().exchanges.map((e) => [e.question, e.status, e.askedAt, e.responseMs])).toEqual([
      ['q1', 'answered', 1000, 5],
      ['q2', 'thinking', 2000, null],
    ]);
  });

  it('an answer without response_ms is answered with responseMs null', () => {
    s.receive({ type: 'update/agent', channel: 'agent:3', answer: 'a2' });
    expect(thread().exchanges[1]).toMatchObject({ status: 'answered', answer: 'a2', answeredAt: Date.now(), responseMs: null });
  });

  it.each([
    [66002, 'failed', true],
    [29500, 'failed', false],
    [500, 'thinking', false],
    [12345, 'thinking', false],
  ])('error code %i: pending becomes %s, unauthorised %s', (code, status, unauthorised) => {
    s.receive({ error: { code, message: 'nope' } });
    expect(thread().exchanges[1].status).toBe(status);
    expect(thread().isUnauthorized).toBe(unauthorised);
    if (status === 'failed') expect(thread().exchanges[1].error).toBe('nope');
  });

  // 3 has a thinking question from the snapshot unless `answer3` answers it first
  it.each([
    ['on agent/7 while 3 is selected fails only 7', false, [7], { channel: 'agent:7' }, [7]],
    ['without a channel fails the single pending account', true, [9], {}, [9]],
    ['without a channel and two pending accounts changes nothing', false, [7], {}, []],
    ['on an unreadable channel is dropped (account 0 untouched)', false, [0], { channel: 'agent:x' }, []],
  ])('an error frame %s', (_name, answer3, ask, where, failed) => {
    if (answer3) s.receive({ type: 'update/agent', channel: 'agent:3', answer: 'a2' });
    for (const a of ask) {
      feed(`agent/${a}`, { type: 'subscribed/agent', history: [] });
      h.store.getState().askAgent(a, 'tok', `q${a}`);
    }
    s.receive({ error: { code: 29500, message: 'nope' }, ...where });
    const failedNow = Object.entries(h.app.getState().agentThreads)
      .filter(([, t]) => t.exchanges.some((e) => e.status === 'failed'))
      .map(([k]) => Number(k));
    expect(failedNow).toEqual(failed);
  });

  it('a second answer with nothing pending changes nothing; an answer on an unreadable channel is dropped', () => {
    s.receive({ type: 'update/agent', channel: 'agent:3', answer: 'a2' });
    const before = h.app.getState().agentThreads;
    s.receive({ type: 'update/agent', channel: 'agent:3', answer: 'again' });
    s.receive({ type: 'subscribed/agent', channel: 'agent:nope', history: [] });
    expect(h.app.getState().agentThreads).toBe(before);
  });

  it('asking sends the question frame and an ack makes it thinking', () => {
    s.receive({ type: 'update/agent', channel: 'agent:3', answer: 'a2' });
    h.store.getState().askAgent(3, 'tok', 'q3');
    const frame = s.sent.at(-1)!;
    expect(frame).toMatchObject({ type: 'jsonapi/agent', channel: 'agent/3', auth: 'tok', data: { question: 'q3' } });
    expect(thread().exchanges[2]).toMatchObject({ id: (frame.data as { id: string }).id, status: 'sending' });
    s.receive({ type: 'ack/agent', channel: 'agent:3' });
    expect(thread().exchanges[2].status).toBe('thinking');
  });
});

describe('other channels', () => {
  it('passes each notice to the notification handler and each transaction to the listeners', async () => {
    h.store.dispose();
    h = streamHarness();
    const notices: unknown[] = [];
    await h.store.getState().init('wss://x/stream', (n) => notices.push(n), async () => ({ token: null }), 'json', null);
    s = h.socket();
    s.open();
    feed('notification/3', { type: 'subscribed/notification', notifs: [{ id: 'n1', kind: 'liquidation', content: { size: '2', usdc_amount: '3' } }, { id: 'n2', kind: 'announcement', content: { size: 'x' } }] });
    expect(notices).toEqual([
      { id: 'n1', kind: 'liquidation', content: { size: 2, usdc_amount: 3 } },
      { id: 'n2', kind: 'announcement', content: { size: 'x' } },
    ]);
    const seen: string[] = [];
    const listener = (tx: { hash: string }) => seen.push(tx.hash);
    addTxListener(listener);
    feed('account_tx/3', { type: 'update/account_tx', txs: [{ hash: 'h1' }, { hash: 'h2' }] });
    removeTxListener(listener);
    s.receive({ type: 'update/account_tx', channel: 'account_tx:3', txs: [{ hash: 'h3' }] });
    expect(seen).toEqual(['h1', 'h2']);
  });

  it('candles are converted to chart bars, upserted by time, and only the shown kind is taken', () => {
    h.store.getState().subscribeCandle(1, '1m');
    const candle = (t: number, c: string) => ({ t, o: '1', h: '3', l: '0.5', c, O: '9', H: '9', L: '9', C: '9', v: '2', V: '20', i: 77 });
    s.receive({ type: 'update/candle', channel: 'candle:1:1m', timestamp: 1, candles: [candle(120_000, '2'), candle(60_000, '1.5')] });
    s.receive({ type: 'update/candle', channel: 'candle:1:1m', timestamp: 2, candles: [candle(120_000, '2.5')] });
    s.receive({ type: 'update/mark_price_candle', channel: 'mark_price_candle:1:1m', candles: [{ t: 180_000, o: 1, h: 1, l: 1, c: 1, sc: 1 }] });
    vi.advanceTimersByTime(500);
    expect(h.app.getState().newCandlesticksByKey['1/1m']).toEqual([
      { time: 60_000, open: 1, high: 3, low: 0.5, close: 1.5, volume: 20, volumeBase: 2, lastTradeId: 77, marketId: 1, resolution: '1m' },
      { time: 120_000, open: 1, high: 3, low: 0.5, close: 2.5, volume: 20, volumeBase: 2, lastTradeId: 77, marketId: 1, resolution: '1m' },
    ]);
  });

  it('up/down candles are placed by time at once and the series keeps its last 300 points', () => {
    h.settings.boEnabled = true;
    h.store.getState().subscribeUpDownPrice('BTC', 300, '1s');
    const c = (ts: number, close = 1) => ({ timestamp: ts, open: '1', high: '1', low: '1', close: String(close) });
    s.receive({ type: 'subscribed/up_down_candle', channel: 'up_down_candle:btc:5m:1s', candles: Array.from({ length: 299 }, (_, i) => c(i * 2)) });
    s.receive({ type: 'update/up_down_candle', channel: 'up_down_candle:btc:5m:1s', candles: [c(1001), c(5, 7), c(4, 9)] });
    const series = h.app.getState().upDownCandles['BTC:300:1s'];
    expect(series).toHaveLength(300);
    expect(series[0].timestamp).toBe(2);
    expect(series.find((x) => x.timestamp === 4)!.close).toBe(9);
    expect(series.find((x) => x.timestamp === 5)!.close).toBe(7);
    expect(series.at(-1)!.timestamp).toBe(1001);
  });
});

describe('live candles at the current price', () => {
  const T = 1_700_000_040_000; // a minute start (the harness clock)
  const candle = (t: number, c: string, h = '3', l = '0.5') => ({ t, o: '1', h, l, c, O: '9', H: '9', L: '9', C: '9', v: '2', V: '20', i: 77 });
  const stats = (timestamp: number, mid: string) => ({ type: 'update/market_stats', channel: 'market_stats:all', timestamp, market_stats: { 1: { mid_price: mid, last_trade_price: '1' } } });

  it('keeps extremes of the stored candle, moves the close to the mid price, and starts a flat bar in a trade-free minute', () => {
    h.store.getState().subscribeCandle(1, '1m');
    h.store.getState().subscribeChannel({ type: 'subscribe', channel: 'market_stats/all' });
    s.receive({ type: 'update/candle', channel: 'candle:1:1m', candles: [candle(T, '2', '5', '0.2')] });
    vi.advanceTimersByTime(500);
    s.receive({ type: 'update/candle', channel: 'candle:1:1m', candles: [candle(T, '2.5')] });
    s.receive(stats(T + 30_000, '2.6'));
    vi.advanceTimersByTime(500);
    expect(h.app.getState().newCandlesticksByKey['1/1m']).toMatchObject([{ time: T, high: 5, low: 0.2, close: 2.6 }]);

    s.receive(stats(T + 70_000, '2.7')); // no trade in the next minute
    vi.advanceTimersByTime(500);
    expect(h.app.getState().newCandlesticksByKey['1/1m']).toMatchObject([{ time: T + 60_000, open: 2.7, high: 2.7, low: 2.7, close: 2.7, volume: 0 }]);
  });
});
