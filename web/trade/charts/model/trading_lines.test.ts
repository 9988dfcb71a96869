import { describe, expect, it } from 'vitest';
import { OrderType } from '../../../core/rest/enumerations';
import {
  checkDraggedTrigger,
  checkTpSlTrigger,
  draggedOrderPrice,
  draggedStopLimit,
  hasOrderLine,
  newOrderIndex,
  offeredHandles,
  orderLine,
  planTpSlChange,
  tpSlChild,
  type LineOrder,
  type OrderLineContext,
} from './trading_lines';

const market = { price_decimals: 2, display_price_decimals: 2, size_decimals: 3, display_size_decimals: 3, multiplier: '1' };

function order(fields: Partial<LineOrder>): LineOrder {
  return {
    order_id: '11',
    type: OrderType.Limit,
    status: 'open',
    is_ask: false,
    price: 100,
    trigger_price: 0,
    initial_base_amount: 1,
    remaining_base_amount: 1,
    trigger_status: 'na',
    ...fields,
  };
}

const ctx = (fields: Partial<OrderLineContext> = {}): OrderLineContext => ({
  position: { size: 2, avgEntry: 100, initialMarginFraction: 0.1 },
  parent: undefined,
  isMobile: false,
  hidePnl: false,
  formatPrice: (p) => p.toFixed(2),
  formatSize: (s) => s.toFixed(3),
  t: (k) => ({ limit: 'Limit', sl: 'SL', tp: 'TP', price: 'Price' })[k] ?? k,
  estimatePnl: ({ size, trigger, reference, isLong }) => size * (trigger - reference) * (isLong ? 1 : -1),
  formatPnl: (p) => p.toFixed(2),
  ...fields,
});

describe('order lines', () => {
  it.each([
    ['limit', { type: OrderType.Limit, status: 'open' }, true],
    ['pending stop-loss', { type: OrderType.StopLoss, status: 'pending' }, true],
    ['in-progress take-profit limit', { type: OrderType.TakeProfitLimit, status: 'in-progress' }, true],
    ['twap', { type: OrderType.Twap, status: 'open' }, false],
    ['filled limit', { type: OrderType.Limit, status: 'filled' }, false],
  ])('%s has a line: %s', (_, f, shown) => expect(hasOrderLine(order(f))).toBe(shown));

  it('draws a triggered stop-limit at its limit price, as a limit', () => {
    const line = orderLine(order({ type: OrderType.StopLossLimit, status: 'open', price: 95, trigger_price: 96, is_ask: true }), ctx());
    expect(line).toMatchObject({ price: 95, limitLike: true, kind: 'limit', label: 'Limit 95.00', pnlText: null });
  });

  it('labels a waiting stop-loss with its comparator, PnL and the position size when tied to the position', () => {
    const sl = order({ type: OrderType.StopLossLimit, status: 'pending', is_ask: true, price: 88, trigger_price: 90, remaining_base_amount: 0, initial_base_amount: 0, trigger_status: 'mark-price' });
    const line = orderLine(sl, ctx());
    expect(line).toMatchObject({ price: 90, size: 2, kind: 'sl', label: 'SL Price < 90.00', pnlText: 'PnL -20.00', quantityText: '2.000' });
    const tp = orderLine(order({ type: OrderType.TakeProfit, status: 'pending', is_ask: true, trigger_price: 120, trigger_status: 'mark-price', remaining_base_amount: 0 }), ctx());
    expect(tp).toMatchObject({ label: 'TP Price > 120.00', pnlText: 'PnL 40.00' });
    // a buy take-profit closes a short: "<"
    expect(orderLine(order({ type: OrderType.TakeProfit, status: 'pending', is_ask: false, trigger_price: 80 }), ctx()).label).toBe('TP Price < 80.00');
  });

  it('takes the parent order as reference for a child of a working order, and its size', () => {
    const parent = order({ order_id: '1', is_ask: false, price: 100, remaining_base_amount: 3 });
    const child = order({ type: OrderType.StopLoss, status: 'pending', is_ask: true, trigger_price: 95, remaining_base_amount: 0, trigger_status: 'parent-order' });
    expect(orderLine(child, ctx({ parent, position: null }))).toMatchObject({ size: 3, pnlText: 'PnL -15.00' });
    expect(orderLine(child, ctx({ parent: undefined, position: null })).pnlText).toBeNull();
    expect(orderLine(child, ctx({ parent, isMobile: true })).pnlText).toBeNull();
  });

  it('hides TP/SL quantities and PnL with PnL hidden, not limit quantities', () => {
    const hidden = ctx({ hidePnl: true });
    expect(orderLine(order({ type: OrderType.StopLoss, status: 'pending', is_ask: true, trigger_price: 90, trigger_status: 'mark-price' }), hidden)).toMatchObject({ quantityText: '***', pnlText: 'PnL ***' });
    expect(orderLine(order({}), hidden).quantityText).toBe('1.000');
  });
});

describe('drags', () => {
  it.each([
    ['sell between ticks goes to the upper tick', 100.231, true, 100.24],
    ['sell on a tick stays', 100.23, true, 100.23],
    ['buy between ticks goes to the lower tick', 100.234, false, 100.23],
  ])('%s', (_, dropped, isAsk, price) => expect(draggedOrderPrice(dropped, market, isAsk)).toBe(price));

  it.each([
    ['sell stop 2 % below its trigger', { price: 98, trigger_price: 100, is_ask: true }, 110, 107.8],
    ['buy stop 2 % above its trigger', { price: 102, trigger_price: 100, is_ask: false }, 90, 91.8],
    ['a market stop (price 0) keeps no gap', { price: 0, trigger_price: 100, is_ask: true }, 90, 90],
  ])('%s keeps its gap', (_, o, trigger, limit) => expect(draggedStopLimit(o, trigger, 2)).toBe(limit));

  it.each([
    ['sell SL above mark', OrderType.StopLoss, true, 105, false, null, { error: 'sl_trigger_price_below_mark_price' }],
    ['sell SL above parent limit', OrderType.StopLoss, true, 105, true, null, { error: 'stop_price_below_limit_price' }],
    ['buy SL below mark', OrderType.StopLoss, false, 95, false, null, { error: 'sl_trigger_price_above_mark_price' }],
    ['buy SL below parent', OrderType.StopLossLimit, false, 95, true, null, { error: 'stop_price_above_limit_price' }],
    ['sell SL below liquidation warns', OrderType.StopLoss, true, 80, false, 85, { warning: 'sl_trigger_price_below_liq_price' }],
    ['buy SL above liquidation warns', OrderType.StopLoss, false, 120, false, 115, { warning: 'sl_trigger_price_above_liq_price' }],
    ['sell TP below mark', OrderType.TakeProfit, true, 95, false, null, { error: 'tp_trigger_price_above_mark_price' }],
    ['sell TP below parent', OrderType.TakeProfit, true, 95, true, null, { error: 'tp_price_above_limit_price' }],
    ['buy TP above mark', OrderType.TakeProfitLimit, false, 105, false, null, { error: 'tp_trigger_price_below_mark_price' }],
    ['buy TP above parent', OrderType.TakeProfitLimit, false, 105, true, null, { error: 'tp_price_below_limit_price' }],
    ['sell SL below mark passes', OrderType.StopLoss, true, 95, false, 80, {}],
  ] as const)('dragged trigger: %s', (_, type, isAsk, trigger, isParent, liq, check) =>
    expect(checkDraggedTrigger({ type, is_ask: isAsk, trigger_status: 'mark-price' }, trigger, { price: 100, isParent }, liq)).toEqual(check),
  );

  it('skips the trigger checks for trigger status "na"', () => {
    expect(checkDraggedTrigger({ type: OrderType.StopLoss, is_ask: true, trigger_status: 'na' }, 105, { price: 100, isParent: false }, null)).toEqual({});
  });
});

describe('"+ TP" / "+ SL"', () => {
  it.each([
    ['sl', '105', true, { error: 'sl_trigger_price_below_mark_price' }],
    ['sl', '95', false, { error: 'sl_trigger_price_above_mark_price' }],
    ['tp', '95', true, { error: 'tp_trigger_price_above_mark_price' }],
    ['tp', '105', false, { error: 'tp_trigger_price_below_mark_price' }],
    ['sl', '0', true, { error: 'sl_price_above_zero' }],
    ['tp', '-1', false, { error: 'tp_price_above_zero' }],
    ['sl', '95.123', true, { error: 'sl_price_too_high' }],
    ['tp', '105.001', true, { error: 'tp_price_too_high' }],
    ['sl', '70', true, { warning: 'sl_price_below_liq_price' }],
    ['sl', '130', false, { warning: 'sl_price_above_liq_price' }],
    ['sl', '', true, {}],
    ['tp', '105.5', true, {}],
  ] as const)('%s at %s (long %s)', (kind, text, isLong, check) => {
    const liq = isLong ? 80 : 120;
    expect(checkTpSlTrigger(kind, text, isLong, 100, liq, 2)).toEqual(check);
  });

  it('builds the reduce-only child with the slippage limit on the closing side', () => {
    expect(tpSlChild('sl', 90, true, 3, 2)).toEqual({ type: OrderType.StopLossLimit, isAsk: true, price: 87.3, triggerPrice: 90, baseAmount: 0, reduceOnly: true });
    expect(tpSlChild('tp', 90, false, 3, 2)).toMatchObject({ type: OrderType.TakeProfitLimit, isAsk: false, price: 92.7 });
  });

  it('creates, modifies, replaces, cancels or leaves the position-tied order', () => {
    const child = tpSlChild('sl', 90, true, 3, 2);
    const same = { order_id: '5', type: OrderType.StopLossLimit, price: 87.3, trigger_price: 90 };
    expect(planTpSlChange(undefined, child)).toEqual({ action: 'create', child });
    expect(planTpSlChange(same, child)).toEqual({ action: 'none' });
    expect(planTpSlChange({ ...same, trigger_price: 91 }, child)).toEqual({ action: 'modify', orderId: '5', child });
    expect(planTpSlChange({ ...same, type: OrderType.StopLoss }, child)).toEqual({ action: 'replace', cancelOrderId: '5', child });
    expect(planTpSlChange(same, { ...child, triggerPrice: 0 })).toEqual({ action: 'cancel', orderId: '5' });
  });

  it('offers only the handle whose position-tied order is missing', () => {
    const tiedTp = order({ type: OrderType.TakeProfitLimit, trigger_status: 'mark-price', initial_base_amount: 0 });
    const sizedSl = order({ type: OrderType.StopLossLimit, trigger_status: 'mark-price', initial_base_amount: 1 });
    expect(offeredHandles([tiedTp, sizedSl])).toEqual({ tp: false, sl: true });
  });

  it.each([
    ['{"i":42}', 42],
    ['{"to":{"i":7}}', 7],
    ['{"no":{"i":9}}', 9],
    ['nonsense', undefined],
    [undefined, undefined],
  ])('order index of event info %s', (info, index) => expect(newOrderIndex(info)).toBe(index));
});
