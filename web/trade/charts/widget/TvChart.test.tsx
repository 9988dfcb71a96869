// @vitest-environment happy-dom
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MARKET_SESSIONS_ID } from '../model/market_sessions';
import type { ChartDatafeed } from '../model/datafeed';
import type { FillOrder } from '../model/fill_marks';
import { FakeWidget } from '../testing/fake_widget';
import { loadChartingLibrary, type WidgetOptions } from './chart_widget';
import { TvChart, type TvChartProps, type WidgetDatafeedHooks } from './TvChart';

vi.mock('./chart_widget', async (original) => ({ ...(await original<typeof import('./chart_widget')>()), loadChartingLibrary: vi.fn() }));

const markets = [
  { market_id: 1, symbol: 'BTC' },
  { market_id: 0, symbol: 'ETH' },
];
const key = (i: number, symbol: string, resolution: string, source = 'main') => JSON.stringify([i, symbol, resolution, source]);

function mount(over: Partial<TvChartProps> = {}, charts: [string, string][] = [['BTC', '5']]) {
  const fake = new FakeWidget(charts);
  const widget = fake.api();
  vi.mocked(loadChartingLibrary).mockResolvedValue(
    class {
      constructor(options: WidgetOptions) {
        fake.options = options;
        return widget;
      }
    } as never,
  );
  let hooks: WidgetDatafeedHooks | null = null;
  const datafeed = { dispose: vi.fn(), refresh: vi.fn(), cancelPendingHistory: vi.fn(), cancelInitialHistory: vi.fn((_filter: (key: string) => boolean) => 0) };
  const props: TvChartProps = {
    host: 'https://assets.example',
    integrity: '',
    symbol: 'BTC',
    resolution: '5',
    theme: 'dark',
    palette: { paneBg: '#000', up: '#0f0', down: '#f00', inkText: '#fff' },
    layout: 's',
    createDatafeed: (h) => {
      hooks = h;
      return datafeed as unknown as ChartDatafeed;
    },
    marketIdOf: (s) => markets.find((m) => m.symbol === s)?.market_id,
    symbolOfMarket: (id) => markets.find((m) => m.market_id === id)?.symbol,
    priceMode: 'normal',
    marks: { on: false, key: 'none' },
    chartType: 1,
    onResolution: vi.fn(),
    onSymbol: vi.fn(),
    showQuickLimitOrder: () => true,
    fallback: <div data-testid="fallback" />,
    storage: null,
    ...over,
  };
  const view = render(<TvChart {...props} />);
  const ready = async () => {
    await waitFor(() => expect(fake.options).not.toBeNull());
    act(() => fake.ready());
    await waitFor(() => expect(view.getByTestId('tv-price-chart').style.visibility).toBe(''));
  };
  return { fake, view, props, datafeed, ready, hooks: () => hooks! };
}

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('advanced chart host', () => {
  it('registers the Market Sessions study with the widget', async () => {
    const { fake } = mount();
    await waitFor(() => expect(fake.options).not.toBeNull());
    const studies = await (fake.options as WidgetOptions).custom_indicators_getter({ Std: { time: () => 0, high: () => 0, low: () => 0 } });
    expect(studies.map((s) => (s as { metainfo: { id: string } }).metainfo.id)).toEqual([MARKET_SESSIONS_ID]);
  });

  it('mirrors the chart type: the widget\'s change is stored, and a stored type is applied when it differs', async () => {
    const onChartType = vi.fn();
    const { fake, view, props, ready } = mount({ onChartType, chartType: 1 });
    await ready();
    expect(fake.calls('setChartType')).toEqual([]);
    act(() => fake.charts[0].userChartType(9));
    expect(onChartType).toHaveBeenCalledWith(9);
    view.rerender(<TvChart {...props} onChartType={onChartType} chartType={3} />);
    expect(fake.calls('setChartType')).toEqual([[0, 3]]);
  });

  it('re-themes the widget when the page theme changes later', async () => {
    const { fake, view, props, ready } = mount();
    await ready();
    expect(fake.calls('changeTheme')).toEqual([]);
    view.rerender(<TvChart {...props} theme="light" />);
    expect(fake.calls('changeTheme')).toEqual([['light']]);
    expect(fake.calls('applyOverrides')).toEqual([[]]);
  });

  it('names the owners of a history request and drops a request whose chart moved to another market', async () => {
    const { fake, hooks, ready } = mount();
    const before = hooks().candleHooks;
    hooks().setRequestOwner(1, '5', []);
    // before the widget is ready every request is wanted
    expect(before.isHistoryActive!(before.getHistoryOwner())).toBe(true);
    await ready();
    expect(hooks().historyOwnerKeys(1)).toEqual([key(0, 'BTC', '5')]);
    hooks().setRequestOwner(1, '5', hooks().historyOwnerKeys(1));
    const owner = before.getHistoryOwner();
    expect(before.isHistoryActive!(owner)).toBe(true);
    act(() => fake.charts[0].userSymbol('ETH'));
    expect(before.isHistoryActive!(owner)).toBe(false);
  });

  it('reloads every chart when a cancelled history\'s market shows again through another source', async () => {
    const { fake, hooks, datafeed, ready } = mount({ symbol: 'ETH', resolution: '60' }, [
      ['ETH', '5'],
      ['ETH', '60'],
    ]);
    // the user works in chart 1
    fake.active = 1;
    await ready();
    // chart 0 gave up BTC at 5 while it was the only owner
    hooks().onHistoryCancelled(1, '5', [key(0, 'BTC', '5')], true);
    act(() => fake.charts[1].userInterval('5'));
    await new Promise((r) => setTimeout(r, 5));
    expect(fake.calls('resetCache')).toEqual([]);
    act(() => fake.charts[1].userSymbol('BTC'));
    await waitFor(() => expect(fake.calls('resetCache')).toEqual([[]]));
    expect(fake.calls('resetData')).toEqual([[0], [1]]);
    expect(datafeed.cancelPendingHistory).toHaveBeenCalled();
  });

  it('gives up the loading chart\'s initial history before it applies a new market', async () => {
    const { fake, view, props, datafeed, ready } = mount();
    await ready();
    fake.charts[0].ready = false;
    view.rerender(<TvChart {...props} symbol="ETH" />);
    expect(datafeed.cancelInitialHistory).toHaveBeenCalledTimes(1);
    const filter = datafeed.cancelInitialHistory.mock.calls[0][0];
    expect([key(0, 'BTC', '5'), key(1, 'BTC', '5')].map(filter)).toEqual([true, false]);
    expect(fake.calls('setSymbol')).toEqual([[0, 'ETH', '5']]);
  });

  it('keeps bar marks with the account and refreshes the charts of a market after a new fill', async () => {
    let push: (byMarket: Record<number, FillOrder[]>) => void = () => {};
    const watchFills = (listener: typeof push) => {
      push = listener;
      return () => {};
    };
    const { fake, view, props, ready } = mount({ watchFills, marks: { on: true, key: 'account-7' } }, [
      ['BTC', '5'],
      ['ETH', '5'],
    ]);
    await ready();
    expect(fake.journal.filter((c) => c[0] === 'clearMarks' || c[0] === 'refreshMarks')).toEqual([['clearMarks', 0], ['refreshMarks', 0], ['clearMarks', 1], ['refreshMarks', 1]]);
    fake.journal.length = 0;
    const fill: FillOrder = { order_id: '9', is_ask: false, type: 'limit', status: 'filled', updated_at: Date.now(), filled_base_amount: '1', filled_quote_amount: '100' };
    act(() => push({ 1: [fill] }));
    await waitFor(() => expect(fake.calls('refreshMarks')).toEqual([[0]]), { timeout: 2_000 });
    // the marks switch off: every chart only clears
    fake.journal.length = 0;
    view.rerender(<TvChart {...props} watchFills={watchFills} marks={{ on: false, key: 'account-7-off' }} />);
    expect(fake.journal).toEqual([['clearMarks', 0], ['clearMarks', 1]]);
  });

  it('opens the market selector on Ctrl+K or Cmd+K inside the widget and reports the widget\'s own dialogs', async () => {
    const onSearchHotkey = vi.fn();
    const onWidgetOverlay = vi.fn();
    const { view, ready } = mount({ onSearchHotkey, onWidgetOverlay });
    await ready();
    const container = view.getByTestId('tv-price-chart');
    const inner = container.appendChild(document.createElement('div'));
    inner.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true }));
    inner.dispatchEvent(new KeyboardEvent('keydown', { key: 'K', metaKey: true, bubbles: true }));
    inner.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', bubbles: true }));
    expect(onSearchHotkey).toHaveBeenCalledTimes(2);
    expect(onWidgetOverlay).toHaveBeenLastCalledWith(false);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    inner.appendChild(dialog);
    await waitFor(() => expect(onWidgetOverlay).toHaveBeenLastCalledWith(true));
    dialog.remove();
    await waitFor(() => expect(onWidgetOverlay).toHaveBeenLastCalledWith(false));
  });

  it('hands the "+" price and the pointer within the chart to the quick limit order', async () => {
    const onPlusClick = vi.fn();
    const { fake, ready } = mount({ onPlusClick });
    await ready();
    act(() => fake.fire('onPlusClick', { price: 101.5, clientX: 300, clientY: 120 }));
    expect(onPlusClick).toHaveBeenCalledWith(101.5, expect.objectContaining({ x: 300, y: 120 }));
    act(() => fake.fire('onPlusClick', { price: Number.NaN, clientX: 1, clientY: 1 }));
    expect(onPlusClick).toHaveBeenCalledTimes(1);
  });
});
