// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useAppState } from '../../../core/state/app_state';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { order, perpsMarket } from '../../../core/state/testing/fixtures';
import { useOrderTableActions } from '../../tables/ports';
import { OrderActionsHost } from './OrderActionsHost';

const sendCancelOrder = vi.fn(async (_request: unknown) => ({ hash: 'h' }));
vi.mock('../../../core/signing/pipeline', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  sendCancelOrder: (request: unknown) => sendCancelOrder(request),
}));

const initial = useAppState.getState();
beforeEach(() => initCoreForTest());
afterEach(() => {
  cleanup();
  useAppState.setState(initial, true);
});

describe('OrderActionsHost', () => {
  it("gives the tables this module's cancel, and opens the modify dialog the row asks for", async () => {
    const o = order(1, false, 1, 100);
    useAppState.setState({
      currentMarketId: 1,
      accountIndex: 5,
      perpsOrderBookMetas: { 1: perpsMarket(1, 'ETH', { size_decimals: 2, price_decimals: 2, display_size_decimals: 2, display_price_decimals: 2 }) },
      accounts: { 5: { activeOrders: { 1: [o] }, positions: {} } },
    });
    render(
      <QueryClientProvider client={new QueryClient()}>
        <OrderActionsHost />
      </QueryClientProvider>,
    );
    const outcome = await act(() => useOrderTableActions.getState().actions.cancelOrder(o));
    expect(outcome).toBe('cancelled');
    expect(sendCancelOrder).toHaveBeenCalledWith({ accountIndex: 5, marketId: 1, orderId: o.order_id });

    act(() => useOrderTableActions.getState().actions.modifyOrder(o, 'ETH'));
    expect(await screen.findByTestId('modify-limit-form')).toBeTruthy();
  });
});
