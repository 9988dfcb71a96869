import { describe, expect, it, vi } from 'vitest';
import { order, perpsMarket, stateWith } from '../../core/state/testing/fixtures';
import type { StoredOrder } from '../../core/state/types';
import { dragStoreChecks, toLineOrder } from './drag_checks';
import { dropOrderLine, type DragDeps } from './model/drag_flow';

const M = 1;

/** An account with `orders` resting on a market with limits 0.01 base, 10 quote, 1000 quote at most, marked at 100. */
function drop(orders: StoredOrder[], dragged: StoredOrder, price: number) {
  const state = stateWith({
    currentMarketId: M,
    accountIndex: 5,
    perpsOrderBookMetas: { [M]: perpsMarket(M, 'ETH', { min_base_amount: '0.01', min_quote_amount: '10', order_quote_limit: '1000' }) },
    perpsMarketsStats: { [M]: { market_id: M, mark_price: 100 } },
    accounts: { 5: { activeOrders: { [M]: orders }, positions: {}, assetBalances: {} } },
  } as never);
  const toasts: { key: string; values?: Record<string, unknown> }[] = [];
  const modify = vi.fn(async () => {});
  const line = toLineOrder(dragged);
  const deps: DragDeps = {
    market: { market_id: M, price_decimals: 2, display_price_decimals: 2, size_decimals: 2, display_size_decimals: 2, multiplier: '1' },
    canAct: () => true,
    busy: () => false,
    isStrategyManaged: () => false,
    markPrice: () => 100,
    liquidationPrice: () => null,
    modify,
    toastError: (key, values) => toasts.push({ key, values }),
    toastWarning: (key) => toasts.push({ key }),
    source: 'kline',
    ...dragStoreChecks(() => state, M, line),
  };
  return dropOrderLine(line, price, deps).then((outcome) => ({ outcome, toasts, modify }));
}

describe('a dropped order line checked against the store', () => {
  it.each<[string, StoredOrder, number, string | null, string[]]>([
    ['a buy limit within limits and price protection', order(M, false, 2, 98), 99, null, []],
    ['a value above the quote limit', order(M, false, 20, 40), 60, 'size', ['maximum_order_size_warning']],
    ['a value below the minimum quote amount', order(M, false, 0.05, 98), 99, 'size', ['min_order_size_warning']],
    ['a sell limit far below the mark', order(M, true, 2, 101), 90, 'mark', ['modify_order_far_from_mark_price_warning']],
    ['a buy limit far above the mark', order(M, false, 2, 99), 106, 'mark', ['modify_order_far_from_mark_price_warning']],
    ['the size check before price protection', order(M, false, 20, 99), 106, 'size', ['maximum_order_size_warning']],
  ])('%s', async (_name, dragged, price, reason, toasts) => {
    const result = await drop([dragged], dragged, price);
    expect(result.outcome.result === 'reverted' ? result.outcome.reason : null).toBe(reason);
    expect(result.toasts.map((t) => t.key)).toEqual(toasts);
    expect(result.modify).toHaveBeenCalledTimes(reason === null ? 1 : 0);
  });

  it('the minimum warning carries the market minimums for its text', async () => {
    const dragged = order(M, false, 0.05, 98);
    const { toasts } = await drop([dragged], dragged, 99);
    expect(toasts[0].values).toEqual({ minValue: expect.stringContaining('10'), minSize: '0.01 ETH' });
  });

  it('an immediate-or-cancel order has no minimum, only the quote limit', async () => {
    const dragged = order(M, false, 0.05, 98, { time_in_force: 'immediate-or-cancel' } as Partial<StoredOrder>);
    expect((await drop([dragged], dragged, 99)).outcome.result).toBe('modified');
  });

  it('a stop-loss child is checked against its working parent limit, else against the mark', async () => {
    const parent = order(M, false, 2, 90);
    const child = order(M, true, 2, 88.2, { type: 'stop-loss-limit', status: 'pending', trigger_price: 90, trigger_status: 'parent-order', parent_order_id: parent.order_id });
    const withParent = await drop([parent, child], child, 92);
    expect(withParent.outcome).toEqual({ result: 'reverted', reason: 'trigger' });
    expect(withParent.toasts.map((t) => t.key)).toEqual(['stop_price_below_limit_price']);
    expect(withParent.modify).not.toHaveBeenCalled();

    const parentGone = await drop([child], child, 92);
    expect(parentGone.outcome.result).toBe('modified');
    const aboveMark = await drop([child], child, 101);
    expect(aboveMark.toasts.map((t) => t.key)).toEqual(['sl_trigger_price_below_mark_price']);
  });
});
