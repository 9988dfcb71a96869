import { describe, expect, it } from 'vitest';
import { order, perpsMarket, position, spotMarket } from '../../../core/state/testing/fixtures';
import { defaultTableFilters } from '../../../core/state';
import { OpenOrderRowCache, anyAttachedTpSl, twapRows, type OpenOrderInputs } from './open_orders';
import { orderMargin, orderSize, shownPrice, triggerConditionText, twapSchedule } from './orders';

const perp = perpsMarket(1, 'ETH', { size_decimals: 0, display_size_decimals: 0 });
const spot = spotMarket(2048, 'ETH/USDC', 1, 3);

describe('TWAP sub-order schedule', () => {
  const t = 1_700_000_000;
  it.each([
    // expiry - creation (s), size, size decimals, filled -> total, filled, next
    { span: 600, size: 3, sd: 0, filled: 0, total: 3, done: 0, next: (t + 30 + 30) * 1000 },
    { span: 600, size: 3, sd: 0, filled: 1, total: 3, done: 1, next: (t + 30 + 30) * 1000 },
    { span: 600, size: 3, sd: 0, filled: 3, total: 3, done: 3, next: null },
    // slots bound the count: 60 s gives 3 slots whatever the size
    { span: 60, size: 100, sd: 0, filled: 0, total: 3, done: 0, next: (t + 60) * 1000 },
    // units bound it: 0.05 at 2 decimals is 5 units
    { span: 3600, size: 0.05, sd: 2, filled: 0.02, total: 5, done: 2, next: (t + 60) * 1000 },
    // a size below one unit still makes one sub-order
    { span: 3600, size: 0, sd: 2, filled: 0, total: 1, done: 0, next: (t + 60) * 1000 },
  ])('$span s, size $size at $sd decimals, $filled filled: $done / $total', ({ span, size, sd, filled, total, done, next }) => {
    const s = twapSchedule(
      { created_at: t, order_expiry: (t + span) * 1000, updated_at: t + 30, initial_base_amount: size, filled_base_amount: filled },
      sd,
    );
    expect([s.filled, s.total]).toEqual([done, total]);
    expect(s.nextSubOrderAt).toBe(next);
  });

  it('the TWAP table shows "filled / total" and the average fill as price', () => {
    const twap = order(1, false, 2, 0, {
      type: 'twap',
      created_at: t,
      updated_at: t,
      order_expiry: (t + 600) * 1000,
      initial_base_amount: 3,
      filled_base_amount: 1,
      filled_quote_amount: 2500,
    });
    const limit = order(1, false, 1, 2000);
    const rows = twapRows(inputs({ orders: { 1: [twap, limit] } }));
    expect(rows).toHaveLength(1);
    expect(rows[0].orderCount).toEqual({ total: 3, filled: 1 });
    expect(rows[0].price).toBe(2500);
  });
});

describe('order derivations', () => {
  it.each([
    { name: 'limit', o: { type: 'limit', price: 10, trigger_price: 0 }, price: 10 },
    { name: 'market has none', o: { type: 'market', price: 10 }, price: null },
    { name: 'twap-sub has none', o: { type: 'twap-sub', price: 10 }, price: null },
    { name: 'stop-loss shows its trigger', o: { type: 'stop-loss', price: 9, trigger_price: 11 }, price: 11 },
    { name: 'triggered TP-limit (open) shows its limit', o: { type: 'take-profit-limit', status: 'open', trigger_status: 'mark-price', price: 12, trigger_price: 11 }, price: 12 },
    { name: 'filled TP-limit shows its trigger', o: { type: 'take-profit-limit', status: 'filled', trigger_status: 'mark-price', price: 12, trigger_price: 11 }, price: 11 },
    { name: 'twap without fills has none', o: { type: 'twap', filled_base_amount: 0, filled_quote_amount: 0 }, price: null },
  ])('shown price: $name', ({ o, price }) => {
    expect(shownPrice(order(1, false, 1, 0, o as never))).toBe(price);
  });

  it('a triggered TP-limit reads "triggered"; untriggered SL/TP read the condition by side', () => {
    expect(triggerConditionText(order(1, true, 1, 12, { type: 'take-profit-limit', status: 'open', trigger_price: 11 }), perp).key).toBe('triggered');
    const cases: [string, boolean, string][] = [
      ['stop-loss', true, 'price_below_trigger_price'],
      ['stop-loss-limit', false, 'price_above_trigger_price'],
      ['take-profit', true, 'price_above_trigger_price'],
      ['take-profit-limit', false, 'price_below_trigger_price'],
      ['limit', false, '-'],
    ];
    for (const [type, isAsk, key] of cases) {
      const text = triggerConditionText(order(1, isAsk, 1, 0, { type, status: 'pending', trigger_price: 1234.5 }), perp);
      expect(text.key, type).toBe(key);
      if (key !== '-') expect(text.values?.triggerPrice).toBe('1,234.50');
    }
  });

  it.each([
    { name: 'own size', size: 2, tied: 'na', pos: 5, parent: 7, want: 2 },
    { name: 'tied SL of size 0 shows the position size', size: 0, tied: 'mark-price', pos: -4, parent: null, want: 4 },
    { name: 'child of size 0 shows the parent size', size: 0, tied: 'parent-order', pos: 4, parent: 7, want: 7 },
    { name: 'nothing to read: 0', size: 0, tied: 'parent-order', pos: null, parent: null, want: 0 },
  ])('order size: $name', ({ size, tied, pos, parent, want }) => {
    const o = order(1, true, size, 0, { initial_base_amount: size, trigger_status: tied });
    expect(orderSize(o, pos === null ? null : position(1, pos, 100), parent === null ? null : order(1, false, parent, 1))).toBe(want);
  });

  it('order margin: resting perps orders at the position IMF, else the market default; none for spot and triggers', () => {
    const o = order(1, false, 2, 100);
    expect(orderMargin(o, perp, null)).toBe(20); // 2 x 100 x 1000 / 10000
    expect(orderMargin(o, perp, position(1, 1, 100, { initial_margin_fraction: 500 }))).toBe(10);
    expect(orderMargin({ ...o, trigger_status: 'mark-price' }, perp, null)).toBeNull();
    expect(orderMargin(o, spot, null)).toBeNull();
  });
});

function inputs(fields: Partial<OpenOrderInputs>): OpenOrderInputs {
  return {
    orders: {},
    markets: { 1: perp, 2048: spot },
    positions: {},
    markPrices: { 1: 2000 },
    spotIndexPrices: { 2048: 1990 },
    filters: defaultTableFilters(),
    currentMarketId: 1,
    ...fields,
  };
}

describe('open-order rows', () => {
  it('a tied stop-loss of size 0 shows the position size and is valued at its trigger', () => {
    const sl = order(1, true, 0, 0, { type: 'stop-loss', trigger_status: 'mark-price', initial_base_amount: 0, trigger_price: 1800 });
    const [row] = new OpenOrderRowCache().rows(inputs({ orders: { 1: [sl] }, positions: { 1: position(1, 3, 1900) } }));
    expect(row.baseAmount).toBe(3);
    expect(row.quoteAmount).toBe(5400);
    expect(row.sideText).toBe('short');
  });

  it('values market orders at the mark (perps) or index price (spot), and shows no mark price on spot', () => {
    const rows = new OpenOrderRowCache().rows(inputs({ orders: { 1: [order(1, false, 2, 0, { type: 'market' })], 2048: [order(2048, true, 1, 0, { type: 'market' })] } }));
    expect(rows.map((r) => [r.quoteAmount, r.markPrice, r.sideText])).toEqual([
      [4000, 2000, 'long'],
      [1990, null, 'sell'],
    ]);
  });

  it('attaches TP/SL children to their parent; the column shows only when some row has them', () => {
    const parent = order(1, false, 1, 2000);
    const tp = order(1, true, 0, 0, { type: 'take-profit', parent_order_id: parent.order_id, trigger_status: 'parent-order' });
    const sl = order(1, true, 0, 0, { type: 'stop-loss-limit', parent_order_id: parent.order_id, trigger_status: 'parent-order' });
    const rows = new OpenOrderRowCache().rows(inputs({ orders: { 1: [parent, tp, sl] } }));
    const top = rows.find((r) => r.id === parent.order_id)!;
    expect([top.tp?.order_id, top.sl?.order_id]).toEqual([tp.order_id, sl.order_id]);
    expect(rows.find((r) => r.id === tp.order_id)!.baseAmount).toBe(1); // the child's size is the parent's
    expect(anyAttachedTpSl(rows)).toBe(true);
    expect(anyAttachedTpSl(new OpenOrderRowCache().rows(inputs({ orders: { 1: [parent] } })))).toBe(false);
  });

  it('keeps the row object of an order whose inputs did not change, and rebuilds the rows whose price moved', () => {
    const cache = new OpenOrderRowCache();
    const a = order(1, false, 1, 1000);
    const b = order(2048, false, 1, 0, { type: 'market' });
    const first = cache.rows(inputs({ orders: { 1: [a], 2048: [b] } }));
    const second = cache.rows(inputs({ orders: { 1: [a], 2048: [b] }, markPrices: { 1: 2001 } }));
    expect(second[1]).toBe(first[1]); // spot row: the perps mark price is not among its inputs
    expect(second[0]).not.toBe(first[0]);
    expect(second[0].markPrice).toBe(2001);
    const third = cache.rows(inputs({ orders: { 1: [a], 2048: [b] }, markPrices: { 1: 2001 } }));
    expect(third[0]).toBe(second[0]);
  });

  it.each([
    { name: 'market filter', filters: { marketId: 2048 }, ids: ['spot'] },
    { name: 'market type perp', filters: { marketType: 'perp' }, ids: ['perp-bid', 'perp-sl'] },
    { name: 'side asks', filters: { side: 'asks' }, ids: ['perp-sl', 'spot'] },
    { name: 'order type stop-loss', filters: { orderType: 'stop-loss' }, ids: ['perp-sl'] },
    { name: 'market and order type together', filters: { marketId: 1, orderType: 'limit' }, ids: ['perp-bid'] },
  ])('filters: $name', ({ filters, ids }) => {
    const orders = {
      1: [order(1, false, 1, 10, { order_id: 'perp-bid' }), order(1, true, 1, 0, { order_id: 'perp-sl', type: 'stop-loss' })],
      2048: [order(2048, true, 1, 10, { order_id: 'spot' })],
    };
    const rows = new OpenOrderRowCache().rows(inputs({ orders, filters: { ...defaultTableFilters(), ...filters } }));
    expect(rows.map((r) => r.id)).toEqual(ids);
  });
});
