// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useAppState } from '../../../core/state/app_state';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { order, perpsMarket } from '../../../core/state/testing/fixtures';
import type { StoredOrder } from '../../../core/state/types';
import { amountsAfterAmountChange, amountsAfterPriceChange, ModifyOrderForm } from './ModifyOrderForm';

const sendModifyOrder = vi.fn(async (_request: unknown) => ({ hash: 'h' }));
vi.mock('../../../core/signing/pipeline', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  sendModifyOrder: (request: unknown) => sendModifyOrder(request),
}));

const M = 1;
const initial = useAppState.getState();
beforeEach(() => {
  initCoreForTest();
  sendModifyOrder.mockClear();
});
afterEach(() => {
  cleanup();
  useAppState.setState(initial, true);
});

function show(o: StoredOrder) {
  useAppState.setState({
    currentMarketId: M,
    accountIndex: 5,
    perpsOrderBookMetas: { [M]: perpsMarket(M, 'ETH', { size_decimals: 2, price_decimals: 2, display_size_decimals: 2, display_price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '1' }) },
    perpsMarketsStats: { [M]: { market_id: M, mark_price: 100 } },
    accounts: { 5: { activeOrders: { [M]: [o] }, positions: {}, assetBalances: {} } },
  });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <ModifyOrderForm orderId={o.order_id} />
    </QueryClientProvider>,
  );
}

describe('modify amounts', () => {
  it.each<[string, ReturnType<typeof amountsAfterPriceChange>, { base: string; quote: string }]>([
    ['base shown: a new price keeps the base', amountsAfterPriceChange('base', '2', '200', 110, 2), { base: '2', quote: '220' }],
    ['quote shown: a new price keeps the quote', amountsAfterPriceChange('quote', '2', '200', 80, 2), { base: '2.5', quote: '200' }],
    ['a quote at a price floors the base', amountsAfterAmountChange('quote', '100', 30, 2), { base: '3.33', quote: '100' }],
    ['no price leaves the other unit empty', amountsAfterAmountChange('base', '3', 0, 2), { base: '3', quote: '' }],
  ])('%s', (_name, actual, expected) => {
    expect(actual).toEqual(expected);
  });
});

describe('ModifyOrderForm', () => {
  it('a triggered stop-loss-limit has no trigger field and sends trigger 0', async () => {
    show(order(M, true, 1, 95, { type: 'stop-loss-limit', trigger_price: 96, trigger_status: 'na', reduce_only: false }));
    expect(screen.getByTestId('modify-trigger-form')).toBeTruthy();
    expect(screen.queryByTestId('modify-trigger')).toBeNull();
    fireEvent.change(screen.getByTestId('modify-price'), { target: { value: '94.5' } });
    await act(async () => fireEvent.click(screen.getByTestId('modify-order-submit')));
    expect(sendModifyOrder).toHaveBeenCalledWith(expect.objectContaining({ marketId: M, price: 9450, triggerPrice: 0, baseAmount: 100 }));
  });

  it('an untriggered stop-loss shows its trigger and refuses one above mark for a sell', () => {
    show(order(M, true, 1, 95, { type: 'stop-loss', trigger_price: 96, trigger_status: 'mark-price' }));
    expect(screen.queryByTestId('modify-price')).toBeNull();
    fireEvent.change(screen.getByTestId('modify-trigger'), { target: { value: '101' } });
    const button = screen.getByTestId('modify-order-submit') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe('SL price must be below the current mark price.');
  });

  it('a limit order starts at its initial size and price; a new base size recomputes the quote', () => {
    show(order(M, false, 4, 100, { initial_base_amount: 10 }));
    expect((screen.getByTestId('modify-price') as HTMLInputElement).value).toBe('100');
    expect((screen.getByTestId('modify-amount') as HTMLInputElement).value).toBe('10');
    fireEvent.click(screen.getByTestId('modify-amount-unit'));
    expect((screen.getByTestId('modify-amount') as HTMLInputElement).value).toBe('1000');
  });
});
