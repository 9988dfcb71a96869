import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StreamNotice } from './records';
import { createNotificationHandler, finishedOrdersSince, liquidationNoticeKind, nextMarginCall, noticeRows, noticeToastId, refundsToShow, stopLossWarningPlan } from './notices';

const POOL = 281474976710654;
const notice = (id: string, kind: string, content: Record<string, unknown> = {}, account = 7): StreamNotice => ({ id, kind, account_index: account, content });

describe('liquidation notice kinds', () => {
  it.each([
    ['liquidation', 'liquidation', {}, 'liquidation'],
    ['maker is this account', 'deleverage', { ask_account_id: 7, bid_account_id: 9, is_maker_ask: true }, 'auto_deleverage'],
    ['maker is the other side', 'deleverage', { ask_account_id: 7, bid_account_id: 9, is_maker_ask: false }, 'full_liquidation'],
    ['counterparty a trader, maker unknown', 'deleverage', { ask_account_id: 7, bid_account_id: 9 }, 'auto_deleverage'],
    ['counterparty the protocol pool', 'deleverage', { ask_account_id: POOL, bid_account_id: 7 }, 'full_liquidation'],
    ['nothing known', 'deleverage', {}, 'deleverage'],
  ])('%s', (_n, kind, content, want) => {
    expect(liquidationNoticeKind(notice('1', kind, content), POOL)).toBe(want);
  });

  it('rows: price only for a positive size; times in seconds become ms', () => {
    const rows = noticeRows(notice('1', 'liquidation', { market_index: 1, size: '2', usdc_amount: '50', timestamp: 1_700_000_000 }), (m) => (m === 1 ? 'ETH' : undefined));
    expect(rows).toEqual({ market: 'ETH', size: '2 ETH', price: 25, value: 50, time: 1_700_000_000_000 });
    expect(noticeRows(notice('1', 'liquidation', { market_index: 1, size: '0', usdc_amount: '50' }), () => 'ETH').price).toBeNull();
  });

  it('toast ids carry the family prefix once', () => {
    expect([noticeToastId(notice('5', 'liquidation')), noticeToastId(notice('5', 'deleverage')), noticeToastId(notice('del:5', 'deleverage'))]).toEqual(['liq:5', 'del:5', 'del:5']);
  });
});

describe('notification handler', () => {
  let shown: string[];
  let acks: number[];
  let announced: string[];
  let dismissHandlers: Map<string, () => void>;
  let handle: (n: StreamNotice) => void;

  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
    acks = [];
    announced = [];
    dismissHandlers = new Map();
    handle = createNotificationHandler({
      liquidityPoolIndex: () => POOL,
      announce: (n) => announced.push(n.id),
      show: (id, _n, _t, onDismiss) => {
        shown.push(id);
        dismissHandlers.set(id, onDismiss);
      },
      shownToastIds: () => [...shown, 'version'],
      dismissToast: (id) => (shown = shown.filter((s) => s !== id)),
      ack: async (account) => acks.push(account),
    });
  });
  afterEach(() => vi.useRealTimers());

  it('a burst of five liquidations in one task shows the last three', () => {
    for (let i = 1; i <= 5; i++) handle(notice(String(i), 'liquidation'));
    expect(shown).toEqual([]);
    vi.advanceTimersByTime(0);
    expect(shown).toEqual(['liq:3', 'liq:4', 'liq:5']);
  });

  it('dismissing one acknowledges all and removes the other liquidation toasts only', async () => {
    handle(notice('1', 'liquidation'));
    handle(notice('2', 'deleverage', { ask_account_id: 7 }));
    vi.advanceTimersByTime(0);
    shown = shown.filter((s) => s !== 'liq:1'); // the host removed the one dismissed
    dismissHandlers.get('liq:1')!();
    await vi.advanceTimersByTimeAsync(0);
    expect(acks).toEqual([7]);
    expect(shown).toEqual([]);
  });

  it('announcements go to the queue once per id', () => {
    handle(notice('a', 'announcement'));
    handle(notice('a', 'announcement'));
    handle(notice('b', 'announcement'));
    expect(announced).toEqual(['a', 'b']);
  });
});

describe('margin call, stop-loss warning, refunds', () => {
  it('margin usage 86, 84, 79 gives on, on, off; 84 from off stays off', () => {
    const seen: boolean[] = [];
    let on = false;
    for (const u of [86, 84, 79, 84, Infinity, null]) seen.push((on = nextMarginCall(on, u)));
    expect(seen).toEqual([true, true, false, false, true, true]);
  });

  it('a stop-loss warning dismissed 5 minutes ago waits 5 more minutes', () => {
    const now = 1_700_000_000_000;
    expect(stopLossWarningPlan(now - 300_000, now)).toEqual({ show: false, waitMs: 300_000 });
    expect(stopLossWarningPlan(now - 600_000, now)).toEqual({ show: true });
    expect(stopLossWarningPlan(0, now)).toEqual({ show: true });
  });

  it('a refund of the last day shows once', () => {
    const now = 1_700_000_000_000;
    const list = [
      { id: 1, amount: '5', timestamp: now - 1000, status: 'refunded' },
      { id: 2, amount: '5', timestamp: now - 86_400_001, status: 'refunded' },
      { id: 3, amount: '5', timestamp: now - 1000, status: 'completed' },
    ];
    const first = refundsToShow(list, [], now);
    expect(first.map((w) => w.id)).toEqual([1]);
    expect(refundsToShow(list, first.map((w) => String(w.id)), now)).toEqual([]);
  });
});

describe('finished orders in the background', () => {
  const order = (id: string, status: string, updated: number, market = 1) => ({
    order_id: id,
    market_index: market,
    status,
    updated_at: updated,
    initial_base_amount: 5,
    filled_base_amount: 2,
    is_ask: false,
    type: 'limit',
    price: 10,
  });
  it('fills and expiries after the seen time, of known markets only; the seen time moves to the latest', () => {
    const orders = [order('a', 'filled', 101), order('b', 'canceled-expired', 105), order('c', 'filled', 100), order('d', 'filled', 110, 99), order('e', 'canceled', 103)];
    const r = finishedOrdersSince(orders, 100, (m) => m === 1, { orderFilledSound: true, backgroundFillNotification: true });
    expect(r.notices.map((n) => [n.order.order_id, n.sound, n.toast, n.size])).toEqual([
      ['a', true, true, 2],
      ['b', false, true, 5],
    ]);
    expect(r.seenUpTo).toBe(105);
    const quiet = finishedOrdersSince(orders, 100, () => true, { orderFilledSound: false, backgroundFillNotification: false });
    expect(quiet.notices).toEqual([]);
    expect(quiet.seenUpTo).toBe(110);
  });
});
