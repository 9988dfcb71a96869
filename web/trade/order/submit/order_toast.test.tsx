// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useAppState } from '../../../core/state/app_state';
import { order, perpsMarket } from '../../../core/state/testing/fixtures';
import { OrderToastCard } from './order_toast';
import type { OrderToastSummary, OrderToastTarget } from './place_order';

const M = 1;
const initial = useAppState.getState();
afterEach(() => {
  cleanup();
  useAppState.setState(initial, true);
});

const summary: OrderToastSummary = { exchangeOrderType: 1, marketId: M, symbol: 'ETH', isSpot: false, isShort: false, size: 2, estPrice: 100.5, hasTakeProfit: true, hasStopLoss: false };
const target: OrderToastTarget = { accountIndex: 5, marketId: M, orderId: '900719925474099300', clientOrderIndex: 77 };

function setOrders(active: ReturnType<typeof order>[], inactive: ReturnType<typeof order>[] = []) {
  act(() => useAppState.setState({ accounts: { 5: { activeOrders: { [M]: active }, inactiveOrders: { [M]: inactive } } } }));
}

describe('OrderToastCard', () => {
  it('is pending until the order shows, then follows it and its take-profit child', () => {
    useAppState.setState({ perpsOrderBookMetas: { [M]: perpsMarket(M, 'ETH', { size_decimals: 2, price_decimals: 2, display_size_decimals: 2, display_price_decimals: 2 }) } });
    render(<OrderToastCard toastId="t" summary={summary} target={target} />);
    const card = screen.getByTestId('order-toast');
    expect(card.getAttribute('data-status')).toBe('pending');
    expect(screen.getByText('Market Order')).toBeTruthy();
    expect(screen.getByTestId('order-toast-market-icon')).toBeTruthy();

    const main = order(M, false, 2, 101, { order_id: target.orderId!, type: 'market', status: 'filled', filled_base_amount: 2, filled_quote_amount: 201, initial_base_amount: 2, client_order_index: 77 });
    const tp = order(M, true, 0, 110, { type: 'take-profit', status: 'pending', trigger_status: 'parent-order', parent_order_id: target.orderId!, trigger_price: 110 });
    setOrders([tp], [main]);
    expect(card.getAttribute('data-status')).toBe('success');
    expect(screen.getByTestId('order-toast-status').textContent).toBe('Filled');
    // the average fill price 201 / 2
    expect(screen.getByText('100.50')).toBeTruthy();
    expect(screen.getByText(/T\/P Market/)).toBeTruthy();
  });

  it('finds the order by its client order index when its id is unknown; too much slippage offers the slippage dialog', () => {
    useAppState.setState({ perpsOrderBookMetas: { [M]: perpsMarket(M, 'ETH', { size_decimals: 2, price_decimals: 2, display_size_decimals: 2, display_price_decimals: 2 }) } });
    render(<OrderToastCard toastId="t" summary={summary} target={{ ...target, orderId: null }} />);
    setOrders([], [order(M, false, 2, 101, { type: 'market', status: 'canceled-too-much-slippage', client_order_index: 77 })]);
    expect(screen.getByTestId('order-toast').getAttribute('data-status')).toBe('fail');
    expect(screen.getByTestId('order-toast-cancel-reason')).toBeTruthy();
    fireEvent.click(screen.getByText('Update Slippage'));
    expect(useAppState.getState().showAdjustSlippage).toBe(true);
  });
});
