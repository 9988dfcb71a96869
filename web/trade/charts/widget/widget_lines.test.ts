import { describe, expect, it, vi } from 'vitest';
import { OrderType } from '../../../core/rest/enumerations';
import type { LineOrder } from '../model/trading_lines';
import { WidgetLineRegistry, widgetLineSpecs, type LineAdapter, type LineGestures, type WidgetLinesInput, type WidgetLineSpec } from './widget_lines';

const market = { price_decimals: 2, display_price_decimals: 2, size_decimals: 3, display_size_decimals: 3, multiplier: '1' };
const palette = { up: '#UP', down: '#DOWN', warn: '#WARN' };

const order = (fields: Partial<LineOrder> = {}): LineOrder => ({
  order_id: '7',
  type: OrderType.Limit,
  status: 'open',
  is_ask: false,
  price: 95,
  trigger_price: 0,
  initial_base_amount: 1,
  remaining_base_amount: 1,
  trigger_status: 'na',
  ...fields,
});

const input = (over: Partial<WidgetLinesInput> = {}): WidgetLinesInput => ({
  marketId: 1,
  market,
  symbol: 'BTC',
  orders: [],
  parents: new Map(),
  position: { size: 0.5, avgEntry: 100, initialMarginFraction: 0.1 },
  pnlPrice: 90,
  liquidationPrice: 60,
  markPrice: 90,
  show: { orders: true, position: true, liquidation: true, markPrice: true },
  hidePnl: false,
  hidePositionSize: false,
  style: 'v3',
  theme: 'dark',
  palette,
  ctx: {
    isMobile: false,
    formatPrice: (p) => p.toFixed(2),
    formatSize: (s) => s.toFixed(3),
    formatPnl: (p) => p.toFixed(2),
    t: (k) => ({ long: 'Long', short: 'Short', liq_price: 'Liq. Price', limit: 'Limit', sl: 'SL', tp: 'TP', price: 'Price' })[k] ?? k,
    estimatePnl: ({ size, trigger, reference, isLong }) => size * (trigger - reference) * (isLong ? 1 : -1),
  },
  ...over,
});

describe('widget line texts and looks', () => {
  it.each([
    // style, hidePnl, hidePositionSize, body text, quantity, line colour, quantity colour
    ['v3', false, false, 'LONG 0.500 BTC', '-5.00', '#UP', '#DOWN'],
    ['v3', true, true, 'LONG *** BTC', '***', '#UP', '#828285'],
    ['classic', false, false, 'PnL -5.00', '0.500', '#FF4C61', '#06060C'],
    ['classic', true, false, 'PnL ***', '0.500', '#828285', '#06060C'],
  ] as const)('position line in %s (PnL hidden %s, size hidden %s)', (style, hidePnl, hidePositionSize, text, quantity, line, quantityColor) => {
    const [entry] = widgetLineSpecs(input({ style, hidePnl, hidePositionSize }));
    expect(entry).toMatchObject({ key: 'entry-1', kind: 'position', price: 100, text, quantity });
    expect(entry.look).toMatchObject({ lineColor: line, quantityText: quantityColor, lineLength: 50, lineStyle: 2 });
  });

  it('draws liquidation, mark and order lines; TP/SL quantities hide with the PnL, limit sizes do not', () => {
    const orders = [order(), order({ order_id: '8', type: OrderType.StopLossLimit, status: 'pending', is_ask: true, price: 79, trigger_price: 80, remaining_base_amount: 0, initial_base_amount: 0, trigger_status: 'mark-price' })];
    const specs = widgetLineSpecs(input({ orders, hidePnl: true }));
    expect(specs.map((s) => [s.key, s.price, s.text, s.quantity])).toEqual([
      ['entry-1', 100, 'LONG 0.500 BTC', '***'],
      ['liquidation-1', 60, 'Liq. Price', ''],
      ['mark-price-1', 90, '', ''],
      ['order-7', 95, 'Limit 95.00', '1.000'],
      ['order-8', 80, 'PnL *** · SL Price < 80.00', '***'],
    ]);
    expect(specs.find((s) => s.key === 'order-8')?.look).toMatchObject({ lineColor: '#DOWN', lineLength: 70 });
    expect(specs.find((s) => s.key === 'mark-price-1')?.look).toMatchObject({ lineColor: '#WARN', lineStyle: 1 });
  });

  it('shows nothing of a switched-off kind and no position lines without a position', () => {
    expect(widgetLineSpecs(input({ position: null, orders: [order()] })).map((s) => s.key)).toEqual(['mark-price-1', 'order-7']);
    expect(widgetLineSpecs(input({ show: { orders: false, position: true, liquidation: false, markPrice: false }, orders: [order()] })).map((s) => s.key)).toEqual(['entry-1']);
  });
});

// ---- the registry over a fake chart ---------------------------------------------------------------

interface FakeLine extends LineAdapter {
  calls: string[];
  price: number;
  removed: boolean;
  handlers: Record<string, () => void>;
  state: Record<string, unknown>;
}

function fakeLine(): FakeLine {
  const line = { calls: [] as string[], price: 0, removed: false, handlers: {} as Record<string, () => void>, state: {} as Record<string, unknown> } as FakeLine;
  const proxy: FakeLine = new Proxy(line, {
    get(target, name: string) {
      if (name in target) return (target as unknown as Record<string, unknown>)[name];
      if (name === 'then' || typeof name !== 'string') return undefined;
      if (name === 'getPrice') return () => target.price;
      if (name === 'remove') return () => void (target.removed = true);
      if (name.startsWith('on')) return (cb: () => void) => ((target.handlers[name] = cb), proxy);
      return (v: unknown) => {
        target.calls.push(name);
        target.state[name] = v;
        if (name === 'setPrice') target.price = v as number;
        return proxy;
      };
    },
  });
  return proxy;
}

function fakeChart(mode: 'sync' | 'async' = 'sync') {
  const lines: FakeLine[] = [];
  const resolvers: (() => void)[] = [];
  const make = () => {
    const l = fakeLine();
    lines.push(l);
    if (mode === 'sync') return l;
    return new Promise<FakeLine>((resolve) => resolvers.push(() => resolve(l)));
  };
  return { lines, resolvers, chart: { createOrderLine: make, createPositionLine: make } };
}

const texts = { cancel: 'Click to Cancel', modify: 'Click to modify', drag: 'Drag to modify', setTpSl: 'Set TP/SL', reverse: 'Reverse', close: 'Close' };

function gestures(over: Partial<LineGestures> = {}): LineGestures {
  return { onDrag: vi.fn(async () => true), onCancel: vi.fn(), onModify: vi.fn(), onClosePosition: vi.fn(), onReversePosition: vi.fn(), onModifyPosition: vi.fn(), ...over };
}

const spec = (key: string, price: number, text = 'Limit'): WidgetLineSpec => ({
  key,
  kind: 'order',
  price,
  text,
  quantity: '1',
  order: order({ order_id: key.slice(6), price }),
  look: { lineColor: '#UP', lineStyle: 2, lineLength: 70, bodyText: '#UP', quantityText: '#UP' },
});

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('widget line registry', () => {
  it('creates once per key, rewrites only what changed, removes unwanted lines and recreates all on a style change', () => {
    const { chart, lines } = fakeChart();
    const reg = new WidgetLineRegistry(chart, gestures(), texts);
    reg.draw([spec('order-1', 10), spec('order-2', 20)], 'v3:dark', true);
    expect(lines).toHaveLength(2);
    expect(lines.map((l) => l.price)).toEqual([10, 20]);
    const writes = lines[0].calls.length;
    reg.draw([spec('order-1', 10), spec('order-2', 21)], 'v3:dark', true);
    expect(lines[0].calls.length).toBe(writes);
    expect(lines[1].price).toBe(21);
    reg.draw([spec('order-2', 21)], 'v3:dark', true);
    expect(lines[0].removed).toBe(true);
    expect(reg.keys()).toEqual(['order-2']);
    reg.draw([spec('order-2', 21)], 'classic:dark', true);
    expect(lines[1].removed).toBe(true);
    expect(lines).toHaveLength(3);
    expect(lines[2].price).toBe(21);
  });

  it('replays the newest draw of a line being created and removes a line whose key was dropped meanwhile', async () => {
    const { chart, lines, resolvers } = fakeChart('async');
    const reg = new WidgetLineRegistry(chart, gestures(), texts);
    reg.draw([spec('order-1', 10), spec('order-2', 20)], 'v3:dark', true);
    reg.draw([spec('order-1', 11, 'Limit 11')], 'v3:dark', true);
    expect(lines).toHaveLength(2);
    resolvers.forEach((r) => r());
    await flush();
    expect(lines[0]).toMatchObject({ price: 11, removed: false });
    expect(lines[0].state.setText).toBe('Limit 11');
    expect(lines[1].removed).toBe(true);
  });

  it('forgets a line whose creation failed and creates it on the next draw', () => {
    const capture = vi.fn();
    let fail = true;
    const made: FakeLine[] = [];
    const chart = {
      createOrderLine: () => {
        if (fail) throw new Error('not ready');
        const l = fakeLine();
        made.push(l);
        return l;
      },
      createPositionLine: () => null,
    };
    const reg = new WidgetLineRegistry(chart, gestures(), texts, capture);
    reg.draw([spec('order-1', 10)], 'v3:dark', true);
    expect(capture).toHaveBeenCalledTimes(1);
    expect(reg.keys()).toEqual([]);
    fail = false;
    reg.draw([spec('order-1', 10)], 'v3:dark', true);
    expect(made).toHaveLength(1);
  });

  it.each([
    ['a refused modification puts the line back', true, false, 10],
    ['a modification keeps the dropped price', true, true, 12.5],
    ['a session that cannot act puts it back without a modification', false, true, 10],
  ] as const)('%s', async (_name, editable, modified, finalPrice) => {
    const { chart, lines } = fakeChart();
    const onDrag = vi.fn(async () => modified);
    const reg = new WidgetLineRegistry(chart, gestures({ onDrag }), texts);
    reg.draw([spec('order-1', 10)], 'v3:dark', editable);
    lines[0].price = 12.5;
    lines[0].handlers.onMove();
    await flush();
    expect(onDrag).toHaveBeenCalledTimes(editable ? 1 : 0);
    if (editable) expect(onDrag).toHaveBeenCalledWith(expect.objectContaining({ order_id: '1' }), 12.5);
    expect(lines[0].price).toBe(finalPrice);
  });

  it('is neither editable nor cancellable while its modification runs, and ignores a second gesture then', async () => {
    const { chart, lines } = fakeChart();
    let settle: (v: boolean) => void = () => {};
    const onDrag = vi.fn(() => new Promise<boolean>((r) => (settle = r)));
    const onCancel = vi.fn();
    const reg = new WidgetLineRegistry(chart, gestures({ onDrag, onCancel }), texts);
    reg.draw([spec('order-1', 10)], 'v3:dark', true);
    expect(lines[0].state).toMatchObject({ setEditable: true, setCancellable: true, setCancelTooltip: 'Click to Cancel' });
    lines[0].price = 12;
    lines[0].handlers.onMove();
    expect(lines[0].state).toMatchObject({ setEditable: false, setCancellable: false });
    // a redraw from the store meanwhile keeps the dropped price
    reg.draw([spec('order-1', 10)], 'v3:dark', true);
    expect(lines[0].price).toBe(12);
    lines[0].handlers.onCancel();
    expect(onCancel).not.toHaveBeenCalled();
    settle(true);
    await flush();
    expect(lines[0].state).toMatchObject({ setEditable: true, setCancellable: true });
    lines[0].handlers.onCancel();
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
