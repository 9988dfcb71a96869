// @vitest-environment happy-dom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChartWidget } from './chart_widget';
import type { WidgetLineSpec } from './widget_lines';
import { WidgetTradingLayer, type HandleSetup, type WidgetTradingLayerProps } from './WidgetTradingLayer';

interface FakeLine {
  price: number;
  text: string;
  removed: boolean;
}

function fakeWidget(opts: { readyAfter?: number } = {}) {
  const lines: FakeLine[] = [];
  let checks = 0;
  const line = () => {
    const l: FakeLine = { price: 0, text: '', removed: false };
    lines.push(l);
    const api: Record<string, unknown> = new Proxy(
      {},
      {
        get: (_t, name: string) => {
          if (name === 'then' || typeof name !== 'string') return undefined;
          if (name === 'remove') return () => void (l.removed = true);
          if (name === 'getPrice') return () => l.price;
          return (v: unknown) => {
            if (name === 'setPrice') l.price = v as number;
            if (name === 'setText') l.text = v as string;
            return api;
          };
        },
      },
    );
    return api;
  };
  const noEvents = { subscribe: () => {}, unsubscribe: () => {} };
  const chart = {
    symbol: () => 'BTC',
    dataReady: () => ++checks > (opts.readyAfter ?? 0),
    getVisibleRange: () => ({ from: 1_700_000_000, to: 1_700_003_600 }),
    onSymbolChanged: () => noEvents,
    // prices 90 to 110 over a 400 px pane: 100 sits at y 200, one px is 0.05
    getPanes: () => [{ getMainSourcePriceScale: () => ({ setAutoScale: () => {}, getVisiblePriceRange: () => ({ from: 90, to: 110 }) }), getHeight: () => 400 }],
    createOrderLine: line,
    createPositionLine: line,
  };
  const widget = { activeChart: () => chart, subscribe: () => {}, unsubscribe: () => {} } as unknown as ChartWidget;
  return { widget, lines };
}

function container(): HTMLElement {
  const el = document.createElement('div');
  el.getBoundingClientRect = () => ({ top: 0, left: 0, width: 800, height: 400, right: 800, bottom: 400, x: 0, y: 0, toJSON: () => ({}) });
  document.body.appendChild(el);
  return el;
}

const handles = (offered = { tp: true, sl: true }): HandleSetup => ({
  isLong: true,
  entry: 100,
  offered,
  draftText: (kind, price) => `${kind} ${price.toFixed(2)}`,
  draftLook: () => ({ lineColor: '#f00', lineStyle: 2, lineLength: 60 }),
  colors: { tp: '#0f0', sl: '#f00' },
});

const spec: WidgetLineSpec = { key: 'order-1', kind: 'order', price: 95, text: 'Limit 95.00', quantity: '1', look: { lineColor: '#0f0', lineStyle: 2, lineLength: 70, bodyText: '#0f0', quantityText: '#0f0' } };

function props(over: Partial<WidgetTradingLayerProps> & Pick<WidgetTradingLayerProps, 'widget'>): WidgetTradingLayerProps {
  return {
    container: null,
    symbol: 'BTC',
    specs: [],
    styleKey: 'v3:dark',
    editable: true,
    actions: undefined,
    texts: { cancel: 'c', modify: 'm', drag: 'd', setTpSl: 's', reverse: 'r', close: 'x' },
    handles: null,
    onPlace: vi.fn(async () => undefined),
    capture: vi.fn(),
    ...over,
  };
}

const pointer = (target: EventTarget, type: string, clientY: number) =>
  act(() => {
    target.dispatchEvent(new MouseEvent(type, { clientY, clientX: 420, button: 0, bubbles: true }));
  });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('lines on the widget', () => {
  it('waits for the chart to be ready, retrying every 500 ms, and gives up after 10 retries', () => {
    const ready = fakeWidget({ readyAfter: 3 });
    render(<WidgetTradingLayer {...props({ widget: ready.widget, specs: [spec] })} />);
    expect(ready.lines).toHaveLength(0);
    act(() => void vi.advanceTimersByTime(1_500));
    expect(ready.lines.map((l) => [l.price, l.text])).toEqual([[95, 'Limit 95.00']]);
    cleanup();

    const never = fakeWidget({ readyAfter: Infinity });
    const capture = vi.fn();
    render(<WidgetTradingLayer {...props({ widget: never.widget, specs: [spec], capture })} />);
    act(() => void vi.advanceTimersByTime(4_900));
    expect(capture).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(100));
    expect(capture).toHaveBeenCalledWith(new Error('Chart is not ready for updating order lines after 10 retries'));
    expect(never.lines).toHaveLength(0);
  });
});

describe('"+ TP" / "+ SL" handles', () => {
  it.each([
    ['a 20 px drag places a stop-loss at the released price', 220, 99],
    ['a 9 px drag places nothing', 209, null],
  ])('%s', async (_name, releaseY, price) => {
    const { widget, lines } = fakeWidget();
    const el = container();
    const onPlace = vi.fn(async () => undefined);
    render(<WidgetTradingLayer {...props({ widget, container: el, handles: handles(), onPlace })} />);
    // away from the entry line (y 200) nothing shows; within 22 px both handles do
    pointer(el, 'pointermove', 150);
    expect(screen.queryByTestId('tpsl-handles')).toBeNull();
    pointer(el, 'pointermove', 215);
    const sl = screen.getByTestId('tpsl-handle-sl');
    expect(screen.getByTestId('tpsl-handle-tp')).toBeTruthy();
    pointer(sl, 'pointerdown', 200);
    pointer(window, 'pointermove', releaseY);
    const draft = lines.at(-1)!;
    expect(draft.price).toBeCloseTo(100 - (releaseY - 200) * 0.05, 6);
    pointer(window, 'pointerup', releaseY);
    await act(async () => {});
    expect(draft.removed).toBe(true);
    if (price === null) expect(onPlace).not.toHaveBeenCalled();
    else expect(onPlace).toHaveBeenCalledWith('sl', expect.closeTo(price, 6));
  });

  it('offers only "+ SL" when a position-tied take-profit exists, and hides 100 ms after the pointer moves away', () => {
    const { widget } = fakeWidget();
    const el = container();
    render(<WidgetTradingLayer {...props({ widget, container: el, handles: handles({ tp: false, sl: true }) })} />);
    pointer(el, 'pointermove', 190);
    expect(screen.queryByTestId('tpsl-handle-tp')).toBeNull();
    expect(screen.getByTestId('tpsl-handle-sl')).toBeTruthy();
    pointer(el, 'pointermove', 300);
    act(() => void vi.advanceTimersByTime(99));
    expect(screen.queryByTestId('tpsl-handles')).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.queryByTestId('tpsl-handles')).toBeNull();
  });
});
