// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OrderDirection, type AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { spotMarket } from '../../core/state/testing/fixtures';
import { setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { OrderForm } from '../order/form/components/panel';

const initial = useAppState.getState();
const market = spotMarket(2, 'ETH/USDC', 1, 3, { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2 });
const mount = () => render(<QueryClientProvider client={new QueryClient()}><OrderForm /></QueryClientProvider>);
const prefs = (p: Partial<AppState['preferences']>) => act(() => useAppState.setState({ preferences: { ...useAppState.getState().preferences, ...p } }));

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({ currentMarketId: 2, spotOrderBookMetas: { 2: market }, orderBook: { asks: [{ price: 100, size: 5 }], bids: [{ price: 99, size: 5 }] }, orderBookStale: false } as Partial<AppState>);
  prefs({ orderType: 'market', orderDirection: OrderDirection.Long });
  setLayoutPreferenceWith('isSwapTabSelected', true);
});
afterEach(() => {
  cleanup();
  setLayoutPreferenceWith('isSwapTabSelected', false);
});

describe('swap panel', () => {
  it('a buy pays quote: typing into To pins the base size and From shows the derived quote amount', () => {
    mount();
    expect(useAppState.getState().preferences.pinnedInput).toBe('quote');
    fireEvent.change(screen.getByTestId('swap-to-input'), { target: { value: '2' } });
    expect(useAppState.getState().preferences.pinnedInput).toBe('base');
    expect((screen.getByTestId('swap-from-input') as HTMLInputElement).value).toBe('200.00');
    // no USDC on the account: the paying asset is named
    expect(screen.getByTestId('swap-button').textContent).toBe('Insufficient USDC balance');
    // Min. Received of 2 ETH at the default 1 % slippage
    prefs({ maxSlippage: 1 });
    expect(screen.getByTestId('swap-min-received').textContent).toBe('1.9800 ETH');
  });

  it('flipping to a sell clears the typed amount and pins base in From; the market UI link leaves the swap', () => {
    mount();
    fireEvent.change(screen.getByTestId('swap-from-input'), { target: { value: '150' } });
    expect(useAppState.getState().pinnedValueInputValue).toBe('150');
    fireEvent.click(screen.getByTestId('swap-flip'));
    expect(useAppState.getState().preferences.orderDirection).toBe(OrderDirection.Short);
    expect(useAppState.getState().pinnedValueInputValue).toBe('');
    expect(useAppState.getState().preferences.pinnedInput).toBe('base');
    fireEvent.click(screen.getByTestId('spot-view-link'));
    expect(screen.queryByTestId('swap-panel')).toBeNull();
  });

  it.each([
    // a conditional type kept from a perpetual market shows as market on spot: the link and the swap follow it
    ['conditional', false, true, false],
    ['conditional', true, true, true],
    ['market', true, true, true],
    ['limit', true, false, false],
  ])('stored type %s, swap chosen %s: link %s, swap panel %s', (orderType, swap, link, panel) => {
    prefs({ orderType: orderType as AppState['preferences']['orderType'] });
    setLayoutPreferenceWith('isSwapTabSelected', swap);
    mount();
    expect(screen.queryByTestId('spot-view-link') !== null).toBe(link);
    expect(screen.queryByTestId('swap-panel') !== null).toBe(panel);
  });

  it('choosing the swap from a kept conditional type stores market, the type the tabs show', () => {
    prefs({ orderType: 'conditional' });
    setLayoutPreferenceWith('isSwapTabSelected', false);
    mount();
    fireEvent.click(screen.getByTestId('spot-view-link'));
    expect(useAppState.getState().preferences.orderType).toBe('market');
    expect(screen.getByTestId('swap-panel')).toBeTruthy();
  });

  it.each([
    ['a taker fee', 300, true],
    ['no fee', 0, false],
  ])('with %s, a click on the Fees row opens the fee tiers: %s', (_, takerTick, opens) => {
    act(() => useAppState.setState({ accountLimits: { current_taker_fee_tick: takerTick, current_maker_fee_tick: 0 }, showFeeTiersModal: false } as unknown as Partial<AppState>));
    mount();
    fireEvent.click(screen.getByTestId('swap-fees'));
    expect(useAppState.getState().showFeeTiersModal).toBe(opens);
  });

  it('the base chip lists the active spot markets by base symbol, the current one marked; choosing one selects its market', () => {
    const btc = spotMarket(5, 'BTC/USDC', 4, 3, { size_decimals: 5, display_size_decimals: 5, price_decimals: 1, display_price_decimals: 1 });
    const halted = spotMarket(6, 'OLD/USDC', 6, 3, { status: 'inactive' });
    act(() => useAppState.setState({ spotOrderBookMetas: { 2: market, 5: btc, 6: halted } } as Partial<AppState>));
    window.history.replaceState(null, '', '/');
    const push = vi.spyOn(window.history, 'pushState');
    mount();
    // a buy pays USDC: a plain chip on From, the base chip on To
    expect(screen.getByTestId('swap-asset-quote').textContent).toBe('USDC');
    fireEvent.keyDown(screen.getByTestId('swap-asset-base'), { key: 'Enter' });
    expect(screen.getByTestId('swap-asset-option-2').textContent).toContain('ETH');
    expect(screen.getByTestId('swap-asset-option-2').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByTestId('swap-asset-option-5').getAttribute('aria-checked')).toBe('false');
    expect(screen.queryByTestId('swap-asset-option-6')).toBeNull();
    fireEvent.click(screen.getByTestId('swap-asset-option-5'));
    expect(useAppState.getState().currentMarketId).toBe(5);
    expect(push.mock.calls.map((call) => call[2])).toEqual(['/trade/BTC_USDC']);
    push.mockRestore();
  });
});
