// @vitest-environment happy-dom
// The confirmation freezes the order it shows: what is confirmed is what is signed, however the
// account's available margin moves before the confirm button is pressed.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultPreferences, useAppState } from '../../../core/state';
import { perpsMarket } from '../../../core/state/testing/fixtures';
import { orderFormActions, selectBaseAmount, selectBaseAmountInputValue } from '../index';
import { PlaceOrder } from './PlaceOrder';

const margin = vi.hoisted(() => ({ value: 1000 }));
const signer = vi.hoisted(() => ({ sendCreateOrder: vi.fn() }));

// the available margin for market orders is what the slider's 100 % follows
vi.mock('../../../core/state/account_selectors', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../core/state/account_selectors')>()),
  selectAvailableMarginForMarketOrders: () => margin.value,
  selectAvailableMarginForLimitOrders: () => margin.value,
  selectPerpsEquity: () => margin.value,
  selectNotEnoughMargin: () => false,
}));
vi.mock('../../../core/state/data_hooks', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../core/state/data_hooks')>()),
  useSelectedAccount: () => ({ index: 5 }),
  useIsSelectedAccountPool: () => false,
  useIsSelectedPoolFrozen: () => false,
}));
vi.mock('./disabled', async (importOriginal) => ({ ...(await importOriginal<typeof import('./disabled')>()), isStreamHealthy: () => true }));
vi.mock('../../../core/signing/pipeline', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../core/signing/pipeline')>()),
  nextClientOrderIndex: async () => 1,
  sendCreateOrder: signer.sendCreateOrder,
  findOrderByClientOrderIndex: async () => null,
}));

const MARKET_ID = 1;

beforeEach(() => {
  margin.value = 1000;
  signer.sendCreateOrder.mockReset();
  signer.sendCreateOrder.mockResolvedValue({ hash: '0xh', event_info: '{"to":{"i":77}}', status: 2 });
  useAppState.setState({
    accountIndex: 5,
    accountExistence: 'Exists',
    currentMarketId: MARKET_ID,
    perpsOrderBookMetas: { [MARKET_ID]: perpsMarket(MARKET_ID, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2 }) },
    spotOrderBookMetas: {},
    perpsMarketsStats: { [MARKET_ID]: { market_id: MARKET_ID, mark_price: 100, index_price: 100 } },
    orderBook: { asks: [{ price: 100, size: 1000 }], bids: [{ price: 99, size: 1000 }] },
    orderBookStale: false,
    showConfirmOrder: false,
    preferences: { ...defaultPreferences(), orderType: 'market', skipConfirmOrder: false },
  });
  orderFormActions.setPinnedSize('percentage', '10');
});
afterEach(cleanup);

function renderPlaceOrder() {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <PlaceOrder />
    </QueryClientProvider>,
  );
}

describe('the confirmed order', () => {
  it('is the order signed although the available margin moved before confirming', async () => {
    renderPlaceOrder();
    const before = selectBaseAmount(useAppState.getState());
    expect(before).toBeGreaterThan(0);
    fireEvent.click(screen.getByTestId('place-order-button'));
    expect(useAppState.getState().showConfirmOrder).toBe(true);
    // the form now holds the size the confirmation shows, as a base size
    expect(useAppState.getState().preferences.pinnedInput).toBe('base');
    expect(selectBaseAmountInputValue(useAppState.getState())).not.toBe('');

    // the available figure moves while the dialog is open
    act(() => {
      margin.value = 900;
      useAppState.setState({ perpsMarketsStats: { [MARKET_ID]: { market_id: MARKET_ID, mark_price: 100, index_price: 100 } } });
    });
    expect(useAppState.getState().showConfirmOrder).toBe(true);
    fireEvent.click(screen.getByTestId('confirm-order-button'));
    await waitFor(() => expect(signer.sendCreateOrder).toHaveBeenCalledTimes(1));
    const sent = signer.sendCreateOrder.mock.calls[0][0] as { baseAmount: number };
    // 10 % of the maximum at 1,000 of margin, in size units of 4 decimals
    expect(sent.baseAmount).toBe(Math.round(before * 10_000));
  });

  it('a size typed as a percentage would have followed the moving margin', () => {
    const before = selectBaseAmount(useAppState.getState());
    margin.value = 900;
    useAppState.setState({ perpsMarketsStats: { [MARKET_ID]: { market_id: MARKET_ID, mark_price: 100, index_price: 100 } } });
    expect(selectBaseAmount(useAppState.getState())).toBeLessThan(before);
  });

  it('a change of the typed order while the confirmation is open closes it for a new confirmation', async () => {
    renderPlaceOrder();
    fireEvent.click(screen.getByTestId('place-order-button'));
    expect(useAppState.getState().showConfirmOrder).toBe(true);
    act(() => orderFormActions.setPinnedSize('base', '3'));
    await waitFor(() => expect(useAppState.getState().showConfirmOrder).toBe(false));
    expect(signer.sendCreateOrder).not.toHaveBeenCalled();
  });
});
