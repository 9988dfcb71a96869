import { describe, expect, it, vi } from 'vitest';
import { OrderType } from '../../../core/rest/enumerations';
import { dropOrderLine, type DragDeps } from './drag_flow';
import type { LineOrder } from './trading_lines';

const market = { market_id: 1, price_decimals: 2, display_price_decimals: 2, size_decimals: 3, display_size_decimals: 3, multiplier: '1' };

function deps(over: Partial<DragDeps> = {}) {
  const toasts: string[] = [];
  const modify = vi.fn(async () => {});
  const d: DragDeps = {
    market,
    canAct: () => true,
    busy: () => false,
    isStrategyManaged: () => false,
    sizeWarning: () => null,
    farFromMark: () => false,
    markPrice: () => 100,
    liquidationPrice: () => 80,
    parent: () => undefined,
    modify,
    toastError: (k) => toasts.push(`error:${k}`),
    toastWarning: (k) => toasts.push(`warning:${k}`),
    source: 'kline',
    ...over,
  };
  return { d, toasts, modify };
}

const limit: LineOrder = { order_id: '9', type: OrderType.Limit, status: 'open', is_ask: true, price: 105, trigger_price: 0, initial_base_amount: 2, remaining_base_amount: 2, trigger_status: 'na' };
const stop: LineOrder = { order_id: '8', type: OrderType.StopLossLimit, status: 'pending', is_ask: true, price: 88.2, trigger_price: 90, initial_base_amount: 1, remaining_base_amount: 1, trigger_status: 'mark-price' };

describe('dropping an order line', () => {
  it('modifies a sell limit at the upper tick with its initial size', async () => {
    const { d, modify } = deps();
    expect(await dropOrderLine(limit, 106.231, d)).toEqual({ result: 'modified', price: 106.24, triggerPrice: 0 });
    expect(modify).toHaveBeenCalledWith({ marketId: 1, orderId: '9', baseAmount: 2, price: 106.24, triggerPrice: 0, source: 'kline' });
  });

  it('moves a stop-loss keeping the limit 2 % below its trigger', async () => {
    const { d, modify } = deps();
    expect(await dropOrderLine(stop, 95, d)).toEqual({ result: 'modified', price: 93.1, triggerPrice: 95 });
    expect(modify).toHaveBeenCalledWith(expect.objectContaining({ price: 93.1, triggerPrice: 95 }));
  });

  it.each([
    ['the session cannot act', { canAct: () => false }, limit, 106, 'busy', []],
    ['a modification is pending', { busy: () => true }, limit, 106, 'busy', []],
    ['a strategy manages the order', { isStrategyManaged: () => true }, limit, 106, 'strategy', ['error:order_managed_by_strategy']],
    ['the size breaks the limits', { sizeWarning: () => ({ key: 'maximum_order_size_warning' }) }, limit, 106, 'size', ['error:maximum_order_size_warning']],
    ['the price is far from the mark', { farFromMark: () => true }, limit, 150, 'mark', ['error:modify_order_far_from_mark_price_warning']],
    ['there is no mark price', { markPrice: () => null }, stop, 95, 'no-mark', []],
    ['the sell stop goes above the mark', {}, stop, 101, 'trigger', ['error:sl_trigger_price_below_mark_price']],
  ] as const)('puts the line back when %s', async (_, over, order, dropped, reason, toasts) => {
    const { d, toasts: shown, modify } = deps(over as Partial<DragDeps>);
    expect(await dropOrderLine(order, dropped, d)).toEqual({ result: 'reverted', reason });
    expect(shown).toEqual(toasts);
    expect(modify).not.toHaveBeenCalled();
  });

  it('warns beyond the liquidation price and still modifies', async () => {
    const { d, toasts, modify } = deps();
    expect((await dropOrderLine(stop, 75, d)).result).toBe('modified');
    expect(toasts).toEqual(['warning:sl_trigger_price_below_liq_price']);
    expect(modify).toHaveBeenCalled();
  });

  it('checks against a working parent limit instead of the mark', async () => {
    const parent: LineOrder = { ...limit, order_id: '1', is_ask: false, price: 97, type: OrderType.Limit, status: 'open' };
    const { d, toasts } = deps({ parent: () => parent });
    expect(await dropOrderLine({ ...stop, trigger_status: 'parent-order' }, 98, d)).toEqual({ result: 'reverted', reason: 'trigger' });
    expect(toasts).toEqual(['error:stop_price_below_limit_price']);
  });

  it('puts the line back when the modification fails', async () => {
    const { d } = deps({ modify: async () => Promise.reject(new Error('21700')) });
    expect(await dropOrderLine(limit, 106, d)).toEqual({ result: 'reverted', reason: 'failed' });
  });
});
