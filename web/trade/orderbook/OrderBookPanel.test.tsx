// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { core } from '../../core/init/init_common_package';
import { defaultPreferences, useAppState, type BookLevel } from '../../core/state';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { OrderBookPanel } from './OrderBookPanel';

const lv = (price: number, size: number) => ({ price, size }) as BookLevel;

function setBook(asks: BookLevel[], bids: BookLevel[]) {
  act(() => useAppState.setState({ orderBook: { asks, bids } }));
}

function measure(area: number) {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const height = this.classList.contains('ob-area') ? area : this.classList.contains('ob-probe') ? 18 : 0;
    return { height, width: 300, top: 0, left: 0, right: 300, bottom: height, x: 0, y: 0, toJSON: () => ({}) } as DOMRect;
  });
}

beforeEach(() => {
  measure(400);
  useAppState.setState({
    tokens: [],
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH') },
    spotOrderBookMetas: {},
    currentMarketId: 0,
    orderBook: null,
    preferences: defaultPreferences(),
    limitPriceInputValue: '',
    pinnedValueInputValue: '',
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  layoutPreferencesStore.getState().loadLayoutPreferences();
});

describe('order book panel', () => {
  it('shows a skeleton while the book is missing, then both ladders with the spread', () => {
    render(<OrderBookPanel />);
    expect(screen.getByTestId('ob-skeleton').children).toHaveLength(Math.ceil(400 / 21));
    setBook([lv(100.1, 1), lv(100.2, 2)], [lv(100, 3), lv(99.9, 1)]);
    expect(screen.queryByTestId('ob-skeleton')).toBeNull();
    expect(screen.getByTestId('ob-ask-price-0').textContent).toBe('100.10');
    expect(screen.getByTestId('ob-bid-price-1').textContent).toBe('99.90');
    expect(screen.getByTestId('ob-spread-value').textContent).toBe('0.10');
    expect(screen.getByTestId('ob-spread-percent').textContent).toBe('0.100%');
  });

  it('fits the rows per side to the measured area', () => {
    measure(100); // (100 - 24) / 2 / 18 -> 2 rows per side
    render(<OrderBookPanel />);
    setBook([1, 2, 3, 4].map((i) => lv(100 + i / 10, 1)), [1, 2, 3, 4].map((i) => lv(100 - i / 10, 1)));
    expect(screen.getByTestId('ob-asks').children).toHaveLength(2);
    expect(screen.getByTestId('ob-bids').children).toHaveLength(2);
  });

  it.each([
    ['twap', 'limit'],
    ['market', 'limit'],
    ['conditional', 'conditional'],
  ])('a bid price click on a %s form leaves a %s form with that limit price', (type, after) => {
    act(() => useAppState.getState().setPreference('orderType', type as never));
    render(<OrderBookPanel />);
    setBook([lv(100.1, 1)], [lv(100, 3), lv(99.9, 1)]);
    fireEvent.click(screen.getByTestId('ob-bid-price-1'));
    expect(useAppState.getState().preferences.orderType).toBe(after);
    expect(useAppState.getState().limitPriceInputValue).toBe('99.90');
  });

  it('lets a total fill the size only with the preference on', () => {
    render(<OrderBookPanel />);
    setBook([lv(100.1, 1.25), lv(100.2, 2)], [lv(100, 3)]);
    const total = () => screen.getByTestId('ob-ask-total-1');
    expect(total().tagName).toBe('SPAN');
    fireEvent.click(total());
    expect(useAppState.getState().pinnedValueInputValue).toBe('');
    act(() => useAppState.getState().setPreference('obSetSize', true));
    expect(total().tagName).toBe('BUTTON');
    fireEvent.click(total());
    expect(useAppState.getState().pinnedValueInputValue).toBe('3.25');
  });

  it('flashes only levels that appear after the first rendering', () => {
    act(() => useAppState.getState().setPreference('orderbookFlashAnimation', true));
    render(<OrderBookPanel />);
    setBook([lv(100.1, 1)], [lv(100, 1)]);
    expect(document.querySelectorAll('.ob-flash')).toHaveLength(0);
    setBook([lv(100.1, 1)], [lv(100, 1), lv(99.8, 1)]);
    const flashing = [...document.querySelectorAll<HTMLElement>('.ob-flash')].map((el) => el.dataset.price);
    expect(flashing).toEqual(['99.8']);
  });

  it('shows the ratio bar from the shown sizes when the layout asks for it', () => {
    act(() => (layoutPreferencesStore.getState().setLayoutPreference as unknown as (k: string, v: unknown) => void)('orderBookAskBidRatio', true));
    render(<OrderBookPanel />);
    setBook([lv(100.1, 1)], [lv(100, 2), lv(99.9, 1)]);
    expect(screen.getByTestId('ob-ratio-bids').textContent).toBe('75%');
    expect(screen.getByTestId('ob-ratio-asks').textContent).toBe('25%');
  });

  it('shows a crossed book with spread 0 and reports it once per market without reloading', () => {
    const capture = vi.spyOn(core, 'captureException').mockReturnValue('');
    const reload = vi.fn();
    vi.stubGlobal('location', { ...window.location, reload });
    render(<OrderBookPanel />);
    setBook([lv(99.5, 1)], [lv(100, 1)]);
    expect(screen.getByTestId('ob-spread-value').textContent).toBe('0.00');
    expect(screen.getByTestId('ob-spread-percent').textContent).toBe('0.000%');
    setBook([lv(99.4, 1)], [lv(100, 1)]);
    expect(capture).toHaveBeenCalledTimes(1);
    expect(String((capture.mock.calls[0][0] as Error).message)).toMatch(/^Negative spread detected: -0\.5\d* \| 0$/);
    expect(reload).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it('re-buckets the ladder when the group-by of the market changes', () => {
    render(<OrderBookPanel />);
    setBook([lv(100.01, 1), lv(100.09, 1), lv(100.11, 1)], [lv(100, 1), lv(99.95, 1)]);
    expect(screen.getByTestId('ob-asks').children).toHaveLength(3);
    act(() => useAppState.getState().setPreference('orderBookGroupBy', { '0': 10 }));
    expect(screen.getByTestId('ob-ask-price-0').textContent).toBe('100.1');
    expect(screen.getByTestId('ob-ask-price-1').textContent).toBe('100.2');
    expect(screen.getByTestId('ob-asks').children).toHaveLength(2);
  });
});
