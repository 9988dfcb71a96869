// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { asset, balance, order, perpsMarket } from '../../core/state/testing/fixtures';
import { layoutPreferencesStore, setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { OrderForm } from '../order/form/components/panel';
import { useWebSocketState } from '../../core/stream';
import { useAtomicPlacement } from './AtomicPanel';
import { queryClient } from '../../core/state/query_client';

const sent = vi.hoisted(() => ({ batches: [] as { accountIndex: number; requests: unknown[] }[], saved: null as unknown[] | null, history: [] as unknown[], releaseSave: null as (() => void) | null }));
vi.mock('../../core/signing/pipeline', async (original) => ({
  ...(await original<typeof import('../../core/signing/pipeline')>()),
  sendOrderBatch: vi.fn(async (accountIndex: number, requests: { params: { orderBookIndex: number } }[]) => {
    sent.batches.push({ accountIndex, requests });
    return requests.map((r, i) => ({ hash: `h${i}`, event_info: JSON.stringify({ m: r.params.orderBookIndex, mo: { a: 7, i: 900 + i }, to: { i: 1 } }) }));
  }),
}));
// saving the basket runs beside the placement; its failure is never shown
vi.mock('../../core/state/query_client', async (original) => ({
  ...(await original<typeof import('../../core/state/query_client')>()),
  apiGroup: () => ({
    atomicOrdersList: async () => {
      if (!sent.saved) throw new Error('offline');
      return { code: 200, atomic_orders: sent.saved };
    },
    // a save ends when the case lets it
    atomicOrdersCreate: async (r: { name: string; legs: string }) => {
      await new Promise<void>((resolve) => (sent.releaseSave = resolve));
      sent.saved = [...(sent.saved ?? []), { id: 9, account_index: 7, name: r.name, legs: JSON.parse(r.legs) as unknown }];
      return { code: 200 };
    },
    accountInactiveOrders: async () => ({ code: 200, orders: sent.history }),
  }),
}));

const initial = useAppState.getState();
const mount = () => render(<QueryClientProvider client={new QueryClient()}><OrderForm /></QueryClientProvider>);
const stats = (id: number, price: number) => ({ market_id: id, mark_price: price, mid_price: price, index_price: price });

beforeEach(() => {
  initCoreForTest();
  sent.batches = [];
  sent.saved = null;
  sent.history = [];
  sent.releaseSave = null;
  queryClient.clear();
  useAppState.setState(initial, true);
  useAppState.setState({
    accountIndex: 7,
    currentMarketId: 1,
    accountTradingMode: 1,
    perpsOrderBookMetas: { 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'ETH'), 3: perpsMarket(3, 'SOL') },
    perpsMarketsStats: { 1: stats(1, 100), 2: stats(2, 50), 3: stats(3, 20) },
    assetMetas: { 3: asset(3, 'USDC') },
    assetsStats: { 3: { index_price: 1 } },
    accounts: { 7: { positions: {}, assetBalances: { 3: balance(3, { margin_balance: 10_000, balance: 10_000 }) }, activeOrders: {}, inactiveOrders: {} } },
  } as Partial<AppState>);
  useAppState.getState().setPreference('currentAtomic', { items: [] });
  useAppState.getState().setPreference('atomicInput', { orderSize: '', sizeType: 'size' });
  useAtomicPlacement.setState({ legs: [], sides: {}, isTwap: false, placing: false });
  useWebSocketState.setState({ ws: {} as never, lastPingTime: null, lastPongTime: null, channels: {} });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setLayoutPreferenceWith('isAtomicTabSelected', false);
});

function openAtomicTab() {
  fireEvent.click(screen.getByTestId('order-type-menu'));
  fireEvent.click(screen.getByTestId('order-type-option-atomic'));
}

function addLegs(legs: [number, 'long' | 'short'][]) {
  fireEvent.click(screen.getByTestId('atomic-group-longs-open'));
  const picker = screen.getByTestId('atomic-picker');
  for (const [id, side] of legs) fireEvent.click(within(picker).getByTestId(`atomic-picker-${side}-${id}`));
}

describe('atomic basket panel', () => {
  it('replaces the form and holds the side switch; another type leaves it', () => {
    mount();
    openAtomicTab();
    expect(screen.getByTestId('atomic-panel')).toBeTruthy();
    expect(screen.queryByTestId('order-form-size-inputs')).toBeNull();
    expect((screen.getByTestId('order-form-side') as HTMLFieldSetElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId('order-type-tab-limit'));
    expect(layoutPreferencesStore.getState().layoutPreferences.isAtomicTabSelected).toBe(false);
    expect(screen.queryByTestId('atomic-panel')).toBeNull();
  });

  it('two longs and a short, auto-balanced, go out as one batch of three after the confirmation; filled legs close the status 5 s later', async () => {
    mount();
    openAtomicTab();
    addLegs([[1, 'long'], [2, 'long'], [3, 'short']]);
    expect(useAppState.getState().preferences.currentAtomic.items.map((i) => [i.marketId, i.isAsk, i.percentage])).toEqual([
      [1, 0, '25.00'],
      [2, 0, '25.00'],
      [3, 1, '50.00'],
    ]);
    expect((screen.getByTestId('atomic-place') as HTMLButtonElement).textContent).toContain('Enter Amount');
    fireEvent.change(screen.getByTestId('atomic-amount'), { target: { value: '1000' } });
    const place = screen.getByTestId('atomic-place') as HTMLButtonElement;
    expect(place.disabled).toBe(false);
    fireEvent.click(place);
    // the leg orders in the confirmation: 2.5 BTC, 5 ETH, 25 SOL at their mid prices
    const dialog = screen.getByTestId('atomic-confirm');
    expect(within(dialog).getByTestId('atomic-leg-order-3').textContent).toBe('SOL 25.00 @ 20.00');
    await act(async () => fireEvent.click(within(dialog).getByTestId('atomic-confirm-button')));
    expect(sent.batches).toHaveLength(1);
    const requests = sent.batches[0].requests as { type: string; params: Record<string, number> }[];
    expect(requests.map((r) => [r.type, r.params.orderBookIndex, r.params.baseAmount, r.params.isAsk, r.params.price])).toEqual([
      ['create', 1, 250, 0, 10100],
      ['create', 2, 500, 0, 5050],
      ['create', 3, 2500, 1, 1980],
    ]);
    // the status panel follows the placed orders by the ids read back
    expect(screen.getByTestId('atomic-status')).toBeTruthy();
    vi.useFakeTimers();
    const filled = (id: number, index: number, size: number) => order(id, id === 3, 0, 1, { order_index: index, status: 'filled', filled_base_amount: size, initial_base_amount: size });
    act(() =>
      useAppState.setState((s) => ({
        accounts: { 7: { ...s.accounts[7], inactiveOrders: { 1: [filled(1, 900, 2.5)], 2: [filled(2, 901, 5)], 3: [filled(3, 902, 25)] } } },
      })),
    );
    expect(screen.getByTestId('atomic-status-3-fill').textContent).toBe('Filled');
    expect(screen.getByTestId('atomic-status-countdown').textContent).toBe('Closing in 5 seconds');
    act(() => void vi.advanceTimersByTime(4_000));
    expect(screen.getByTestId('atomic-status')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1_000));
    expect(screen.queryByTestId('atomic-status')).toBeNull();
    expect(screen.getByTestId('atomic-panel')).toBeTruthy();
    // the whole form renders many times on the way: room for a busy machine
  });

  it('a hand-edited total above 100 % blocks with the danger banner; 99.5 % warns and still places', () => {
    mount();
    openAtomicTab();
    addLegs([[1, 'long'], [3, 'short']]);
    fireEvent.click(screen.getByTestId('atomic-auto-balance'));
    fireEvent.change(screen.getByTestId('atomic-amount'), { target: { value: '100' } });
    fireEvent.change(screen.getByTestId('atomic-leg-3-percentage'), { target: { value: '50.01' } });
    const banner = () => screen.getByTestId('atomic-banner-atomic_order_percentages_dont_sum_description');
    expect(banner().closest('[data-variant]')?.getAttribute('data-variant')).toBe('danger');
    expect((screen.getByTestId('atomic-place') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByTestId('atomic-leg-3-percentage'), { target: { value: '49.5' } });
    expect(banner().closest('[data-variant]')?.getAttribute('data-variant')).toBe('warning');
    expect((screen.getByTestId('atomic-place') as HTMLButtonElement).disabled).toBe(false);
  });

  it('a saved basket replaces the current one and leaves reduce-only; the menu names each side', async () => {
    sent.saved = [
      { id: 4, account_index: 7, name: '1700000000000', legs: [{ market_id: 2, is_ask: false, base_amount: '1', percentage: 100 }] },
      { id: 5, account_index: 7, name: '1700000009000', legs: [{ market_id: 3, is_ask: true, base_amount: '2500', percentage: 40 }, { market_id: 1, is_ask: false, base_amount: '250', percentage: 60 }] },
    ];
    useAppState.setState({ accountExistence: 'Exists' } as Partial<AppState>);
    useAppState.getState().setPreference('atomicReduceOnly', true);
    mount();
    openAtomicTab();
    expect(screen.getByTestId('atomic-saved').textContent).toBe('Select a saved order');
    fireEvent.click(screen.getByTestId('atomic-saved'));
    const menu = await screen.findByTestId('atomic-saved-5');
    // newest first
    expect(within(screen.getByTestId('atomic-saved-menu')).getAllByRole('menuitem').map((b) => b.textContent)).toEqual(['BTC vs SOL', 'ETH vs -']);
    fireEvent.click(menu);
    const p = useAppState.getState().preferences;
    expect(p.atomicReduceOnly).toBe(false);
    expect(p.currentAtomic.items).toEqual([
      { marketId: 3, isAsk: 1, percentage: '40.00', baseAmount: 2500 },
      { marketId: 1, isAsk: 0, percentage: '60.00', baseAmount: 250 },
    ]);
    expect(screen.getByTestId('atomic-saved').textContent).toBe('BTC vs SOL');
  });

  it('a basket whose save ends while the placement is followed is in the menu once the form is back', async () => {
    sent.saved = [];
    useAppState.setState({ accountExistence: 'Exists' } as Partial<AppState>);
    mount();
    openAtomicTab();
    fireEvent.click(screen.getByTestId('atomic-saved'));
    await screen.findByText('No saved atomic orders');
    fireEvent.click(screen.getByTestId('atomic-saved'));
    addLegs([[1, 'long'], [3, 'short']]);
    fireEvent.change(screen.getByTestId('atomic-amount'), { target: { value: '1000' } });
    fireEvent.click(screen.getByTestId('atomic-place'));
    await act(async () => fireEvent.click(within(screen.getByTestId('atomic-confirm')).getByTestId('atomic-confirm-button')));
    // the status panel stands in the form's place, with the menu, when the save ends
    expect(screen.getByTestId('atomic-status')).toBeTruthy();
    expect(screen.queryByTestId('atomic-saved')).toBeNull();
    await waitFor(() => expect(sent.releaseSave).not.toBeNull());
    await act(async () => sent.releaseSave!());
    await waitFor(() => expect(sent.saved).toHaveLength(1));
    await waitFor(() => expect(queryClient.isFetching()).toBe(0));

    vi.useFakeTimers();
    const filled = (id: number, index: number, size: number) => order(id, id === 3, 0, 1, { order_index: index, status: 'filled', filled_base_amount: size, initial_base_amount: size });
    act(() => useAppState.setState((s) => ({ accounts: { 7: { ...s.accounts[7], inactiveOrders: { 1: [filled(1, 900, 5)], 3: [filled(3, 901, 25)] } } } })));
    act(() => void vi.advanceTimersByTime(5_000));
    expect(screen.getByTestId('atomic-panel')).toBeTruthy();
    fireEvent.click(screen.getByTestId('atomic-saved'));
    expect(within(screen.getByTestId('atomic-saved-menu')).getAllByRole('menuitem').map((b) => b.textContent)).toEqual(['BTC vs SOL']);
  });

  it('a leg cancelled for slippage offers a retry of its rest, confirmed first when its price fails the check', async () => {
    // the mark has moved 10 % below the mid: a buy at mid + 1 % lies beyond the 5 % band
    useAppState.setState({ perpsMarketsStats: { 1: { market_id: 1, mark_price: 90, mid_price: 100, index_price: 90 } } } as Partial<AppState>);
    useAtomicPlacement.setState({ legs: [{ marketId: 1, orderId: '900', baseAmount: 250 }], sides: { 1: 0 }, isTwap: false });
    const cancelled = order(1, false, 0, 1, { order_index: 900, status: 'canceled-too-much-slippage', filled_base_amount: 1, initial_base_amount: 2.5 });
    useAppState.setState((s) => ({ accounts: { 7: { ...s.accounts[7], inactiveOrders: { 1: [cancelled] } } } }) as Partial<AppState>);
    setLayoutPreferenceWith('isAtomicTabSelected', true);
    mount();
    expect(screen.getByTestId('atomic-status-1-fill').textContent).toBe('1.00 / 2.50');
    expect(screen.getByTestId('atomic-status-1-info')).toBeTruthy();
    fireEvent.click(screen.getByTestId('atomic-retry-all'));
    const dialog = screen.getByTestId('atomic-confirm');
    expect(dialog.textContent).toContain('far from mark price');
    expect(within(dialog).getByTestId('atomic-leg-order-1').textContent).toBe('BTC 1.50 @ 100.00');
    expect(sent.batches).toHaveLength(0);
    await act(async () => fireEvent.click(within(dialog).getByTestId('atomic-confirm-button')));
    const requests = sent.batches[0].requests as { params: Record<string, number> }[];
    expect(requests.map((r) => [r.params.orderBookIndex, r.params.baseAmount, r.params.isAsk, r.params.price])).toEqual([[1, 150, 0, 10100]]);
  });

  it('in TWAP mode a leg that filled something links to the TWAP table', () => {
    useAtomicPlacement.setState({ legs: [{ marketId: 2, orderId: '901', baseAmount: 500 }], sides: { 2: 0 }, isTwap: true });
    const twap = order(2, false, 0, 1, { order_index: 901, status: 'open', filled_base_amount: 1, initial_base_amount: 5 });
    useAppState.setState((s) => ({ accounts: { 7: { ...s.accounts[7], activeOrders: { 2: [twap] } } } }) as Partial<AppState>);
    setLayoutPreferenceWith('isAtomicTabSelected', true);
    mount();
    fireEvent.click(screen.getByTestId('atomic-status-2-see-twap'));
    expect(new URLSearchParams(window.location.search).get('tab')).toBe('twap');
    window.history.replaceState(null, '', '/');
  });

  it('a leg missing from the live lists is found in the order history', async () => {
    sent.history = [{ order_index: '950', market_index: 3, status: 'filled', type: 'market', is_ask: true, filled_base_amount: '25.00', initial_base_amount: '25.00' }];
    useAtomicPlacement.setState({ legs: [{ marketId: 3, orderId: '950', baseAmount: 2500 }], sides: { 3: 1 }, isTwap: false });
    setLayoutPreferenceWith('isAtomicTabSelected', true);
    mount();
    expect(screen.getByTestId('atomic-status-3').getAttribute('data-status')).toBe('in-progress');
    await waitFor(() => expect(screen.getByTestId('atomic-status-3-fill').textContent).toBe('Filled'));
  });
});
