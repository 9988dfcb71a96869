// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../../../services/analytics';
import { OrderDirection, type AppState } from '../../../../core/state';
import { useAppState } from '../../../../core/state/app_state';
import { initCoreForTest } from '../../../../core/state/testing/core_services';
import { perpsMarket } from '../../../../core/state/testing/fixtures';
import type { StoredOrder } from '../../../../core/state/types';
import { orderFormActions } from '../actions';
import { DirectionSwitch, OrderForm, OrderTypeTabs, SlippageDialog, repeatOrderFields, slippageInputText } from './panel';
import { OrderSizeSlider, ReduceOnlyAndTpSlRow, SLIDER_DEBOUNCE_MS } from './fields';
import { captionLines, guideTabRows, guideTabs } from './guide';
import { freezeOrder } from '../../submit/placement';
import { layoutPreferencesStore, setLayoutPreferenceWith } from '../../../../services/layout/layout_preferences';

const TRACK = { left: 100, width: 211, top: 0, right: 311, bottom: 10, height: 10, x: 100, y: 0 };
const at = (fraction: number) => 105.5 + 200 * fraction;
const initial = useAppState.getState();
const market = perpsMarket(1, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2 });

function setPrefs(prefs: Partial<AppState['preferences']>) {
  useAppState.setState({ preferences: { ...useAppState.getState().preferences, ...prefs } });
}

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: market },
    perpsMarketsStats: { 1: { market_id: 1, mark_price: 100 } },
    orderBook: { asks: [{ price: 100, size: 1 }], bids: [{ price: 99, size: 1 }] },
  });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ ...TRACK, toJSON: () => TRACK } as DOMRect);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('size slider', () => {
  it('a drag writes one percentage 250 ms after the last move, and fills an empty limit first', () => {
    vi.useFakeTimers();
    setPrefs({ orderType: 'limit' });
    const writes: string[] = [];
    useAppState.subscribe((s, prev) => {
      if (s.pinnedValueInputValue !== prev.pinnedValueInputValue) writes.push(s.pinnedValueInputValue);
    });
    render(<OrderSizeSlider />);
    const root = screen.getByTestId('order-form-slider-track');
    // each move reaches the slider's value at once (no frame passes)
    const move = (x: number) => fireEvent.pointerMove(root, { clientX: x, pointerId: 1, pointerType: 'mouse' });
    fireEvent.pointerDown(root, { clientX: at(0.1), pointerId: 1, button: 0, pointerType: 'mouse' });
    expect(useAppState.getState().limitPriceInputValue).toBe('99.50');
    move(at(0.2));
    act(() => {
      vi.advanceTimersByTime(SLIDER_DEBOUNCE_MS - 50);
    });
    move(at(0.33));
    fireEvent.pointerUp(root, { clientX: at(0.33), pointerId: 1, button: 0, pointerType: 'mouse' });
    act(() => {
      vi.advanceTimersByTime(SLIDER_DEBOUNCE_MS - 1);
    });
    expect(writes).toEqual([]);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(writes).toEqual(['33']);
    expect(useAppState.getState().preferences.pinnedInput).toBe('percentage');
  });

  // Place pressed within the pause: the order frozen for the confirmation must carry the last move,
  // or the late write changes the form under the open confirmation and closes it
  it('a move still waiting is written at once when an order is frozen, and only once', () => {
    vi.useFakeTimers();
    setPrefs({ orderType: 'market' });
    const writes: string[] = [];
    useAppState.subscribe((s, prev) => {
      if (s.pinnedValueInputValue !== prev.pinnedValueInputValue) writes.push(s.pinnedValueInputValue);
    });
    render(<OrderSizeSlider />);
    const root = screen.getByTestId('order-form-slider-track');
    fireEvent.pointerDown(root, { clientX: at(0.33), pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(root, { clientX: at(0.33), pointerId: 1, button: 0, pointerType: 'mouse' });
    expect(writes).toEqual([]);
    act(() => {
      freezeOrder(false);
    });
    expect(writes).toEqual(['33']);
    act(() => {
      vi.advanceTimersByTime(SLIDER_DEBOUNCE_MS);
    });
    act(() => {
      freezeOrder(false);
    });
    expect(writes).toEqual(['33']);
  });

  // the close-position dialog's slider sits beside the order form's: its moves belong to the close
  it("the close dialog's move is never written by the order form's freeze, and closing the dialog keeps the order form's", () => {
    vi.useFakeTimers();
    setPrefs({ orderType: 'market' });
    const writes: string[] = [];
    useAppState.subscribe((s, prev) => {
      if (s.pinnedValueInputValue !== prev.pinnedValueInputValue) writes.push(s.pinnedValueInputValue);
    });
    const orderSlider = render(<OrderSizeSlider />);
    const closeDialog = render(<OrderSizeSlider form="close" />);
    const press = (container: HTMLElement, fraction: number) => {
      const root = within(container).getByTestId('order-form-slider-track');
      fireEvent.pointerDown(root, { clientX: at(fraction), pointerId: 1, button: 0, pointerType: 'mouse' });
      fireEvent.pointerUp(root, { clientX: at(fraction), pointerId: 1, button: 0, pointerType: 'mouse' });
    };
    press(closeDialog.container, 0.5);
    act(() => {
      freezeOrder(false);
    });
    expect(writes).toEqual([]);

    press(orderSlider.container, 0.25);
    closeDialog.unmount();
    act(() => {
      freezeOrder(false);
    });
    expect(writes).toEqual(['25']);
  });

  it('is frozen while the inputs are locked; the lock button toggles and records', () => {
    const track = vi.spyOn(Analytics, 'track');
    render(<OrderSizeSlider showLock />);
    fireEvent.click(screen.getByTestId('order-form-lock'));
    expect(useAppState.getState().isInputLocked).toBe(true);
    expect(track).toHaveBeenCalledWith('Slider Lock Toggled', { isInputLocked: true });
    expect(screen.getByTestId('percentage-slider-input')).toHaveProperty('disabled', true);
  });
});

describe('type and side', () => {
  it('a type change clears prices, keeps the size and records one event', () => {
    const track = vi.spyOn(Analytics, 'track');
    useAppState.setState({ limitPriceInputValue: '101', triggerPriceInputValue: '99', pinnedValueInputValue: '2', timeInForce: 'ioc' });
    render(<OrderTypeTabs />);
    fireEvent.click(screen.getByTestId('order-type-tab-limit'));
    expect(useAppState.getState()).toMatchObject({ limitPriceInputValue: '', triggerPriceInputValue: '', timeInForce: 'gtd', pinnedValueInputValue: '2' });
    expect(useAppState.getState().preferences.orderType).toBe('limit');
    expect(track.mock.calls.filter(([name]) => name === 'Order Type Changed')).toEqual([['Order Type Changed', { type: 'limit', marketId: 1, marketName: 'ETH' }]]);
  });

  it('the dropdown offers conditional on perpetual markets and opens the guide at a type', () => {
    render(<OrderTypeTabs />);
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-info-twap'));
    expect(useAppState.getState().orderTypesEducationType).toBe('twap');
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-conditional'));
    expect(useAppState.getState().preferences.orderType).toBe('conditional');
  });

  it('a direction change clears both children', () => {
    orderFormActions.setTakeProfit('percent', '10');
    orderFormActions.setStopLoss('triggerPrice', '90');
    render(<DirectionSwitch />);
    fireEvent.click(screen.getByTestId('order-form-side-short'));
    const s = useAppState.getState();
    expect(s.preferences.orderDirection).toBe(OrderDirection.Short);
    expect([s.takeProfit.pinnedValueInputValue, s.stopLoss.pinnedValueInputValue]).toEqual(['', '']);
  });
});

describe('reduce-only and TP/SL', () => {
  it('turning reduce-only on closes the TP/SL fields and clears both children', () => {
    useAppState.setState({ pinnedValueInputValue: '1' });
    render(<ReduceOnlyAndTpSlRow />);
    fireEvent.click(screen.getByTestId('order-form-tpsl'));
    fireEvent.change(screen.getByTestId('order-form-tp-trigger'), { target: { value: '110' } });
    expect(useAppState.getState().takeProfit.pinnedValueInputValue).toBe('110');
    fireEvent.click(screen.getByTestId('order-form-reduce-only'));
    expect(screen.queryByTestId('order-form-tpsl-fields')).toBeNull();
    expect(useAppState.getState().takeProfit.pinnedValueInputValue).toBe('');
    expect(useAppState.getState().reduceOnly).toBe(true);
    expect(screen.getByTestId('order-form-tpsl')).toHaveProperty('disabled', true);
  });

  it('the TP/SL switch is not offered for TWAP and a switch to TWAP closes it', () => {
    render(<ReduceOnlyAndTpSlRow />);
    fireEvent.click(screen.getByTestId('order-form-tpsl'));
    orderFormActions.setTakeProfit('triggerPrice', '110');
    act(() => {
      orderFormActions.setOrderType('twap');
    });
    expect(screen.queryByTestId('order-form-tpsl-fields')).toBeNull();
    expect(useAppState.getState().takeProfit.pinnedValueInputValue).toBe('');
  });
});

describe('slippage dialogs', () => {
  it.each([
    ['1.5', '1.5'],
    ['12', '10.00'],
    ['1.234', null],
    ['', ''],
  ])('typing %s gives %s', (text, out) => {
    expect(slippageInputText(text)).toBe(out);
  });

  it('prefills the current value, writes "10.00" above 10 and stores the number', () => {
    useAppState.setState({ showAdjustSLTPSlippage: true });
    render(<SlippageDialog kind="maxSLTPSlippage" />);
    const input = screen.getByTestId('slippage-input') as HTMLInputElement;
    expect(input.value).toBe('3');
    fireEvent.change(input, { target: { value: '25' } });
    expect(input.value).toBe('10.00');
    fireEvent.change(input, { target: { value: '' } });
    expect(screen.getByTestId('slippage-confirm')).toHaveProperty('disabled', true);
    fireEvent.change(input, { target: { value: '4.5' } });
    fireEvent.click(screen.getByTestId('slippage-confirm'));
    expect(useAppState.getState().preferences.maxSLTPSlippage).toBe(4.5);
    expect(useAppState.getState().showAdjustSLTPSlippage).toBe(false);
  });
});

describe('guide and repeat', () => {
  it('caption lines split at line breaks and at a literal backslash-n, dropping empty lines', () => {
    expect(captionLines('Order placed.\nFilling…\\nFilled instantly.\n\n')).toEqual(['Order placed.', 'Filling…', 'Filled instantly.']);
    expect(guideTabs(true, true)).toEqual(['market', 'limit', 'twap', 'scale', 'atomic']);
  });

  it.each([
    ['perpetual, desktop', false, false, [4, 4]],
    ['spot, desktop', true, false, [4, 3]],
    ['spot, mobile', true, true, [3, 2]],
  ])('the guide tabs of %s sit in rows of at most four, each once and in order', (_, spot, mobile, sizes) => {
    const tabs = guideTabs(spot, mobile);
    const rows = guideTabRows(tabs);
    expect(rows.map((r) => r.length)).toEqual(sizes);
    expect(rows.flat()).toEqual(tabs);
  });

  it('a repeated TWAP of 121 slices fills 1 h 0 min and its side; other types are not repeated', () => {
    const created = 1_700_000_000;
    const order = { type: 'twap', is_ask: true, reduce_only: false, price: '0', trigger_price: '0', order_expiry: (created + 3600) * 1000, created_at: created, initial_base_amount: '10', market_index: 1 } as unknown as StoredOrder;
    const repeat = repeatOrderFields({ order: order as never, size: 2 }, market, String, String);
    expect(repeat).toMatchObject({ orderType: 'twap', isShort: true, fields: { runtimeHours: '1', runtimeMinutes: '0', pinnedValueInputValue: '2' } });
    expect(repeatOrderFields({ order: { ...order, type: 'liquidation' } as never, size: 2 }, market, String, String)).toBeNull();
    const stop = repeatOrderFields({ order: { ...order, type: 'stop-loss-limit', price: '95', trigger_price: '96' } as never, size: 0 }, market, String, String);
    expect(stop).toMatchObject({ orderType: 'conditional', fields: { limitPriceInputValue: '95', triggerPriceInputValue: '96', pinnedValueInputValue: '' } });
  });
});

describe('the panel', () => {
  it('a typed size reaches the summary; the mid fills a limit once per market; conditional shows its trigger', () => {
    render(<OrderForm placeButton={<button type="button">place</button>} />);
    fireEvent.change(screen.getByTestId('order-form-size'), { target: { value: '0.5' } });
    expect(screen.getByTestId('summary-orderSize').textContent).toContain('0.5000 ETH');
    expect(screen.getByTestId('summary-estPrice').textContent).toContain('100.00');
    fireEvent.change(screen.getByTestId('order-form-size'), { target: { value: '0.55555' } });
    expect(useAppState.getState().pinnedValueInputValue).toBe('0.5');
    fireEvent.click(screen.getByTestId('order-type-tab-limit'));
    fireEvent.click(screen.getByTestId('order-form-mid'));
    expect(useAppState.getState().limitPriceInputValue).toBe('99.50');
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-conditional'));
    expect(screen.getByTestId('order-form-trigger-price')).toBeTruthy();
    fireEvent.change(screen.getByTestId('order-form-size'), { target: { value: '2' } });
    expect(screen.queryByTestId('banner-not_enough_liquidity')).toBeNull();
  });

  it('a change of the displayed form resets the advanced fields', () => {
    render(<OrderForm />);
    act(() => {
      useAppState.setState({ timeInForce: 'ioc', timeInForceValue: '5', triggerPriceInputValue: '90', isInputLocked: true });
    });
    expect(useAppState.getState().timeInForce).toBe('ioc');
    act(() => {
      useAppState.setState({ displayedForm: { type: 'closePosition' } });
    });
    expect(useAppState.getState()).toMatchObject({ timeInForce: 'gtd', timeInForceValue: '28', triggerPriceInputValue: '', isInputLocked: false });
  });

  it.each([
    { preference: false, prop: undefined, shown: false },
    { preference: true, prop: undefined, shown: true },
    { preference: true, prop: false, shown: false },
    { preference: false, prop: true, shown: true },
  ])('lock button: preference $preference, caller $prop -> shown $shown', ({ preference, prop, shown }) => {
    const before = layoutPreferencesStore.getState().layoutPreferences.lockInput;
    act(() => setLayoutPreferenceWith('lockInput', preference));
    try {
      render(<OrderForm showLock={prop} />);
      expect(screen.queryByTestId('order-form-lock') !== null).toBe(shown);
    } finally {
      act(() => setLayoutPreferenceWith('lockInput', before));
    }
  });

  it('a market order beyond the book shows the liquidity banner and suggests a request for quote', () => {
    render(
      <QueryClientProvider client={new QueryClient()}>
        <OrderForm />
      </QueryClientProvider>,
    );
    fireEvent.change(screen.getByTestId('order-form-size'), { target: { value: '5' } });
    expect(screen.getByTestId('banner-not_enough_liquidity')).toBeTruthy();
    expect(screen.getByTestId('rfq-request').textContent).toBe('Request Quote');
  });

  it('an order to repeat in the current market is consumed and copied', () => {
    const order = { type: 'limit', is_ask: true, reduce_only: true, price: 101.5, trigger_price: 0, market_index: 1, order_expiry: 0, created_at: 0, initial_base_amount: '1' };
    useAppState.setState({ pendingRepeatOrder: { order: order as never, size: 0.25 } });
    render(<OrderForm />);
    const s = useAppState.getState();
    expect(s.pendingRepeatOrder).toBeNull();
    expect(s).toMatchObject({ limitPriceInputValue: '101.50', reduceOnly: true, pinnedValueInputValue: '0.2500' });
    expect(s.preferences).toMatchObject({ orderType: 'limit', orderDirection: OrderDirection.Short, isAmountInBase: true, pinnedInput: 'base' });
  });
});
