// @vitest-environment happy-dom
// A one-tap far from the mid: the confirmation reads the market's resting orders and warns when the
// plan cannot fill within its worst price; each opening reads them afresh.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { defaultPreferences, useAppState } from '../../core/state';
import type { BOEvent } from '../state';
import { OneTapButtons, OrderSettingsButton } from './OneTap';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';

const M = 1_000_042;
const now = Date.now();
const event = {
  event_id: 1,
  tag: 'eth-updown-5m',
  start_at: now - 60_000,
  end_at: now + 240_000,
  metadata: { type: 'updown', symbol: 'ETH' },
  order_books: [{ market_id: M, symbol: 'ETH-UPDOWN-5M-1', size_decimals: 4, price_decimals: 2, start_timestamp: now - 60_000 }],
} as unknown as BOEvent;

const order = (price: string, remaining: string) => ({ order_index: 1, order_id: '1', owner_account_index: 9, initial_base_amount: remaining, remaining_base_amount: remaining, price, order_expiry: 0, transaction_time: 0 });
let asks: ReturnType<typeof order>[];
const orderBookOrders = vi.fn(async () => ({ code: 200, total_asks: asks.length, asks, total_bids: 0, bids: [] }));

beforeEach(() => {
  orderBookOrders.mockClear();
  initCoreForTest({ apiClients: { orderApi: { orderBookOrders } as never } });
  setLayoutPreferenceWith('binaryOptionsOneTap', true);
  setLayoutPreferenceWith('binaryOptionsOrderNotional', '25');
  // best ask 0.50 against a mid of 0.40: far
  useAppState.setState({
    accountExistence: 'Exists',
    accountIndex: 9,
    orderBookStale: false,
    preferences: { ...defaultPreferences(), boPriceTolerance: 2 },
    boMarketsStats: { [M]: { market_id: M, best_bid_price: 0.3, best_ask_price: 0.5, mid_price: 0.4 } as never },
  } as never);
});
afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
  setLayoutPreferenceWith('binaryOptionsOneTap', false);
});

function renderButtons() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <OneTapButtons event={event} />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

describe('one-tap far from the mid', () => {
  it.each([
    // 25 USD at the worst price 0.52 is 48.0769 shares
    ['one resting share: not enough liquidity', [order('0.50', '1')], 'not_enough_liquidity'],
    ['enough shares, most beyond 0.52: part would not fill', [order('0.50', '10'), order('0.55', '100')], 'bo_too_much_slippage'],
    ['enough within the worst price: no warning', [order('0.50', '30'), order('0.52', '30')], null],
  ])('%s', async (_, book, warning) => {
    asks = book;
    renderButtons();
    fireEvent.click(screen.getByTestId('bo-one-tap-up'));
    expect(screen.getByTestId('bo-one-tap-confirm').textContent).toContain('48.0769');
    await waitFor(() => expect(orderBookOrders).toHaveBeenCalledWith({ market_id: M, limit: 250 }, expect.anything()));
    if (warning) await waitFor(() => expect(screen.getByTestId('bo-one-tap-warning').dataset.warning).toBe(warning));
    else {
      await waitFor(() => expect(screen.getByTestId('bo-one-tap-confirm').dataset.book).toBe('read'));
      expect(screen.queryByTestId('bo-one-tap-warning')).toBeNull();
    }
  });

  it('each opening of the confirmation reads the book again', async () => {
    asks = [order('0.50', '1')];
    renderButtons();
    fireEvent.click(screen.getByTestId('bo-one-tap-up'));
    await waitFor(() => expect(screen.getByTestId('bo-one-tap-warning')).toBeTruthy());
    fireEvent.keyDown(screen.getByTestId('bo-one-tap-confirm'), { key: 'Escape' });
    await waitFor(() => expect(screen.queryByTestId('bo-one-tap-confirm')).toBeNull());
    asks = [order('0.50', '100')];
    fireEvent.click(screen.getByTestId('bo-one-tap-up'));
    await waitFor(() => expect(orderBookOrders).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(screen.getByTestId('bo-one-tap-confirm').dataset.book).toBe('read'));
    expect(screen.queryByTestId('bo-one-tap-warning')).toBeNull();
  });
});

describe('order settings', () => {
  const notional = () => layoutPreferencesStore.getState().layoutPreferences.binaryOptionsOrderNotional;

  it('labels both inputs, holds confirm below the $5 minimum, and stores the notional and the tolerance capped at 10', () => {
    render(<OrderSettingsButton dataTestId="settings" />);
    fireEvent.click(screen.getByTestId('settings'));
    const amount = screen.getByLabelText('Amount (USD)');
    const tolerance = screen.getByLabelText('Price Tolerance (¢)');
    fireEvent.change(amount, { target: { value: '4.99' } });
    expect(screen.getByTestId('bo-order-settings-minimum').textContent).toBe('Minimum order size is $5');
    expect((screen.getByTestId('bo-order-settings-confirm') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(amount, { target: { value: '12.345' } });
    fireEvent.change(tolerance, { target: { value: '15' } });
    expect(screen.queryByTestId('bo-order-settings-minimum')).toBeNull();
    fireEvent.click(screen.getByTestId('bo-order-settings-confirm'));
    expect(notional()).toBe('12.34');
    expect(useAppState.getState().preferences.boPriceTolerance).toBe(10);
    expect(screen.queryByTestId('bo-order-settings')).toBeNull();
  });

  it('a one-tap with a notional under $5 opens the settings instead of trading', () => {
    asks = [];
    setLayoutPreferenceWith('binaryOptionsOrderNotional', '4.99');
    renderButtons();
    fireEvent.click(screen.getByTestId('bo-one-tap-up'));
    expect(screen.getByTestId('bo-order-settings')).toBeTruthy();
    expect(screen.queryByTestId('bo-one-tap-confirm')).toBeNull();
  });
});
